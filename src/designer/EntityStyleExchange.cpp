// The cell-format dialog's data exchange: loading from a cell or a
// column, the checks and writes of OK, and the grid's format hook.
#include <cmath>
#include <functional>
#include <utility>
#include <memory>

#include "controls/Package.h"
#include "designer/EntityStyleForm.h"
#include "foundation/Veltconsts.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace velt {

namespace {

constexpr TValueType kClassTypes[8] = {vtString, vtCurrency, vtInteger,  vtWord,
                                       vtNegInt, vtFloat,    vtPosFloat, vtNegFloat};

int ClassOf(TValueType T) {
  for (int K = 0; K < 8; ++K)
    if (kClassTypes[K] == T) return K;
  return -1;
}

}  // namespace

// The settings both a cell and a column carry, read through one shape.
struct TStyleValues {
  TValueType ValueType = vtString;
  bool ThousandSeparators = false, TrimZero = false;
  int Digits = 0;
  TAlignment HorAlign = taLeftJustify, GraphHorAlign = taCenter;
  TVerAlignment VerAlign = vtaCenter, GraphVerAlign = vtaCenter;
  int Margins[8] = {};
  bool WordWrap = false, VerticalText = false, ShrinkToFit = false;
  TColor BackColor = clWhite;
  TBrushStyle BrushStyle = bsSolid;
  TCellType CellType = ctEdit;
  double Increment = 1;
  bool FixCell = false, ReadOnly = false, DirectInput = false, Printable = true;
};

namespace {

template <class T>
TStyleValues ReadStyle(const T& S) {
  TStyleValues V;
  V.ValueType = S.GetValueType();
  V.ThousandSeparators = S.GetThousandSeparators();
  V.TrimZero = S.GetTrimZero();
  V.Digits = S.GetDigits();
  V.HorAlign = S.GetHorAlignment();
  V.VerAlign = S.GetVerAlignment();
  V.GraphHorAlign = S.GetGraphicHorAlign();
  V.GraphVerAlign = S.GetGraphicVerAlign();
  V.Margins[0] = S.GetTextLMargin();
  V.Margins[1] = S.GetTextRMargin();
  V.Margins[2] = S.GetTextTMargin();
  V.Margins[3] = S.GetTextBMargin();
  V.Margins[4] = S.GetGraphicLMargin();
  V.Margins[5] = S.GetGraphicRMargin();
  V.Margins[6] = S.GetGraphicTMargin();
  V.Margins[7] = S.GetGraphicBMargin();
  V.WordWrap = S.GetWordWrap();
  V.VerticalText = S.GetVerticalText();
  V.ShrinkToFit = S.GetShrinkToFit();
  V.BackColor = S.GetBackColor();
  V.BrushStyle = S.GetBrushStyle();
  V.CellType = S.GetCellType();
  V.Increment = S.GetIncrement();
  V.FixCell = S.GetFixCell();
  V.ReadOnly = S.GetReadOnly();
  V.DirectInput = S.GetDirectInput();
  V.Printable = S.GetPrintable();
  return V;
}

// Writes a setting only where it differs: a cell that OK leaves as it was
// gains no style record and no repaint.
// The settings written so far: whether a write changed anything.
int GWrites = 0;

template <class T, class G, class S, class V>
void Put(T& Target, G Get, S Set, V Value) {
  if ((Target.*Get)() != Value) {
    (Target.*Set)(Value);
    ++GWrites;
  }
}

// Margin K: text left, right, top, bottom, then the graphic's.
template <class T>
void PutMargin(T& S, int K, std::uint16_t M) {
  switch (K) {
    case 0: Put(S, &T::GetTextLMargin, &T::SetTextLMargin, M); break;
    case 1: Put(S, &T::GetTextRMargin, &T::SetTextRMargin, M); break;
    case 2: Put(S, &T::GetTextTMargin, &T::SetTextTMargin, M); break;
    case 3: Put(S, &T::GetTextBMargin, &T::SetTextBMargin, M); break;
    case 4: Put(S, &T::GetGraphicLMargin, &T::SetGraphicLMargin, M); break;
    case 5: Put(S, &T::GetGraphicRMargin, &T::SetGraphicRMargin, M); break;
    case 6: Put(S, &T::GetGraphicTMargin, &T::SetGraphicTMargin, M); break;
    default: Put(S, &T::GetGraphicBMargin, &T::SetGraphicBMargin, M); break;
  }
}

// The font a cell shows: its own, else its grid's.
TFont* ShownFont(TCellInfo* Cell) { return Cell->PeekFont() ? Cell->PeekFont() : Cell->GetOwner()->GetFont(); }

}  // namespace

// ---------------------------------------------------------------------------
// Loading

void TfrmEntityStyle::WatchGrid(TCustomVeltGrid* AGrid) {
  if (FVeltGrid == AGrid) return;
  if (FVeltGrid) FVeltGrid->RemoveFreeNotification(this);
  FVeltGrid = AGrid;
  if (AGrid) {
    FGridGone = false;
    AGrid->FreeNotification(this);
  }
}

void TfrmEntityStyle::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FVeltGrid) {
    FVeltGrid = nullptr;
    FColumn = nullptr;
    FGridGone = true;
    if (GetVisible()) SetModalResult(mrCancel);
  }
}

TVeltColumn* TfrmEntityStyle::LiveColumn() const {
  if (!FColumn || !FVeltGrid) return nullptr;
  for (int C = 0; C < FVeltGrid->GetCols(); ++C)
    if (FVeltGrid->Columns(C) == FColumn) return FColumn;
  return nullptr;
}

