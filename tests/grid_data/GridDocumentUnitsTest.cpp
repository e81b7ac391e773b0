#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "grid/CellAttributes.h"
#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"

namespace velt::testing {
namespace {

// A document read back gives every attribute of every cell, row, column
// and of the grid through the public API, in each unit a grid may measure
// in.
class GridDocumentUnitsTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    Show();
  }
  // A sheet with each part the document keeps away from its default.
  void Dress(TUnitType Unit) {
    Grid->SetUnitType(Unit);
    Grid->SetRows(9);
    Grid->SetCols(6);
    DressCell(Grid, Grid->Cells(1, 1));  // spans 2 x 2
    // A cell bound to a field shows no text of its own, and its list's
    // chosen item follows the text: the field goes to a cell of its own.
    Grid->Cells(1, 1)->SetFieldName(u"");
    Grid->Cells(4, 0)->SetFieldName(u"AMOUNT");
    Grid->Cells(0, 0)->SetText(u"4");
    Grid->Cells(0, 2)->SetText(u"=A1*3");
    Grid->Cells(5, 3)->SetText(u"rich 文本");
    Grid->Cells(5, 3)->SetCellType(ctRichEdit);
    Grid->Cells(6, 4)->SetCellType(ctCheckBox);
    Grid->Cells(6, 4)->SetChecked(true);
    Grid->Cells(7, 0)->SetText(u"bare");
    Grid->Cells(7, 5)->SetTopFrameWidth(3);
    Grid->SetColWidth(2, 95);
    Grid->SetColWidth(3, 80);
    Grid->Columns(3)->SetVisible(false);
    Grid->Columns(4)->SetDigits(3);
    Grid->SetRowHeight(3, 33);
    Grid->SetRowHeight(6, 27);
    Grid->SetRowVisible(6, false);
    if (Unit != utPixel) Grid->SetPhyLeftMargin(Unit == utMillimeter ? 12.5 : 0.75);
  }
  // Every attribute of G, position by position, as lines of text.
  static std::string Everything(TCustomVeltGrid* G) {
    std::string S = "unit " + std::to_string(G->GetUnitType()) + " size " + std::to_string(G->GetRows()) + "x" +
                    std::to_string(G->GetCols()) + " margins " + std::to_string(G->GetPhyLeftMargin()) + "," +
                    std::to_string(G->GetPhyTopMargin()) + "\n";
    for (int C = 0; C < G->GetCols(); ++C)
      S += "column " + std::to_string(C) + ": " + std::to_string(G->GetColWidth(C)) + " px " +
           std::to_string(G->GetPhyColWidth(C)) + " visible " + std::to_string(G->Columns(C)->GetVisible()) +
           " digits " + std::to_string(G->Columns(C)->GetDigits()) + "\n";
    for (int R = 0; R < G->GetRows(); ++R)
      S += "row " + std::to_string(R) + ": " + std::to_string(G->GetRowHeight(R)) + " px " +
           std::to_string(G->GetPhyRowHeight(R)) + " visible " + std::to_string(G->GetRowVisible(R)) + "\n";
    for (int R = 0; R < G->GetRows(); ++R)
      for (int C = 0; C < G->GetCols(); ++C)
        if (TCellInfo* Cell = G->PeekCell(R, C))
          S += "cell " + std::to_string(R) + "," + std::to_string(C) + ": " + Describe(Cell) + "\n";
    return S;
  }
};

// Line by line, so that a failure shows the attributes that differ.
void ExpectSameLines(const std::string& Got, const std::string& Want, const char* What) {
  std::istringstream G(Got), W(Want);
  std::string A, B;
  int Line = 0;
  while (true) {
    bool MoreG = static_cast<bool>(std::getline(G, A)), MoreW = static_cast<bool>(std::getline(W, B));
    if (!MoreG && !MoreW) break;
    ++Line;
    if (A == B) continue;
    // The attributes that differ, read back against saved.
    std::istringstream TA(A), TB(B);
    std::string X, Y, Differ;
    while (TA >> X && TB >> Y)
      if (X != Y) Differ += " " + X + " (saved " + Y + ")";
    ADD_FAILURE() << What << ", line " << Line << ": " << B.substr(0, B.find(':')) << ":" << Differ;
  }
}

TEST_F(GridDocumentUnitsTest, EveryAttributeReadsBackInPixelMillimetreAndInchGrids) {
  const TUnitType Units[] = {utPixel, utMillimeter, utInch};
  for (TUnitType Unit : Units) {
    SCOPED_TRACE("unit " + std::to_string(Unit));
    Dress(Unit);
    const std::string Saved = Everything(Grid);
    for (bool Compress : {false, true}) {
      Load(Other, Save(Grid, Compress));
      ExpectSameLines(Everything(Other), Saved, Compress ? "compressed" : "plain");
    }
    // What was hidden comes back at the size it had.
    Other->Columns(3)->SetVisible(true);
    Other->SetRowVisible(6, true);
    EXPECT_EQ(Other->GetColWidth(3), 80);
    EXPECT_EQ(Other->GetRowHeight(6), 27);
    EXPECT_EQ(Other->Cells(0, 2)->GetText(), u"=A1*3");
    EXPECT_EQ(Other->Cells(5, 3)->GetText(), u"rich 文本");
  }
}

}  // namespace
}  // namespace velt::testing
