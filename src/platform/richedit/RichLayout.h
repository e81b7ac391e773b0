#pragma once
// Layout of a rich-text document with Pango at one resolution and width:
// paragraphs broken into lines (wrap on or off), alignment with justify,
// indents, spacing before, after and between lines, tab stops, bullets and
// numbers, sub- and superscript, hidden text and pictures. Each paragraph
// keeps its layout until the document reports it changed, so an edit lays
// out only the paragraphs it touched.
//
// Coordinates are device pixels of the resolution given, with (0, 0) the
// top-left corner of the document's formatting area.

#include <pango/pango.h>

#include <memory>
#include <vector>

#include "platform/richedit/RichDocument.h"

typedef struct _cairo cairo_t;

namespace plat {

struct RichLine {
  int Start = 0;      // document position of the line's first character
  int End = 0;        // after its last character (the paragraph's CR not included)
  double Top = 0;     // within the document
  double Height = 0;
  double Baseline = 0;  // from Top
  double Left = 0, Right = 0;  // extent of the line's ink box (logical)
};

// Colours and selection for painting.
struct RichPaintOptions {
  int SelStart = 0, SelEnd = 0;
  bool ShowSelection = false;
  COLORREF AutoText = 0;              // the automatic text colour
  COLORREF Highlight = 0x00D77800;    // selection background
  COLORREF HighlightText = 0xFFFFFF;  // selection text
  COLORREF LinkColor = 0x00FF0000;    // links with the automatic colour (blue)
};

// Paragraph heights and line counts with their running sums (a Fenwick
// tree): a paragraph's top and first line, the paragraph at a height or a
// line, and a change of one paragraph each cost O(log n), so a keystroke
// that moves everything below it does not walk the paragraphs below.
class RichParaSums {
 public:
  void Build(const std::vector<double>& heights, const std::vector<int>& lines);
  int Size() const { return int(FH.size()) - 1; }
  void Add(int para, double height, int lines);
  double Top(int para) const;   // the sum of the heights before it
  int FirstLine(int para) const;
  double TotalHeight() const { return FTotalH; }
  int TotalLines() const { return FTotalL; }
  // The last paragraph whose top is at most y (whose first line is at most
  // `line`), within [0, Size() - 1].
  int ParaAtY(double y) const;
  int ParaAtLine(int line) const;

 private:
  std::vector<double> FH{0.0};  // 1-based trees
  std::vector<int> FL{0};
  double FTotalH = 0;
  int FTotalL = 0;
  int FHigh = 0;  // the highest power of two within the size
};

class RichLayout {
 public:
  RichLayout(RichDocument& doc, int dpiX, int dpiY);
  ~RichLayout();
  RichLayout(const RichLayout&) = delete;
  RichLayout& operator=(const RichLayout&) = delete;

  // Width of the formatting area in pixels; wrap off lays every paragraph
  // out on lines as long as it needs.
  void SetWidth(double width, bool wrap);
  double GetWidth() const { return FWidth; }
  bool GetWrap() const { return FWrap; }
  int DpiX() const { return FDpiX; }
  int DpiY() const { return FDpiY; }
  // The colour text with the automatic colour is laid out with.
  void SetAutoTextColor(COLORREF c);

  // Lays out what is not laid out yet; returns the document's height.
  double Height();
  // The height with the paragraphs not laid out yet estimated (for the
  // scroll range); a small document is laid out whole and exact.
  double EstimatedHeight();
  double MaxLineWidth();  // the widest line (for horizontal scrolling)
  int LineCount();
  int LineFromChar(int cp);
  int LineIndex(int line);  // first character of the line, -1 beyond the last
  const RichLine& Line(int line);
  int LineFromY(double y);  // the line at y (clamped to the first and last)
  // The top-left of the character's cell (x at its leading edge). These
  // two and Paint lay out only the paragraphs they meet; the positions of
  // the others are estimated until they are laid out.
  TPoint PosFromChar(int cp, double* height = nullptr);
  int CharFromPos(double x, double y);
  RichLine LineAt(double y);  // the line at y (clamped to the first and last)
  // Paragraph placement.
  double ParaTop(int para);
  double ParaHeight(int para);

