// The object inspector's view: painting, the row separator, the scroll
// range and scrolling, the mouse, the wheel and the drop-down list.

#include <algorithm>

#include "designer/Inspector.h"
#include "designer/InspectorColors.h"
#include "designer/popuplb.h"
#include "foundation/GridDrawing.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {

constexpr int kPageRows = 18;          // rows per page of scrolling
constexpr int kLiveTrackingRows = 5000;  // from here on the list moves when the thumb is let go
constexpr int kListRows = 8;           // rows the drop-down shows before it scrolls
constexpr int kMaxItemHeight = 255;    // the tallest item a list box has
constexpr int kMaxListWidth = 32767;   // the widest window

// A canvas to measure item texts on.
TCanvas* MeasureCanvas(TFont* Font) {
  // One bitmap serves every call. It is made on first use, and the font is set anew each time, so
  // a returned canvas measures with the caller's font only until the next call.
  static std::unique_ptr<TBitmap> Bitmap;
  if (!Bitmap) {
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetSize(1, 1);
  }
  Bitmap->GetCanvas()->SetFont(Font);
  return Bitmap->GetCanvas();
}

// Restores a flag when the scope ends, also on a throw.
class FlagScope {
 public:
  // The old value is taken before the new one is written, so nested scopes on one flag each put
  // back what they found. The flag is held by reference and must outlive the scope.
  FlagScope(bool& Flag, bool Value) : FFlag(Flag), FOld(Flag) { Flag = Value; }
  ~FlagScope() { FFlag = FOld; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

// ============================================================================
// Geometry and view region

TRect TInspector::GlyphRect(int Index) const {
  // The origin is the one DrawOneLine uses for the glyph, so clicks and drawing agree; change both
  // together. With a row height of 17 and a row top of 100, G is 100 + 1 + 3 = 104 and the box
  // runs from 104 to 113, the bottom excluded.
  const int G = RowTop(Index) + 1 + (FRowHeight - 11) / 2;
  return TRect(3, G, 12, G + 9);
}

void TInspector::InvalidateRow(int Index) {
  if (Index < 0 || !HandleAllocated()) return;
  const int Y = RowTop(Index);
  // The three extra pixels on either side take in the selection frame, which DrawSelectedLine
  // starts at Y - 2. Paint skips rows by the same band, so the two margins must agree.
  TRect R(0, Y - 3, GetClientWidth(), Y + FRowHeight + 3);
  InvalidateRect(GetHandle(), &R, FALSE_);
}

void TInspector::CalViewRegion() {
  const int Count = GetCount();
  if (Count == 0) {
    FTopIndex = 0;
    FBottomIndex = -1;
    return;
  }
  const int Height = std::max(GetClientHeight(), 1);
  // The first row that is at least partly visible, and the last.
  const int FirstVisible = std::clamp(-FTopOff / FRowHeight, 0, Count - 1);
  // With 50 rows of 16 pixels, FTopOff at -40 and a height of 100, the first row is 40 / 16 = 2
  // and the last (99 + 40) / 16 = 8. FTopIndex becomes 3 and FBottomIndex 9, and Paint covers rows
  // 2 to 10.
  const int LastVisible = std::clamp((Height - 1 - FTopOff) / FRowHeight, FirstVisible, Count - 1);
  // Paint adds one row on each side: it draws from the first visible row
  // to two rows past the last.
  FTopIndex = FirstVisible + 1;
  FBottomIndex = LastVisible + 1;
}

// With no rows, -1 here and -2 from LastPaintedRow give the paint loop an empty range.
int TInspector::FirstPaintedRow() const { return GetCount() == 0 ? -1 : std::max(0, FTopIndex - 1); }

// FBottomIndex is one past the last visible row and can equal the row count, hence the cap.
int TInspector::LastPaintedRow() const { return GetCount() == 0 ? -2 : std::min(FBottomIndex + 1, GetCount() - 1); }

// ============================================================================
// Painting

void TInspector::RebuildLineBitmap() {
  // The strip is one pixel high and as wide as the client area, so an unselected row draws its
  // separator with a single call. It must be rebuilt when the width changes.
  const int Width = std::max(GetClientWidth(), 1);
  FLineBmp->SetSize(Width, 1);
  for (int X = 0; X < Width; X += 90) FLineBmp->GetCanvas()->Draw(X, 0, bmpLine.get());
}

void TInspector::Paint() {
  // ComboBtnClick holds BusyFlag while it fills the list; a paint that arrives then draws nothing.
  if (BusyFlag) return;
  TCanvas* C = GetCanvas();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clBtnFace);
  C->FillRect(GetClientRect());
  if (HideProperties) return;
  // Of the rows in view only those whose band (with the selection frame
  // above and the separator below) meets the area to repaint are drawn.
  TRect Clip = C->GetClipRect();
  if (Clip.IsEmpty()) Clip = GetClientRect();
  auto alive = AliveToken();
  const int First = FirstPaintedRow();
  // Drawing a row can run OnDrawValue, which may change the rows, so the end of the range and the
  // count are read again on each pass.
  for (int I = First; I <= LastPaintedRow() && I < GetCount(); ++I) {
    const int Y = RowTop(I);
    if (Y + FRowHeight + 3 <= Clip.Top || Y - 3 >= Clip.Bottom) continue;
    if (I == FItemIndex) {
      DrawOneLine(I, true);
      if (!*alive) return;
      Edit1->Invalidate();
    } else {
      DrawOneLine(I, false);
      if (!*alive) return;
    }
  }
}

void TInspector::DrawOneLine(int Index, bool Selected) {
  TProp* P = GetProp(Index);
  if (!P) return;
  ++FRowsPainted;
  TCanvas* C = GetCanvas();
  const int Y = RowTop(Index);
  // The row drawn before leaves its value's font, pen and a clear brush on the canvas, so all of
  // them are set again here.
  C->SetFont(GetFont());
  C->GetFont()->SetStyle(TFontStyles{});
  C->GetFont()->SetColor(clBlack);
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clBtnFace);
  C->GetPen()->SetStyle(psSolid);
  C->GetPen()->SetColor(clBtnShadow);
  // The minimum keeps the left edge from passing the right one when w1 is below 17.
  const TRect N(std::min(15, w1 - 2), Y + 1, w1 - 2, Y + FRowHeight - 1);
  // A name wider than its column ends in an ellipsis.
  UnicodeString Caption = FDisplayItems->Get(Index);
  if (C->TextWidth(Caption) > N.Width()) {
    while (!Caption.empty() && C->TextWidth(Caption + u"\u2026") > N.Width()) Caption.pop_back();
    Caption += u"\u2026";
  }
  if (Selected) {
    DrawSelectedLine(Index, Y);
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(clBtnFace);
    CanvasTextRect(C, N, N.Left, Y + (FRowHeight - C->TextHeight(u"Wg")) / 2, Caption);
  } else {
    C->Draw(0, Y + FRowHeight - 1, FLineBmp.get());
    C->MoveTo(w1 - 1, Y);
    C->LineTo(w1 - 1, Y + FRowHeight);
    C->GetPen()->SetColor(clBtnHighlight);
    C->MoveTo(w1, Y);
    C->LineTo(w1, Y + FRowHeight);
    CanvasTextRect(C, N, N.Left, Y + 1, Caption);
    DrawValue(Index, P, Y);
    P = GetProp(Index);  // OnDrawValue may have changed the rows
    if (!P) return;
  }
  if (P->DataType.Contains(dtSets))
    C->Draw(3, Y + 1 + (FRowHeight - 11) / 2, P->State == ssOpen ? bmpExpand.get() : bmpClose.get());
}

