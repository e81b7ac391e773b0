// Grid-wide settings: the grid type and its layout rules, options, colours,
// the background picture and its tinted copy, scroll-bar skins, currency
// lines, default sizes, print zoom, page-break lines and the framework
// messages about colour, font, cancel mode and position.

#include <algorithm>

#include "foundation/GridDrawing.h"
#include "grid/ColumnTitle.h"
#include "grid/GridAxis.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/input/GridPointer.h"
#include "grid/input/HintPanel.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
// Turns a changed grid setting into the layout and repaint work it calls for. A typical setter
// returns at once on an equal value, stores a new one in the grid, in the paint service (FPainter)
// or in the geometry (FGeometry), and then repaints, often through RepaintUnlocked, which holds
// back during an update. Settings that move the cells also run SetWidthHeight, CalViewRegion and
// UpdateControlPos, in that order. The background picture is held as a plain and a tinted bitmap;
// SetFocusColor and BackGroundChange keep the two in step, and CopyBackGround draws from one of
// them.
void RepaintUnlocked(TCustomVeltGrid& G) {
  // A repaint asked for during an update is dropped here, not remembered, so it is left to the end
  // of the update.
  if (G.GetUpdateCount() == 0) G.Invalidate();
}
}  // namespace

// ---- Grid type and options ----

void TCustomVeltGrid::SetGridType(TGridType Value) {
  // Assigning the present type again must change nothing, since the code below resets margins and
  // spaces the user may have set.
  if (Value == FGridType) return;
  TGridType Old = FGridType;
  FGridType = Value;
  FLeftOff = FTopOff = 0;
  SetPosition(0, plat::SB_HORZ);
  SetPosition(0, plat::SB_VERT);
  if (Value != gtInvoice) {
    // The back colour is replaced only when the invoice type is left or entered; a switch between
    // gtExcel and gtGrid keeps a colour set by hand.
    if (Old == gtInvoice) FBackColor = plat::clWhite;
    FGeometry->LeftMargin = FGeometry->TopMargin = FGeometry->RightMargin = FGeometry->BottomMargin = 0;
    FGeometry->PhyLeftMargin = FGeometry->PhyTopMargin = FGeometry->PhyRightMargin = FGeometry->PhyBottomMargin = 0;
    // Without margins the space before the first cell is exactly the heading: a TitleWidth of 40
    // puts the first column at 40, right beside the left panel.
    FGeometry->LeftSpace = FGeometry->TitleWidth;
    FGeometry->TopSpace = FGeometry->TitleHeight;
    FGeometry->RightSpace = FGeometry->BottomSpace = 0;
    // The heading panels are made the first time a type needs them and then kept, so other code
    // must expect null pointers in a grid that has been an invoice from the start.
    if (!FLeftPanel) {
      FLeftPanel = new TInnerPanel(this, 1);
      FLeftPanel->SetParent(this);
    }
    if (!FTopPanel) {
      FTopPanel = new TInnerPanel(this, 0);
      FTopPanel->SetParent(this);
    }
    FGeometry->PlaceHeadingPanels();
  } else {
    if (Old != gtInvoice) {
      FBackColor = plat::clAppWorkSpace;
      FGeometry->LeftMargin = FGeometry->TopMargin = FGeometry->RightMargin = FGeometry->BottomMargin = 30;
      // Margins are kept twice, in pixels and in the chosen unit. Both forms must be set together,
      // and the two directions are converted separately.
      TUnitConverter Units{FGeometry->UnitType};
      FGeometry->PhyLeftMargin = FGeometry->PhyRightMargin = Units.ToPhyX(30);
      FGeometry->PhyTopMargin = FGeometry->PhyBottomMargin = Units.ToPhyY(30);
      FGeometry->LeftSpace = FGeometry->TopSpace = FGeometry->RightSpace = FGeometry->BottomSpace = 10;
    }
    // The panels are shrunk to nothing, not freed, so a later switch back finds them again.
    if (FLeftPanel) FLeftPanel->SetWidth(0);
    if (FTopPanel) FTopPanel->SetWidth(0);
  }
  // With both scroll positions at 0, the sheet starts right after its left and top space.
  FLeftOff = FGeometry->LeftSpace;
  FTopOff = FGeometry->TopSpace;
  // On false the method ends without touching the grid again, as SetOptions does; the new type is
  // already stored by then.
  if (!SetWidthHeight()) return;
  UpdateTitlePanelSize();
  UpdateCrossFlag();
  CalViewRegion();
  RepaintUnlocked(*this);
  UpdateControlPos();
}

