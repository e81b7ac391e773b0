// A column's automatic width: the widest displayed text of its rows, or its
// heading, whichever is wider.

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The height of Text wrapped into the width of Rect.
int WrappedHeight(plat::TCanvas* Canvas, const UnicodeString& Text, const plat::TRect& Rect) {
  plat::TRect M = Rect;
  VeltDrawText(Canvas->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), &M,
               plat::DT_WORDBREAK | plat::DT_CALCRECT | plat::DT_NOPREFIX | plat::DT_EDITCONTROL);
  return M.Height();
}

// Whether two fonts measure alike (the colour does not count).
bool SameMeasure(const plat::TFont& A, const plat::TFont& B) {
  return A.GetHeight() == B.GetHeight() && A.GetStyle() == B.GetStyle() && A.GetCharset() == B.GetCharset() &&
         A.GetPitch() == B.GetPitch() && A.GetOrientation() == B.GetOrientation() && A.GetName() == B.GetName();
}

// What the width of one row depends on: the cell's (or column's) values,
// replaced by those the application set for this paint.
struct TRowLook {
  bool VerticalText, WordWrap, AutoHeight, ShowCurrencyLine;
  int FontAngle;
  int TextLMargin, TextRMargin;
  TValueType ValueType;
};

// Rows measured line by line in one font with the same margins, all of
// them together at the end (where each text that has to be shaped is shaped
// once).
struct TLineGroup {
  plat::TFont Font;
  int Margins = 0;
  std::vector<std::u16string_view> Lines;  // views into Chunks
  std::vector<std::unique_ptr<char16_t[]>> Chunks;
  char16_t* Next = nullptr;  // the free characters of the last chunk
  std::size_t Free = 0;

  void AddLine(std::u16string_view Line) {
    if (Line.empty()) return;
    if (Line.size() > Free) {
      const std::size_t Size = std::max<std::size_t>(Line.size(), 1 << 16);
      Chunks.push_back(std::make_unique<char16_t[]>(Size));
      Next = Chunks.back().get();
      Free = Size;
    }
    std::copy(Line.begin(), Line.end(), Next);
    Lines.emplace_back(Next, Line.size());
    Next += Line.size();
    Free -= Line.size();
  }
  // The CR LF separated lines of Text (a last line after the final CR LF
  // counts when it is not empty).
  void AddText(std::u16string_view Text) {
    std::size_t Start = 0;
    while (Start <= Text.size()) {
      std::size_t End = Text.find(u"\r\n", Start);
      if (End == std::u16string_view::npos) {
        if (Start < Text.size()) AddLine(Text.substr(Start));
        break;
      }
      AddLine(Text.substr(Start, End - Start));
      Start = End + 2;
    }
  }
};

TLineGroup& GroupOf(std::vector<std::unique_ptr<TLineGroup>>& Groups, plat::TFont& Font, int Margins) {
  for (auto& G : Groups)
    if (G->Margins == Margins && SameMeasure(G->Font, Font)) return *G;
  Groups.push_back(std::make_unique<TLineGroup>());
  Groups.back()->Font.Assign(&Font);
  Groups.back()->Margins = Margins;
  return *Groups.back();
}


}  // namespace

