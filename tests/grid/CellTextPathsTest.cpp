// Every path that writes a cell's text goes through the cell's one writer:
// typing, a paste, a formula and its result, a cell's display format, a
// column's cell type, a move of rows and a load each leave every cell of a
// small grid with the text it should hold, and OnSetText is raised by the
// user's paths only.

#include <map>
#include <utility>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Streams.h"
#include "platform/windows/Clipbrd.h"
#include "support/ReloadedGrid.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;

namespace cell_text_paths {

class CellTextPathsTest : public GridFixture {
 protected:
  static constexpr int Rows = 6, Cols = 4;

  void SetUp() override {
    GridFixture::SetUp();
    plat::ResetClipboard();
    Resize(Rows, Cols);
    Option(vgoEditing, true);
    Grid->OnSetText = [this](plat::TObject*, int ARow, int ACol, UnicodeString& Value) {
      SetTexts.push_back({{ARow, ACol}, Value});
    };
    Show();
  }
  void TearDown() override {
    plat::ResetClipboard();
    GridFixture::TearDown();
  }
  static UnicodeString Text(TVeltGrid* G, int R, int C) {
    TCellInfo* Cell = G->PeekCell(R, C);
    return Cell ? Cell->GetText() : UnicodeString();
  }
  // Every cell of G holds what the model says, and the others nothing.
  void ExpectGrid(TVeltGrid* G, const char* Step) {
    SCOPED_TRACE(Step);
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C) {
        auto It = Model.find({R, C});
        EXPECT_EQ(Text(G, R, C), It == Model.end() ? UnicodeString() : It->second) << "cell " << R << "," << C;
      }
  }
  void Set(int R, int C, const UnicodeString& T) {
    Grid->Cells(R, C)->SetText(T);
    Model[{R, C}] = T;
  }
  // Types T into the cell at (R, C) and commits it with Enter.
  void TypeInto(int R, int C, const UnicodeString& T) {
    ClickCell(R, C);
    Type(T);
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    Model[{R, C}] = T;
  }
  UnicodeString Value(TVeltGrid* G, int R, int C) { return plat::VarToStr(G->Cells(R, C)->GetFormulaValue()); }

  using TSetText = std::pair<std::pair<int, int>, UnicodeString>;
  std::map<std::pair<int, int>, UnicodeString> Model;
  std::vector<TSetText> SetTexts;
};


TEST_F(CellTextPathsTest, EachPathLeavesEveryCellsText) {
  Set(0, 0, u"item");
  Set(0, 1, u"qty");
  Set(1, 0, u"pen");
  Set(2, 0, u"ink");
  ASSERT_TRUE(SetTexts.empty()) << "a program's SetText raises no OnSetText";
  ExpectGrid(Grid, "set by the program");

  TypeInto(1, 1, u"5");
  EXPECT_EQ(SetTexts, (std::vector<TSetText>{{{1, 1}, u"5"}}));
  ExpectGrid(Grid, "typed");

  SetTexts.clear();
  plat::Clipboard()->SetAsText(u"7\tblue\r\n");
  Grid->SetRow(2);
  Grid->SetCol(1);
  Grid->PasteFromClipBoard(false);
  Model[{2, 1}] = u"7";
  Model[{2, 2}] = u"blue";
  ExpectGrid(Grid, "pasted");

  TypeInto(3, 1, u"=B2+B3");
  EXPECT_EQ(Value(Grid, 3, 1), u"12");
  ExpectGrid(Grid, "a typed formula");

  SetTexts.clear();
  // A float format with three digits rewrites the number; the formula reading
  // it keeps its text and its result.
  Grid->Cells(1, 1)->SetValueType(vtFloat);
  Grid->Cells(1, 1)->SetDigits(3);
  Model[{1, 1}] = u"5.000";
  ExpectGrid(Grid, "a display format");
  EXPECT_EQ(Value(Grid, 3, 1), u"12");
  // A column turned into rich text and back keeps its plain texts.
  Grid->Columns(2)->SetCellType(ctRichEdit);
  ExpectGrid(Grid, "a rich column");
  Grid->Columns(2)->SetCellType(ctEdit);
  ExpectGrid(Grid, "a plain column again");

  // Row 1 goes below row 4: the rows between move up, and the formula's
  // references follow the cells they named.
  ASSERT_TRUE(Grid->MoveRow(1, 1, 4));
  std::map<std::pair<int, int>, UnicodeString> Moved;
  const int NewRow[Rows] = {0, 4, 1, 2, 3, 5};
  for (const auto& [Pos, T] : Model) Moved[{NewRow[Pos.first], Pos.second}] = T;
  Model = Moved;
  Model[{2, 1}] = u"=B5+B2";
  ExpectGrid(Grid, "a moved row");
  EXPECT_EQ(Value(Grid, 2, 1), u"12");
  // The formula still reads its cells: a new number in the first one shows.
  Grid->Cells(4, 1)->SetText(u"9");
  Model[{4, 1}] = u"9";
  EXPECT_EQ(Value(Grid, 2, 1), u"16");
  EXPECT_TRUE(SetTexts.empty()) << "formatting and moving raise no OnSetText";

  TVeltGrid* Loaded = testsupport::ReloadedGrid(Grid, Form);
  ExpectGrid(Loaded, "loaded");
  EXPECT_EQ(Value(Loaded, 2, 1), u"16");
  EXPECT_TRUE(SetTexts.empty());
  delete Loaded;
  ExpectGrid(Grid, "the saved grid");
}

}  // namespace cell_text_paths
