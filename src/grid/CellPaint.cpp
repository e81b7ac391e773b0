// Painting of one cell object: background, the application's override,
// frames or a raised box, picture, text in all its forms (plain, wrapped,
// turned, vertical, shrunk, rich, amounts in digit columns, two texts split
// by a diagonal), the hint marker and the in-cell buttons.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/VeltRichEdit.h"
#include "foundation/CellTextRoutines.h"
#include "foundation/ChineseMoney.h"
#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/CellPaintGuard.h"
#include "grid/GridPainter.h"
#include "grid/VeltColumn.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/GridAxis.h"
#include "grid/CellPaintInternal.h"
#include "grid/DisplayFormat.h"
#include "grid/GridRichPool.h"
#include "grid/VeltGrid.h"
#include "grid/edit/InplaceRichEdit.h"
#include "platform/db/Fields.h"
#include "platform/richedit/RichEditApi.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TRect;
using plat::UnicodeString;

namespace paint {

// Each attribute of the font changes only when its flag is set in D, so an unset one keeps what
// the cell's or grid's font gave. When both flag words are zero the font is left untouched. The
// four style bits are collected in one set and written back once.
void ApplyFontOverride(plat::TFont* Font, const TCellData& D) {
  if ((D.GetData() | D.GetData2()) == 0) return;
  if (D.TestSet(CellDataFlag::FontSize)) Font->SetSize(D.GetFontSize());
  auto Style = Font->GetStyle();
  auto Flag = [&](std::uint8_t F, bool V, plat::TFontStyle S) {
    if (!D.TestSet(F)) return;
    if (V) Style.Include(S); else Style.Exclude(S);
  };
  Flag(CellDataFlag::FontBold, D.GetFontBold(), plat::fsBold);
  Flag(CellDataFlag::FontItalic, D.GetFontItalic(), plat::fsItalic);
  Flag(CellDataFlag::FontStrikethrough, D.GetFontStrikethrough(), plat::fsStrikeOut);
  Flag(CellDataFlag::FontUnderline, D.GetFontUnderline(), plat::fsUnderline);
  Font->SetStyle(Style);
  if (D.TestSet(CellDataFlag::FontCharset)) Font->SetCharset(D.GetFontCharset());
  if (D.TestSet(CellDataFlag::FontName)) Font->SetName(plat::AnsiToUnicode(D.GetFontName()));
  if (D.TestSet(CellDataFlag::FontColor)) Font->SetColor(D.GetFontColor());
}

// The offsets are subtracted: a positive DX moves the rectangle left and a positive DY moves it
// up. With DX = 30, a cell at Left 100 and Right 180 comes out at 70 and 150.
TRect Moved(const TRect& R, int DX, int DY) { return TRect(R.Left - DX, R.Top - DY, R.Right - DX, R.Bottom - DY); }

}  // namespace paint

using paint::Ov;

// ---- In-cell buttons ----

void paint::DrawCellButtons(TCustomVeltGrid& G, plat::TCanvas* Canvas, const TRect& R, TCellType Type) {
  if (G.GetOptions().Contains(vgoAlwaysShowButton)) G.Popups().PaintCellButtons(Canvas, R, Type);
}

// ---- Background ----

void paint::PaintBackground(TCustomVeltGrid& G, plat::TCanvas* Canvas, const TRect& Box, TBrushStyle Style,
                            TColor BiasColor, bool Tint, bool Focused, TColor& BackColor) {
  // BackColor is an in-out value: the two brush branches store the ground colour they painted,
  // while the picture branch leaves the caller's value alone. The brush colour found on entry is
  // put back at the end, because the caller goes on using it, for instance for the raised box.
  plat::TBrush* B = Canvas->GetBrush();
  const TColor Entry = B->GetColor();
  // A clear style is painted as solid, so the cell still covers what was there before.
  if (Style == plat::bsClear) Style = plat::bsSolid;
  plat::TPicture* Picture = G.GetBackGround();
  // A background picture with a real size wins over the brush style. It is copied only where the
  // box overlaps the client area; the comparisons are strict, so a box that merely touches the
  // edge copies nothing.
  if (Picture && Picture->GetGraphic() && Picture->GetWidth() > 0 && Picture->GetHeight() > 0) {
    const TRect Client = G.GetClientRect();
    if (Box.Left < Client.Right && Client.Left < Box.Right && Box.Top < Client.Bottom && Client.Top < Box.Bottom)
      G.CopyBackGround(Canvas, Box, Box, Tint);
  } else if (Style != plat::bsSolid) {
    // A patterned ground takes two fills: first the plain cell colour, then the pattern in the
    // bias colour with a transparent background mode, so the gaps between the pattern's strokes
    // keep the first colour. BackColor is taken between the two and so holds the untinted ground,
    // not the pattern's colour.
    B->SetStyle(plat::bsSolid);
    Canvas->FillRect(Box);
    BackColor = B->GetColor();
    B->SetColor(G.BrushColor(BiasColor, Tint));
    B->SetStyle(Style);
    plat::HDC DC = Canvas->GetHandle();
    int OldMode = plat::SetBkMode(DC, plat::TRANSPARENT);
    Canvas->FillRect(Box);
    plat::SetBkMode(DC, OldMode);
    B->SetStyle(plat::bsSolid);
  } else {
    // Here the tint goes into the ground itself, so BackColor reports the tinted colour.
    B->SetColor(G.BrushColor(B->GetColor(), Tint));
    Canvas->FillRect(Box);
    BackColor = B->GetColor();
  }
  if (Focused) {
    B->SetColor(plat::clWhite);
    Canvas->DrawFocusRect(Box);
  }
  B->SetColor(Entry);
}

// ---- What of a long text can show ----
//
// A cell shows the start of its text: one line cut at its right edge, or
// the wrapped lines that fit its height. Only so much is laid out: a text
// of a megabyte paints in the time of what shows.

