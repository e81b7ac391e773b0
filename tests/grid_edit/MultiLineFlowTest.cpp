// The editing flow with the memo and rich-text editors: typing appends,
// Enter stays in the text, commits store and report only real changes.
#include "EditFixture.h"

#include <utility>

#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "platform/richedit/RichEditApi.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

class MultiLineFlowTest : public EditFixture {};

// No editor is open when "c" is typed. The key itself opens the memo and is added behind the
// stored "ab" instead of replacing it.
TEST_F(MultiLineFlowTest, AMemoCellAppendsTheTypedCharacterAndEnterBreaksTheLine) {
  Grid->Cells(1, 1)->SetCellType(ctMemo);
  Grid->Cells(1, 1)->SetText(u"ab");
  Focus(1, 1);
  Type(u"c");
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->EditSession().EditType(), ectMemo);
  ASSERT_NE(Grid->EditSession().MemoEditor(), nullptr);
  EXPECT_EQ(Grid->EditSession().MemoEditor()->GetText(), u"abc");
  Key(plat::VK_RETURN);
  EXPECT_TRUE(Grid->GetEditorMode());
  // Enter went into the text, so the current row has not moved on.
  EXPECT_EQ(Grid->ViewState().Row(), 1);
  Type(u"d");
  // The cell already answers with the typed text while the editor is open, before any commit.
  EXPECT_EQ(Text(1, 1), u"abc\r\nd");
  // Clearing the log here makes the count below cover the commit alone.
  Events.clear();
  Grid->HideEditor();
  EXPECT_EQ(Count("AfterEdit"), 1);
  EXPECT_EQ(Text(1, 1), u"abc\r\nd");
}

TEST_F(MultiLineFlowTest, ARichTextCellCommitsOnlyWhenItsPlainTextChanged) {
  TCellInfo* Cell = Grid->Cells(2, 0);
  Cell->SetCellType(ctRichEdit);
  Focus(2, 0);
  Grid->Edit();
  ASSERT_TRUE(Grid->GetEditorMode());
  ASSERT_NE(Grid->GetRichEdit(), nullptr);
  Events.clear();
  Grid->HideEditor();
  // Nothing was typed, so closing reports no edit, though the editor itself is gone.
  EXPECT_EQ(Count("AfterEdit"), 0);
  EXPECT_EQ(Grid->GetRichEdit(), nullptr);
  Type(u"xy");
  EXPECT_EQ(Grid->EditSession().EditType(), ectRichEdit);
  // Two characters were typed, and the test leaves open how many change events they raise beyond
  // the first.
  EXPECT_GE(Count("Change"), 1);
  auto* Other = new plat::TEdit(Form);
  Other->SetParent(Form);
  Other->SetBounds(500, 400, 80, 20);
  Other->SetFocus();  // leaving the grid commits the rich text
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Count("AfterEdit"), 1);
  EXPECT_EQ(Cell->GetText(), u"xy");
}

// A new rich-text line spacing reaches the open rich editor at once, its
// selection kept.
TEST_F(MultiLineFlowTest, TheOpenRichEditorTakesANewLineSpacing) {
  TCellInfo* Cell = Grid->Cells(0, 2);
  Cell->SetCellType(ctRichEdit);
  Cell->SetText(u"one\r\ntwo");
  Focus(0, 2);
  Grid->Edit();
  TVeltRichEdit* E = Grid->GetRichEdit();
  ASSERT_NE(E, nullptr);
  E->SetSelStart(2);
  E->SetSelLength(0);
  // The control reads cbSize to learn which version of the structure it may fill, so it is set
  // before the message. The answer covers the selection, which is why the callers select
  // everything first.
  auto Spacing = [&] {
    plat::PARAFORMAT2 PF{};
    PF.cbSize = sizeof(PF);
    plat::SendMessage(E->GetHandle(), plat::EM_GETPARAFORMAT, 0, reinterpret_cast<plat::LPARAM>(&PF));
    return std::pair<int, int>(PF.bLineSpacingRule, PF.dyLineSpacing);
  };
  // 10 mm are 10 * 1440 / 25.4 = 566.9 twips, rounded to 567.
  Grid->SetRTFLineSpace(10);
  E->SelectAll();
  EXPECT_EQ(Spacing(), (std::pair<int, int>(3, 567))) << "every paragraph, 10 mm exactly";
  // SelectAll moved the start to 0, so the caret goes back to 2 to show that the next change of
  // spacing keeps it.
  E->SetSelStart(2);
  Grid->SetRTFLineSpace(0);
  EXPECT_EQ(E->GetSelStart(), 2);
  E->SelectAll();
  EXPECT_EQ(Spacing().first, 0) << "single spacing again";
  Grid->HideEditor();
}

TEST_F(MultiLineFlowTest, EscapeRestoresRichText) {
  TCellInfo* Cell = Grid->Cells(0, 2);
  Cell->SetCellType(ctRichEdit);
  Cell->SetText(u"first");
  Focus(0, 2);
  Type(u"!");
  ASSERT_NE(Grid->GetRichEdit(), nullptr);
  EXPECT_EQ(Grid->GetRichEdit()->GetText(), u"first!");
  EXPECT_EQ(Cell->GetText(), u"first!");  // the open editor answers for its cell's text
  Events.clear();
  Key(plat::VK_ESCAPE);
  EXPECT_FALSE(Grid->GetEditorMode());
  // The cell answered "first!" a moment ago through its editor; with that closed, its stored text
  // shows again unchanged.
  EXPECT_EQ(Cell->GetText(), u"first");
  EXPECT_EQ(Count("AfterEdit"), 0);
}

}  // namespace
}  // namespace velt::testing
