// The editing session behind the grid's editing members: the editor of the
// cell's kind, the text it opened with, the text the commit stored, and a
// cancel that gives the opening text back. Driven by real clicks and keys;
// each case checks the edited cell and that its neighbours kept theirs.
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceMemo.h"

namespace velt::testing {
namespace {

class EditSessionTest : public EditFixture {
 protected:
  void Fill() {
    for (int R = 0; R < 6; ++R)
      for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(Id(R, C));
  }
  static plat::UnicodeString Id(int R, int C) {
    return plat::UnicodeString(1, static_cast<char16_t>(u'a' + R)) + plat::UnicodeString(1, static_cast<char16_t>(u'0' + C));
  }
  // Every cell but (R, C) holds its own text.
  void OthersKept(int R, int C) {
    for (int Row = 0; Row < 6; ++Row)
      for (int Col = 0; Col < 4; ++Col)
        if (Row != R || Col != C) {
          EXPECT_EQ(Text(Row, Col), Id(Row, Col)) << Row << ", " << Col;
        }
  }
};

TEST_F(EditSessionTest, TheSessionOpensTheEditorOfTheKindAndCommitsWhereTyped) {
  struct {
    TCellType Type;
    TEditControlType Editor;
    bool Cancel;  // Escape instead of a click elsewhere
  } Cases[] = {
      {ctEdit, ectEdit, false},
      {ctEdit, ectEdit, true},
      {ctMemo, ectMemo, false},
      {ctMemo, ectMemo, true},
  };
  for (const auto& K : Cases) {
    SCOPED_TRACE(std::to_string(K.Type) + (K.Cancel ? " cancelled" : " committed"));
    Fill();
    Grid->Cells(2, 1)->SetCellType(K.Type);
    ClickCell(2, 1);
    Advance(1000);
    Key(plat::VK_F2);
    ASSERT_TRUE(Grid->GetEditorMode());
    TEditSession& S = Grid->EditSession();
    EXPECT_EQ(S.EditType(), K.Editor);
    EXPECT_EQ(S.Active(), Grid->EditSession().Active());
    EXPECT_EQ(S.Editor(), Grid->GetEditor());
    EXPECT_EQ(S.MemoEditor(), Grid->EditSession().MemoEditor());
    EXPECT_EQ(S.BeforeText(), Id(2, 1)) << "the text the editor opened with";
    S.Active()->SetText(u"typed");
    if (K.Cancel) {
      Key(plat::VK_ESCAPE);
      EXPECT_EQ(Text(2, 1), Id(2, 1));
    } else {
      ClickCell(4, 3);
      EXPECT_EQ(Text(2, 1), u"typed");
    }
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_TRUE(S.BeforeText().empty()) << "the closed editor keeps no opening text";
    OthersKept(2, 1);
    Grid->Cells(2, 1)->SetCellType(ctEdit);
  }
}

// A commit whose OnSetText deletes the edited row: the store waits for the
// handler's edit, the typed text goes with its row, and no other row takes it.
TEST_F(EditSessionTest, ACommitWhoseHandlerDeletesTheRowStoresNothingElsewhere) {
  Fill();
  Grid->OnSetText = [this](plat::TObject*, int R, int, plat::UnicodeString&) { Grid->DeleteRow(R); };
  ClickCell(2, 1);
  Advance(1000);
  Type(u"gone");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->GetRows(), 5);
  for (int R = 0; R < 5; ++R)
    for (int C = 0; C < 4; ++C) {
      const int Origin = R < 2 ? R : R + 1;
      EXPECT_EQ(Text(R, C), Id(Origin, C)) << R << ", " << C;
    }
}

}  // namespace
}  // namespace velt::testing