// The sunken frame of the selected row (its value lies under the editor).
void TInspector::DrawSelectedLine(int, int Y) {
  TCanvas* C = GetCanvas();
  const int W = GetClientWidth();
  TPen* Pen = C->GetPen();
  Pen->SetStyle(psSolid);
  Pen->SetColor(clBtnShadow);
  // The lines at Y - 2 and Y - 1 lie inside the row above. Paint works from top to bottom, so that
  // row is already drawn and does not cover them.
  C->MoveTo(0, Y - 2);
  C->LineTo(W, Y - 2);
  C->MoveTo(w1 - 1, Y);
  C->LineTo(w1 - 1, Y + FRowHeight);
  Pen->SetColor(clBlack);
  C->MoveTo(0, Y - 1);
  C->LineTo(W, Y - 1);
  C->MoveTo(0, Y - 1);
  C->LineTo(0, Y + FRowHeight);
  Pen->SetColor(clBtnHighlight);
  C->MoveTo(1, Y + FRowHeight - 1);
  C->LineTo(W, Y + FRowHeight - 1);
  C->MoveTo(Edit1->GetLeft(), Y);
  C->LineTo(Edit1->GetLeft() + Edit1->GetWidth(), Y);
  C->MoveTo(w1, Y);
  C->LineTo(w1, Y + FRowHeight);
  C->MoveTo(w1 + 1, Y);
  C->LineTo(w1 + 1, Y + FRowHeight);
}

