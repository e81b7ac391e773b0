// Printed text: fonts at the print zoom, blocks of lines placed by their
// alignments, word-wrapped text, vertical text, the column title bar and
// radio-button groups.

#include <algorithm>
#include <cmath>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridDrawing.h"
#include "grid/CellInfo.h"
#include "grid/CellPaintInternal.h"
#include "grid/ColumnTitle.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TCanvas;
using plat::TRect;
using plat::UnicodeString;

namespace {
// Restores a canvas's clip when it ends, also through exceptions.
using TClip = paint::TClipScope;

// Splits at CR, LF or the pair CR LF, which counts as one break. Empty lines are kept: "a\r\n"
// gives "a" and an empty line, and an empty text gives one empty line, so the result is never
// empty.
std::vector<UnicodeString> LinesOf(const UnicodeString& Text) {
  std::vector<UnicodeString> lines;
  std::size_t i = 0;
  while (true) {
    std::size_t j = i;
    while (j < Text.size() && Text[j] != u'\r' && Text[j] != u'\n') ++j;
    lines.push_back(Text.substr(i, j - i));
    if (j >= Text.size()) break;
    if (Text[j] == u'\r' && j + 1 < Text.size() && Text[j + 1] == u'\n') ++j;
    i = j + 1;
  }
  return lines;
}
}  // namespace

// ---- Fonts ----

plat::HFONT TVeltPrint::CreateZoomFont(TCanvas* Canvas, plat::TFont* Font, int Zoom) {
  plat::LOGFONTW lf{};
  // The sign of the height survives the zoom: -16 at 150 percent becomes -24, still a character
  // height and not a cell height.
  lf.lfHeight = RoundDevice(Font->GetHeight() * double(Zoom) / 100.0);
  lf.lfWeight = Font->GetStyle().Contains(plat::fsBold) ? 700 : 400;
  lf.lfItalic = Font->GetStyle().Contains(plat::fsItalic);
  lf.lfUnderline = Font->GetStyle().Contains(plat::fsUnderline);
  lf.lfStrikeOut = Font->GetStyle().Contains(plat::fsStrikeOut);
  lf.lfCharSet = static_cast<plat::BYTE>(Font->GetCharset());
  // The metrics come from the font selected in the canvas, not from Font. A font that is not
  // TrueType gets the OEM character set at other zooms than 100.
  if (Zoom != 100 && Canvas) {
    plat::TEXTMETRICW tm{};
    plat::GetTextMetricsW(Canvas->GetHandle(), &tm);
    if (!(tm.tmPitchAndFamily & plat::TMPF_TRUETYPE)) lf.lfCharSet = plat::OEM_CHARSET;
  }
  UnicodeString name = Font->GetName();
  if (plat::CompareText(name, u"Default") == 0) name = plat::DefFontData.Name;
  // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), plat::LF_FACESIZE - 1), lf.lfFaceName);
  lf.lfClipPrecision = 1;
  return plat::CreateFontIndirectW(&lf);
}

// The order matters: the cell's override changes the assigned font, the preview scale then
// replaces its height, and the zoom comes last because CreateZoomFont starts from the height and
// style f has by then.
void TVeltPrint::AssignFont(TCanvas* Canvas, plat::TFont* Font, TCellData* CellData) {
  plat::TFont* f = Canvas->GetFont();
  f->Assign(Font);
  if (CellData) paint::ApplyFontOverride(f, *CellData);
  if (!Printing) {
    // Off the printer, points become pixels at 96 per inch: 12 points give 16 at scale 1, set as
    // -16. At any other scale the height is cut, not rounded, so 10 points at 0.5 (6.67) give 6.
    // The clamp keeps the cast within int.
    const double h = f->GetSize() * 96.0 / 72.0 * ScaleY;
    f->SetHeight(-(ScaleY == 1.0 ? RoundDevice(h) : int(std::clamp(std::trunc(h), -1e6, 1e6))));
  }
  // The grid's zoom wins; the report's own counts only without a grid.
  const int zoom = FVeltGrid ? FVeltGrid->GetPrintZoom() : FPrintZoom;
  if (zoom != 100) f->SetHandle(CreateZoomFont(Canvas, f, zoom));
}