// Compares the old set with the new one and runs just the steps whose options call for it.
// FOptions is replaced before these steps, so the methods called from here already see the new
// set.
void TCustomVeltGrid::SetOptions(TVeltGridOptions Value) {
  // A grouped grid cannot show the filter. The option is taken out before the comparison, so a set
  // that differs from the present one by vgoShowFilter alone counts as no change.
  if (GetGrouped()) Value.Exclude(vgoShowFilter);
  if (Value == FOptions) return;
  // The editor is closed while the old options still hold.
  if (GetEditorMode()) HideEditor();
  TVeltGridOptions Old = FOptions;
  FOptions = Value;
  // True when an option was switched in either direction.
  auto Changed = [&](TVeltGridOption O) { return Old.Contains(O) != Value.Contains(O); };
  if (Changed(vgoShadow)) {
    SetPosition(0, plat::SB_HORZ);
    SetPosition(0, plat::SB_VERT);
    FLeftOff = FGeometry->LeftSpace;
    FTopOff = FGeometry->TopSpace;
    if (!SetWidthHeight()) return;
    CalViewRegion();
    RepaintUnlocked(*this);
    UpdateControlPos();
  }
  if (Changed(vgoShowColIndex) || Changed(vgoShowFilter) || Changed(vgoSorting)) UpdatePanel(2);
  if (Changed(vgoShowExcelTitle)) {
    bool On = Value.Contains(vgoShowExcelTitle);
    // Switching the titles on gives the standard 40 by 20, not an earlier size: a TitleWidth of 60
    // comes back as 40 after off and on.
    FGeometry->TitleWidth = On ? 40 : 0;
    FGeometry->TitleHeight = On ? 20 : 0;
    ChangeTitleWH();
  }
  if (Changed(vgoEditing) && GetEditorMode()) HideEditor();
  if (Changed(vgoRowSelect)) {
    // RestoreFocus returns at once while vgoRowSelect is set, and FOptions already holds the new
    // set, so it repaints the old focus cell just when row selection is switched off.
    RestoreFocus();
    ClearSelection();
    SelectRow();
    RepaintUnlocked(*this);
  }
  if (Changed(vgoShowHintSymbol)) RepaintUnlocked(*this);
  // Formulas are worked out when the option is switched on; switching it off leaves the results as
  // they stand.
  if (Value.Contains(vgoAutoCalFormula) && !Old.Contains(vgoAutoCalFormula)) {
    const TEventToken Token = EventToken();
    UpdateFormula(false);
    if (!Token.GridAlive()) return;  // an OnEvaluate freed the grid
    RepaintUnlocked(*this);
  }
  // This looks at both sets rather than at a switch, so while vgoAlwaysShowButton stays set, a
  // change of another option repaints as well.
  if (Old.Contains(vgoAlwaysShowButton) || Value.Contains(vgoAlwaysShowButton)) RepaintUnlocked(*this);
}

// ---- Colours ----

void TCustomVeltGrid::SetBackColor(TColor Value) {
  if (Value == FBackColor) return;
  FBackColor = Value;
  Invalidate();
}

void TCustomVeltGrid::SetBorderStyle(plat::TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is part of the window's creation style, so the window has to be made again to show
  // it.
  RecreateWnd();
}

void TCustomVeltGrid::SetTitleLineColor(TColor Value) {
  if (Value == FPainter->TitleLineColor) return;
  FPainter->TitleLineColor = Value;
  // The colour is already stored here, so an update in progress holds back just the repaint of the
  // panels.
  if (FUpdateCount != 0) return;
  if (FLeftPanel) FLeftPanel->Invalidate();
  if (FTopPanel) FTopPanel->Invalidate();
}

