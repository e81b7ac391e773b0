// The text a position shows: the stored text (or formula value), the
// application's OnGetText, then the display form of the value type through
// the display-text formatter (DisplayFormat.h), the decimals cut of number
// cells and the password mask.

#include <algorithm>
#include <climits>
#include <optional>

#include "foundation/CellTextRoutines.h"
#include "grid/CellPaintGuard.h"
#include "grid/DisplayFormat.h"
#include "grid/GridAxis.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"
#include "platform/db/Fields.h"
#include "platform/system/Variant.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The override's value when its flag is set, else the fallback.
template <class T>
T Pick(const TCellData* Data, std::uint8_t Flag, const T& Own, const T& Fallback) {
  return Data && Data->TestSet(Flag) ? Own : Fallback;
}

}  // namespace

bool TCustomVeltGrid::GroupBlank(int ARow, int ACol) const {
  if (ARow < 0 || ARow >= static_cast<int>(FRowAxis->Count())) return false;
  const TRowInfo Info = FRowAxis->Fields(ARow);
  TVeltColumn* Column = Columns(ACol);
  if (Info.RowType == 0 && Column && Column->GetColGrouped() && ARow >= RowOrder().GroupHeaderRow() &&
      ARow <= RowOrder().GroupFooterRow())
    return true;
  return Info.RowType == 2 && ACol < Info.GroupedCol;
}

// The stored text of a cell as painted: the formula value for a formula,
// else the text without its apostrophe shield.
UnicodeString TCustomVeltGrid::CellPaintText(TCellInfo* Cell) {
  UnicodeString Text = Cell->GetText();
  if (velt::IsFormulaText(Text)) return plat::VarToStr(Cell->GetFormulaValue());
  return ConvertCellText(Text);
}

// Replaces Text by the display form of Cell's value type (CellData: the
// caller's filled override, or nil to ask OnGetCellData here).
void TCustomVeltGrid::AddThousandSept(TCellInfo* Cell, UnicodeString& Text, TCellData* CellData) {
  if (!Cell) return;
  TValueType T = Cell->GetValueType();
  if (T == vtChineseCurrency) return;
  if (T == vtChineseLongCurr || T == vtChineseShortCurr || T == vtChineseDate) {
    Text = FormatDisplayText(Text, TDisplayFormat{T, false, 0, false});
    return;
  }
  std::optional<TOperationScope> Scope;  // the cell stays while the handler runs
  if (!CellData) {
    CellData = FTempCellData.get();
    CellData->Init();
    if (OnGetCellData) {
      Scope.emplace(*this);
      RaiseInCellPaint(*this, OnGetCellData, this, Cell->GetRow(), Cell->GetCol(), CellData);
      if (!Scope->GridAlive()) return;
    }
  }
  TDisplayFormat F;
  F.ValueType = T;
  F.ThousandSeparators = Pick(CellData, CellDataFlag::ThousandSeparators, CellData->GetThousandSeparators(),
                              Cell->GetThousandSeparators());
  F.Digits = Pick(CellData, CellDataFlag::Digits, CellData->GetDigits(), Cell->GetDigits());
  F.TrimZero = Pick(CellData, CellDataFlag::TrimZero, CellData->GetTrimZero(), Cell->GetTrimZero());
  Text = FormatDisplayText(Text, F);
}

void TCustomVeltGrid::AddEmptyCellThousandSept(int ARow, int ACol, TVeltColumn* Column, UnicodeString& Text,
                                               TCellData* CellData) {
  if (!Column) return;
  TValueType T = Column->GetValueType();
  if (T == vtChineseCurrency) return;
  if (T == vtChineseLongCurr || T == vtChineseShortCurr || T == vtChineseDate) {
    Text = FormatDisplayText(Text, TDisplayFormat{T, false, 0, false});
    return;
  }
  std::optional<TOperationScope> Scope;  // the column stays while the handler runs
  if (!CellData) {
    CellData = FTempCellData.get();
    CellData->Init();
    if (OnGetCellData) {
      Scope.emplace(*this);
      RaiseInCellPaint(*this, OnGetCellData, this, ARow, ACol, CellData);
      if (!Scope->GridAlive()) return;
    }
  }
  TDisplayFormat F;
  F.ValueType = T;
  F.ThousandSeparators = Pick(CellData, CellDataFlag::ThousandSeparators, CellData->GetThousandSeparators(),
                              Column->GetThousandSeparators());
  F.Digits = Pick(CellData, CellDataFlag::Digits, CellData->GetDigits(), Column->GetDigits());
  F.TrimZero = Pick(CellData, CellDataFlag::TrimZero, CellData->GetTrimZero(), Column->GetTrimZero());
  Text = FormatDisplayText(Text, F);
}

// The separator removed is the one the display form adds.
void TCustomVeltGrid::DeleteThousandSept(TCellInfo* Cell, UnicodeString& Text) {
  if (!Cell || Cell->GetValueType() == vtString || Text.empty() || !Cell->GetThousandSeparators()) return;
  Text = RemoveThousandSeparators(Text);
}

void TCustomVeltGrid::AddPassWord(char PasswordChar, UnicodeString& Text) { Text = PasswordText(PasswordChar, Text); }

void TCustomVeltGrid::AddEmptyCellPassWord(TVeltColumn* Column, UnicodeString& Text) {
  if (Column && Column->GetPasswordChar() != 0) Text = PasswordText(Column->GetPasswordChar(), Text);
}