void TInspector::DrawValue(int Index, TProp* P, int Y) {
  TCanvas* C = GetCanvas();
  // A text that no longer reads as a value of its kinds draws plain, with
  // a white swatch on a colour row.
  Variant Value;
  bool Readable = true;
  try {
    Value = P->GetValue();
  } catch (const EConvertError&) {
    Readable = false;
  }
  // Bold marks a value that differs from its default. Rows with dtSets, and rows whose kind is
  // exactly dtHasEditor, are left out. Readable is tested before the comparison because Value
  // holds nothing useful after a failed conversion.
  const bool Bold = !P->DataType.Contains(dtSets) && P->DataType != TDataTypes{dtHasEditor} && Readable &&
                    VarCompareValue(Value, P->DefaultVal) != vrEqual;
  C->GetFont()->SetColor(clNavy);
  C->GetFont()->SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{});
  int Shift = 0;
  if (P->DataType.Contains(dtColor)) {
    C->GetBrush()->SetStyle(bsSolid);
    C->GetBrush()->SetColor(Readable ? static_cast<TColor>(Value.AsInteger()) : clWhite);
    C->GetPen()->SetColor(clBlack);
    C->Rectangle(w1 + 2, Y + 1, w1 + 2 + FRowHeight - 4, Y + FRowHeight - 2);
    // With rows of 16 pixels the swatch runs from w1 + 2 to w1 + 14, and the text starts at w1 + 2
    // + 17 = w1 + 19.
    Shift = FRowHeight + 1;
  } else if (OnDrawValue) {
    int Width = 0;
    const TRect R(w1 + 2, Y + 1, GetClientWidth(), Y + FRowHeight - 1);
    auto alive = AliveToken();
    OnDrawValue(this, C, Trim(FDisplayItems->Get(Index)), P, R, Width);
    if (!*alive) return;
    P = GetProp(Index);
    if (!P) return;
    // The text moves right by the width the handler reports; a handler that leaves it at 0 gets
    // the text at the usual place. Colour rows do not ask the handler, as the swatch has that
    // place.
    Shift = Width;
  }
  C->GetBrush()->SetStyle(bsClear);
  CanvasTextOut(C, w1 + 2 + Shift, Y + (FRowHeight - C->TextHeight(u"Wg")) / 2, P->Text);
}

// ============================================================================
// Scroll range and scrolling

void TInspector::UpdateScrollRange() {
  // SetScrollRange can show or hide the bar, which changes the client area and leads through
  // Resize back to this method; FShowCelling stops that nested call. FCreating holds the work back
  // until the CM_SHOWINGCHANGED case in Dispatch clears it.
  if (FCreating || FShowCelling) return;
  FlagScope Updating(FUpdateScroll, true);
  // The range is the height that does not fit: 30 rows of 16 pixels in a client height of 200 give
  // 480 - 200 = 280. It is 0 when all rows fit.
  const int Range = std::max(0, GetCount() * FRowHeight - GetClientHeight());
  {
    FlagScope Celling(FShowCelling, true);
    FScrollRange = Range;
    if (HandleAllocated()) SetScrollRange(GetHandle(), SB_VERT, 0, Range, TRUE_);
    // Fewer rows or a taller window can leave the position past the end, say 280 with a new range
    // of 100. It then drops to 100, and the row offset, view region and editor follow.
    // FScrollRange has to be set before this, since SetPosition clamps to it.
    if (FBarPos > Range || (Range == 0 && FShowH)) {
      SetPosition(std::min(FBarPos, Range));
      FTopOff = -FBarPos;
      CalViewRegion();
      if (FItemIndex >= 0) PlaceEditor(false);
      Invalidate();
    }
  }
  FShowH = Range != 0;
  CalViewRegion();
}