void TfrmEntityStyle::SetCell(int ARow, int ACol, TCustomVeltGrid* AGrid) {
  FRow = ARow;
  FCol = ACol;
  WatchGrid(AGrid);
  FColumn = nullptr;
  SetCaption(SCellStyleCaption());
  // Without a position the font page shows the grid's font (the dialog's
  // own without a grid), so that OK has a size to check and writes nothing.
  LoadFont(AGrid ? AGrid->GetFont() : FFont.get());
  if (ARow == -1 || ACol == -1 || !AGrid) return;
  if (AGrid->ErrorRowCol(ARow, ACol)) throw EListError(u"Cell position out of bounds");
  // A position covered by a merged area stands for the area's owner, the
  // cell the grid shows and edits there.
  AGrid->GetRealRowCol(ARow, ACol);
  FRow = ARow;
  FCol = ACol;
  // A position without a cell object is shown through a temporary cell of
  // that position, which never enters the grid.
  std::unique_ptr<TCellInfo> Temporary;
  TCellInfo* Cell = AGrid->PeekCell(ARow, ACol);
  if (!Cell) {
    Temporary = std::make_unique<TCellInfo>(AGrid, ARow, ACol);
    Cell = Temporary.get();
  }
  const TStyleValues V = ReadStyle(*Cell);
  LoadNumberAndAlignment(V);
  LoadFont(ShownFont(Cell));
  LeftLine->SetVisible(Cell->GetLeftLine());
  TopLine->SetVisible(Cell->GetTopLine());
  RightLine->SetVisible(Cell->GetRightLine());
  BottomLine->SetVisible(Cell->GetBottomLine());
  LeftFrame->SetVisible(Cell->GetLeftFrame());
  TopFrame->SetVisible(Cell->GetTopFrame());
  RightFrame->SetVisible(Cell->GetRightFrame());
  BottomFrame->SetVisible(Cell->GetBottomFrame());
  SetCellFrame(Cell);
  LoadPatternAndType(V);
  ShowMixed();
  FLoaded = std::make_unique<TPageValues>(ReadControls());
}

void TfrmEntityStyle::SetColumn(TVeltColumn* AColumn, TCustomVeltGrid* AGrid) {
  FColumn = AColumn;
  WatchGrid(AGrid);
  FRow = -1;
  FCol = -1;
  SetCaption(SColumnStyleCaption());
  // A column has no frame lines: the border page is disabled.
  std::function<void(TWinControl*)> Disable = [&](TWinControl* Parent) {
    for (int K = 0; K < Parent->GetControlCount(); ++K) {
      TControl* C = Parent->GetControl(K);
      C->SetEnabled(false);
      if (auto* W = dynamic_cast<TWinControl*>(C)) Disable(W);
    }
  };
  Disable(tsFrame);
  LoadFont(FFont.get());
  if (!AColumn) return;
  const TStyleValues V = ReadStyle(*AColumn);
  LoadNumberAndAlignment(V);
  LoadPatternAndType(V);
  ShowMixed();
  FLoaded = std::make_unique<TPageValues>(ReadControls());
}

// The number, alignment and text-control pages, as a cell and a column
// show them.
void TfrmEntityStyle::LoadNumberAndAlignment(const TStyleValues& V) {
  FLoadedValueType = V.ValueType;
  FLoadedCellType = V.CellType;
  const int Class = ClassOf(V.ValueType);
  lstClass->SetItemIndex(Class < 0 ? 0 : Class);
  FLoadedClass = lstClass->GetItemIndex();
  lstClassClick(lstClass);
  if (Notebook1->GetVisible()) {
    chkIntThousandSept->SetChecked(V.ThousandSeparators);
    chkThousandSept->SetChecked(V.ThousandSeparators);
    udDigits->SetPosition(std::max(0, std::min(V.Digits, 100)));
    edtDigits->SetText(IntToStr(udDigits->GetPosition()));
    chkTrimZero->SetChecked(V.TrimZero);
    GetClassExample();
  }
  cbbHorAlign->SetItemIndex(int(V.HorAlign));
  cbbVerAlign->SetItemIndex(int(V.VerAlign));
  cbbGraphHorAlign->SetItemIndex(int(V.GraphHorAlign));
  cbbGraphVerAlign->SetItemIndex(int(V.GraphVerAlign));
  for (int K = 0; K < 8; ++K) {
    udMargin[K]->SetPosition(std::min(V.Margins[K], 10000));
    edtMargin[K]->SetText(IntToStr(V.Margins[K]));
  }
  ApplyTextControls(V.WordWrap, V.VerticalText, V.ShrinkToFit);
}

// The pattern and input-type pages.
void TfrmEntityStyle::LoadPatternAndType(const TStyleValues& V) {
  LoadBackColor(V.BackColor);
  cbbBrushStyle->SetItemIndex(int(V.BrushStyle) < 8 ? int(V.BrushStyle) : 0);
  lstCellType->SetItemIndex(V.CellType <= ctHyperLink ? int(V.CellType) : 0);
  FLoadedCellTypeIndex = lstCellType->GetItemIndex();
  edtIncrement->SetText(FloatToStr(V.Increment));
  lstCellTypeClick(lstCellType);
  chkFixCell->SetChecked(V.FixCell);
  chkReadOnly->SetChecked(V.ReadOnly);
  chkDirectInput->SetChecked(V.DirectInput);
  chkPrintable->SetChecked(V.Printable);
}

void TfrmEntityStyle::LoadFont(TFont* Font) {
  edtFontName->SetText(Font->GetName());
  const TFontStyles St = Font->GetStyle();
  const int Style = (St.Contains(fsItalic) ? 1 : 0) + (St.Contains(fsBold) ? 2 : 0);
  lstFontStyle->SetItemIndex(Style);
  edtFontStyle->SetText(lstFontStyle->GetItems()->Get(Style));
  chkUnderline->SetChecked(St.Contains(fsUnderline));
  chkStrikeOut->SetChecked(St.Contains(fsStrikeOut));
  SelectColorName(cbbFontColor, ColorToString(Font->GetColor()));
  pnlFontExample->GetFont()->Assign(Font);
  const int NameIndex = lstFontName->GetItems()->IndexOf(Font->GetName());
  if (NameIndex >= 0) {
    lstFontName->SetItemIndex(NameIndex);
    lstFontNameClick(lstFontName);
  } else {
    // A face that is not installed keeps its name and still offers sizes
    // and scripts.
    FillFontSizes(Font->GetName());
    FillCharsets(Font->GetName());
  }
  for (int K = 0; K < cbbFontCharset->GetItems()->GetCount(); ++K)
    if (reinterpret_cast<std::uintptr_t>(cbbFontCharset->GetItems()->GetObject(K)) == Font->GetCharset()) {
      cbbFontCharset->SetItemIndex(K);
      break;
    }
  edtFontSize->SetText(IntToStr(Font->GetSize()));
  pnlFontExample->GetFont()->Assign(Font);
}