UnicodeString TCustomVeltGrid::CellDisplayText(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return UnicodeString();
  // The handlers run while the cell (or column) is held: structure edits
  // they make wait. Inside a position's paint (auto height measured while a
  // cell is drawn) a handler that frees the grid ends that paint.
  TOperationScope Scope(*this);
  UnicodeString Text;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) {
    if (GroupBlank(ARow, ACol)) return Text;
    Text = CellPaintText(Cell);
    RaiseInCellPaint(*this, OnGetText, this, ARow, ACol, Text);
    if (!Scope.GridAlive()) return Text;
    AddThousandSept(Cell, Text, nullptr);
    if (!Scope.GridAlive()) return Text;
    if (Cell->GetIsNumber()) Text = CutDecimals(Text, Cell->GetDigits());
    if (Cell->GetPasswordChar() != 0) AddPassWord(Cell->GetPasswordChar(), Text);
    return Text;
  }
  TVeltColumn* Column = Columns(ACol);
  if (GroupBlank(ARow, ACol)) return Text;
  if (IsBodyDBCell(ARow, ACol) &&
      ((Column->GetField() && Column->GetField()->GetDataType() == plat::ftBoolean) ||
       Column->GetValueChecked() != Column->GetValueUnChecked()))
    return Text;
  Text = GetCellText(ARow, ACol);
  RaiseInCellPaint(*this, OnGetText, this, ARow, ACol, Text);
  if (!Scope.GridAlive()) return Text;
  if (!Text.empty() && !(Column->GetValueType() == vtCurrency && Column->GetShowCurrencyLine())) {
    AddEmptyCellThousandSept(ARow, ACol, Column, Text, nullptr);
    if (!Scope.GridAlive()) return Text;
    AddEmptyCellPassWord(Column, Text);
  }
  return Text;
}

}  // namespace velt

// ---- Vertical text ----

#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"

namespace velt {

namespace {
bool TurnedChar(char16_t C) {
  switch (C) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u'<': case u'>': case u':': case u'\uFF1A':
      return true;
    default:
      return false;
  }
}
}  // namespace

void TCustomVeltGrid::DrawVerticalText(int Space, plat::TCanvas* Canvas, const plat::TRect& R,
                                       const UnicodeString& Text, TAlignment Alignment, TVerAlignment VerAlignment) {
  if (!Canvas || Text.empty()) return;
  struct TGlyph {
    UnicodeString S;
    int W, H;
    bool Turned;
  };
  std::vector<TGlyph> Glyphs;
  Glyphs.reserve(Text.size());
  for (char16_t C : Text) {
    TGlyph G{UnicodeString(1, C), 0, 0, TurnedChar(C)};
    G.W = CanvasTextWidth(Canvas, G.S);
    G.H = C == u' ' ? 1 : CanvasTextHeight(Canvas, G.S);
    if (G.Turned) {
      int OX = 0, OY = 0;
      RotateRectBounds(G.W, G.H, 270, OX, OY);
    }
    Glyphs.push_back(G);
  }
  // Layout: columns as index ranges with their heights.
  const int H = R.Height();
  struct TCol { size_t First, Last; int Height; };
  std::vector<TCol> Cols;
  int W = 0, Tallest = 0;
  size_t I = 0;
  while (I < Glyphs.size()) {
    TCol Col{I, I, 0};
    int Height = 0;
    size_t J = I;
    for (; J < Glyphs.size(); ++J) {
      const TGlyph& G = Glyphs[J];
      W = std::max(W, G.W);
      // Summed in 64 bits: a spacing near the int's limit only ends the column.
      const long long Next = static_cast<long long>(Height) + (J == I ? 0 : Space) + G.H;
      if (Next > H && J > I) break;  // this character starts the next column
      Height = static_cast<int>(std::clamp<long long>(Next, INT_MIN, INT_MAX));
      if (Height >= H || G.H > H) {
        ++J;
        break;
      }
    }
    Col.Last = J;
    Col.Height = Height;
    Tallest = std::max(Tallest, Height);
    Cols.push_back(Col);
    I = J;
  }
  const int N = static_cast<int>(Cols.size());
  plat::TRect Block = GetDrawRect(R, N * W + (N - 1) * 2, Tallest, Alignment, VerAlignment);
  for (int C = 0; C < N; ++C) {
    int X = Block.Left + C * (W + 2);
    long long Y = C == N - 1 ? Block.Top + (static_cast<long long>(Tallest) - Cols[C].Height) / 2 : Block.Top;
    for (size_t K = Cols[C].First; K < Cols[C].Last; ++K) {
      if (Y > INT_MAX / 2 || Y < INT_MIN / 2) break;  // far outside the cell, which clips
      const TGlyph& G = Glyphs[K];
      int GX = X + (W - G.W) / 2;
      if (G.Turned) {
        int TW = CanvasTextWidth(Canvas, G.S), TH = CanvasTextHeight(Canvas, G.S), OX = 0, OY = 0;
        GetRotatedSize(TW, TH, 270, OX, OY);
        plat::HFONT Turned = CreateRotatedFont(Canvas->GetFont(), 270);
        plat::HDC DC = Canvas->GetHandle();
        Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
        plat::HGDIOBJ Old = plat::SelectObject(DC, Turned);
        CanvasTextRect(Canvas, R, GX + OX, static_cast<int>(Y) + OY, G.S);
        plat::SelectObject(DC, Old);
        plat::DeleteObject(Turned);
      } else {
        CanvasTextRect(Canvas, R, GX, static_cast<int>(Y), G.S);
      }
      Y += G.S == u" " ? static_cast<long long>(Space) + 1 : static_cast<long long>(G.H) + Space;
    }
  }
}

}  // namespace velt