namespace {

// The test works on single UTF-16 units. The last four values are high surrogates: 0xD802 and
// 0xD803 lead the characters U+10800 to U+10FFF, 0xD83A and 0xD83B those from U+1E800 to U+1EFFF,
// so a right-to-left letter beyond 16 bits is caught by its first half.
bool RightToLeft(char16_t Ch) {
  return (Ch >= 0x0590 && Ch <= 0x08FF) || (Ch >= 0xFB1D && Ch <= 0xFDFF) || (Ch >= 0xFE70 && Ch <= 0xFEFF) ||
         Ch == 0x200E || Ch == 0x200F || (Ch >= 0x202A && Ch <= 0x202E) || (Ch >= 0x2066 && Ch <= 0x2069) ||
         Ch == 0xD802 || Ch == 0xD803 || Ch == 0xD83A || Ch == 0xD83B;
}

// A letter of a left-to-right script (Latin, Greek, Cyrillic, Armenian,
// kana, CJK, Hangul): it sets its paragraph's direction when it comes first.
bool LeftToRight(char16_t Ch) {
  // 0x00D7 and 0x00F7, the multiplication and division signs, lie inside the Latin range but have
  // no direction of their own. Digits and punctuation are absent for the same reason: they leave a
  // paragraph undecided.
  return (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'a' && Ch <= u'z') || (Ch >= 0x00C0 && Ch <= 0x024F && Ch != 0x00D7 &&
         Ch != 0x00F7) || (Ch >= 0x0370 && Ch <= 0x058F) || (Ch >= 0x3040 && Ch <= 0x9FFF) ||
         (Ch >= 0xAC00 && Ch <= 0xD7A3);
}

// Whether the first N characters of Text show as they would in the whole
// text: none can reorder a line (right-to-left letters, bidi controls), and
// the paragraph they end in starts left to right before N (its direction
// then does not come from what follows). Paragraphs: line breaks start
// paragraphs (wrapped text); else the text is one.
bool StartShowsAlone(const UnicodeString& Text, std::size_t N, bool Paragraphs) {
  // Directed says whether the current paragraph already has a left-to-right letter. With
  // Paragraphs set, "abc\n12" becomes directed at "a", loses that at the line break and ends
  // undecided, since "12" decides nothing.
  bool Directed = false;
  for (std::size_t I = 0; I < N && I < Text.size(); ++I) {
    const char16_t Ch = Text[I];
    // No ASCII character is right-to-left, so the range tests are skipped for them.
    if (Ch < 0x80) {
      if (Paragraphs && (Ch == u'\r' || Ch == u'\n'))
        Directed = false;
      else if (!Directed && LeftToRight(Ch))
        Directed = true;
      continue;
    }
    // One such character is enough: line order may then depend on the rest of the text, and the
    // callers fall back to the whole text.
    if (RightToLeft(Ch)) return false;
    if (!Directed && LeftToRight(Ch)) Directed = true;
  }
  if (Directed) return true;
  // Undecided: the start shows alone when nothing in the text reorders.
  for (char16_t Ch : Text)
    if (Ch >= 0x0590 && RightToLeft(Ch)) return false;
  return true;
}

// N, moved past a low surrogate so that no character is split.
std::size_t WholeChars(const UnicodeString& Text, std::size_t N) {
  // When the last unit kept is a high surrogate, its partner sits at index N and is taken too. For
  // a pair at indexes 9 and 10, N = 10 becomes 11. At N equal to the text's size there is nothing
  // left to take.
  if (N > 0 && N < Text.size() && Text[N - 1] >= 0xD800 && Text[N - 1] <= 0xDBFF) ++N;
  return N;
}

// A first guess of how many characters cover Width pixels, generous.
std::size_t CharsFor(const plat::TEXTMETRICW& TM, long long Width) {
  // Characters are assumed to be half the average width, at least one pixel, with 64 added. An
  // average of 8 and a Width of 400 give 400 / 4 + 64 = 164. The clamp comes before the cast, so a
  // negative Width yields 64 and not a huge unsigned number; the upper bound is 16777216.
  const long long Narrow = std::max<long long>(1, TM.tmAveCharWidth / 2);
  return static_cast<std::size_t>(std::clamp<long long>(Width / Narrow + 64, 64, 1 << 24));
}

}  // namespace

// The start of Text drawn as one line from X reaching at least Right, with
// two character cells to spare (what is drawn past Right is clipped away,
// so the pixels are those of the whole text); all of Text when it is short
// or could reorder.
UnicodeString paint::LineShown(plat::TCanvas* Canvas, const UnicodeString& Text, int X, int Right) {
  // The metrics are read straight from the device context, so the canvas font has to be selected
  // into it first.
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
  plat::TEXTMETRICW TM{};
  plat::GetTextMetricsW(Canvas->GetHandle(), &TM);
  // The spare room is twice the larger of the widest character and the font height. With X = 10,
  // Right = 210, a widest character of 20 and a height of 16, Need is 200 + 40 = 240. The 64-bit
  // sum cannot overflow on far-off coordinates.
  const long long Need = static_cast<long long>(Right) - X + 2LL * std::max<long long>(TM.tmMaxCharWidth, TM.tmHeight);
  std::size_t N = CharsFor(TM, Need);
  // Text placed by its own width (right-to-left reading, right or centred
  // text alignment) is drawn whole.
  if (N >= Text.size() || (Canvas->GetTextFlags() & plat::ETO_RTLREADING) ||
      (plat::GetTextAlign(Canvas->GetHandle()) & (plat::TA_RIGHT | plat::TA_CENTER)))
    return Text;
  // The guess is doubled until the measured part is wide enough or the text runs out, so the loop
  // always ends. Doubling keeps the sum of all measured parts proportional to the last one.
  for (;; N *= 2) {
    N = WholeChars(Text, N);
    if (N >= Text.size()) return Text;
    UnicodeString Part = Text.substr(0, N);
    // Width alone does not permit the cut: a start that could look different inside the full text
    // is refused, and the whole text is returned.
    if (CanvasTextWidth(Canvas, Part) >= Need) return StartShowsAlone(Text, N, false) ? Part : Text;
  }
}