void TfrmEntityStyle::LoadBackColor(TColor Color) {
  FLoadedBackColor = Color;
  if (!SetColorBtnDown(Color, btnCustom)) SetCustomColor(ColorToRGB(Color));
  FLoadedColorButton = PressedColorButton();
  FLoadedButtonColor = FLoadedColorButton ? ButtonColor(FLoadedColorButton) : clNone;
}

void TfrmEntityStyle::SetCellFrame(TCellInfo* ACell) {
  if (!ACell) return;
  LeftFrame->SetWidth(ACell->GetLeftFrameWidth());
  RightFrame->SetWidth(ACell->GetRightFrameWidth());
  TopFrame->SetHeight(ACell->GetTopFrameWidth());
  BottomFrame->SetHeight(ACell->GetBottomFrameWidth());
  const struct {
    TLine* L;
    TPenStyle S;
    TColor C;
  } Sides[] = {{LeftFrame, ACell->GetLeftFrameStyle(), ACell->GetLeftFrameColor()},
               {TopFrame, ACell->GetTopFrameStyle(), ACell->GetTopFrameColor()},
               {RightFrame, ACell->GetRightFrameStyle(), ACell->GetRightFrameColor()},
               {BottomFrame, ACell->GetBottomFrameStyle(), ACell->GetBottomFrameColor()}};
  for (const auto& S : Sides) {
    S.L->SetStyle(S.S);
    S.L->SetColor(S.C);
    S.L->SetBrushColor(clWhite);
  }
}

// ---------------------------------------------------------------------------
// Writing

// A text the user left as loading put it passes: it stands for the stored
// value, which OK then leaves alone.
void TfrmEntityStyle::CheckTexts() {
  if (FColumn == nullptr && !(FLoaded && edtFontSize->GetText() == FLoaded->FontSizeText)) {
    int Size = 0;
    if (!TryStrToInt(Trim(edtFontSize->GetText()), Size) || Size <= 0 || Size > 1638)
      throw EConvertError(u"'" + edtFontSize->GetText() + u"' is not a valid font size");
  }
  for (int K = 0; K < 8; ++K) {
    if (FLoaded && edtMargin[K]->GetText() == FLoaded->MarginText[K]) continue;
    int M = 0;
    if (!TryStrToInt(Trim(edtMargin[K]->GetText()), M) || M < 0 || M > 10000)
      throw EConvertError(u"'" + edtMargin[K]->GetText() + u"' is not a valid margin");
  }
}

// A value type or cell type the lists cannot show stands for itself while
// the user leaves its list where loading put it.
static TValueType ChosenValueType(int Index, int LoadedIndex, TValueType Loaded) {
  if (Index < 0) return Loaded;
  if (Index == LoadedIndex && ClassOf(Loaded) < 0) return Loaded;
  return kClassTypes[Index];
}

static TCellType ChosenCellType(int Index, int LoadedIndex, TCellType Loaded) {
  if (Index < 0) return Loaded;
  if (Index == LoadedIndex && Loaded > ctHyperLink) return Loaded;
  return TCellType(Index);
}

TfrmEntityStyle::TPageValues TfrmEntityStyle::ReadPages() {
  CheckTexts();
  return ReadControls();
}

TfrmEntityStyle::TPageValues TfrmEntityStyle::ReadControls() {
  TPageValues V;
  for (int K = 0; K < 8; ++K) {
    V.MarginText[K] = edtMargin[K]->GetText();
    if (!TryStrToInt(Trim(V.MarginText[K]), V.Margins[K])) V.Margins[K] = -1;
  }
  V.ValueType = ChosenValueType(lstClass->GetItemIndex(), FLoadedClass, FLoadedValueType);
  V.HasNumberOptions = Notebook1->GetVisible();
  V.DecimalPage = Notebook1->GetPageIndex() == 1;
  V.ThousandSeparators = V.DecimalPage ? chkThousandSept->GetChecked() : chkIntThousandSept->GetChecked();
  int Digits = 0;
  if (!TryStrToInt(Trim(edtDigits->GetText()), Digits)) Digits = udDigits->GetPosition();
  V.Digits = std::max(0, std::min(Digits, 100));
  V.TrimZero = chkTrimZero->GetChecked();
  V.HorAlign = TAlignment(std::max(0, cbbHorAlign->GetItemIndex()));
  V.GraphHorAlign = TAlignment(std::max(0, cbbGraphHorAlign->GetItemIndex()));
  V.VerAlign = TVerAlignment(std::max(0, cbbVerAlign->GetItemIndex()));
  V.GraphVerAlign = TVerAlignment(std::max(0, cbbGraphVerAlign->GetItemIndex()));
  V.WordWrap = chkWordWrap->GetChecked();
  V.VerticalText = chkVerticalText->GetChecked();
  V.ShrinkToFit = chkScaleFont->GetChecked();
  TSpeedButton* Pressed = PressedColorButton();
  V.HasBack = Pressed != nullptr;
  if (Pressed)
    V.Back = Pressed == FLoadedColorButton && ButtonColor(Pressed) == FLoadedButtonColor ? FLoadedBackColor
                                                                                         : ButtonColor(Pressed);
  V.BrushStyle = TBrushStyle(std::max(0, cbbBrushStyle->GetItemIndex()));
  V.CellType = ChosenCellType(lstCellType->GetItemIndex(), FLoadedCellTypeIndex, FLoadedCellType);
  V.HasStep = TryStrToFloat(Trim(edtIncrement->GetText()), V.Step) && std::isfinite(V.Step);
  V.FixCell = chkFixCell->GetChecked();
  V.ReadOnly = chkReadOnly->GetChecked();
  V.DirectInput = chkDirectInput->GetChecked();
  V.Printable = chkPrintable->GetChecked();
  V.FontName = edtFontName->GetText();
  const int Style = lstFontStyle->GetItemIndex();
  if (Style == 1 || Style == 3) V.FontStyle.Include(fsItalic);
  if (Style == 2 || Style == 3) V.FontStyle.Include(fsBold);
  if (chkUnderline->GetChecked()) V.FontStyle.Include(fsUnderline);
  if (chkStrikeOut->GetChecked()) V.FontStyle.Include(fsStrikeOut);
  V.HasFontColor = ColorOfListText(cbbFontColor->GetText(), V.FontColor);
  V.HasCharset = cbbFontCharset->GetItemIndex() >= 0;
  if (V.HasCharset)
    V.Charset = TFontCharset(
        reinterpret_cast<std::uintptr_t>(cbbFontCharset->GetItems()->GetObject(cbbFontCharset->GetItemIndex())));
  int Size = 0;
  V.FontSizeText = edtFontSize->GetText();
  TryStrToInt(Trim(V.FontSizeText), Size);
  V.FontSize = Size;
  TLine* Lines[4] = {LeftLine, TopLine, RightLine, BottomLine};
  TLine* Frames[4] = {LeftFrame, TopFrame, RightFrame, BottomFrame};
  for (int K = 0; K < 4; ++K) {
    V.Lines[K] = Lines[K]->GetVisible();
    V.Frames[K] = Frames[K]->GetVisible();
    V.FrameWidth[K] = K % 2 == 0 ? Frames[K]->GetWidth() : Frames[K]->GetHeight();
    V.FrameStyle[K] = Frames[K]->GetStyle();
    V.FrameColor[K] = Frames[K]->GetPenColor();
  }
  return V;
}

