// A document loaded from a stream that a handler of the load changes: the
// grid reads the bytes that were checked, not what the handler left.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "grid_data/DocumentFixture.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

class DocumentLoadHandlersTest : public ShownDocumentFixture {
 protected:
  // The document to load (Other, filled), and what a grid holding it saves.
  void SetUp() override {
    ShownDocumentFixture::SetUp();
    Other->SetRows(60);
    Other->SetCols(6);
    for (int R = 0; R < 60; ++R)
      for (int C = 0; C < 6; ++C) Other->Cells(R, C)->SetText(u"doc " + plat::IntToStr(R * 6 + C));
    Doc = Save(Other);
    Load(Other, Doc);
    Loaded = Save(Other);
    Other->SetVisible(false);  // the clicks reach Grid
    Grid->SetRows(5);
    Grid->SetCols(4);
  }
  // The grid's editor open on a cell with typed text, whose commit runs
  // Handler; then the document is loaded from a memory stream.
  void LoadOverTheEditor(plat::TMemoryStream& S, const std::function<void()>& Handler) {
    ClickCell(1, 1);
    Advance(1000);
    Type(u"typed");
    ASSERT_TRUE(Grid->GetEditorMode());
    Grid->OnSetText = [Handler](plat::TObject*, int, int, plat::UnicodeString&) { Handler(); };
    S.WriteBuffer(Doc.data(), static_cast<std::int64_t>(Doc.size()));
    S.SetPosition(0);
    Grid->LoadFromStream(&S);
    Grid->OnSetText = nullptr;
  }
  Bytes Doc, Loaded;
};

// The commit's handler rewrites the stream being loaded: emptied and filled
// with another document (its memory moves), overwritten in place with
// garbage, or with the grid's own document saved into it.
TEST_F(DocumentLoadHandlersTest, AHandlerThatRewritesTheLoadedStreamDoesNotReachTheGrid) {
  const Bytes Large(3 << 20, 0x5A);
  struct TCase {
    const char* Name;
    std::function<void(plat::TMemoryStream&, TCustomVeltGrid*)> Rewrite;
  };
  const TCase Cases[] = {
      {"emptied and refilled",
       [&](plat::TMemoryStream& S, TCustomVeltGrid*) {
         S.Clear();
         S.WriteBuffer(Large.data(), static_cast<std::int64_t>(Large.size()));
       }},
      {"garbage in place",
       [&](plat::TMemoryStream& S, TCustomVeltGrid*) {
         S.SetPosition(8);
         S.WriteBuffer(Large.data(), S.GetSize() - 8);
       }},
      {"the grid saved into it",
       [&](plat::TMemoryStream& S, TCustomVeltGrid* G) {
         S.Clear();
         try {
           G->SaveToStream(&S, false, true);
         } catch (const plat::Exception&) {
         }
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Grid->Clear();
    Grid->SetRows(5);
    Grid->SetCols(4);
    plat::TMemoryStream S;
    int Commits = 0;
    LoadOverTheEditor(S, [&] {
      if (Commits++ == 0) Case.Rewrite(S, Grid);
    });
    EXPECT_EQ(Commits, 1);
    const Bytes Now = Save(Grid);
    EXPECT_TRUE(Now == Loaded) << Difference(Loaded, Now);
  }
}

}  // namespace
}  // namespace velt::testing