// The start of Text whose wrapping into R gives at least two lines more
// than R shows (those lines break where they break in the whole text);
// all of Text when it wraps into fewer lines or could reorder. Whole tells
// which.
UnicodeString paint::WrapShown(plat::HDC DC, const UnicodeString& Text, const TRect& R, plat::UINT Format,
                               bool& Whole) {
  // The caller must have selected the font into DC already, as DrawWrapped does. Whole stays true
  // on every return but the one that really cuts the text.
  Whole = true;
  plat::TEXTMETRICW TM{};
  plat::GetTextMetricsW(DC, &TM);
  const int LH = std::max(1, static_cast<int>(TM.tmHeight));
  // A cell 40 pixels high with lines of 16 shows 2 full lines, so 4 are asked for. A cell lower
  // than one line still counts as one, which gives 3.
  const long long Lines = std::max(1, R.Height() / LH) + 2;
  std::size_t N = CharsFor(TM, Lines * std::max(1, R.Width()));
  if (N >= Text.size()) return Text;
  for (;; N *= 2) {
    N = WholeChars(Text, N);
    if (N >= Text.size()) return Text;
    TRect Measure = R;
    // DT_CALCRECT only measures and draws nothing. It writes into Measure, a fresh copy on each
    // pass, so R and the next try are not affected.
    VeltDrawText(DC, Text.c_str(), static_cast<int>(N), &Measure, Format | plat::DT_CALCRECT);
    if (Measure.Height() / LH >= Lines) {
      // Paragraphs is true here because a line break in wrapped text starts a new paragraph with a
      // direction of its own.
      if (!StartShowsAlone(Text, N, true)) return Text;
      Whole = false;
      return Text.substr(0, N);
    }
  }
}

// ---- Text roads ----

void paint::DrawPlainText(TCustomVeltGrid& G, plat::TCanvas* Canvas, const TTextJob& J) {
  // The job is not changed: text and rectangle are copied and then altered step by step. The order
  // matters, since formatting and shrinking must be done before the text is placed, and the text
  // is cut to its visible start only once its position is known.
  UnicodeString Text = J.Text;
  TRect TR = J.TR;
  if (TR.Width() < 2 || TR.Height() < 2) return;
  // Vertical text has its own drawing routine, but shrinking takes precedence: a text with both
  // settings continues below as a horizontal one.
  if (J.VerticalText && !J.ShrinkToFit) {
    G.DrawVerticalText(J.VerticalTextSpace, Canvas, TR, Text, J.Alignment, J.VerAlignment);
    return;
  }
  double Value = 0;
  int Angle = J.FontAngle;
  // The amount is parsed and written again with a fixed number of decimals, so its digits line up
  // with the columns: "1234.5" with two digits becomes "1234.50". Text that is no finite number
  // counts as 0, and an empty text stays empty with Value 0; for both DrawCurrenyCell draws the
  // column lines without digits.
  if (J.CurrencyLine) {
    if (!Text.empty()) {
      if (!plat::TryStrToFloat(Text, Value) || !std::isfinite(Value)) Value = 0;
      Text = plat::Format(u"%.*f", {std::clamp(G.GetCurrencyDigits(), 0, 18), Value});
    }
  }
  // A shrunk text is always drawn level, whatever angle the cell asks for.
  if (J.ShrinkToFit) {
    ShrinkFontToFit(Canvas, Text, TR);
    Angle = 0;
  }
  TRect Out = G.Painter().TextBox(Canvas, Text, TR, J.Alignment, J.VerAlignment, Angle, false);
  plat::TPoint P(Out.Left, Out.Top);
  TRect Clip(TR.Left - 1, TR.Top, TR.Right + 1, TR.Bottom);
  // One line is drawn from P: only what reaches the clip's right edge.
  if (!J.CurrencyLine && Angle % 360 == 0) Text = LineShown(Canvas, Text, P.X, Clip.Right);
  // Only the vertical position from TextBox is used here; the digits are placed column by column
  // from the right edge of TR.
  if (J.CurrencyLine) {
    G.DrawCurrenyCell(Canvas, J.InnerRect, TR, P.Y, G.GetDecimalSeparatorColor(), G.GetThousandSeparatorColor(),
                      G.GetCurrencySymbol(), Text, Value, J.PasswordChar, J.ValueType == vtChineseCurrency);
    return;
  }
  if (Angle % 360 != 0) {
    // The size is measured before the turned font is selected, because GetRotatedSize works from
    // the level text's width and height. The result shifts the start point from the corner of the
    // placed box to where the turned text must begin.
    int W = CanvasTextWidth(Canvas, Text), H = CanvasTextHeight(Canvas, Text), DX = 0, DY = 0;
    GetRotatedSize(W, H, Angle, DX, DY);
    P.X += DX;
    P.Y += DY;
    plat::HFONT Turned = CreateRotatedFont(Canvas->GetFont(), Angle);
    plat::HDC DC = Canvas->GetHandle();
    // The canvas settles its own font before the turned one is selected by hand, so that the
    // drawing call has no pending font to select over it.
    Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
    plat::HGDIOBJ Old = plat::SelectObject(DC, Turned);
    try {
      CanvasTextRect(Canvas, Clip, P.X, P.Y, Text);
    } catch (...) {
      // The old font goes back before the turned one is deleted, since a GDI object must not be
      // deleted while it is selected. The same pair runs after normal drawing, so an exception
      // leaks no font.
      plat::SelectObject(DC, Old);
      plat::DeleteObject(Turned);
      throw;
    }
    plat::SelectObject(DC, Old);
    plat::DeleteObject(Turned);
    return;
  }
  CanvasTextRect(Canvas, Clip, P.X, P.Y, Text);
}

