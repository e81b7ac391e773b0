// The cursor under the pointer and the cell hints: split cursors over the
// borders that can be dragged, the hand over hyperlinks, the cell's own
// cursor elsewhere, and each cell's hint in the grid's balloon window (on
// the cell's hint symbol only, when the grid shows symbols). The
// framework's own hint never shows over the grid.

#include "controls/ZodiHint.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

void TCustomVeltGrid::CMHintShow(plat::TMessage& Message) { Message.Result = 1; }

bool TCustomVeltGrid::OnHintSymbol(int ARow, int ACol, const TPoint& P) {
  TRect R = CellRect(ARow, ACol);
  return PtNearRect(TRect(R.Right - 7, R.Top, R.Right, R.Top + 7), P);
}

bool TCustomVeltGrid::SymbolHints() const {
  return FOptions.Contains(vgoShowHintSymbol) && !FOptions.Contains(vgoQuickShowHint);
}

// The hint text of a position: the cell's own (or its column's), unless
// OnGetCellData sets one.
UnicodeString TCustomVeltGrid::CellHintText(int ARow, int ACol) {
  UnicodeString Text;
  if (TCellInfo* Cell = PeekCell(ARow, ACol))
    Text = Cell->GetHint();
  else if (TVeltColumn* Column = Columns(ACol))
    Text = Column->GetHint();
  if (OnGetCellData) {
    FCellData->Init();
    OnGetCellData(this, ARow, ACol, FCellData.get());
    if (FCellData->TestSet(CellDataFlag::Hint)) Text = FCellData->GetHint();
  }
  return Text;
}

plat::TCursor TCustomVeltGrid::CellCursor(int ARow, int ACol, const TPoint& ScreenPt) {
  TRect R;
  TCellInfo* Cell = PeekCell(ARow, ACol);
  plat::TCursor Cursor = Cell && Cell->GetCursor() != plat::crDefault ? Cell->GetCursor() : GetCursor();
  if (TestCellType(ARow, ACol, R) == ctHyperLink) Cursor = plat::crHandPoint;
  // Either handler may delete the grid: the caller checks its token.
  const TEventToken Token = EventToken();
  if (OnSetCursor) OnSetCursor(this, ARow, ACol, R, ScreenPt.X, ScreenPt.Y, Cursor);
  if (!Token.GridAlive()) return Cursor;
  if (OnGetCellData) {
    FCellData->Init();
    OnGetCellData(this, ARow, ACol, FCellData.get());
    if (FCellData->TestSet(CellDataFlag::Cursor)) Cursor = FCellData->GetCursor();
  }
  return Cursor;
}

void TCustomVeltGrid::WMSetCursor(plat::TMessage& Message) {
  plat::TWMSetCursor M(Message);
  auto Inherited = [&] { plat::TCustomControl::Dispatch(Message); };
  if (GetComponentState().Contains(plat::csDesigning) || !HandleAllocated()) return Inherited();
  plat::HWND Under = plat::WindowFromPoint(FHitTest);
  auto IsPanel = [Under](TInnerPanel* Panel) {
    return Panel && Panel->HandleAllocated() && Panel->GetHandle() == Under;
  };
  if (M.HitTest != plat::HTCLIENT || (Under != GetHandle() && !IsPanel(FLeftPanel) && !IsPanel(FTopPanel)))
    return Inherited();

  plat::TCursor Cursor = plat::Screen->GetCursor();
  UnicodeString HintText;
  // The hint's and the cursor's handlers may delete the grid: the message
  // then ends without touching it.
  const TEventToken Token = EventToken();
  if (State == gsNormal || State == gsSelection) {
    const TPoint P = ScreenToClient(FHitTest);
    int Index = -1;
    if (FOptions.Contains(vgoColSizing) && ToMoveCol(P, Index)) {
      Cursor = plat::crHSplit;
    } else if (FOptions.Contains(vgoRowSizing) && ToMoveRow(P, Index)) {
      Cursor = plat::crVSplit;
    } else {
      int Row = -1, Col = -1;
      HintCellFromPoint(P, Row, Col);
      const bool Symbols = SymbolHints();
      if (GetShowHint() && FHintCell.Row != -1) {
        const bool Other = FHintCell.Row != Row || FHintCell.Col != Col;
        if (Other || (Symbols && !OnHintSymbol(Row, Col, P))) {
          FHintCell = TRowCol{-1, -1};
          FVeltHint->CancelHint();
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
  if (!HintText.empty()) FVeltHint->ActivateHintPos(HintText, FHitTest, plat::Application->GetHintHidePause());
}

}  // namespace velt