void TCustomVeltGrid::SetTitleColor(TColor Value) {
  if (Value == FPainter->TitleColor) return;
  FPainter->TitleColor = Value;
  // The grid's title colour is handed to every column's title, over a colour a single title may
  // have had.
  for (int C = 0; C < FCols; ++C) Columns(C)->GetTitle()->StoreColor(Value);
  if (FLeftPanel) FLeftPanel->Invalidate();
  if (FTopPanel) FTopPanel->Invalidate();
  RepaintUnlocked(*this);
}

// Stores the focus colour (system colours converted to red, green and
// blue first) and re-tints the selected-cells copy of the background.
void TCustomVeltGrid::SetFocusColor(TColor Value) {
  FPainter->FocusColor = Value;
  // A system colour's low bytes are its index, not a colour: mix the colour
  // it stands for.
  plat::TColor Rgb = plat::ColorToRGB(Value);
  // The tint must be set before the blend below. GetTransColor mixes with the same tint, so cell
  // colours and picture change together.
  FPainter->SetTint(Rgb);
  // The copy is taken afresh from the plain picture; blending the tinted one again would add the
  // new colour on top of the old. The pixel format is set after Assign, because Assign brings the
  // source's format with it.
  FPainter->BackFocusBmp()->Assign(FPainter->BackBmp());
  FPainter->BackFocusBmp()->SetPixelFormat(plat::pf24bit);
  AlphaBlendColor(FPainter->BackFocusBmp());
  if (FUpdateCount != 0) return;
  // A selection start row of -1 means that nothing is selected, so refreshing the current cell is
  // enough.
  if (FView.SelBegin().Row == -1)
    RefreshCell(GetRealRow(), GetRealCol());
  else
    Invalidate();
}

// A colour as it shows under the selection: 40 % itself, 60 % the focus
// colour.
TColor TCustomVeltGrid::GetTransColor(TColor Color) const {
  plat::TColor Rgb = plat::ColorToRGB(Color);
  // The weights add up to 1, so two values within 0 to 255 give a result in that range and no
  // channel spills into the next. An own value of 100 under a focus value of 200 gives 40 + 120 =
  // 160.
  auto Mix = [](int Own, int Focus) { return static_cast<int>(RoundToInt(Own * 0.4 + Focus * 0.6)); };
  // Red is the lowest byte, then green, then blue. Pure red 0x0000FF under a pure blue focus gives
  // red 102, green 0 and blue 153, put together as 0x990066.
  int R = Mix(Rgb & 0xFF, FPainter->TintR()), G = Mix((Rgb >> 8) & 0xFF, FPainter->TintG()),
      B = Mix((Rgb >> 16) & 0xFF, FPainter->TintB());
  return static_cast<TColor>(R | (G << 8) | (B << 16));
}

// ---- Background picture ----

void TCustomVeltGrid::SetBackGround(plat::TPicture* Value) { FBackGround->Assign(Value); }

// Rebuilds both bitmaps from the picture. SetTileBackGround calls it directly as well, although
// the picture itself is then the same.
void TCustomVeltGrid::BackGroundChange(plat::TObject* /*Sender*/) {
  if (FCreating && !HandleAllocated()) return;
  plat::TGraphic* Graphic = FBackGround->GetGraphic();
  // Without a picture both bitmaps shrink to nothing, and the empty test in CopyBackGround then
  // skips the drawing.
  if (!Graphic || Graphic->GetEmpty()) {
    FPainter->BackBmp()->SetSize(0, 0);
    FPainter->BackFocusBmp()->SetSize(0, 0);
    RepaintUnlocked(*this);
    return;
  }
  FPainter->BackBmp()->SetSize(FBackGround->GetWidth(), FBackGround->GetHeight());
  FPainter->BackBmp()->GetCanvas()->Draw(0, 0, Graphic);
  FPainter->BackFocusBmp()->Assign(FPainter->BackBmp());
  FPainter->BackFocusBmp()->SetPixelFormat(plat::pf24bit);
  AlphaBlendColor(FPainter->BackFocusBmp());
  // Both bitmaps are up to date by now; an update in progress or a hidden grid holds back just the
  // repaint.
  if (FUpdateCount != 0 || !GetVisible()) return;
  // Switches the window's redrawing on, since a window with redrawing off would not show the
  // Invalidate that follows.
  if (HandleAllocated()) plat::SendMessage(GetHandle(), plat::WM_SETREDRAW, 1, 0);
  Invalidate();
}