  // Paints the lines that meet [top, bottom) of the document onto dc, the
  // document's (0, 0) placed at device point (ox, oy); `scale` multiplies
  // layout pixels into the DC's pixels (1 when the resolutions agree).
  void Paint(HDC dc, double ox, double oy, double top, double bottom, const RichPaintOptions& o,
             double scale = 1.0);
  // Paints lines [firstLine, lastLine) with their first line's top at oy.
  void PaintLines(HDC dc, double ox, double oy, int firstLine, int lastLine, const RichPaintOptions& o,
                  double scale = 1.0);

  // Drops every paragraph's layout (fonts or resolution changed).
  void Invalidate();
  int LaidOutCount() const { return FLaidOut; }  // paragraphs laid out so far (tests)

 private:
  struct Para;
  void OnChange(int first, int oldCount, int newCount);
  Para& Ensure(int para);  // its lines and height
  Para& Shaped(int para);  // and its Pango layout, for drawing and hit testing
  static void DropShapes(Para& p);
  void Estimate(int para);
  void EnsureTops();  // tops with estimates for what is not laid out
  double Top(int para) const { return FSums.Top(para); }
  void EnsureAll();   // everything laid out, tops exact
  int ParaAtY(double y);
  int LaidParaAtY(double y);  // the paragraph at y, laid out (its top final)
  static int LocalLineOfChar(const Para& p, int rel);
  void PaintLine(struct _cairo* cr, int para, int k, const RichPaintOptions& o);  // line k of a laid-out paragraph
  void Build(int para, Para& p);
  void RebuildSums();
  double Px(double twips, bool vertical) const { return twips * (vertical ? FDpiY : FDpiX) / 1440.0; }
  std::u16string BulletText(int para);

  RichDocument& FDoc;
  std::weak_ptr<const int> FDocAlive;
  int FListener = 0;
  int FDpiX, FDpiY;
  double FWidth = 0;
  bool FWrap = true;
  COLORREF FAutoText = 0;
  std::vector<std::unique_ptr<Para>> FParas;
  std::vector<double> FParaH;     // each paragraph's height: laid out, estimated, or -1 (not yet estimated)
  std::vector<int> FParaLines;    // its lines, laid out or estimated
  bool FAllBuilt = false;
  RichParaSums FSums;      // over FParaH and FParaLines, unless stale
  bool FSumsStale = true;  // paragraphs came or went: rebuilt when next asked
  int FLaidOut = 0;
  std::vector<int> FRunIndex;  // each paragraph's place in its run of numbered paragraphs, valid below FRunValid
  int FRunValid = 0;
  // Font descriptions and tab stops made for paragraphs, kept for the next
  // paragraphs of the same formats (Pango copies what it is given).
  struct Shared;
  std::unique_ptr<Shared> FShared;
};

// The family list Pango gets for a face and character set (cached).
const std::string& RichFontFamily(const UnicodeString& face, BYTE charSet);

// EM_FORMATRANGE: formats (and, when render, draws) the range of `fr` into
// its twips rectangle on fr->hdc, laid out for fr->hdcTarget. Returns the
// index of the first character that did not fit (or the end of the range);
// fr->rc.bottom becomes the bottom of what was formatted. The laid-out
// paragraphs are kept in `cache` until FormatRangeFree.
class RichFormatCache {
 public:
  LRESULT FormatRange(RichDocument& doc, FORMATRANGE& fr, bool render, const RichPaintOptions& o);
  void Free() { FLayout.reset(); }
  bool Empty() const { return !FLayout; }

 private:
  std::unique_ptr<RichLayout> FLayout;
  std::weak_ptr<const int> FDocAlive;  // a new document at the same address is another document
  int FDpiX = 0, FDpiY = 0;
  double FWidth = -1;
  RichDocument* FDoc = nullptr;
};

}  // namespace plat
