// The state the editor leaves behind: a formula the evaluator cannot read,
// committed from the editor, closes it with the text stored so that typing
// reaches the cell clicked next; the selection keeps its focus look while
// the editor holds the focus.
#include <gtest/gtest.h>

#include "EditFixture.h"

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