// With what loading showed (Loaded), a setting is written only when the page
// now shows something else: OK leaves alone what the user did not touch, a
// value the page cannot show as stored among it, and on a block of differing
// cells each cell keeps its own. Without it every setting is written where
// it differs from the target's.
namespace {

using TPV = TfrmEntityStyle::TPageValues;

template <class M>
bool Changed(const TPV& V, const TPV* L, M TPV::*Field) {
  return !L || !(V.*Field == L->*Field);
}

}  // namespace

template <class T>
static void WriteStyle(T& S, const TPV& V, const TPV* L) {
  if (Changed(V, L, &TPV::ValueType)) Put(S, &T::GetValueType, &T::SetValueType, V.ValueType);
  if (V.HasNumberOptions) {
    if (Changed(V, L, &TPV::ThousandSeparators))
      Put(S, &T::GetThousandSeparators, &T::SetThousandSeparators, V.ThousandSeparators);
    if (V.DecimalPage) {
      if (Changed(V, L, &TPV::Digits)) Put(S, &T::GetDigits, &T::SetDigits, V.Digits);
      if (Changed(V, L, &TPV::TrimZero)) Put(S, &T::GetTrimZero, &T::SetTrimZero, V.TrimZero);
    }
  }
  if (Changed(V, L, &TPV::HorAlign)) Put(S, &T::GetHorAlignment, &T::SetHorAlignment, V.HorAlign);
  if (Changed(V, L, &TPV::GraphHorAlign)) Put(S, &T::GetGraphicHorAlign, &T::SetGraphicHorAlign, V.GraphHorAlign);
  if (Changed(V, L, &TPV::VerAlign)) Put(S, &T::GetVerAlignment, &T::SetVerAlignment, V.VerAlign);
  if (Changed(V, L, &TPV::GraphVerAlign)) Put(S, &T::GetGraphicVerAlign, &T::SetGraphicVerAlign, V.GraphVerAlign);
  for (int K = 0; K < 8; ++K)
    if ((!L || V.Margins[K] != L->Margins[K]) && V.Margins[K] >= 0 && V.Margins[K] <= 0xFFFF)
      PutMargin(S, K, std::uint16_t(V.Margins[K]));
  if (Changed(V, L, &TPV::WordWrap)) Put(S, &T::GetWordWrap, &T::SetWordWrap, V.WordWrap);
  if (Changed(V, L, &TPV::VerticalText)) Put(S, &T::GetVerticalText, &T::SetVerticalText, V.VerticalText);
  if (Changed(V, L, &TPV::ShrinkToFit)) Put(S, &T::GetShrinkToFit, &T::SetShrinkToFit, V.ShrinkToFit);
  if (V.HasBack && (!L || !L->HasBack || V.Back != L->Back)) Put(S, &T::GetBackColor, &T::SetBackColor, V.Back);
  if (Changed(V, L, &TPV::BrushStyle)) Put(S, &T::GetBrushStyle, &T::SetBrushStyle, V.BrushStyle);
  if (Changed(V, L, &TPV::CellType)) Put(S, &T::GetCellType, &T::SetCellType, V.CellType);
  if (V.HasStep && (!L || !L->HasStep || V.Step != L->Step)) Put(S, &T::GetIncrement, &T::SetIncrement, V.Step);
  if (Changed(V, L, &TPV::FixCell)) Put(S, &T::GetFixCell, &T::SetFixCell, V.FixCell);
  if (Changed(V, L, &TPV::ReadOnly)) Put(S, &T::GetReadOnly, &T::SetReadOnly, V.ReadOnly);
  if (Changed(V, L, &TPV::DirectInput)) Put(S, &T::GetDirectInput, &T::SetDirectInput, V.DirectInput);
  if (Changed(V, L, &TPV::Printable)) Put(S, &T::GetPrintable, &T::SetPrintable, V.Printable);
}

void TfrmEntityStyle::SetDataToCell(TCellInfo* ACell) {
  if (!ACell) return;
  WriteCell(ACell, ReadPages(), nullptr);
}