bool TCustomVeltGrid::GetTileBackGround() const { return FPainter->TileBackGround; }
bool TCustomVeltGrid::GetLockBackGround() const { return FPainter->LockBackGround; }

void TCustomVeltGrid::SetTileBackGround(bool Value) {
  if (Value == FPainter->TileBackGround) return;
  FPainter->TileBackGround = Value;
  BackGroundChange(this);
}

void TCustomVeltGrid::SetLockBackGround(bool Value) {
  if (Value == FPainter->LockBackGround) return;
  FPainter->LockBackGround = Value;
  RepaintUnlocked(*this);
}

// Draws the part AreaRect (client coordinates) of the background into
// DestRect of Canvas, tinted when Focused.
void TCustomVeltGrid::CopyBackGround(plat::TCanvas* Canvas, const plat::TRect& AreaRect, const plat::TRect& DestRect,
                                     bool Focused) {
  plat::TBitmap* Source = Focused ? FPainter->BackFocusBmp() : FPainter->BackBmp();
  if (!Canvas || Source->GetEmpty()) return;
  plat::TPoint Origin;
  // In an invoice, or when the picture is not locked, its origin is the first cell, so it scrolls
  // with the sheet. Otherwise it stays fixed at the corner below the headings.
  if (FGridType == gtInvoice || !FPainter->LockBackGround) {
    plat::TRect First = GetCellRect(0, 0);
    Origin = plat::TPoint(First.Left, First.Top);
  } else {
    Origin = plat::TPoint(FGeometry->TitleWidth, FGeometry->TitleHeight);
  }
  // Client coordinates become picture coordinates: with the origin at (40, 20), an area starting
  // at (100, 50) starts at (60, 30) in the picture.
  plat::TRect Area(AreaRect.Left - Origin.X, AreaRect.Top - Origin.Y, AreaRect.Right - Origin.X,
                   AreaRect.Bottom - Origin.Y);
  DrawTiledGraphic(FPainter->TileBackGround, Canvas, Source, Source->GetWidth(), Source->GetHeight(), Area, DestRect);
}

// ---- Currency lines ----

void TCustomVeltGrid::SetCurrencySymbol(const plat::UnicodeString& Value) {
  if (Value == FPainter->CurrencySymbol) return;
  FPainter->CurrencySymbol = Value;
  RepaintUnlocked(*this);
}
// The currency setters change how cells are drawn but not their size, so a repaint is enough and
// no layout step follows.
void TCustomVeltGrid::SetCurrencyDecimalSeparatorColor(TColor Value) {
  if (Value == FPainter->DecimalSeparatorColor) return;
  FPainter->DecimalSeparatorColor = Value;
  RepaintUnlocked(*this);
}
void TCustomVeltGrid::SetCurrencyThousandSeparatorColor(TColor Value) {
  if (Value == FPainter->ThousandSeparatorColor) return;
  FPainter->ThousandSeparatorColor = Value;
  RepaintUnlocked(*this);
}
void TCustomVeltGrid::SetCurrencySeparatorColor(TColor Value) {
  if (Value == FPainter->CurrencySeparatorColor) return;
  FPainter->CurrencySeparatorColor = Value;
  RepaintUnlocked(*this);
}
void TCustomVeltGrid::SetCurrencyCellWidth(int Value) {
  if (Value == FPainter->CurrencyCellWidth) return;
  FPainter->CurrencyCellWidth = Value;
  RepaintUnlocked(*this);
}
void TCustomVeltGrid::SetCurrencyDigits(int Value) {
  if (Value == FPainter->CurrencyDigits) return;
  FPainter->CurrencyDigits = Value;
  RepaintUnlocked(*this);
}

// ---- Default sizes ----