// Wrapped text in R; on the own canvas a row too short or too tall for it
// gets its automatic height instead (true: nothing drawn).
bool paint::DrawWrapped(TCustomVeltGrid& G, plat::TCanvas* Canvas, const UnicodeString& Text, const TRect& R,
                        TAlignment Alignment, TVerAlignment VerAlignment, bool AutoHeight, int ARow, int ACol) {
  // Left alignment needs no flag and stays 0. The same Align goes into measuring and drawing, so
  // both treat the text alike.
  plat::UINT Align = Alignment == plat::taRightJustify ? plat::UINT(plat::DT_RIGHT)
                     : Alignment == plat::taCenter    ? plat::UINT(plat::DT_CENTER)
                                                      : 0u;
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
  plat::HDC DC = Canvas->GetHandle();
  // Only the lines that can show are laid out; an automatic height needs
  // the whole text's.
  bool Whole = true;
  const UnicodeString T = AutoHeight ? Text : WrapShown(DC, Text, R, 0x2810 | Align, Whole);
  TRect Measure = R;
  VeltDrawText(DC, T.c_str(), static_cast<int>(T.size()), &Measure, 0x2C10 | Align);
  int H = Measure.Height();
  // On the screen, the row's tallest automatic-height text sets its height
  // when the text does not fit (or leaves more than 2 pixels free); the
  // repaint that follows draws the row at its new height.
  if (AutoHeight && !T.empty() && Canvas == G.GetCanvas() && G.GetRowVisible(ARow) && G.GetRowHeight(ARow) > 0 &&
      std::abs(H - R.Height()) > 2 && G.GetMaxRowAutoHeightIndex(ARow) == ACol) {
    // Only the column that sets the row's automatic height gets here, so cells of one row do not
    // resize it in turn. When the needed height equals the present one the text is drawn as usual;
    // returning true then would ask for repaints without end.
    int Need = G.GetRowAutoHeight(ARow, ACol, T);
    if (Need != G.GetRowHeight(ARow)) {
      G.SetRowHeight(ARow, Need);
      return true;
    }
  }
  TClipScope Clip(Canvas, R);
  TRect Draw = R;
  // A text taller than the cell shows its first lines, however much longer
  // it is (only so much of a long one is laid out).
  const bool Fits = Whole && H <= R.Height();
  // Vertical alignment applies only to a complete text that fits, since H of a cut text is not its
  // full height. Centred, a text of 20 pixels in a cell of 50 starts 15 pixels down; otherwise
  // drawing starts at the top.
  if (Fits && VerAlignment == vtaBottom)
    Draw.Top = Draw.Bottom - H;
  else if (Fits && VerAlignment == vtaCenter)
    Draw.Top += (Draw.Height() - H) / 2;
  VeltDrawText(DC, T.c_str(), static_cast<int>(T.size()), &Draw, 0x2810 | Align);
  return false;
}

// R is the cell's rectangle without margins; they are taken off here. The overrides are read from
// the grid's shared cell data as it stands and are not fetched again, so it must already describe
// this cell, as it does when PaintCellObject calls.
bool TCustomVeltGrid::DrawAutoText(plat::TCanvas* Canvas, TCellInfo* Cell, const TRect& R) {
  if (!Canvas || !Cell) return false;
  TCellData* D = FCellData.get();
  int Row = Cell->GetRow(), Col = Cell->GetCol();
  UnicodeString Text;
  if (!GroupBlank(Row, Col)) {
    Text = CellPaintText(Cell);
    RaiseInCellPaint(*this, OnGetText, this, Row, Col, Text);
  }
  // The order counts: separators and decimals are settled while the text is still a number, then
  // the currency sign goes in front, and the password mask comes last so that it works on the
  // finished text.
  AddThousandSept(Cell, Text, D);
  if (Cell->GetIsNumber()) Text = CutDecimals(Text, Cell->GetDigits());
  if (Cell->GetValueType() == vtCurrency && !Text.empty()) Text = FPainter->CurrencySymbol + Text;
  if (Cell->GetPasswordChar() != 0) AddPassWord(Cell->GetPasswordChar(), Text);
  TRect TR(R.Left + Ov(D, CellDataFlag::TextLMargin, D->GetTextLMargin(), Cell->GetTextLMargin()),
           R.Top + Ov(D, CellDataFlag::TextTMargin, D->GetTextTMargin(), Cell->GetTextTMargin()),
           R.Right - Ov(D, CellDataFlag::TextRMargin, D->GetTextRMargin(), Cell->GetTextRMargin()),
           R.Bottom - Ov(D, CellDataFlag::TextBMargin, D->GetTextBMargin(), Cell->GetTextBMargin()));
  TAlignment A = Cell->GetHorAlignment();
  TVerAlignment V = Cell->GetVerAlignment();
  // The event sees the cell's own alignment and may change it; an override in the cell data still
  // wins over both.
  RaiseInCellPaint(*this, OnGetAlignment, this, Row, Col, A, V);
  A = Ov(D, CellDataFlag::HorAlignment, D->GetHorAlignment(), A);
  V = Ov(D, CellDataFlag::VerAlignment, D->GetVerAlignment(), V);
  return paint::DrawWrapped(*this, Canvas, Text, TR, A, V, Cell->GetAutoHeight(), Row, Col);
}

// ---- Amounts in digit columns ----