// Measures on a one-pixel bitmap with the same scaling and zoom steps as AssignFont; a change to
// one must go into the other, or measured heights no longer fit the drawn text. Each line adds 2
// pixels, so three lines of 15 give 51. Cell overrides are not applied here.
int TVeltPrint::GetTextHeight(const UnicodeString& Text, plat::TFont* Font) {
  if (!FVeltGrid || Text.empty()) return 0;
  plat::TBitmap scratch;
  scratch.SetSize(1, 1);
  TCanvas* c = scratch.GetCanvas();
  c->GetFont()->Assign(Font);
  if (!Printing) {
    const double h = Font->GetSize() * 96.0 / 72.0 * ScaleY;
    c->GetFont()->SetHeight(-(ScaleY == 1.0 ? RoundDevice(h) : int(std::clamp(std::trunc(h), -1e6, 1e6))));
  }
  plat::SetTextCharacterExtra(c->GetHandle(), 0);
  if (FVeltGrid->GetPrintZoom() != 100) c->GetFont()->SetHandle(CreateZoomFont(c, c->GetFont(), FVeltGrid->GetPrintZoom()));
  int total = 0;
  for (const UnicodeString& line : LinesOf(Text)) total += CanvasTextHeight(c, line) + 2;
  return total;
}

// ---- Placement ----

TRect TVeltPrint::GetDrawRect(const TRect& R, int Width, int Height, TAlignment HorzAlign, TVerAlignment VertAlign) {
  // Centred blocks never start before R's left or top edge, while right and bottom alignment let a
  // large block reach past them. With R from 10 to 110, a width of 40 centres at 40 and a width of
  // 140 starts at 10, but right-aligned it starts at -30. The result is not cut to R.
  TRect b;
  switch (HorzAlign) {
    case plat::taRightJustify: b.Left = R.Right - Width; break;
    case plat::taCenter: b.Left = R.Left + std::max((R.Right - R.Left - Width) / 2, 0); break;
    default: b.Left = R.Left; break;
  }
  switch (VertAlign) {
    case vtaBottom: b.Top = R.Bottom - Height; break;
    case vtaCenter: b.Top = R.Top + std::max((R.Bottom - R.Top - Height) / 2, 0); break;
    default: b.Top = R.Top; break;
  }
  b.Right = b.Left + Width;
  b.Bottom = b.Top + Height;
  return b;
}

TRect TVeltPrint::GetTextRect(TCanvas* Canvas, const UnicodeString& Text, const TRect& R, TAlignment HorzAlign,
                              TVerAlignment VertAlign, int Angle) {
  int bw = 0, bh = 0;
  for (const UnicodeString& line : LinesOf(Text)) {
    // Empty lines add no height here, unlike in GetTextHeight.
    if (line.empty()) continue;
    int w = CanvasTextWidth(Canvas, line), h = CanvasTextHeight(Canvas, line);
    if (Angle % 360 != 0) {
      int ox = 0, oy = 0;
      // Replaces w and h with the box of the turned line; the offsets are not needed for the size.
      GetAngleTextExtent(w, h, Angle, ox, oy);
    }
    bw = std::max(bw, w);
    bh += h;
  }
  return GetDrawRect(R, bw, bh, HorzAlign, VertAlign);
}

// Word-wrapped text in the mapped text rectangle: measured, placed
// vertically, drawn.
void TVeltPrint::DrawAutoText(TCanvas* Canvas, const UnicodeString& S, const TRect& TR, TAlignment HA,
                              TVerAlignment VA, const TPrintMap& M) {
  TRect t = M.Shifted(TR);
  const unsigned horz = HA == plat::taRightJustify ? plat::DT_RIGHT : HA == plat::taCenter ? plat::DT_CENTER : plat::DT_LEFT;
  // The clip takes the full box before t.Top moves. Text of height 30 in a box of 20 starts 5
  // above it when centred and 10 above it at the bottom, and is cut at the edge.
  TClip clip(Canvas, t);
  // DrawTextW gets the bare handle, so the canvas must select its font into it first.
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
  TRect m = t;
  // Only m changes in this measuring call; t keeps the box for the placement below.
  plat::DrawTextW(Canvas->GetHandle(), S.c_str(), int(S.size()), &m, horz | 0x2C10);
  const int h = m.Bottom - m.Top;
  if (VA == vtaBottom) t.Top = t.Bottom - h;
  else if (VA == vtaCenter) t.Top = t.Top + (t.Bottom - t.Top - h) / 2;
  plat::DrawTextW(Canvas->GetHandle(), S.c_str(), int(S.size()), &t, horz | 0x2810);
}

