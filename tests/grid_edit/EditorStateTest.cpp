// The state the editor leaves behind: a formula the evaluator cannot read,
// committed from the editor, closes it with the text stored so that typing
// reaches the cell clicked next; the selection keeps its focus look while
// the editor holds the focus.
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "grid/VeltColumn.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/PopupListbox.h"

namespace velt::testing {
namespace {

class EditorStateTest : public EditFixture {};

TEST_F(EditorStateTest, AnUnreadableFormulaLeavesNoEditorBehindAndTheNextCellGetsItsText) {
  const char16_t* Bad[] = {u"=A1+", u"=SUM(", u"=((((", u"=1/0", u"=A1B2", u"=IF(A1>B1,10,20)"};
  for (const char16_t* Formula : Bad) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Formula));
    Grid->Cells(1, 1)->SetText(u"");
    Grid->Cells(3, 2)->SetText(u"");
    ClickCell(1, 1);
    Advance(1000);
    Type(Formula);
    try {
      Key(plat::VK_RETURN);
    } catch (const plat::Exception&) {
      // the evaluator's error reaches the caller; the grid stays consistent
    }
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Text(1, 1), Formula);
    EXPECT_FALSE(EditorShown() && !Grid->GetEditorMode()) << "no editor stays over the cell unbound";
    ClickCell(3, 2);
    Advance(1000);
    Type(u"next");
    Key(plat::VK_RETURN);
    EXPECT_EQ(Text(3, 2), u"next");
    EXPECT_EQ(Text(1, 1), Formula);
  }
}

// A program's writes to the cell or its column while its editor is open
// reach the editor: the text is what the editor shows and what the commit
// (or a cancel) keeps; the style writes take effect in the editor at once.
TEST_F(EditorStateTest, AProgramsWritesReachTheOpenEditor) {
  for (int Finish : {plat::VK_RETURN, plat::VK_ESCAPE}) {
    SCOPED_TRACE(Finish);
    Grid->Cells(1, 1)->SetText(u"");
    ClickCell(1, 1);
    Advance(1000);
    Type(u"abc");
    ASSERT_TRUE(Grid->GetEditorMode());
    Grid->Cells(1, 1)->SetText(u"xyz");
    EXPECT_EQ(Editor()->GetText(), u"xyz");
    Key(Finish);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Text(1, 1), u"xyz") << "the program's write is not lost";
  }

  ClickCell(2, 1);
  Advance(1000);
  Type(u"a");
  TCellInfo* Cell = Grid->Cells(2, 1);
  Cell->SetBackColor(plat::clYellow);
  EXPECT_EQ(Editor()->GetColor(), plat::clYellow);
  Cell->SetMaxLength(5);
  EXPECT_EQ(Editor()->GetMaxLength(), 5);
  Cell->SetPasswordChar('*');
  EXPECT_EQ(Editor()->GetPasswordChar(), u'*');
  Cell->GetFont()->SetSize(20);
  EXPECT_EQ(Editor()->GetFont()->GetSize(), 20);
  Grid->Cells(3, 1)->SetMaxLength(9);
  EXPECT_EQ(Editor()->GetMaxLength(), 5) << "another cell's write stays there";
  Grid->Columns(1)->SetBackColor(plat::clAqua);
  EXPECT_EQ(Editor()->GetColor(), plat::clAqua) << "the column's write reaches its editor";
  Grid->Columns(1)->SetMaxLength(7);
  EXPECT_EQ(Editor()->GetMaxLength(), 7);
  Grid->Columns(2)->SetBackColor(plat::clRed);
  EXPECT_EQ(Editor()->GetColor(), plat::clAqua) << "another column's write stays there";
  Key(plat::VK_RETURN);

  // A combo cell's new items reach the open editor's pick list, and its
  // item index the editor's text.
  TCellInfo* Combo = Grid->Cells(3, 0);
  Combo->SetCellType(ctCombo);
  Combo->GetItems()->SetText(u"a\nb");
  ClickCell(3, 0);
  Advance(1000);
  Type(u"q");
  auto* List = dynamic_cast<TInplaceEditorList*>(Editor());
  ASSERT_NE(List, nullptr);
  Combo->GetItems()->SetText(u"x\ny\nz");
  EXPECT_EQ(List->GetPickList()->GetItems()->GetCount(), 3);
  Combo->SetItemIndex(2);
  EXPECT_EQ(Editor()->GetText(), u"z");
  Key(plat::VK_RETURN);
  EXPECT_EQ(Text(3, 0), u"z");

  // The memo editor takes the text and the word wrap.
  Grid->Cells(4, 2)->SetCellType(ctMemo);
  ClickCell(4, 2);
  Advance(1000);
  Type(u"m");
  ASSERT_NE(Grid->EditSession().MemoEditor(), nullptr);
  Grid->Cells(4, 2)->SetText(u"memo text");
  EXPECT_EQ(Grid->EditSession().MemoEditor()->GetText(), u"memo text");
  Grid->Cells(4, 2)->SetWordWrap(!Grid->Cells(4, 2)->GetWordWrap());
  EXPECT_EQ(Grid->EditSession().MemoEditor()->GetWordWrap(), Grid->Cells(4, 2)->GetWordWrap());
  EXPECT_TRUE(plat::IsWindowVisible(Grid->EditSession().MemoEditor()->GetHandle())) << "still over its cell";
  EXPECT_EQ(plat::GetFocus(), Grid->EditSession().MemoEditor()->GetHandle());
  EXPECT_EQ(Grid->EditSession().MemoEditor()->GetText(), u"memo text");
  ClickCell(0, 0);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(4, 2), u"memo text");

  // The rich-text editor answers for its cell's text while open, and takes
  // the program's text as the content the commit keeps.
  Grid->Cells(5, 3)->SetCellType(ctRichEdit);
  Grid->Cells(5, 3)->SetText(u"old");
  ClickCell(5, 3);
  Advance(1000);
  Type(u"typed");
  ASSERT_EQ(Grid->EditSession().EditType(), ectRichEdit);
  EXPECT_EQ(Text(5, 3), u"oldtyped") << "the open editor's text";
  Grid->Cells(5, 3)->SetText(u"program");
  EXPECT_EQ(Text(5, 3), u"program");
  ClickCell(0, 0);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(5, 3), u"program");
}

// The selection keeps the focus tint while the in-place editor holds the
// focus: the editor is part of the grid.
TEST_F(EditorStateTest, TheSelectionTintStaysWhileTheEditorHasTheFocus) {
  ClickCell(2, 2);
  const TColor Focused = Grid->BrushColor(0xFFFFFF, true);
  Advance(1000);
  Key(plat::VK_F2);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(EditorShown());
  ASSERT_EQ(plat::GetFocus(), Editor()->GetHandle());
  EXPECT_EQ(Grid->BrushColor(0xFFFFFF, true), Focused);
  EXPECT_NE(Focused, TCustomVeltGrid::LightenColor(0xFFFFFF, 0x808080, false));
}

}  // namespace
}  // namespace velt::testing