void TCustomVeltGrid::DrawCurrenyCell(plat::TCanvas* Canvas, const TRect& R, const TRect& TextR, int Y,
                                      TColor DecimalColor, TColor ThousandColor, const UnicodeString& Symbol,
                                      const UnicodeString& Text, double Value, char PasswordChar, bool IsChinese) {
  static const char16_t* Upper[10] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
  // A column is at least one pixel wide, so each step really moves left.
  const int W = std::max(FPainter->CurrencyCellWidth, 1);
  // Shift centres a digit in its column, measured once on a sample digit. A column of 12 and a
  // digit of 6 give (12 - 6) / 2 + 1 = 4.
  const int Shift = (W - CanvasTextWidth(Canvas, IsChinese ? u"壹" : u"9")) / 2 + 1;
  int X = TextR.Right + 2, Limit = FPainter->CurrencyDigits, Count = 0;
  TColor LineColour = DecimalColor;
  plat::TPen* Pen = Canvas->GetPen();
  // Each step goes one column left and draws that column's left line. With two currency digits the
  // second line gets the decimal colour, and after it every third line, the 5th, 8th and so on,
  // the thousands colour; the others get the plain separator colour. Lines left of the text
  // rectangle are counted but not drawn.
  auto Step = [&] {
    ++Count;
    X -= W;
    if (Count == Limit) {
      Pen->SetColor(LineColour);
      Limit = 3;
      LineColour = ThousandColor;
      Count = 0;
    } else {
      Pen->SetColor(FPainter->CurrencySeparatorColor);
    }
    if (X >= TextR.Left) {
      Canvas->MoveTo(X, R.Top);
      Canvas->LineTo(X, R.Bottom);
    }
  };
  // A zero amount shows no digits and no symbol, only the column lines drawn by the last loop.
  if (Value != 0) {
    for (size_t I = Text.size(); I-- > 0;) {
      char16_t Ch = Text[I];
      // Separators take no column, as the coloured lines stand for them: "1234.50" fills six
      // columns, read from its last character. A minus sign is not skipped and takes a column of
      // its own.
      if (Ch == u'.' || Ch == u',' || Ch == plat::FormatSettings.DecimalSeparator ||
          Ch == plat::FormatSettings.ThousandSeparator)
        continue;
      Step();
      UnicodeString S(1, Ch);
      // Masking replaces each character in its column, so the number of places stays visible. The
      // cast through unsigned char keeps a mask character above 127 from turning into a negative
      // value and then a wrong code unit.
      if (PasswordChar != 0)
        S = UnicodeString(1, static_cast<char16_t>(static_cast<unsigned char>(PasswordChar)));
      else if (IsChinese && Ch >= u'0' && Ch <= u'9')
        S = Upper[Ch - u'0'];
      CanvasTextRect(Canvas, TextR, X + Shift, Y, S);
    }
    // The symbol takes the column left of the leading character and is centred by its own width,
    // as it may be wider or narrower than a digit.
    if (!Symbol.empty()) {
      Step();
      CanvasTextRect(Canvas, TextR, X + (W - CanvasTextWidth(Canvas, Symbol)) / 2 + 1, Y, Symbol);
    }
  }
  // A guard against a zero-width text rectangle walking forever.
  for (int Guard = 0; TextR.Left < X && Guard < 100000; ++Guard) Step();
}

// ---- Two texts split by a diagonal ----

void paint::DrawTwoTexts(TCustomVeltGrid& G, plat::TCanvas* Canvas, TCellInfo* Cell, const TRect& CR) {
  TCellData* D = G.GetCellData();
  plat::TPen* Pen = Canvas->GetPen();
  TColor OldColor = Pen->GetColor();
  int OldWidth = Pen->GetWidth();
  TPenStyle OldStyle = Pen->GetStyle();
  Pen->SetColor(Ov(D, CellDataFlag::BiasColor, D->GetBiasColor(), Cell->GetBiasColor()));
  Pen->SetStyle(Ov(D, CellDataFlag::BiasStyle, D->GetBiasStyle(), Cell->GetBiasStyle()));
  Pen->SetWidth(Ov(D, CellDataFlag::BiasWidth, D->GetBiasWidth(), Cell->GetBiasWidth()));
  TBiasDirection Dir = Ov(D, CellDataFlag::BiasDirection, D->GetBiasDirection(), Cell->GetBiasDirection());
  int LM = Ov(D, CellDataFlag::TextLMargin, D->GetTextLMargin(), Cell->GetTextLMargin());
  int TM = Ov(D, CellDataFlag::TextTMargin, D->GetTextTMargin(), Cell->GetTextTMargin());
  int RM = Ov(D, CellDataFlag::TextRMargin, D->GetTextRMargin(), Cell->GetTextRMargin());
  int BM = Ov(D, CellDataFlag::TextBMargin, D->GetTextBMargin(), Cell->GetTextBMargin());
  const UnicodeString& L = Cell->GetLeftText();
  const UnicodeString& R = Cell->GetRightText();
  int LH = CanvasTextHeight(Canvas, L);
  int RW = CanvasTextWidth(Canvas, R), RH = CanvasTextHeight(Canvas, R);
  plat::TPoint LP, RP;
  // Each text goes into the corner that the diagonal leaves free. When the line falls from top
  // left to bottom right, the left text sits at the bottom and the right text at the top; for the
  // rising line it is the other way round. The right text is placed by its width: an edge at 100,
  // a margin of 2 and a width of 30 start it at 68.
  if (Dir == bdDown) {
    G.LineTo(Canvas, plat::TPoint(CR.Left + 1, CR.Top + 1), plat::TPoint(CR.Right, CR.Bottom - 2), 1);
    LP = plat::TPoint(CR.Left + LM, CR.Bottom - BM - LH);
    RP = plat::TPoint(CR.Right - RM - RW, CR.Top + TM);
  } else {
    G.LineTo(Canvas, plat::TPoint(CR.Left + 1, CR.Bottom - 1), plat::TPoint(CR.Right - 1, CR.Top + 1), 1);
    LP = plat::TPoint(CR.Left + LM, CR.Top + TM);
    RP = plat::TPoint(CR.Right - RM - RW, CR.Bottom - BM - RH);
  }
  Pen->SetColor(OldColor);
  Pen->SetWidth(OldWidth);
  Pen->SetStyle(OldStyle);
  // With a clear brush the texts leave the diagonal visible behind them. A text is skipped when
  // less than two pixels remain between its start and the cell's right or bottom edge.
  Canvas->GetBrush()->SetStyle(plat::bsClear);
  if (!L.empty() && CR.Right - LP.X > 1 && CR.Bottom - LP.Y > 1) CanvasTextRect(Canvas, CR, LP.X, LP.Y, L);
  if (!R.empty() && CR.Right - RP.X > 1 && CR.Bottom - RP.Y > 1) CanvasTextRect(Canvas, CR, RP.X, RP.Y, R);
}

// ---- Rich text ----