// Moves the bar but not the rows: the caller must bring FTopOff to -FBarPos and work out the view
// region again.
void TInspector::SetPosition(int Pos) {
  FBarPos = std::clamp(Pos, 0, FScrollRange);
  if (HandleAllocated()) SetScrollPos(GetHandle(), SB_VERT, FBarPos, TRUE_);
}

// Works out a wanted position from the scroll code, lets SetPosition clamp it, and moves the rows
// if the offset changed. A step may therefore overshoot here: a line up from position 10 with rows
// of 16 pixels gives -6 and ends at 0.
void TInspector::ScrollMessage(int Code, int Pos) {
  int P = FBarPos;
  auto TrackPos = [&] {
    if (HandleAllocated()) {
      SCROLLINFO Info;
      Info.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(GetHandle(), SB_VERT, &Info)) return Info.nTrackPos;
    }
    // Without a handle, or when the query fails, the position from the message has to do;
    // WM_VSCROLL carries it in 16 bits.
    return Pos;
  };
  switch (Code) {
    case SB_LINEUP: P -= FRowHeight; break;
    case SB_LINEDOWN: P += FRowHeight; break;
    case SB_PAGEUP: P -= kPageRows * FRowHeight; break;
    case SB_PAGEDOWN: P = std::min(P + kPageRows * FRowHeight, FScrollRange); break;
    case SB_TOP: P = 0; break;
    case SB_BOTTOM: P = FScrollRange; break;
    case SB_THUMBPOSITION: P = TrackPos(); break;
    case SB_THUMBTRACK:
      if (GetCount() >= kLiveTrackingRows) return;
      P = TrackPos();
      break;
    // This code keeps the current position, so it has an effect only when FTopOff and the bar
    // disagree.
    case 255: break;
    default: return;  // the end of a scroll
  }
  SetPosition(P);
  // At either end of the range nothing moves; returning here saves a repaint and leaves an open
  // list alone.
  if (-FBarPos == FTopOff) return;
  FTopOff = -FBarPos;
  CalViewRegion();
  // The list was placed on the screen under the editor and does not move with the rows, so it is
  // closed before the editor goes elsewhere.
  HidePopup();
  if (FItemIndex >= 0 && Edit1->GetVisible()) {
    PlaceEditor(false);
    Edit1->Invalidate();
  }
  Invalidate();
}

void TInspector::WMVScroll(TMessage& Message) {
  TWMVScroll M(Message);
  ScrollMessage(M.ScrollCode, M.Pos);
  Message.Result = 0;
}

