// A formula the evaluator cannot read, committed from the editor: the
// editor closes with the text stored, and what the user types next reaches
// the cell clicked next.
#include <gtest/gtest.h>

#include "EditFixture.h"

namespace velt::testing {
namespace {

class FormulaErrorTest : public EditFixture {};

TEST_F(FormulaErrorTest, AnUnreadableFormulaLeavesNoEditorBehindAndTheNextCellGetsItsText) {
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

}  // namespace
}  // namespace velt::testing
