// The column title's side that asks its column's grid: the grid's font
// and title colour a new title starts from, and the repaint of the top
// panel.

#include "grid/ColumnTitle.h"

#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"

namespace velt {


TVeltColumnTitle::TVeltColumnTitle(TVeltColumn* Column)
    : FColumn(Column), FFont(std::make_unique<plat::TFont>()), FColor(plat::clBtnFace) {
  TCustomVeltGrid* Grid = Column ? Column->GetGrid() : nullptr;
  if (Grid) {
    FFont->Assign(Grid->GetFont());
    FColor = Grid->GetTitleColor();
  }
  FFont->OnChange = [this](plat::TObject* Sender) { FontChanged(Sender); };
}

void TVeltColumnTitle::Invalidate() {
  TCustomVeltGrid* Grid = FColumn ? FColumn->GetGrid() : nullptr;
  if (!Grid || Grid->GetAssigning() || Grid->GetUpdateCount() != 0 || !Grid->GetTopPanel()) return;
  Grid->GetTopPanel()->Invalidate();
}

}  // namespace velt