void TInspector::WMMouseWheel(TMessage& Message) {
  TWMMouseWheel M(Message);
  // A delta of -240 gives two lines down. A movement smaller than one notch still scrolls one
  // line.
  const int Lines = std::max(1, std::abs(M.WheelDelta) / WHEEL_DELTA);
  for (int I = 0; I < Lines; ++I) ScrollMessage(M.WheelDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
  Message.Result = 1;
}

void TInspector::Resize() {
  TCustomControl::Resize();
  RebuildLineBitmap();
  // Called on its own because UpdateScrollRange is left out during loading and can also return
  // early, before it reaches its own call.
  CalViewRegion();
  if (!GetComponentState().Contains(csLoading)) UpdateScrollRange();
  if (FItemIndex >= 0) PlaceEditor(false);
  Invalidate();
}

void TInspector::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_MOUSEWHEEL: WMMouseWheel(Message); return;
    case CM_SHOWINGCHANGED:
      TCustomControl::Dispatch(Message);
      RebuildLineBitmap();
      // UpdateScrollRange returns at once while this flag is set, so it must be cleared before the
      // call below.
      FCreating = false;
      if (GetShowing()) UpdateScrollRange();
      return;
    // Unlike the scroll messages, this one still goes on to the base class afterwards.
    case CM_CANCELMODE: CancelMode(reinterpret_cast<TControl*>(Message.LParam)); break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ============================================================================
// Mouse

void TInspector::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FDown) {
    // The grip is three pixels wide: with w1 at 100 it covers 99, 100 and 101. MouseDown goes by
    // this cursor shape, so the zone is defined here alone, and an empty inspector has no grip.
    SetCursor(GetCount() > 0 && w1 - 2 < X && X < w1 + 2 ? crHSplit : crDefault);
    return;
  }
  // Positions of 5 or less are ignored, which keeps a drag from closing the name column.
  if (X > 5 && X != w1) SetSplitterPos(X);
}

void TInspector::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The inherited call, the selection, the focus change and ClickNote may all run handlers that
  // destroy the inspector, so the token is tested after each of them.
  auto alive = AliveToken();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!*alive || HideProperties || Button != mbLeft) return;
  if (GetCursor() == crHSplit) {
    FDown = true;
    return;
  }
  if (GetCount() == 0) return;
  // FTopOff is zero or negative, so subtracting it turns a window position into one within the
  // whole list: Y 50 with FTopOff -40 and rows of 16 pixels gives 90 / 16 = row 5.
  SetItemIndex((Y - FTopOff) / FRowHeight);
  if (!*alive) return;
  if (Edit1->GetVisible() && Edit1->CanFocus()) Edit1->SetFocus();
  if (!*alive) return;
  TProp* P = CurItem();
  if (P && P->DataType.Contains(dtSets) && OnClickSetsPropEvent) {
    const TRect G = GlyphRect(FItemIndex);
    if (X >= G.Left && X < G.Right && Y >= G.Top && Y < G.Bottom) {
      ClickNote();
      if (!*alive) return;
    }
  }
  FTickCount = GetTickCount();
  FRowPressed = true;
}

void TInspector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The release of any button ends a splitter drag.
  FDown = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TInspector::DblClick() {
  auto alive = AliveToken();
  TCustomControl::DblClick();
  if (!*alive || HideProperties) return;
  TProp* P = CurItem();
  if (!P || !P->DataType.Contains(dtSets) || !OnClickSetsPropEvent) return;
  // DblClick gets no coordinates, so the place is read from the cursor.
  const TPoint Pt = ScreenToClient(Mouse->GetCursorPos());
  const TRect G = GlyphRect(FItemIndex);
  // A press on the glyph already changed the state.
  if (!(Pt.X >= G.Left && Pt.X < G.Right && Pt.Y >= G.Top && Pt.Y < G.Bottom)) ClickNote();
}

// ============================================================================
// The drop-down list

void TInspector::HidePopup() {
  if (!LB1) return;
  if (LB1->GetVisible()) LB1->SetVisible(false);
  // Done even when the list was already hidden, so that a link made by ComboBtnClick does not stay
  // behind.
  LB1->Unlink();
}

void TInspector::ComboBtnMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft || HideProperties) return;
  if (LB1->GetVisible())
    HidePopup();
  else
    ComboBtnClick();
}