// ---- Vertical text ----

// Measured on the page canvas, so that widths and heights agree with what
// is drawn; one turned font serves every bracket of the text.
void TVeltPrint::DrawVerticalText(TCanvas* Canvas, plat::TFont*, int Spacing, const TRect& TR, const UnicodeString& Text,
                                  TAlignment HA, TVerAlignment VA, const TPrintMap& M) {
  if (Text.empty()) return;
  const TRect t = M.Shifted(TR);
  // Negative spacing counts as 0, and the upper bound keeps the scaled value small.
  const int spacing = RoundDevice(std::clamp(Spacing, 0, 10000) * M.ScaleY);
  auto measure = [&](char16_t ch) {
    plat::TSize s = Canvas->TextExtent(UnicodeString(1, ch));
    // A turned character takes its height across the column and its width down it.
    if (IsVerticalTurnChar(ch)) std::swap(s.cx, s.cy);
    return s;
  };
  TVerticalColumns cols(Text, t.Height(), spacing, measure);
  const int gap = RoundDevice(2 * M.ScaleX);
  const int cw = cols.ColumnWidth();
  const int n = int(cols.Columns().size());
  // Gaps lie only between columns: three columns of 20 with a gap of 4 make 68.
  const int blockWidth = n == 0 ? 0 : cw * n + gap * (n - 1);
  const TRect block = GetDrawRect(t, blockWidth, cols.BlockHeight(), HA, VA);
  plat::HFONT turned = nullptr;
  plat::HFONT upright = Canvas->GetFont()->GetHandle();
  plat::HDC dc = Canvas->GetHandle();
  for (int j = 0; j < n; ++j) {
    const TVerticalColumns::TColumn& col = cols.Columns()[j];
    int top = block.Top;
    // The last column may be shorter and is centred against the block: 60 in a block of 100 starts
    // 20 lower. The others start at the top.
    if (j == n - 1) top += (block.Height() - col.Height) / 2;
    int y = 0;
    for (int k = col.First; k < col.First + col.Count; ++k) {
      const char16_t ch = Text[k];
      const plat::TSize s = measure(ch);
      const int x = block.Left + j * (cw + gap) + (cw - s.cx) / 2;
      if (IsVerticalTurnChar(ch)) {
        // Made at the first character that needs it and deleted after the loops, when it is no
        // longer selected.
        if (!turned) turned = CreateAngleFont(Canvas->GetFont(), 270);
        plat::HGDIOBJ old = plat::SelectObject(dc, turned);
        // Turned clockwise, the character's top faces right: its origin is
        // the box's top-right corner.
        plat::RECT clipRect = t;
        plat::ExtTextOutW(dc, x + s.cx, top + y, plat::ETO_CLIPPED, &clipRect, &ch, 1, nullptr);
        // The canvas's own font must be back before PrintTextOut draws the next upright character.
        plat::SelectObject(dc, old);
      } else {
        PrintTextOut(Canvas, t, x, top + y, UnicodeString(1, ch));
      }
      // A space moves down by one pixel plus the spacing instead of a full character height.
      y += (ch == u' ' ? 1 : s.cy) + spacing;
    }
  }
  (void)upright;
  if (turned) plat::DeleteObject(turned);
}

// ---- Radio buttons ----