void paint::DrawRichText(TCustomVeltGrid& G, plat::TCanvas* Canvas, TCellInfo* Cell, const TRect& CR,
                         const TRect& TR, bool WordWrap, TColor Background) {
  // The cell is rendered by a rich edit control from the pool instead of the canvas's own text
  // calls. Width, wrapping and colour are set before the cell's content is put in, and the control
  // then formats itself onto the target device.
  TPooledRich Edit(&G, true);
  TVeltRichEdit* E = Edit.Get();
  E->SetWidth(CR.Width());
  SetPooledWordWrap(E, WordWrap);
  E->SetColor(Background);
  Cell->AssignToRich(E);
  // The spacing is applied through a selection of the whole text, which is collapsed again
  // afterwards.
  if (G.GetLineSpace() != 0) {
    E->SelectAll();
    SetRichLineSpacing(E->GetHandle(), G.GetLineSpace());
    E->SetSelLength(0);
  }
  plat::HDC DC = Canvas->GetHandle();
  TClipScope Clip(Canvas, TR);
  int PX = plat::GetDeviceCaps(DC, plat::LOGPIXELSX), PY = plat::GetDeviceCaps(DC, plat::LOGPIXELSY);
  // A device that reports no resolution counts as 96 dots per inch, which also keeps the divisions
  // below from dividing by zero.
  if (PX <= 0) PX = 96;
  if (PY <= 0) PY = 96;
  plat::FORMATRANGE FR;
  FR.hdc = DC;
  FR.hdcTarget = DC;
  // EM_FORMATRANGE takes its rectangle in twips, 1440 to the inch. At 96 dots per inch, 10 pixels
  // are 10 * 1440 / 96 = 150 twips. The character range from 0 to -1 means the whole text.
  FR.rc = plat::RECT{TR.Left * 1440 / PX, TR.Top * 1440 / PY, TR.Right * 1440 / PX, TR.Bottom * 1440 / PY};
  FR.rcPage = FR.rc;
  FR.chrg.cpMin = 0;
  FR.chrg.cpMax = -1;
  int OldMap = plat::SetMapMode(DC, plat::MM_TEXT);
  plat::SendMessage(E->GetHandle(), plat::EM_FORMATRANGE, 1, reinterpret_cast<plat::LPARAM>(&FR));
  // The second message, with no range, makes the control free what it cached for this device;
  // without it a later rendering could use stale measurements.
  plat::SendMessage(E->GetHandle(), plat::EM_FORMATRANGE, 0, 0);
  if (OldMap > 0) plat::SetMapMode(DC, OldMap);
  Canvas->GetFont()->SetColor(plat::clBlack);
}

// ---- The cell painter ----

// Paints one cell object completely (the merge owner for a covered cell).
// True when a row height changed (the caller stops; a repaint follows).
bool TCustomVeltGrid::DrawCell(plat::TCanvas* Canvas, TCellInfo* Cell, int XOffset, int YOffset, bool PlainColors,
                               bool) {
  if (!Canvas || !Cell) return false;
  const bool Own = Canvas == GetCanvas();
  // While updates are being held back, nothing is painted on the grid's own canvas; painting on
  // another canvas still goes ahead.
  if (Own && FUpdateCount > 0) return false;
  paint::TCellJob J;
  J.Own = Own;
  J.PlainColors = PlainColors;
  J.XOffset = XOffset;
  J.YOffset = YOffset;
  return PaintPosition([&] { return paint::PaintCellObject(*this, Canvas, Cell, J); });
}

// Unlike DrawCell, this takes the selected state from the caller and not from the grid, and it
// does not look at the update count. It needs an existing window handle. True again means that a
// row height changed.
bool TCustomVeltGrid::DrawFocusSelectCell(plat::TCanvas* Canvas, TCellInfo* Cell, bool ASelected, int XOffset,
                                          int YOffset) {
  if (!Canvas || !Cell || !HandleAllocated()) return false;
  paint::TCellJob J;
  J.Own = Canvas == GetCanvas();
  J.FocusSelect = true;
  J.SelectedArg = ASelected;
  J.XOffset = XOffset;
  J.YOffset = YOffset;
  return PaintPosition([&] { return paint::PaintCellObject(*this, Canvas, Cell, J); });
}

double TCustomVeltGrid::GetRTFLineSpace() const { return FPainter->RTFLineSpace; }
int TCustomVeltGrid::GetLineSpace() const { return FPainter->LineSpace; }

void TCustomVeltGrid::SetRTFLineSpace(double Value) {
  FPainter->RTFLineSpace = Value;
  // Value is in millimetres and is stored as twips: 1440 to the inch of 25.4 mm. A Value of 1
  // gives 56.69, rounded to 57.
  FPainter->LineSpace = static_cast<int>(std::nearbyint(Value * 1440 / 25.4));
  // The open rich-text editor takes the spacing at once (its selection
  // kept); a memo edits plain text and has no line spacing.
  if (TInplaceRichEdit* E = GetEditorMode() ? FEditing->RichEditor() : nullptr) E->ApplyLineSpacing();
  if (FUpdateCount == 0) Invalidate();
}

}  // namespace velt

