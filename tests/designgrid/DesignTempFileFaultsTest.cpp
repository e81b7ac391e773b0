// The design copy's temporary file when the disk refuses it: a file size
// limit reached while the copy goes into the designer or back to the
// caller. Into the designer the design fails with the write error; on the
// way back OK keeps the window open with a message. Either way the calling
// grid keeps its document byte for byte, and no window and no temporary
// file stay behind.
#include "designgrid/DesignCellsFixture.h"
#include "support/FileSizeLimit.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

class DesignTempFileFaultsTest : public DesignCellsTest {
 protected:
  // A document of some hundreds of kilobytes.
  void FillLarge() {
    Grid->SetRows(400);
    Grid->SetCols(8);
    Grid->BeginUpdate();
    for (int R = 0; R < 400; ++R)
      for (int C = 0; C < 8; ++C) Grid->Cells(R, C)->SetText(u"cell " + plat::IntToStr(R * 8 + C));
    Grid->EndUpdate();
    HeadlessHost::RunUntilIdle();
  }
  int OpenForms() const { return plat::Screen->GetFormCount(); }
};

TEST_F(DesignTempFileFaultsTest, TheDiskRefusesTheCopy) {
  struct TCase {
    const char* Name;
    bool OnTheWayBack;  // else on the way into the designer
    rlim_t Limit;
  };
  const TCase Cases[] = {
      {"into the designer, nothing fits", false, 0},
      {"into the designer, the first piece fits", false, 4096},
      {"back to the caller, nothing fits", true, 0},
      {"back to the caller, a part fits", true, 100000},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    FillLarge();
    const std::string Before = Bytes(Grid);
    ASSERT_GT(Before.size(), std::size_t{200000});
    const int Forms = OpenForms();
    TFileSizeLimit Limit;
    TScriptedSession S;
    FindDesigner(S);
    bool Opened = false;
    S.Do([&] {
      Opened = true;
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      if (C.OnTheWayBack) Limit.Set(C.Limit);
      ClickButton(D->btnOK);
    });
    bool StayedOpen = false;
    if (C.OnTheWayBack)
      S.Do([&] {
        StayedOpen = D->GetVisible();
        Limit.Set(RLIM_INFINITY);
        // Leaves without applying.
        plat::PushMessageBoxAnswer(plat::IDNO);
        ClickButton(D->btnCancel);
      });
    if (!C.OnTheWayBack) Limit.Set(C.Limit);
    bool Raised = false;
    try {
      Grid->DesignCells(true, u"");
    } catch (const plat::Exception& E) {
      Raised = true;
      EXPECT_FALSE(E.Message().empty());
    }
    Limit.Set(RLIM_INFINITY);
    EXPECT_EQ(Raised, !C.OnTheWayBack);
    EXPECT_EQ(StayedOpen, C.OnTheWayBack);
    EXPECT_EQ(Opened, C.OnTheWayBack);
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"cell 9");
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing
