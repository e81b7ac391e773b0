/*
 * Takes cells into and out of the rich edit cell type and checks that the plain text survives each
 * way. One test converts a single cell, one passes its rich text through two editors, and one lets
 * a column convert its cells. What the cell stores is read back through its rich stream.
 */
#include <string>

#include "controls/VeltRichEdit.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {
// Copies by the stream's size, not up to a zero byte, and turns a null stream into an empty
// string.
std::string StreamText(plat::TMemoryStream* S) {
  if (!S) return {};
  return std::string(static_cast<const char*>(S->Memory()), static_cast<size_t>(S->GetSize()));
}
}  // namespace

using CellRichTextTest = GridFixture;

TEST_F(CellRichTextTest, ARichEditCellKeepsItsTextAsRichText) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetText(u"abc");
  Cell->GetFont()->SetName(u"Arial");
  Cell->SetCellType(ctRichEdit);
  std::string Rtf = StreamText(Cell->GetRichStream());
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with the RTF header.
  EXPECT_EQ(Rtf.rfind("{\\rtf", 0), 0u) << Rtf;
  EXPECT_NE(Rtf.find("Arial"), std::string::npos) << "new text takes the cell's font";
  EXPECT_EQ(Cell->GetText(), u"abc") << "the plain text comes back through a rich edit";
  Cell->SetText(plat::U("第二"));
  EXPECT_EQ(Cell->GetText(), plat::U("第二"));
  // Back to a plain cell: the plain text stays, the rich text goes.
  Cell->SetCellType(ctEdit);
  EXPECT_EQ(Cell->GetText(), plat::U("第二"));
  EXPECT_EQ(Cell->GetRichStream()->GetSize(), 0);
}

TEST_F(CellRichTextTest, RichTextToAndFromARichEdit) {
  TCellInfo* Cell = Grid->Cells(1, 1);
  Cell->SetCellType(ctRichEdit);
  TVeltRichEdit Edit(Grid);
  Edit.SetParent(Grid);
  Edit.SetText(u"from the editor");
  Cell->LoadRichTextFromRichEdit(&Edit);
  EXPECT_EQ(Cell->GetText(), u"from the editor");
  TVeltRichEdit Other(Grid);
  Other.SetParent(Grid);
  Cell->SaveRichTextToRichEdit(&Other);
  EXPECT_EQ(Other.GetText(), u"from the editor");
  TCellInfo* Plain = Grid->Cells(2, 2);
  Plain->AssignToRich(&Other);
  EXPECT_EQ(Other.GetText(), u"") << "a cell without rich text empties the editor";
  // The editors are locals, so both are detached from the grid before they go out of scope.
  Edit.SetParent(nullptr);
  Other.SetParent(nullptr);
}

TEST_F(CellRichTextTest, AColumnConvertsItsCells) {
  TCellInfo* Styled = Grid->Cells(0, 1);
  Styled->SetText(u"one");
  Styled->SetWordWrap(true);
  TCellInfo* Bare = Grid->Cells(1, 1);
  Bare->SetText(u"two");
  Grid->Columns(1)->SetCellType(ctRichEdit);
  EXPECT_EQ(Styled->GetCellType(), ctRichEdit);
  EXPECT_EQ(Bare->GetCellType(), ctRichEdit);
  EXPECT_GT(Styled->GetRichStream()->GetSize(), 0);
  EXPECT_EQ(Bare->GetText(), u"two");
  Grid->Columns(1)->SetCellType(ctEdit);
  EXPECT_EQ(Styled->GetText(), u"one");
  EXPECT_EQ(Bare->GetText(), u"two");
  EXPECT_EQ(Bare->GetRichStream()->GetSize(), 0);
  // The column's conversions must leave no grid update open.
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}