void TVeltColumn::AutoWidth() {
  if (!FGrid) return;
  TCustomVeltGrid& G = *FGrid;
  // OnGetText and OnGetCellData run for every row: what they change of the
  // rows and columns (this column among them) waits for the width to be set.
  TOperationScope Scope(G);
  plat::TBitmap Measure;
  Measure.SetSize(1, 1);
  plat::TCanvas* Canvas = Measure.GetCanvas();
  TCellData* Data = G.GetCellData();
  plat::TFont Want;
  int Widest = 0;
  std::vector<std::unique_ptr<TLineGroup>> Groups;
  for (int Row = 0; Row < G.GetRows(); ++Row) {
    TCellInfo* Cell = G.PeekCell(Row, FIndex);
    if (Cell && Cell->GetCols() > 1) continue;
    UnicodeString Text = G.CellDisplayText(Row, FIndex);
    if (!Scope.GridAlive()) return;
    Data->Init();
    if (G.OnGetCellData) G.OnGetCellData(&G, Row, FIndex, Data);
    if (!Scope.GridAlive()) return;

    TRowLook L;
    if (Cell) {
      L = {Cell->GetVerticalText(), Cell->GetWordWrap(), Cell->GetAutoHeight(), Cell->GetShowCurrencyLine(),
           Cell->GetFontAngle(), Cell->GetTextLMargin(), Cell->GetTextRMargin(), Cell->GetValueType()};
    } else {
      L = {FVerticalText, FWordWrap, FAutoHeight, FShowCurrencyLine, FFontAngle, FTextLMargin, FTextRMargin, FValueType};
    }
    namespace F = CellDataFlag;
    if (Data->TestSet(F::VerticalText)) L.VerticalText = Data->GetVerticalText();
    if (Data->TestSet(F::FontAngle)) L.FontAngle = Data->GetFontAngle();
    if (Data->TestSet(F::TextLMargin)) L.TextLMargin = Data->GetTextLMargin();
    if (Data->TestSet(F::TextRMargin)) L.TextRMargin = Data->GetTextRMargin();
    if (Data->TestSet(F::WordWrap)) L.WordWrap = Data->GetWordWrap();
    if (Data->TestSet(F::ShowCurrencyLine)) L.ShowCurrencyLine = Data->GetShowCurrencyLine();

    // The row's font is made up apart; the measuring canvas takes it only
    // when it differs from the font it holds (a change costs a new font).
    plat::TFont* Font = &Want;
    Font->Assign(Cell && Cell->PeekFont() ? Cell->PeekFont() : G.GetFont());
    if (Data->TestSet(F::FontSize)) Font->SetSize(Data->GetFontSize());
    plat::TFontStyles Style = Font->GetStyle();
    auto Flag = [&](std::uint8_t N, bool On, plat::TFontStyle S) {
      if (!Data->TestSet(N)) return;
      if (On)
        Style.Include(S);
      else
        Style.Exclude(S);
    };
    Flag(F::FontBold, Data->GetFontBold(), plat::fsBold);
    Flag(F::FontItalic, Data->GetFontItalic(), plat::fsItalic);
    Flag(F::FontStrikethrough, Data->GetFontStrikethrough(), plat::fsStrikeOut);
    Flag(F::FontUnderline, Data->GetFontUnderline(), plat::fsUnderline);
    Font->SetStyle(Style);
    if (Data->TestSet(F::FontCharset)) Font->SetCharset(Data->GetFontCharset());
    if (Data->TestSet(F::FontName)) Font->SetName(plat::AnsiToUnicode(Data->GetFontName()));
    if (!SameMeasure(*Canvas->GetFont(), Want)) Canvas->GetFont()->Assign(&Want);

    int Margins = L.TextLMargin + L.TextRMargin;
    int W = 0;
    bool Wraps = (L.AutoHeight && !L.VerticalText) || L.WordWrap;
    if (L.FontAngle % 360 == 0 && !(L.ValueType == vtCurrency && L.ShowCurrencyLine) && Wraps) {
      if (Text.find(u"\r\n") == UnicodeString::npos) {
        // Widen by 3 pixels until the wrapped text fits the cell's height;
        // no wider than the text on one line (wider cannot help), nor the
        // grid's client area when that is wider than the cell.
        plat::TRect R = G.CellRect(Row, FIndex);
        int Limit = std::max(R.Width(), std::min(CanvasTextWidth(Canvas, Text) + 3,
                                                 std::max(G.GetClientWidth(), R.Width())));
        // The width grows in steps of 3 pixels up to the limit: the first
        // step at which the text fits is found by bisection, since a wider
        // rectangle never wraps into more lines.
        const int Height = R.Height(), Width0 = R.Width();
        auto Fits = [&](int Steps) {
          plat::TRect T = R;
          T.Right += 3 * Steps;
          return WrappedHeight(Canvas, Text, T) <= Height;
        };
        if (Width0 >= Limit || Fits(0)) {
          W = FWidth;
        } else {
          int Lo = 1, Hi = std::max((Limit - Width0 + 2) / 3, 1);  // the last step reaches the limit
          if (!Fits(Hi)) {
            Lo = Hi;
          } else {
            while (Lo < Hi) {
              int Mid = Lo + (Hi - Lo) / 2;
              if (Fits(Mid))
                Hi = Mid;
              else
                Lo = Mid + 1;
            }
          }
          W = Width0 + 3 * Lo + Margins;
        }
      } else {
        GroupOf(Groups, Want, Margins).AddText(Text);
      }
    } else if (L.VerticalText) {
      W = CanvasTextWidth(Canvas, u"W1") + Margins;
    } else if (L.FontAngle % 360 != 0) {
      int Wd = CanvasTextWidth(Canvas, Text), Ht = CanvasTextHeight(Canvas, Text), OffX = 0, OffY = 0;
      RotateRectBounds(Wd, Ht, L.FontAngle, OffX, OffY);
      W = Wd + Margins;
    } else {
      GroupOf(Groups, Want, Margins).AddText(Text);
    }
    Widest = std::max(Widest, W);
  }
  for (auto& Group : Groups) {
    Canvas->GetFont()->Assign(&Group->Font);
    Widest = std::max(Widest, CanvasWidestText(Canvas, Group->Lines) + Group->Margins);
  }

  Canvas->GetFont()->Assign(FTitle->GetFont());
  UnicodeString Heading = G.GetGridType() == gtGrid ? FTitle->GetCaption() : plat::IntToStr(FIndex);
  SetWidth(std::max(Widest, CanvasTextWidth(Canvas, Heading) + 4));
}

}  // namespace velt