namespace velt {


// The steps of DrawCell and DrawFocusSelectCell.
bool paint::PaintCellObject(TCustomVeltGrid& G, plat::TCanvas* Canvas, TCellInfo* Cell, const TCellJob& J) {
  // A covered cell hands over to the owner of its merged area, and all that follows, row and
  // column included, refers to that owner. If the owner is absent or is not to be drawn either,
  // nothing is painted.
  if (!Cell->GetNeedDraw()) {
    Cell = G.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
    if (!Cell || !Cell->GetNeedDraw()) return false;
  }
  const int Row = Cell->GetRow(), Col = Cell->GetCol();
  // The focus belongs to the whole merged area: an owner at row 2 spanning 3 rows is focused while
  // the current row is 2, 3 or 4 and the current column lies within its columns.
  const bool Focused = (J.Own || J.FocusSelect) && G.ViewState().Row() >= Row && G.ViewState().Row() < Row + Cell->GetRows() &&
                       G.ViewState().Col() >= Col && G.ViewState().Col() < Col + Cell->GetCols();
  const bool Sel = J.FocusSelect ? J.SelectedArg : (Focused || G.Selected(Row, Col));
  // On a foreign canvas a selected cell is not tinted, unless the call came through
  // DrawFocusSelectCell.
  const bool Tint = J.FocusSelect ? J.SelectedArg : Sel && J.Own;
  TCellData* D = G.GetCellData();
  // One override record serves all cells, so it must be cleared before the event fills it;
  // otherwise the previous cell's settings would carry over. Each Ov call below, and those in
  // DrawTwoTexts and DrawAutoText, depend on this having happened.
  D->Init();
  RaiseInCellPaint(G, G.OnGetCellData, &G, Row, Col, D);
  int DX = J.XOffset, DY = J.YOffset;
  // On a foreign canvas the grid's margins are taken off as well. Since Moved subtracts, a cell at
  // Left 70 with a left margin of 50 lands at 20.
  if (!J.Own && !J.FocusSelect) {
    DX += G.GetLeftMargin();
    DY += G.GetTopMargin();
  }
  const TRect CR = Moved(Cell->GetRect(), DX, DY);
  // The box leaves out the first pixel column and row of the cell, which belong to the lines drawn
  // at its left and top edges.
  const TRect Box(CR.Left + 1, CR.Top + 1, CR.Right, CR.Bottom);
  plat::TBrush* B = Canvas->GetBrush();
  plat::TPen* P = Canvas->GetPen();
  // Pen and brush are reset for each cell, because the text steps below leave the brush clear.
  B->SetStyle(plat::bsSolid);
  P->SetStyle(plat::psSolid);
  P->SetMode(plat::pmCopy);
  // The colour is settled in three steps, the later one winning: the cell's own, the event's
  // (asked only for rows of type 0), then the override.
  TColor Back = Cell->GetBackColor();
  if (G.OnDrawCellColor && G.RowAxis().RowType(Row) == 0)
    RaiseInCellPaint(G, G.OnDrawCellColor, &G, Row, Col, Back);
  Back = Ov(D, CellDataFlag::BackColor, D->GetBackColor(), Back);
  const bool Plain = J.PlainColors && !J.FocusSelect;
  P->SetWidth(1);
  P->SetColor(Plain ? plat::clBlack : G.GetLineColor());
  B->SetColor(Plain ? plat::clWhite : Back);
  const TColor BrushOnEntry = B->GetColor();
  // In plain colours on a foreign canvas no ground is painted at all; the focus rectangle, drawn
  // by the same routine, is left out with it.
  const bool PaintBack = !Plain || J.Own || J.FocusSelect;
  auto Background = [&] {
    if (PaintBack)
      PaintBackground(G, Canvas, Box, Ov(D, CellDataFlag::BrushStyle, D->GetBrushStyle(), Cell->GetBrushStyle()),
                      Ov(D, CellDataFlag::BiasColor, D->GetBiasColor(), Cell->GetBiasColor()), Tint, Focused, Back);
  };
  // The font starts from the cell's own or, without one, the grid's; then come the overrides, the
  // hyperlink colour and last the colour for the focused cell. The later step wins, so a hyperlink
  // ignores an overridden font colour.
  auto Font = [&] {
    plat::TFont* F = Canvas->GetFont();
    F->Assign(Cell->PeekFont() ? Cell->PeekFont() : G.GetFont());
    ApplyFontOverride(F, *D);
    if (Cell->GetCellType() == ctHyperLink) F->SetColor(0xFF0000);
    if (Focused && G.ViewState().SelBegin().Row == -1 && G.IsSelectionActive()) F->SetColor(0xFFFFFF);
  };
  const TCellType Type = Cell->GetCellType();
  // TookCell reports that the picture has used up the cell, so no text follows. A raised box is
  // drawn before the picture, while ordinary frames go on after it and stay visible on top. Back
  // must already hold the painted ground colour, so the background comes first.
  auto Frames = [&](bool WithPicture, bool& TookCell) {
    TookCell = false;
    if (Ov(D, CellDataFlag::Ctl3D, D->GetCtl3D(), Cell->GetCtl3D())) {
      TRect R = CR;
      // After a raised neighbour the box starts one pixel later, so the two edges do not fall on
      // the same pixels.
      if (G.PrecedingRow3D(Row, Col)) R.Top += 1;
      if (G.PrecedingCol3D(Row, Col)) R.Left += 1;
      DrawRaisedBox(Canvas, R, B->GetColor());
      if (WithPicture) {
        TRect Out;
        TookCell = G.DrawGraphic(Canvas, Cell, CR, Out, J.XOffset, J.YOffset);
      }
      return;
    }
    if (WithPicture) {
      TRect Out;
      TookCell = G.DrawGraphic(Canvas, Cell, CR, Out, J.XOffset, J.YOffset);
    }
    G.Rectangle(Canvas, CR, Row * G.GetCols() + Col, J.XOffset, J.YOffset, false, Plain, Sel, Focused, Back);
  };
  auto Hint = [&] {
    if ((J.Own || J.FocusSelect) && G.GetOptions().Contains(vgoShowHintSymbol) &&
        !Ov(D, CellDataFlag::Hint, D->GetHint(), Cell->GetHint()).empty())
      DrawHintMarker(Canvas, CR);
  };
  // The application's handler draws on a finished ground with the cell's font already set. Its
  // output is clipped to the box, and the pen is put back afterwards. If it does not handle the
  // cell, the normal steps continue without painting the ground again.
  if (G.OnDrawCell) {
    Background();
    Font();
    bool Handled = false;
    {
      plat::TPen Saved;
      Saved.Assign(P);
      TClipScope Clip(Canvas, Box);
      RaiseInCellPaint(G, G.OnDrawCell, &G, Row, Col, Canvas, Box, Handled);
      Canvas->SetPen(&Saved);
    }
    // Handled replaces only picture and text; frames, hint marker and buttons are still drawn over
    // what the handler painted.
    if (Handled) {
      bool Took;
      Frames(false, Took);
      Hint();
      DrawCellButtons(G, Canvas, CR, Type);
      return false;
    }
  } else {
    Font();
    Background();
  }
  (void)BrushOnEntry;
  bool Took = false;
  Frames(true, Took);
  Hint();
  if (Took || Type == ctRadioButton) return false;
  // From here on text is drawn with a clear brush, so it does not wipe out the ground or a picture
  // beneath it.
  B->SetStyle(plat::bsClear);
  if (!Cell->GetLeftText().empty() || !Cell->GetRightText().empty()) {
    DrawTwoTexts(G, Canvas, Cell, CR);
    return false;
  }
  const TRect TR(CR.Left + Ov(D, CellDataFlag::TextLMargin, D->GetTextLMargin(), Cell->GetTextLMargin()),
                 CR.Top + Ov(D, CellDataFlag::TextTMargin, D->GetTextTMargin(), Cell->GetTextTMargin()),
                 CR.Right - Ov(D, CellDataFlag::TextRMargin, D->GetTextRMargin(), Cell->GetTextRMargin()),
                 CR.Bottom - Ov(D, CellDataFlag::TextBMargin, D->GetTextBMargin(), Cell->GetTextBMargin()));
  const bool Blank = G.GroupBlank(Row, Col);
  // The control fills its own ground, so it is given the same tinted colour that a solid
  // background would have.
  if (Type == ctRichEdit && !Blank) {
    bool Wrap = Cell->GetAutoHeight() || Ov(D, CellDataFlag::WordWrap, D->GetWordWrap(), Cell->GetWordWrap());
    DrawRichText(G, Canvas, Cell, CR, TR, Wrap, G.BrushColor(BrushOnEntry, Tint));
    return false;
  }
  const TValueType VT = Cell->GetValueType();
  const bool ShowLine = Ov(D, CellDataFlag::ShowCurrencyLine, D->GetShowCurrencyLine(), Cell->GetShowCurrencyLine());
  // Chinese currency always uses digit columns; ordinary currency does so only when its lines are
  // switched on.
  const bool CurrencyLine = (VT == vtCurrency && ShowLine) || VT == vtChineseCurrency;
  const bool Shrink = Ov(D, CellDataFlag::ShrinkToFit, D->GetShrinkToFit(), Cell->GetShrinkToFit());
  const bool Vertical = Ov(D, CellDataFlag::VerticalText, D->GetVerticalText(), Cell->GetVerticalText());
  const bool Wrap = Ov(D, CellDataFlag::WordWrap, D->GetWordWrap(), Cell->GetWordWrap());
  const int Angle = Ov(D, CellDataFlag::FontAngle, D->GetFontAngle(), Cell->GetFontAngle());
  plat::TField* MF = G.MasterDBField(Row, Col);
  const bool CheckField =
      MF && (MF->GetDataType() == plat::ftBoolean || Cell->GetValueChecked() != Cell->GetValueUnChecked());
  bool Result = false;
  // Wrapped drawing gives way to shrinking, turning and digit columns. Automatic height leads here
  // unless the text is vertical, while word wrap does so even then. The result must be passed up,
  // since true tells the caller that a row height changed and a repaint follows.
  if (!Shrink && Angle % 360 == 0 && !CurrencyLine && ((Cell->GetAutoHeight() && !Vertical) || Wrap)) {
    if (!CheckField) Result = G.DrawAutoText(Canvas, Cell, CR);
    DrawCellButtons(G, Canvas, CR, Type);
    return Result;
  }
  TTextJob T;
  TVeltColumn* Column = G.Columns(Col);
  bool BodyCheck = G.IsBodyDBCell(Row, Col) && Column &&
                   ((Column->GetField() && Column->GetField()->GetDataType() == plat::ftBoolean) ||
                    Column->GetValueChecked() != Column->GetValueUnChecked());
  // Cells that stand for a checked state do not show their value as text, and neither do blanked
  // group cells. The text then starts empty, but OnGetText may still supply one.
  if (!Blank && !CheckField && !BodyCheck) {
    T.Text = G.CellPaintText(Cell);
    RaiseInCellPaint(G, G.OnGetText, &G, Row, Col, T.Text);
  } else if (G.OnGetText) {
    RaiseInCellPaint(G, G.OnGetText, &G, Row, Col, T.Text);
  }
  // For digit columns the text must remain a bare number, because DrawPlainText parses it again.
  // Separators, currency sign and mask are therefore held back here, and DrawCurrenyCell adds sign
  // and mask per column.
  if (!CurrencyLine) G.AddThousandSept(Cell, T.Text, D);
  if (Cell->GetIsNumber()) T.Text = CutDecimals(T.Text, Ov(D, CellDataFlag::Digits, D->GetDigits(), Cell->GetDigits()));
  if (VT == vtCurrency && !ShowLine && !T.Text.empty()) T.Text = G.GetCurrencySymbol() + T.Text;
  if (Cell->GetPasswordChar() != 0 && !CurrencyLine) G.AddPassWord(Cell->GetPasswordChar(), T.Text);
  T.TR = TR;
  T.Alignment = Cell->GetHorAlignment();
  T.VerAlignment = Cell->GetVerAlignment();
  RaiseInCellPaint(G, G.OnGetAlignment, &G, Row, Col, T.Alignment, T.VerAlignment);
  T.Alignment = Ov(D, CellDataFlag::HorAlignment, D->GetHorAlignment(), T.Alignment);
  T.VerAlignment = Ov(D, CellDataFlag::VerAlignment, D->GetVerAlignment(), T.VerAlignment);
  T.VerticalTextSpace = Ov(D, CellDataFlag::VerticalTextSpace, D->GetVerticalTextSpace(), Cell->GetVerticalTextSpace());
  T.VerticalText = Vertical;
  T.ShrinkToFit = Shrink;
  T.FontAngle = Angle;
  T.CurrencyLine = CurrencyLine;
  T.ValueType = VT;
  T.PasswordChar = Cell->GetPasswordChar();
  // InnerRect bounds the column lines so that they do not run over the cell's frame: an edge with
  // both line and frame is moved in by the frame's width, any other by 1. A top frame 3 wide
  // starts the lines at CR.Top + 3.
  auto Inset = [&](bool Line, bool Frame, int W) { return Line && Frame ? W : 1; };
  T.InnerRect = TRect(CR.Left + Inset(G.CellLeftLine(Row, Col, D), G.CellLeftFrame(Row, Col, D), G.CellLeftFrameWidth(Row, Col, D)),
                      CR.Top + Inset(G.CellTopLine(Row, Col, D), G.CellTopFrame(Row, Col, D), G.CellTopFrameWidth(Row, Col, D)),
                      CR.Right - Inset(G.CellRightLine(Row, Col, D), G.CellRightFrame(Row, Col, D), G.CellRightFrameWidth(Row, Col, D)),
                      CR.Bottom - Inset(G.CellBottomLine(Row, Col, D), G.CellBottomFrame(Row, Col, D), G.CellBottomFrameWidth(Row, Col, D)));
  DrawPlainText(G, Canvas, T);
  DrawCellButtons(G, Canvas, CR, Type);
  return false;
}

}  // namespace velt