void TVeltPrint::DrawRadioButton(TCanvas* Canvas, const TRect& Rect, TVeltStrings* Items, int ItemIndex, double SX,
                                 double SY) {
  if (!Items || Items->GetCount() == 0) return;
  const int zoom = GetPrintZoom();
  // Layout units to device pixels: 12 units at zoom 150 and scale 2 give 36.
  auto ux = [&](int k) { return RoundDevice(zoom * k * SX / 100.0); };
  auto uy = [&](int k) { return RoundDevice(zoom * k * SY / 100.0); };
  const int th = Canvas->TextHeight(u"Wg");
  long long need = ux(-6);
  // Each item takes 18 units (the glyph's 12 and 3 on either side of the caption) and its caption.
  // Three captions of 40 at zoom 100 and scale 1 need 3 * 58 - 6 = 168; a narrower Rect gets
  // columns instead of one row.
  for (int i = 0; i < Items->GetCount(); ++i) need += ux(18) + Canvas->TextWidth(Items->Strings(i));
  const bool across = Rect.Width() >= need;
  int x = Rect.Left, y = Rect.Top, colWidth = 0;
  plat::HDC dc = Canvas->GetHandle();
  for (int i = 0; i < Items->GetCount(); ++i) {
    const UnicodeString caption = Items->Strings(i);
    const int tw = Canvas->TextWidth(caption);
    colWidth = std::max(colWidth, tw);
    plat::RECT glyph(x, y, x + std::max(ux(12), 1), y + std::max(uy(12), 1));
    plat::DrawFrameControl(dc, &glyph, plat::DFC_BUTTON,
                           plat::DFCS_BUTTONRADIO | (i == ItemIndex ? plat::UINT(plat::DFCS_CHECKED) : 0u));
    Canvas->GetBrush()->SetStyle(plat::bsClear);
    // Shifts the caption by half the difference between text height and 11 units, which lines it
    // up with the glyph's middle.
    Canvas->TextOut(glyph.Right + ux(3), y - (th - uy(11)) / 2, caption);
    if (across) {
      // Tests where the next caption would end: with y 0, a text height of 15 and scale 1 that is
      // 15 + 3 - 2 + 15 = 31, so a bottom of 31 already opens a new column.
      x = glyph.Right + ux(3) + tw + ux(3);
    } else if ((long long)y + th + uy(3) - (th - uy(11)) / 2 + th >= Rect.Bottom) {
      y = Rect.Top;
      // The new column clears the widest caption of the one just filled; its own width then starts
      // again from 0.
      x = x + ux(18) + colWidth;
      colWidth = 0;
    } else {
      y += th + std::max(uy(3), 0);
    }
  }
}

// ---- Column titles ----

void TVeltPrint::DrawColumnTitles(TCanvas* Canvas, const TRect& Rect, int ShiftX, int FirstCol, int LastCol) {
  TCustomVeltGrid* g = FVeltGrid;
  // The range may reach beyond the grid's columns, but the grid itself must exist.
  FirstCol = std::max(FirstCol, 0);
  LastCol = std::min(LastCol, g->GetCols() - 1);
  // The bar takes the band the page reserved for it: the title height at
  // the print zoom, scaled to the canvas.
  const int bottom = Rect.Bottom;
  for (int col = FirstCol; col <= LastCol; ++col) {
    TVeltColumn* column = g->Columns(col);
    if (!column || !column->GetTitle()) continue;
    TVeltColumnTitle* title = column->GetTitle();
    const TRect pr = g->GetCellPrintRect(0, col);
    // Edges are scaled before Rect.Left is added, and each is rounded by itself, so neighbours
    // with a common edge meet on the same pixel. Print edges 100 and 180 with ShiftX 100, ScaleX 2
    // and Rect.Left 30 give 30 and 190.
    TRect r(RoundDevice((pr.Left - ShiftX) * ScaleX) + Rect.Left, Rect.Top,
            RoundDevice((pr.Right - ShiftX) * ScaleX) + Rect.Left, bottom);
    Canvas->GetBrush()->SetStyle(plat::bsSolid);
    Canvas->GetBrush()->SetColor(title->GetColor());
    Canvas->GetPen()->SetWidth(1);
    Canvas->GetPen()->SetStyle(plat::psSolid);
    Canvas->GetPen()->SetMode(plat::pmCopy);
    // Without colour the background stays unfilled, and outline and caption are black.
    if (FColorPrinter) Canvas->FillRect(r);
    Canvas->GetPen()->SetColor(FColorPrinter ? g->GetTitleLineColor() : plat::clBlack);
    const plat::TPoint outline[] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom},
                                    {r.Left, r.Bottom}};
    Canvas->Polyline(outline);
    const UnicodeString caption = title->GetCaption();
    // The outline is already drawn, so a title without a caption still shows its box.
    if (caption.empty() || r.Width() < 1 || r.Height() < 1) continue;
    Canvas->GetBrush()->SetStyle(plat::bsClear);
    AssignFont(Canvas, title->GetFont(), nullptr);
    // Must follow AssignFont, which brings in the title font's own colour.
    if (!FColorPrinter) Canvas->GetFont()->SetColor(plat::clBlack);
    unsigned format = 37;
    if (title->GetAlignment() == plat::taLeftJustify) r.Left += 2, format = 36;
    else if (title->GetAlignment() == plat::taRightJustify) r.Right -= 2, format = 38;
    Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
    VeltDrawText(Canvas->GetHandle(), caption.c_str(), int(caption.size()), &r, format);
  }
}

}  // namespace velt