// The font a cell is to show: without Loaded the page's font whole, with it
// the cell's shown font with only the page's changed parts (a style bit the
// user turned on or off, the face, the size...).
static void WriteCellFont(TCellInfo* ACell, const TPV& V, const TPV* L) {
  const TFont* Shown = ShownFont(ACell);
  auto Font = std::make_unique<TFont>();
  Font->Assign(const_cast<TFont*>(Shown));
  if (Changed(V, L, &TPV::FontName)) Font->SetName(V.FontName);
  if (!L) {
    Font->SetStyle(V.FontStyle);
  } else {
    TFontStyles St = Shown->GetStyle();
    for (TFontStyle F : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
      if (V.FontStyle.Contains(F) != L->FontStyle.Contains(F)) {
        if (V.FontStyle.Contains(F)) St.Include(F);
        else St.Exclude(F);
      }
    Font->SetStyle(St);
  }
  if (V.HasFontColor && (!L || !L->HasFontColor || V.FontColor != L->FontColor)) Font->SetColor(V.FontColor);
  if (V.HasCharset && (!L || !L->HasCharset || V.Charset != L->Charset)) Font->SetCharset(V.Charset);
  if (Changed(V, L, &TPV::FontSize)) Font->SetSize(V.FontSize);
  // A cell without a font of its own gains one only when its font changes.
  const bool Same = Shown->GetName() == Font->GetName() && Shown->GetStyle() == Font->GetStyle() &&
                    Shown->GetColor() == Font->GetColor() && Shown->GetCharset() == Font->GetCharset() &&
                    Shown->GetSize() == Font->GetSize();
  if (!Same) {
    ACell->SetFont(Font.get());
    ++GWrites;
  }
}

void TfrmEntityStyle::WriteCell(TCellInfo* ACell, const TPageValues& V, const TPageValues* L) {
  WriteStyle(*ACell, V, L);
  WriteCellFont(ACell, V, L);
  // The lines and frames, left, top, right, bottom.
  using C = TCellInfo;
  C& X = *ACell;
  using BoolGet = bool (C::*)() const;
  using BoolSet = void (C::*)(bool);
  const std::pair<BoolGet, BoolSet> Lines[4] = {{&C::GetLeftLine, &C::SetLeftLine},
                                                 {&C::GetTopLine, &C::SetTopLine},
                                                 {&C::GetRightLine, &C::SetRightLine},
                                                 {&C::GetBottomLine, &C::SetBottomLine}};
  const std::pair<BoolGet, BoolSet> Frames[4] = {{&C::GetLeftFrame, &C::SetLeftFrame},
                                                  {&C::GetTopFrame, &C::SetTopFrame},
                                                  {&C::GetRightFrame, &C::SetRightFrame},
                                                  {&C::GetBottomFrame, &C::SetBottomFrame}};
  using IntGet = int (C::*)() const;
  using IntSet = void (C::*)(int);
  const std::pair<IntGet, IntSet> Widths[4] = {{&C::GetLeftFrameWidth, &C::SetLeftFrameWidth},
                                                {&C::GetTopFrameWidth, &C::SetTopFrameWidth},
                                                {&C::GetRightFrameWidth, &C::SetRightFrameWidth},
                                                {&C::GetBottomFrameWidth, &C::SetBottomFrameWidth}};
  using StyleGet = TPenStyle (C::*)() const;
  using StyleSet = void (C::*)(TPenStyle);
  const std::pair<StyleGet, StyleSet> Styles[4] = {{&C::GetLeftFrameStyle, &C::SetLeftFrameStyle},
                                                    {&C::GetTopFrameStyle, &C::SetTopFrameStyle},
                                                    {&C::GetRightFrameStyle, &C::SetRightFrameStyle},
                                                    {&C::GetBottomFrameStyle, &C::SetBottomFrameStyle}};
  using ColorGet = TColor (C::*)() const;
  using ColorSet = void (C::*)(TColor);
  const std::pair<ColorGet, ColorSet> Colors[4] = {{&C::GetLeftFrameColor, &C::SetLeftFrameColor},
                                                    {&C::GetTopFrameColor, &C::SetTopFrameColor},
                                                    {&C::GetRightFrameColor, &C::SetRightFrameColor},
                                                    {&C::GetBottomFrameColor, &C::SetBottomFrameColor}};
  for (int K = 0; K < 4; ++K) {
    if (!L || V.Lines[K] != L->Lines[K]) Put(X, Lines[K].first, Lines[K].second, V.Lines[K]);
    if (!L || V.Frames[K] != L->Frames[K]) Put(X, Frames[K].first, Frames[K].second, V.Frames[K]);
    if (!L || V.FrameWidth[K] != L->FrameWidth[K]) Put(X, Widths[K].first, Widths[K].second, V.FrameWidth[K]);
    if (!L || V.FrameStyle[K] != L->FrameStyle[K]) Put(X, Styles[K].first, Styles[K].second, V.FrameStyle[K]);
    if (!L || V.FrameColor[K] != L->FrameColor[K]) Put(X, Colors[K].first, Colors[K].second, V.FrameColor[K]);
  }
}

void TfrmEntityStyle::SetDataToColumn(TVeltColumn* AColumn) {
  if (!AColumn) return;
  const TPageValues V = ReadPages();
  WriteStyle(*AColumn, V, nullptr);
  // The font page is the dialog's own in column mode.
  FFont->SetName(V.FontName);
}

void TfrmEntityStyle::SetFrameToCell(TCellInfo* ACell) {
  if (!ACell) return;
  using C = TCellInfo;
  TCellInfo& X = *ACell;
  Put(X, &C::GetLeftFrameWidth, &C::SetLeftFrameWidth, LeftFrame->GetWidth());
  Put(X, &C::GetRightFrameWidth, &C::SetRightFrameWidth, RightFrame->GetWidth());
  Put(X, &C::GetTopFrameWidth, &C::SetTopFrameWidth, TopFrame->GetHeight());
  Put(X, &C::GetBottomFrameWidth, &C::SetBottomFrameWidth, BottomFrame->GetHeight());
  Put(X, &C::GetLeftFrameStyle, &C::SetLeftFrameStyle, LeftFrame->GetStyle());
  Put(X, &C::GetLeftFrameColor, &C::SetLeftFrameColor, LeftFrame->GetPenColor());
  Put(X, &C::GetTopFrameStyle, &C::SetTopFrameStyle, TopFrame->GetStyle());
  Put(X, &C::GetTopFrameColor, &C::SetTopFrameColor, TopFrame->GetPenColor());
  Put(X, &C::GetRightFrameStyle, &C::SetRightFrameStyle, RightFrame->GetStyle());
  Put(X, &C::GetRightFrameColor, &C::SetRightFrameColor, RightFrame->GetPenColor());
  Put(X, &C::GetBottomFrameStyle, &C::SetBottomFrameStyle, BottomFrame->GetStyle());
  Put(X, &C::GetBottomFrameColor, &C::SetBottomFrameColor, BottomFrame->GetPenColor());
}

// ---------------------------------------------------------------------------
// A block of differing cells

namespace {

// A cell's settings as the pages show them.
struct TShownCell {
  TStyleValues S;
  UnicodeString FontName;
  int FontSize = 0;
  TFontCharset Charset = 0;
  TColor FontColor = clBlack;
  TFontStyles FontStyle;
  // Lines and frames, left, top, right, bottom.
  bool Lines[4] = {}, Frames[4] = {};
  int FrameWidth[4] = {};
  TPenStyle FrameStyle[4] = {};
  TColor FrameColor[4] = {};
};

TShownCell ReadShown(TCustomVeltGrid* Grid, int Row, int Col) {
  std::unique_ptr<TCellInfo> Temporary;
  TCellInfo* Cell = Grid->PeekCell(Row, Col);
  if (!Cell) {
    Temporary = std::make_unique<TCellInfo>(Grid, Row, Col);
    Cell = Temporary.get();
  }
  TShownCell V;
  V.S = ReadStyle(*Cell);
  const TFont* F = ShownFont(Cell);
  V.FontName = F->GetName();
  V.FontSize = F->GetSize();
  V.Charset = F->GetCharset();
  V.FontColor = F->GetColor();
  V.FontStyle = F->GetStyle();
  const bool Lines[4] = {Cell->GetLeftLine(), Cell->GetTopLine(), Cell->GetRightLine(), Cell->GetBottomLine()};
  const bool Frames[4] = {Cell->GetLeftFrame(), Cell->GetTopFrame(), Cell->GetRightFrame(), Cell->GetBottomFrame()};
  const int Widths[4] = {Cell->GetLeftFrameWidth(), Cell->GetTopFrameWidth(), Cell->GetRightFrameWidth(),
                         Cell->GetBottomFrameWidth()};
  const TPenStyle Styles[4] = {Cell->GetLeftFrameStyle(), Cell->GetTopFrameStyle(), Cell->GetRightFrameStyle(),
                               Cell->GetBottomFrameStyle()};
  const TColor Colors[4] = {Cell->GetLeftFrameColor(), Cell->GetTopFrameColor(), Cell->GetRightFrameColor(),
                            Cell->GetBottomFrameColor()};
  for (int K = 0; K < 4; ++K) {
    V.Lines[K] = Lines[K];
    V.Frames[K] = Frames[K];
    V.FrameWidth[K] = Widths[K];
    V.FrameStyle[K] = Styles[K];
    V.FrameColor[K] = Colors[K];
  }
  return V;
}

// Makes what loading showed unequal to what OK reads, so that OK writes a
// setting the user gave a value to while the pages showed it mixed.
void Differ(bool& Loaded, bool V) { Loaded = !V; }
template <class E>
void Differ(E& Loaded, E V) {
  Loaded = E(int(V) ^ 1);
}

}  // namespace

struct TfrmEntityStyle::TMixedSettings {
  bool ValueType = false, Thousands = false, Digits = false, TrimZero = false;
  bool HorAlign = false, VerAlign = false, GraphHorAlign = false, GraphVerAlign = false;
  bool Margins[8] = {};
  bool WordWrap = false, VerticalText = false, ShrinkToFit = false;
  bool Back = false, Brush = false, CellType = false, Increment = false;
  bool FixCell = false, ReadOnly = false, DirectInput = false, Printable = false;
  bool FontName = false, FontSize = false, Charset = false, FontColor = false;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  // The border page's sides, left, top, right, bottom: a frame is mixed
  // when cells differ in having it or, having it, in its width, style or
  // colour.
  bool Lines[4] = {}, Frames[4] = {};
};

namespace {

// Marks in M the settings of the style pages that X and Y differ in.
void CompareStyles(TfrmEntityStyle::TMixedSettings& M, const TStyleValues& X, const TStyleValues& Y) {
  M.ValueType |= X.ValueType != Y.ValueType;
  M.Thousands |= X.ThousandSeparators != Y.ThousandSeparators;
  M.Digits |= X.Digits != Y.Digits;
  M.TrimZero |= X.TrimZero != Y.TrimZero;
  M.HorAlign |= X.HorAlign != Y.HorAlign;
  M.VerAlign |= X.VerAlign != Y.VerAlign;
  M.GraphHorAlign |= X.GraphHorAlign != Y.GraphHorAlign;
  M.GraphVerAlign |= X.GraphVerAlign != Y.GraphVerAlign;
  for (int K = 0; K < 8; ++K) M.Margins[K] |= X.Margins[K] != Y.Margins[K];
  M.WordWrap |= X.WordWrap != Y.WordWrap;
  M.VerticalText |= X.VerticalText != Y.VerticalText;
  M.ShrinkToFit |= X.ShrinkToFit != Y.ShrinkToFit;
  M.Back |= X.BackColor != Y.BackColor;
  M.Brush |= X.BrushStyle != Y.BrushStyle;
  M.CellType |= X.CellType != Y.CellType;
  M.Increment |= X.Increment != Y.Increment;
  M.FixCell |= X.FixCell != Y.FixCell;
  M.ReadOnly |= X.ReadOnly != Y.ReadOnly;
  M.DirectInput |= X.DirectInput != Y.DirectInput;
  M.Printable |= X.Printable != Y.Printable;
}

}  // namespace

// On a block whose cells (or, in column mode, columns) differ in a setting,
// the setting's control shows mixed: a check box grayed, an edit empty, a
// list or drop-down list without a selection, no colour button down. Left
// so, OK leaves each cell's own setting; given a value, every cell of the
// block takes it.
void TfrmEntityStyle::ShowMixed() {
  FMixed.clear();
  if (!FVeltGrid) return;
  const TCellArea A = FVeltGrid->GetSelectionArea();
  if (A.Row1 == -1) return;
  TMixedSettings M;
  if (FColumn) {
    // Column mode: the block's columns; the font page is the dialog's own.
    if (A.Col1 == A.Col2) return;
    const TStyleValues First = ReadStyle(*FColumn);
    for (int C = A.Col1; C <= A.Col2; ++C)
      if (TVeltColumn* Column = FVeltGrid->Columns(C)) CompareStyles(M, ReadStyle(*Column), First);
  } else {
    if (FRow == -1 || FCol == -1 || (A.Row1 == A.Row2 && A.Col1 == A.Col2)) return;
    const TShownCell First = ReadShown(FVeltGrid, FRow, FCol);
    for (int R = A.Row1; R <= A.Row2; ++R)
      for (int C = A.Col1; C <= A.Col2; ++C) {
        if (FVeltGrid->ErrorRowCol(R, C)) continue;
        const TShownCell V = ReadShown(FVeltGrid, R, C);
        CompareStyles(M, V.S, First.S);
        M.FontName |= V.FontName != First.FontName;
        M.FontSize |= V.FontSize != First.FontSize;
        M.Charset |= V.Charset != First.Charset;
        M.FontColor |= V.FontColor != First.FontColor;
        auto Bit = [&](TFontStyle F) { return V.FontStyle.Contains(F) != First.FontStyle.Contains(F); };
        M.Bold |= Bit(fsBold);
        M.Italic |= Bit(fsItalic);
        M.Underline |= Bit(fsUnderline);
        M.StrikeOut |= Bit(fsStrikeOut);
        for (int K = 0; K < 4; ++K) {
          M.Lines[K] |= V.Lines[K] != First.Lines[K];
          M.Frames[K] |= V.Frames[K] != First.Frames[K] ||
                         (V.Frames[K] && (V.FrameWidth[K] != First.FrameWidth[K] ||
                                          V.FrameStyle[K] != First.FrameStyle[K] ||
                                          V.FrameColor[K] != First.FrameColor[K]));
        }
      }
  }
  FUpdating = true;
  ShowMixedControls(M);
  FUpdating = false;
}

void TfrmEntityStyle::ShowMixedControls(const TMixedSettings& M) {
  // A check box: grayed until the user gives it a state.
  auto Box = [this](TCheckBox* B, bool TPV::*Field) {
    B->SetAllowGrayed(true);
    B->SetState(cbGrayed);
    FMixed.push_back({[B] { return B->GetState() == cbGrayed; },
                      [Field](TPV& L, const TPV& V) { Differ(L.*Field, V.*Field); }});
  };
  // A drop-down list: no selection until the user picks an entry.
  auto Drop = [this](TComboBox* C, auto Field) {
    C->SetItemIndex(-1);
    FMixed.push_back({[C] { return C->GetItemIndex() < 0; },
                      [Field](TPV& L, const TPV& V) { Differ(L.*Field, V.*Field); }});
  };
  if (M.ValueType) {
    lstClass->SetItemIndex(-1);
    lstClassClick(lstClass);
    FMixed.push_back({[this] { return lstClass->GetItemIndex() < 0; },
                      [](TPV& L, const TPV& V) { Differ(L.ValueType, V.ValueType); }});
  }
  if (M.Thousands) {
    // The two pages' boxes stand for one setting: the one shown counts.
    for (TCheckBox* B : {chkIntThousandSept, chkThousandSept}) {
      B->SetAllowGrayed(true);
      B->SetState(cbGrayed);
    }
    FMixed.push_back({[this] {
                        return (Notebook1->GetPageIndex() == 1 ? chkThousandSept : chkIntThousandSept)->GetState() ==
                               cbGrayed;
                      },
                      [](TPV& L, const TPV& V) { Differ(L.ThousandSeparators, V.ThousandSeparators); }});
  }
  if (M.Digits) {
    // An empty edit reads as the spinner's position, which OK compares.
    edtDigits->SetText(UnicodeString());
    FMixed.push_back({[this] { return Trim(edtDigits->GetText()).empty(); },
                      [](TPV& L, const TPV& V) { L.Digits = V.Digits ^ 1; }});
  }
  if (M.TrimZero) Box(chkTrimZero, &TPV::TrimZero);
  if (M.HorAlign) Drop(cbbHorAlign, &TPV::HorAlign);
  if (M.VerAlign) Drop(cbbVerAlign, &TPV::VerAlign);
  if (M.GraphHorAlign) Drop(cbbGraphHorAlign, &TPV::GraphHorAlign);
  if (M.GraphVerAlign) Drop(cbbGraphVerAlign, &TPV::GraphVerAlign);
  // An empty margin reads as none and is not written; a typed one is.
  for (int K = 0; K < 8; ++K)
    if (M.Margins[K]) edtMargin[K]->SetText(UnicodeString());
  if (M.WordWrap) Box(chkWordWrap, &TPV::WordWrap);
  if (M.VerticalText) Box(chkVerticalText, &TPV::VerticalText);
  if (M.ShrinkToFit) Box(chkScaleFont, &TPV::ShrinkToFit);
  // No colour button down: no background colour is written until one is.
  if (M.Back) {
    for (TSpeedButton* B : btnColors) B->SetDown(false);
    btnCustom->SetDown(false);
  }
  if (M.Brush) Drop(cbbBrushStyle, &TPV::BrushStyle);
  if (M.CellType) {
    lstCellType->SetItemIndex(-1);
    lstCellTypeClick(lstCellType);
    FMixed.push_back({[this] { return lstCellType->GetItemIndex() < 0; },
                      [](TPV& L, const TPV& V) { Differ(L.CellType, V.CellType); }});
  }
  if (M.Increment) edtIncrement->SetText(UnicodeString());
  if (M.FixCell) Box(chkFixCell, &TPV::FixCell);
  if (M.ReadOnly) Box(chkReadOnly, &TPV::ReadOnly);
  if (M.DirectInput) Box(chkDirectInput, &TPV::DirectInput);
  if (M.Printable) Box(chkPrintable, &TPV::Printable);
  // The font page: an empty face, size or colour and no charset are not
  // written; whatever the user gives them is.
  if (M.FontName) edtFontName->SetText(UnicodeString());
  if (M.FontSize) edtFontSize->SetText(UnicodeString());
  if (M.Charset) cbbFontCharset->SetItemIndex(-1);
  if (M.FontColor) cbbFontColor->SetItemIndex(-1);
  if (M.Bold || M.Italic) {
    // Bold, Italic and Bold Italic add what they name; Regular takes both
    // away.
    edtFontStyle->SetText(UnicodeString());
    lstFontStyle->SetItemIndex(-1);
    FMixed.push_back({[this] { return lstFontStyle->GetItemIndex() != 0; },
                      [](TPV& L, const TPV&) {
                        L.FontStyle.Include(fsBold);
                        L.FontStyle.Include(fsItalic);
                      }});
  }
  auto StyleBox = [this](TCheckBox* B, TFontStyle Bit) {
    B->SetAllowGrayed(true);
    B->SetState(cbGrayed);
    FMixed.push_back({[B] { return B->GetState() == cbGrayed; },
                      [Bit](TPV& L, const TPV& V) {
                        if (V.FontStyle.Contains(Bit)) L.FontStyle.Exclude(Bit);
                        else L.FontStyle.Include(Bit);
                      }});
  };
  if (M.Underline) StyleBox(chkUnderline, fsUnderline);
  if (M.StrikeOut) StyleBox(chkStrikeOut, fsStrikeOut);
  ShowMixedSides(M);
}

void TfrmEntityStyle::ForceMixed(TPageValues& Loaded, const TPageValues& V) const {
  for (const TMixedControl& C : FMixed)
    if (!C.StillMixed()) C.Force(Loaded, V);
  // An option page that loading did not show (the class then chosen had
  // none, or the other one) was not loaded from the cells: what it shows
  // is written, but for a setting still shown mixed.
  if (V.HasNumberOptions && (!Loaded.HasNumberOptions || Loaded.DecimalPage != V.DecimalPage)) {
    const TCheckBox* Thousands = V.DecimalPage ? chkThousandSept : chkIntThousandSept;
    if (Thousands->GetState() != cbGrayed) Differ(Loaded.ThousandSeparators, V.ThousandSeparators);
    if (V.DecimalPage) {
      if (!Trim(edtDigits->GetText()).empty()) Loaded.Digits = V.Digits ^ 1;
      if (chkTrimZero->GetState() != cbGrayed) Differ(Loaded.TrimZero, V.TrimZero);
    }
  }
  // A side the user gave a state: every cell takes it, and a frame shown
  // its width, style and colour.
  for (int K = 0; K < 4; ++K) {
    if (FSideGiven[0][K]) Loaded.Lines[K] = !V.Lines[K];
    if (!FSideGiven[1][K]) continue;
    Loaded.Frames[K] = !V.Frames[K];
    if (V.Frames[K]) {
      Loaded.FrameWidth[K] = V.FrameWidth[K] + 1;
      Loaded.FrameStyle[K] = TPenStyle(int(V.FrameStyle[K]) ^ 1);
      Loaded.FrameColor[K] = V.FrameColor[K] ^ 1;
    }
  }
}

void TfrmEntityStyle::GiveSide(TLine* Line) {
  const TLine* Sides[2][4] = {{LeftLine, TopLine, RightLine, BottomLine}, {LeftFrame, TopFrame, RightFrame, BottomFrame}};
  for (int G = 0; G < 2; ++G)
    for (int K = 0; K < 4; ++K)
      if (Sides[G][K] == Line) FSideGiven[G][K] = true;
  Line->SetMixed(false);
}

// A mixed side shows whatever the current cell has there as a checker; it
// reads as loaded, so that OK leaves every cell's own line or frame there
// until the user gives the side a state.
void TfrmEntityStyle::ShowMixedSides(const TMixedSettings& M) {
  TLine* Lines[4] = {LeftLine, TopLine, RightLine, BottomLine};
  TLine* Frames[4] = {LeftFrame, TopFrame, RightFrame, BottomFrame};
  for (int K = 0; K < 4; ++K) {
    if (M.Lines[K]) {
      Lines[K]->SetMixed(true);
      Lines[K]->SetVisible(true);
    }
    if (M.Frames[K]) {
      // At the full thickness of the picture's frame, whatever width the
      // current cell has.
      Frames[K]->SetMixed(true);
      if (Frames[K]->GetLineShape() == lsTopLine) Frames[K]->SetHeight(3);
      else Frames[K]->SetWidth(3);
      Frames[K]->SetVisible(true);
    }
  }
}

void TfrmEntityStyle::btnOKClick(TObject*) {
  // With its grid gone the dialog has nothing to write: OK ends it as
  // Cancel does.
  if (FGridGone) {
    SetModalResult(mrCancel);
    return;
  }
  // Every text is checked before anything is written: a bad one keeps the
  // dialog open and the grid as it was.
  try {
    CheckTexts();
  } catch (const Exception& E) {
    Application->ShowException(E);
    return;
  }
  if (FRow != -1 && FCol != -1) {
    if (FVeltGrid) {
      const TCellArea A = FVeltGrid->GetSelectionArea();
      const TPageValues V = ReadPages();
      // A mixed setting the user gave a value to is written to every cell.
      std::unique_ptr<TPageValues> Loaded;
      if (FLoaded) {
        Loaded = std::make_unique<TPageValues>(*FLoaded);
        ForceMixed(*Loaded, V);
      }
      // A position without a cell object gains one only when OK changes
      // something there: an untouched OK leaves the document as it was.
      auto WriteAt = [&](int R, int C) {
        if (FVeltGrid->ErrorRowCol(R, C)) return;
        if (!FVeltGrid->PeekCell(R, C)) {
          TCellInfo Probe(FVeltGrid, R, C);
          const int Before = GWrites;
          WriteCell(&Probe, V, Loaded.get());
          if (GWrites == Before) return;
        }
        WriteCell(FVeltGrid->Cells(R, C), V, Loaded.get());
      };
      if (A.Row1 == -1) {
        WriteAt(FRow, FCol);
      } else {
        for (int R = A.Row1; R <= A.Row2; ++R)
          for (int C = A.Col1; C <= A.Col2; ++C) WriteAt(R, C);
      }
    }
  } else if (TVeltColumn* Column = LiveColumn()) {
    const TCellArea A = FVeltGrid->GetSelectionArea();
    const TPageValues V = ReadPages();
    std::unique_ptr<TPageValues> Loaded;
    if (FLoaded) {
      Loaded = std::make_unique<TPageValues>(*FLoaded);
      ForceMixed(*Loaded, V);
    }
    auto Write = [&](TVeltColumn* Column) {
      if (!Column) return;
      WriteStyle(*Column, V, Loaded.get());
      FFont->SetName(V.FontName);
    };
    if (A.Row1 == -1) Write(Column);
    else
      for (int C = A.Col1; C <= A.Col2; ++C) Write(FVeltGrid->Columns(C));
  }
  SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------
// The grid's hook

namespace {

void ShowFormatDialog(TCustomVeltGrid* Grid, int Row, int Col, TVeltColumn* Column) {
  auto Dialog = std::make_unique<TfrmEntityStyle>(nullptr);
  if (Column) Dialog->SetColumn(Column, Grid);
  else Dialog->SetCell(Row, Col, Grid);
  Dialog->ShowModal();
}

}  // namespace

void EntityStyleFormInitialize() { TCustomVeltGrid::FormatDialogHook = &ShowFormatDialog; }
void EntityStyleFormFinalize() { TCustomVeltGrid::FormatDialogHook = nullptr; }

namespace {
const bool EntityStyleFormRegistered = RegisterUnit("EntityStyleForm", &EntityStyleFormInitialize, &EntityStyleFormFinalize);
}  // namespace

}  // namespace velt