void TCustomVeltGrid::SetDefaultColWidth(int Value) {
  // The value is clamped before it is compared, so an oversized value that clamps to the present
  // default changes nothing.
  Value = ClampRecordSize(Value);
  if (Value < 1 || Value == FGeometry->DefaultColWidth) return;
  int Old = FGeometry->DefaultColWidth;
  TUnitConverter Units{FGeometry->UnitType};
  BeginUpdate();
  try {
    for (int C = 0; C < FCols; ++C) {
      TVeltColumn* Column = Columns(C);
      // A column counts as following the default when its width equals the old one, even if it was
      // given that width by hand. Going from 60 to 80, columns of 60 become 80 and one of 75
      // stays. A hidden column is judged by CloneWidth, so that changes in its place.
      if (Column->FWidth == Old) {
        Column->FWidth = Column->CloneWidth = Value;
        Column->FPhyWidth = Column->FPhyCloneWidth = Units.ToPhyX(Value);
      } else if (!Column->FVisible && Column->CloneWidth == Old) {
        Column->CloneWidth = Value;
        Column->FPhyCloneWidth = Units.ToPhyX(Value);
      }
    }
    // Totals are worked out once, after the last column has its width and still inside the update.
    CalTotalWH(2, 0);
    CalWidth(0);
  } catch (...) {
    // The update must be closed on this path too, or the count would stay raised and
    // RepaintUnlocked would hold back from then on.
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Stored after EndUpdate, so whatever runs during the update still reads the old default.
  FGeometry->DefaultColWidth = Value;
}

void TCustomVeltGrid::SetDefaultRowHeight(int Value) {
  Value = ClampRecordSize(Value);
  if (Value < 1 || Value == FGeometry->DefaultRowHeight) return;
  int Old = FGeometry->DefaultRowHeight;
  TUnitConverter Units{FGeometry->UnitType};
  bool Any = false;
  BeginUpdate();
  try {
    // The row axis replaces the heights and reports whether a row had the old default; if none
    // did, the totals still hold and are not worked out again.
    Any = FRowAxis->ReplaceDefaultHeight(Old, Value, Units);
    if (Any) {
      CalTotalWH(1, 0);
      CalHeight(0);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  FGeometry->DefaultRowHeight = Value;
}

// ---- Printing: zoom and page-break lines ----

bool TCustomVeltGrid::GetShowPagesLine() const { return FGeometry->ShowPagesLine; }
int TCustomVeltGrid::GetPrintZoom() const { return FGeometry->PrintZoom; }

void TCustomVeltGrid::SetShowPagesLine(bool Value) {
  // An equal value is not filtered out: setting true again fetches the page list anew. Setting
  // false keeps the list, and DrawPagesLine checks the flag before drawing.
  FGeometry->ShowPagesLine = Value;
  if (Value) GetPages();
  Invalidate();
}

void TCustomVeltGrid::SetZoom(int Percent) {
  // Both limits are allowed values. The check comes before any change, so a refused zoom leaves
  // the old one in force.
  if (Percent < MinPrintZoom || Percent > MaxPrintZoom)
    throw plat::ERangeError(u"The print zoom must lie within " + plat::IntToStr(MinPrintZoom) + u" to " +
                            plat::IntToStr(MaxPrintZoom) + u" %");
  // The sizes are marked as changed before the new zoom is stored, and EnsurePrintSizes runs after
  // it, so that it works with the new zoom.
  if (Percent != FGeometry->PrintZoom) FGeometry->PrintSizesChanged();
  FGeometry->PrintZoom = Percent;
  FGeometry->EnsurePrintSizes();
}

// At 100 % the screen size is returned as it is; otherwise it is scaled and rounded, so a height
// of 20 gives 30 at 150 %.
int TCustomVeltGrid::GetPrintTitleHeight() const {
  return FGeometry->PrintZoom == 100 ? FGeometry->TitleHeight
                                     : RoundToInt(FGeometry->TitleHeight * FGeometry->PrintZoom / 100.0);
}

int TCustomVeltGrid::GetPrintTitleWidth() const {
  return FGeometry->PrintZoom == 100 ? FGeometry->TitleWidth
                                     : RoundToInt(FGeometry->TitleWidth * FGeometry->PrintZoom / 100.0);
}

void TCustomVeltGrid::DrawPagesLine(plat::TCanvas* Canvas) {
  if (!FGeometry->ShowPagesLine || FGeometry->Pages.empty() || !Canvas) return;
  plat::TPen* Pen = Canvas->GetPen();
  TColor OldColor = Pen->GetColor();
  int OldWidth = Pen->GetWidth();
  // Blue is the high byte of a TColor, so these lines are blue.
  Pen->SetColor(static_cast<TColor>(0xFF0000));
  Pen->SetWidth(2);
  // Moves the page rectangles from sheet to client coordinates; the offsets carry the scroll
  // position, so the lines follow the cells.
  int DX = FLeftOff + FGeometry->LeftMargin, DY = FTopOff + FGeometry->TopMargin;
  // Only pages whose frame crosses the clip are drawn, and their corners
  // are pulled in to a box a few pixels around the clip: the lines drawn
  // cost what shows, not the sheet's size. Within the clip each line is
  // where it was.
  constexpr int Margin = 8;
  const plat::TRect Clip = Canvas->GetClipRect();
  // The sums are made in 64 bits because a page edge near the int limit could overflow once the
  // offset is added.
  const long long BoxL = static_cast<long long>(Clip.Left) - Margin, BoxT = static_cast<long long>(Clip.Top) - Margin;
  const long long BoxR = static_cast<long long>(Clip.Right) + Margin,
                  BoxB = static_cast<long long>(Clip.Bottom) + Margin;
  // The clamped value lies within the box, so it fits an int again. With a clip from 0 to 500 the
  // box runs from -8 to 508, and a page edge at -3000 is drawn at -8, still outside the clip.
  auto In = [](long long V, long long Lo, long long Hi) { return static_cast<int>(std::clamp(V, Lo, Hi)); };
  for (const plat::TRect& Page : FGeometry->Pages) {
    const long long L = static_cast<long long>(Page.Left) + DX, T = static_cast<long long>(Page.Top) + DY;
    const long long Rt = static_cast<long long>(Page.Right) + DX, B = static_cast<long long>(Page.Bottom) + DY;
    if (Rt < BoxL || L > BoxR || B < BoxT || T > BoxB) continue;  // the whole frame lies off the clip
    // A frame around the clip without crossing it shows nothing either.
    if (L < BoxL && Rt > BoxR && T < BoxT && B > BoxB) continue;
    plat::TRect R(In(L, BoxL, BoxR), In(T, BoxT, BoxB), In(Rt, BoxL, BoxR), In(B, BoxT, BoxB));
    Canvas->MoveTo(R.Left, R.Top);
    Canvas->LineTo(R.Left, R.Bottom);
    Canvas->LineTo(R.Right, R.Bottom);
    Canvas->LineTo(R.Right, R.Top);
    Canvas->LineTo(R.Left, R.Top);
  }
  // The canvas is shared with the cell painting, so the pen gets its colour and width back.
  Pen->SetColor(OldColor);
  Pen->SetWidth(OldWidth);
}

// ---- Framework messages ----

void TCustomVeltGrid::CMColorChanged(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  // While the grid is being destroyed its panels may already be gone, so they are not touched.
  if (FDestroying) return;
  if (FLeftPanel) FLeftPanel->Invalidate();
  if (FTopPanel) FTopPanel->Invalidate();
}

void TCustomVeltGrid::CMFontChanged(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  if (FDestroying) return;
  // The counter is raised by hand so that the font change of each title does not repaint the grid;
  // unlike EndUpdate, lowering it again sets off no further work.
  ++FUpdateCount;
  try {
    for (int C = 0; C < FCols; ++C) Columns(C)->GetTitle()->GetFont()->Assign(GetFont());
  } catch (...) {
    --FUpdateCount;
    throw;
  }
  --FUpdateCount;
  if (FLeftPanel) FLeftPanel->Invalidate();
  if (FTopPanel) FTopPanel->Invalidate();
}

void TCustomVeltGrid::WMPosChanged(plat::TMessage& Message) {
  const TEventToken Token = EventToken();
  plat::TCustomControl::Dispatch(Message);
  if (!Token.GridAlive()) return;  // OnLeftTopChange, raised by the new size, freed the grid
  // An open editor follows its cell.
  FEditing->FollowEditorCell();
}

void TCustomVeltGrid::CancelMode() {
  // A press in progress ends: the drag timer, the press flags, a held
  // in-cell button.
  FPointer->CancelPress();
  // An OldPoint.X other than -1 means that a sizing line is on the screen and has to be erased
  // before the state is reset.
  if ((FPointer->State == gsRowSizing || FPointer->State == gsColSizing) && FPointer->OldPoint.X != -1 && HandleAllocated()) {
    // Erase the sizing line (drawn in xor) and the size hint.
    FPointer->SizingLine(FPointer->State == gsColSizing ? FPointer->OldPoint.X : FPointer->OldPoint.Y);
    if (THintPanel* Hint = FPointer->HintPanel()) Hint->HideHintPanel();
    // The line was drawn in xor mode; without this reset, later drawing with the pen would be
    // inverted too.
    GetCanvas()->GetPen()->SetMode(plat::pmCopy);
    FPointer->FMovingCol = FPointer->FMovingRow = -1;
    FPointer->OldMinMoveSelRowCol = FPointer->OldMaxMoveSelRowCol = FPointer->OldMoveSelRowCol;
    FPointer->FDownPoint = FPointer->OldPoint = plat::TPoint(-1, -1);
    FPointer->State = gsNormal;
    SetCursor(plat::crCross);
    return;
  }
  // In the other states no sizing line is showing, so going back to normal is enough.
  FPointer->State = gsNormal;
}

// Cuts Rect to the client area. A rectangle wholly outside comes back inverted, for example 450 to
// 500 in a client 400 wide gives Left 450 and Right 400, so the caller has to test for that.
plat::TRect TCustomVeltGrid::GetRectInClient(const plat::TRect& Rect) {
  return plat::TRect(std::max(Rect.Left, 0), std::max(Rect.Top, 0), std::min(Rect.Right, GetClientWidth()),
                     std::min(Rect.Bottom, GetClientHeight()));
}

plat::UnicodeString TCustomVeltGrid::GetRichString(plat::TStream* Stream) {
  if (!Stream) return plat::UnicodeString();
  plat::AnsiString Text;
  Text.resize(static_cast<size_t>(std::max<long long>(Stream->GetSize(), 0)));
  // Reading starts at the beginning wherever the stream stood, and the caller's position is not
  // put back. An empty stream skips the read and gives an empty string.
  Stream->SetPosition(0);
  if (!Text.empty()) Stream->ReadBuffer(Text.data(), static_cast<long long>(Text.size()));
  return plat::AnsiToUnicode(Text);
}

// The colours and currency look, kept by the paint service.
TColor TCustomVeltGrid::GetShadowColor() const { return FPainter->ShadowColor; }
TColor TCustomVeltGrid::GetDecimalSeparatorColor() const { return FPainter->DecimalSeparatorColor; }
TColor TCustomVeltGrid::GetThousandSeparatorColor() const { return FPainter->ThousandSeparatorColor; }
TColor TCustomVeltGrid::GetTitleLineColor() const { return FPainter->TitleLineColor; }
TColor TCustomVeltGrid::GetFocusColor() const { return FPainter->FocusColor; }
int TCustomVeltGrid::GetCurrencyDigits() const { return FPainter->CurrencyDigits; }
int TCustomVeltGrid::GetCurrencyCellWidth() const { return FPainter->CurrencyCellWidth; }
const plat::UnicodeString& TCustomVeltGrid::GetCurrencySymbol() const { return FPainter->CurrencySymbol; }
// Returns the same field as GetDecimalSeparatorColor; the thousand separator has two getters in
// the same way, and the published properties use the ones with Currency in the name.
TColor TCustomVeltGrid::GetCurrencyDecimalSeparatorColor() const { return FPainter->DecimalSeparatorColor; }
TColor TCustomVeltGrid::GetCurrencyThousandSeparatorColor() const { return FPainter->ThousandSeparatorColor; }
TColor TCustomVeltGrid::GetCurrencySeparatorColor() const { return FPainter->CurrencySeparatorColor; }
TColor TCustomVeltGrid::GetTitleColor() const { return FPainter->TitleColor; }
TColor TCustomVeltGrid::GetLineColor() const { return FPainter->LineColor; }

}  // namespace velt
