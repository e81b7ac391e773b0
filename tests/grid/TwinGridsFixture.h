#pragma once
// Two fresh grids of the same size side by side on the form: Grid takes the
// edits inside update blocks (or under attack), Peer the same edits outside
// any, and the two are compared; with the column totals worked out from the
// widths alone and the saved document's bytes.

#include <vector>

#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "platform/classes/Streams.h"

namespace velt::testing {

class TwinGridsFixture : public GridFixture {
 protected:
  TVeltGrid* Peer = nullptr;

  // Rows x Cols each; every TextEvery-th column has its number as the text
  // of row TextRow.
  void PrepareTwins(int Rows, int Cols, int TextRow, int TextEvery) {
    delete Grid;
    delete Peer;
    Grid = new TVeltGrid(Form);
    Peer = new TVeltGrid(Form);
    Form->SetBounds(0, 0, 1260, 480);
    for (TVeltGrid* G : {Grid, Peer}) {
      G->SetParent(Form);
      G->SetBounds(G == Grid ? 0 : 620, 0, 600, 400);
      G->SetRows(Rows);
      G->SetCols(Cols);
      for (int C = 0; C < Cols; C += TextEvery) G->Cells(TextRow, C)->SetText(plat::IntToStr(C));
    }
    Show();
  }

  // The sum of the columns' shown widths through Col, from their sizes alone.
  static int ShownSum(const TVeltGrid& G, int Col) {
    int S = 0;
    for (int C = 0; C <= Col; ++C) S += G.GetColVisible(C) ? G.GetColWidth(C) : 0;
    return S;
  }

  static std::vector<unsigned char> SavedBytes(TVeltGrid& G) {
    plat::TMemoryStream S;
    G.SaveToStream(&S, false, true);
    auto* P = static_cast<const unsigned char*>(S.GetMemory());
    return std::vector<unsigned char>(P, P + S.GetSize());
  }
};

}  // namespace velt::testing