void TInspector::ComboBtnClick() {
  if (LB1->GetVisible()) {
    HidePopup();
    if (Edit1->CanFocus()) Edit1->SetFocus();
    return;
  }
  TProp* P = CurItem();
  if (!P) return;
  auto alive = AliveToken();
  FlagScope Busy(BusyFlag, true);
  LB1->SetColorList(false);
  LB1->Unlink();
  if (Edit1->GetVisible() && Edit1->CanFocus()) Edit1->SetFocus();
  if (!*alive) return;
  LB1->Clear();
  LB1->SetSorted(false);
  int ItemHeight = 13, ExtraWidth = 0;
  const UnicodeString Name = Trim(FItems->Get(FItemIndex));
  if (OnEnumItemHeightWidth) {
    OnEnumItemHeightWidth(this, Name, ItemHeight, ExtraWidth);
    if (!*alive) return;
    // The handler may have changed the rows: the list opens for the row it
    // was asked about or not at all.
    P = CurItem();
    if (!P || Trim(FItems->Get(FItemIndex)) != Name) return;
    // Sizes a list can have, whatever the handler answered.
    ItemHeight = std::clamp(ItemHeight, 1, kMaxItemHeight);
    ExtraWidth = std::clamp(ExtraWidth, -kMaxListWidth, kMaxListWidth);
  }
  LB1->SetItemHeight(ItemHeight);
  TStrings* Items = LB1->GetItems();
  // The kinds are tested in this order, so a row with both dtBoolean and dtEnum offers False and
  // True. A row with none of the three, or dtEnum without an Enum list, leaves the list empty and
  // nothing opens.
  if (P->DataType.Contains(dtBoolean)) {
    Items->Add(u"False");
    Items->Add(u"True");
  } else if (P->DataType.Contains(dtColor)) {
    for (const auto& Color : InspectorColors()) Items->Add(Color.Name);
    LB1->SetColorList(true);
    // Colour rows have a fixed item height that replaces the handler's answer. The local changes
    // too because the height of the list is worked out from it below.
    ItemHeight = 18;
    LB1->SetItemHeight(ItemHeight);
  } else if (P->DataType.Contains(dtEnum)) {
    if (P->Enum) Items->AddStrings(P->Enum);
    LB1->Link(Name, P, this);
  }
  const int Count = Items->GetCount();
  if (Count == 0) return;
  // A text that is not among the items gives -1, and the list opens with nothing selected.
  LB1->SetItemIndex(Items->IndexOf(P->Text));
  TCanvas* M = MeasureCanvas(LB1->GetFont());
  int Width = 0;
  for (int I = 0; I < Count; ++I) Width = std::max(Width, M->TextWidth(Items->Get(I)));
  // For the 42 colours with a longest name of 120 pixels and no extra width, this gives 120 + 8,
  // plus 16 for the scroll bar, so 144. The height is (18 + 1) * 8 + 2 = 154.
  Width += 8;
  const int Shown = std::min(Count, kListRows);
  if (Count > kListRows) Width += 16;
  Width = std::clamp(Width + ExtraWidth, 0, kMaxListWidth);
  const int Height = (ItemHeight + 1) * Shown + 2;
  const int ClientWidth = GetClientWidth();
  int Left = 0;
  // A list narrower than the value column is widened to fill it; a wider one keeps its width and
  // reaches left over the names. With a client width of 250 and w1 at 100, a width of 80 becomes
  // 151 from 101, while 200 starts at 52. Both end at 252.
  if (ClientWidth - w1 > Width) {
    Width = ClientWidth - w1 + 1;
    Left = w1 + 1;
  } else {
    Left = ClientWidth - Width + 2;
  }
  const TPoint Below = Edit1->ClientToScreen(TPoint(0, Edit1->GetHeight()));
  const int ScreenLeft = std::max(0, ClientToScreen(TPoint(Left, 0)).X);
  LB1->SetBounds(ScreenLeft, Below.Y, Width, Height);
  LB1->SetVisible(true);
  // SWP_NOACTIVATE leaves the keyboard focus with the editor while the list comes up above other
  // windows.
  SetWindowPos(LB1->GetHandle(), HWND_TOPMOST, ScreenLeft, Below.Y, Width, Height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TInspector::ListClick(TObject*) {
  const int I = LB1->GetItemIndex();
  if (I < 0 || I >= LB1->GetCount()) return;
  // The text is copied before the list is closed and the focus moves, so the value committed at
  // the end does not depend on what those steps do to the list.
  const UnicodeString Text = LB1->GetItems()->Get(I);
  HidePopup();
  auto alive = AliveToken();
  if (Edit1->GetVisible() && Edit1->CanFocus()) Edit1->SetFocus();
  if (!*alive) return;
  CommitText(Text);
}

}  // namespace velt
