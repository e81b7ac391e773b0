// A modeless preview of a record report opened from its own OnPrintRecord
// while the report prints: while the print counts the records' pages (the
// preview's count waits for the cut under way), and while a record is laid
// out for its pages. The print either ends with an error and leaves no
// document, or prints every page of every record once, in order; it never
// reports success for a document that repeats records. The preview comes to
// the whole count, and the report prints whole again afterwards.

#include <string>
#include <vector>

#include "PreviewFixture.h"
#include "platform/printers/Printers.h"

namespace velt::testing {
namespace {

class PreviewWhileCuttingTest : public PreviewFixture {};

TEST_F(PreviewWhileCuttingTest, APreviewOpenedFromARecordHandlerNeverRepeatsRecords) {
  if (!Tools()) GTEST_SKIP() << "poppler-utils are not installed";
  MakePages(Print, 3);
  Print->SetShowProgress(false);
  Print->GetPageHeader()->SetLeftText(u"Report page [PAGE#]");
  Print->GetPageHeader()->SetRightText(u"record [OWNERPAGE#]/[OWNERTOTALPAGES]");
  constexpr int records = 3, pages = 9;
  struct Case {
    const char* Name;
    int Call;  // the handler's call that opens the preview
  } const cases[] = {
      {"while the print counts the pages", 2},            // calls 1..3 count, 4.. lay out
      {"while the print lays out the second record", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int calls = 0;
    bool opened = false;
    Print->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = records; };
    Print->OnPrintRecord = [&](plat::TObject*, int) {
      if (++calls != c.Call) return;
      opened = true;
      Print->SetModalPreview(false);
      Print->ShowReport();
    };
    Print->Init();
    Docs.clear();
    bool refused = false;
    try {
      Print->PrintReport();
    } catch (const plat::EInvalidOperation&) {
      refused = true;
    }
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(plat::Printer()->GetPrinting());
    if (refused) {
      EXPECT_TRUE(Docs.empty()) << "no part of the job is left";
    } else {
      ASSERT_EQ(Docs.size(), 1u);
      std::vector<int> want;
      for (int p = 1; p <= pages; ++p) want.push_back(p);
      EXPECT_EQ(Order(Docs.back()), want);
      for (int p = 1; p <= pages; ++p)
        EXPECT_NE(PageText(Docs.back(), p).find("record " + std::to_string((p - 1) % 3 + 1) + "/3"),
                  std::string::npos)
            << "page " << p;
    }
    // The preview that was opened comes to the report's whole count once
    // its pages are turned.
    TfrmVeltPreview* p = PreviewOf(Print);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 2 && p->btnLast->GetEnabled(); ++i) {
      Press(p->btnLast);
      plat::HeadlessHost::RunUntilIdle();
    }
    EXPECT_EQ(Label(p), u"页 9/9 ");
    p->Close();
    plat::HeadlessHost::RunUntilIdle();
    // Without the handler the report prints whole.
    Print->OnPrintRecord = [](plat::TObject*, int) {};
    Print->Init();
    Docs.clear();
    Print->PrintReport();
    ASSERT_EQ(Docs.size(), 1u);
    std::vector<int> want;
    for (int p = 1; p <= pages; ++p) want.push_back(p);
    EXPECT_EQ(Order(Docs.back()), want);
  }
}

}  // namespace
}  // namespace velt::testing
