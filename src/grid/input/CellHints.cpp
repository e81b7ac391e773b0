// The cursor under the pointer and the cell hints: split cursors over the
// borders that can be dragged, the hand over hyperlinks, the cell's own
// cursor elsewhere, and each cell's hint in the grid's balloon window (on
// the cell's hint symbol only, when the grid shows symbols). The
// framework's own hint never shows over the grid.

#include "controls/ZodiHint.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

bool TGridPointer::OnHintSymbol(int ARow, int ACol, const TPoint& P) {
  TRect R = G.CellRect(ARow, ACol);
  return PtNearRect(TRect(R.Right - 7, R.Top, R.Right, R.Top + 7), P);
}

bool TGridPointer::SymbolHints() const {
  return G.FOptions.Contains(vgoShowHintSymbol) && !G.FOptions.Contains(vgoQuickShowHint);
}

// The hint text of a position: the cell's own (or its column's), unless
// OnGetCellData sets one.
UnicodeString TGridPointer::CellHintText(int ARow, int ACol) {
  UnicodeString Text;
  if (TCellInfo* Cell = G.PeekCell(ARow, ACol))
    Text = Cell->GetHint();
  else if (TVeltColumn* Column = G.Columns(ACol))
    Text = Column->GetHint();
  if (G.OnGetCellData) {
    // The handler may delete the grid: the caller checks its token.
    const TEventToken Token = G.EventToken();
    G.FCellData->Init();
    G.OnGetCellData(&G, ARow, ACol, G.FCellData.get());
    if (!Token.GridAlive()) return Text;
    if (G.FCellData->TestSet(CellDataFlag::Hint)) Text = G.FCellData->GetHint();
  }
  return Text;
}

plat::TCursor TGridPointer::CellCursor(int ARow, int ACol, const TPoint& ScreenPt) {
  TRect R;
  TCellInfo* Cell = G.PeekCell(ARow, ACol);
  plat::TCursor Cursor = Cell && Cell->GetCursor() != plat::crDefault ? Cell->GetCursor() : G.GetCursor();
  if (G.TestCellType(ARow, ACol, R) == ctHyperLink) Cursor = plat::crHandPoint;
  // Either handler may delete the grid: the caller checks its token.
  const TEventToken Token = G.EventToken();
  if (G.OnSetCursor) G.OnSetCursor(&G, ARow, ACol, R, ScreenPt.X, ScreenPt.Y, Cursor);
  if (!Token.GridAlive()) return Cursor;
  if (G.OnGetCellData) {
    G.FCellData->Init();
    G.OnGetCellData(&G, ARow, ACol, G.FCellData.get());
    if (!Token.GridAlive()) return Cursor;
    if (G.FCellData->TestSet(CellDataFlag::Cursor)) Cursor = G.FCellData->GetCursor();
  }
  return Cursor;
}

void TGridPointer::WMSetCursor(plat::TMessage& Message) {
  plat::TWMSetCursor M(Message);
  auto Inherited = [&] { G.plat::TCustomControl::Dispatch(Message); };
  if (G.GetComponentState().Contains(plat::csDesigning) || !G.HandleAllocated()) return Inherited();
  plat::HWND Under = plat::WindowFromPoint(FHitTest);
  auto IsPanel = [Under](TInnerPanel* Panel) {
    return Panel && Panel->HandleAllocated() && Panel->GetHandle() == Under;
  };
  if (M.HitTest != plat::HTCLIENT || (Under != G.GetHandle() && !IsPanel(G.FLeftPanel) && !IsPanel(G.FTopPanel)))
    return Inherited();

  plat::TCursor Cursor = plat::Screen->GetCursor();
  UnicodeString HintText;
  // The hint's and the cursor's handlers may delete the grid: the message
  // then ends without touching it.
  const TEventToken Token = G.EventToken();
  if (State == gsNormal || State == gsSelection) {
    const TPoint P = G.ScreenToClient(FHitTest);
    int Index = -1;
    if (G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(P, Index)) {
      Cursor = plat::crHSplit;
    } else if (G.FOptions.Contains(vgoRowSizing) && G.ToMoveRow(P, Index)) {
      Cursor = plat::crVSplit;
    } else {
      int Row = -1, Col = -1;
      G.HintCellFromPoint(P, Row, Col);
      const bool Symbols = SymbolHints();
      if (G.GetShowHint() && FHintCell.Row != -1) {
        const bool Other = FHintCell.Row != Row || FHintCell.Col != Col;
        if (Other || (Symbols && !OnHintSymbol(Row, Col, P))) {
          FHintCell = TRowCol{-1, -1};
          G.FVeltHint->CancelHint();
        }
      }
      if (Row != -1 && (FHintCell.Row != Row || FHintCell.Col != Col)) {
        UnicodeString Text = CellHintText(Row, Col);
        if (!Token.GridAlive()) return;
        if (!Text.empty() && (!Symbols || OnHintSymbol(Row, Col, P))) {
          HintText = Text;
          FHintCell = TRowCol{Row, Col};
        }
      }
      if (Row != -1) Cursor = CellCursor(Row, Col, FHitTest);
      if (!Token.GridAlive()) {
        Message.Result = 1;
        return;
      }
    }
  }
  if (State == gsRowSizing) Cursor = plat::crVSplit;
  if (State == gsColSizing) Cursor = plat::crHSplit;
  if (Cursor != plat::crDefault) {
    plat::SetCursor(plat::Screen->GetCursors(Cursor));
    Message.Result = 1;
  } else {
    Inherited();
  }
  if (!HintText.empty()) G.FVeltHint->ActivateHintPos(HintText, FHitTest, plat::Application->GetHintHidePause());
}

}  // namespace velt
