// What is drawn on a recording DC plays back as the layer draws it
// directly: DrawText's tab stops and "&" underlines, raster operations of
// fills, pattern blits and source blits, and paths. Each scene is drawn on
// an image directly and through a picture played at the same size, and
// through the picture saved and read back as EMF and as WMF bytes; the
// images must agree within a pixel (text is anti-aliased). Paths stay paths
// and text stays text: played larger, they draw as drawn larger directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {

constexpr int kW = 120, kH = 48;

// The frame (0.01 mm) of a kW x kH pixel picture at 96 pixels per inch.
RECT Frame() { return RECT(0, 0, int(std::lround(kW * 2540.0 / 96)), int(std::lround(kH * 2540.0 / 96))); }

// Something below the scene for the operations that read the pixels below.
void Background(HDC Dc) {
  HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
  const RECT left(0, 0, kW / 2, kH), band(0, kH / 2, kW, kH / 2 + 6);
  FillRect(Dc, &left, red);
  FillRect(Dc, &band, blue);
  DeleteObject(red);
  DeleteObject(blue);
}

HFONT Sans(int Height) {
  LOGFONTW lf;
  lf.lfHeight = Height;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", 24);
  return CreateFontIndirectW(&lf);
}

// Mismatches within a pixel, taking in an anti-aliased edge drawn a
// fraction of a pixel away (a thin underline).
int Mismatches(const ImageDC& A, const ImageDC& B, std::string& Where) { return MismatchesWithinAPixel(A, B, 96, Where); }

std::vector<BYTE> EmfBytes(HENHMETAFILE M) {
  std::vector<BYTE> b(GetEnhMetaFileBits(M, 0, nullptr));
  GetEnhMetaFileBits(M, UINT(b.size()), b.data());
  return b;
}

// The picture with raw records put before its first (Front) or before its
// end-of-file record, the header's counts made to agree.
HENHMETAFILE WithRecords(HENHMETAFILE M, const std::vector<std::vector<uint32_t>>& Records, bool Front) {
  std::vector<BYTE> b = EmfBytes(M);
  uint32_t headerSize = 0, nBytes = 0, nRecords = 0;
  std::memcpy(&headerSize, b.data() + 4, 4);
  std::memcpy(&nBytes, b.data() + 48, 4);
  std::memcpy(&nRecords, b.data() + 52, 4);
  size_t at = Front ? headerSize : b.size() - 20;
  for (std::vector<uint32_t> r : Records) {
    r.insert(r.begin() + 1, uint32_t(4 * (r.size() + 1)));  // the size after the type
    const auto* p = reinterpret_cast<const BYTE*>(r.data());
    b.insert(b.begin() + long(at), p, p + 4 * r.size());
    at += 4 * r.size(), nBytes += uint32_t(4 * r.size()), ++nRecords;
  }
  std::memcpy(b.data() + 48, &nBytes, 4);
  std::memcpy(b.data() + 52, &nRecords, 4);
  return SetEnhMetaFileBits(UINT(b.size()), b.data());
}

uint32_t F(float V) {
  uint32_t u;
  std::memcpy(&u, &V, 4);
  return u;
}

HENHMETAFILE ThroughWmf(HENHMETAFILE M) {
  std::vector<BYTE> wmf(GetWinMetaFileBits(M, 0, nullptr, MM_ANISOTROPIC, nullptr));
  if (wmf.empty()) return nullptr;
  GetWinMetaFileBits(M, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr);
  const METAFILEPICT pict = FramePict(M);
  return SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &pict);
}

struct Scene {
  const char* Name;
  std::function<void(HDC)> Draw;
};

void DrawTabs(HDC Dc) {
  HGDIOBJ old = SelectObject(Dc, Sans(14));
  SetBkMode(Dc, TRANSPARENT);
  RECT r(2, 2, kW, kH);
  DrawTextW(Dc, u"A\tBB\tC", -1, &r, DT_EXPANDTABS | DT_NOPREFIX);
  DeleteObject(SelectObject(Dc, old));
}

void DrawPrefix(HDC Dc) {
  HGDIOBJ old = SelectObject(Dc, Sans(20));
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, RGB(0, 96, 0));
  RECT r(0, 0, kW, kH);
  DrawTextW(Dc, u"Sa&ve && go", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  DeleteObject(SelectObject(Dc, old));
}

void Rop2Fills(HDC Dc) {
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(Dc, green);
  SetROP2(Dc, R2_XORPEN);
  HRGN rgn = CreateRectRgn(10, 4, 70, 30);
  PaintRgn(Dc, rgn);  // XOR with the pixels below
  DeleteObject(rgn);
  SetROP2(Dc, R2_MERGEPEN);
  Rectangle(Dc, 80, 4, 110, 40);
  SetROP2(Dc, R2_COPYPEN);
  RECT inv(30, 20, 90, 44);
  InvertRect(Dc, &inv);
  // A copy while the DC's own mode is XOR: the fill stays a copy.
  SetROP2(Dc, R2_XORPEN);
  PatBlt(Dc, 2, 36, 10, 10, PATCOPY);
  SetROP2(Dc, R2_COPYPEN);
  SelectObject(Dc, old);
  DeleteObject(green);
}

void PatternBlits(HDC Dc) {
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 160, 0));
  HGDIOBJ old = SelectObject(Dc, hatch);
  PatBlt(Dc, 4, 4, 50, 30, PATINVERT);
  PatBlt(Dc, 60, 10, 50, 30, DSTINVERT);
  SelectObject(Dc, old);
  DeleteObject(hatch);
}

void SourceBlits(HDC Dc) {
  // A source of four coloured quarters.
  ImageDC src(20, 20, RGB(255, 255, 0));
  HBRUSH b = CreateSolidBrush(RGB(0, 128, 255));
  const RECT q(0, 0, 10, 10), q2(10, 10, 20, 20);
  FillRect(src, &q, b);
  FillRect(src, &q2, b);
  DeleteObject(b);
  BitBlt(Dc, 50, 10, 20, 20, src, 0, 0, SRCINVERT);
  BitBlt(Dc, 4, 4, 20, 20, src, 0, 0, SRCAND);
  StretchBlt(Dc, 76, 4, 40, 40, src, 0, 0, 20, 20, SRCPAINT);
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  HGDIOBJ old = SelectObject(Dc, grey);
  BitBlt(Dc, 26, 26, 20, 20, src, 0, 0, MERGECOPY);  // source and brush
  SelectObject(Dc, old);
  DeleteObject(grey);
}

// Paths filled, stroked and both, S times as large: two overlapping
// squares (the overlap a hole), an open line, a triangle.
void PathShapes(HDC Dc, int S) {
  HBRUSH brush = CreateSolidBrush(RGB(0, 160, 0));
  HPEN pen = CreatePen(PS_SOLID, 2 * S, RGB(128, 0, 128));
  HGDIOBJ ob = SelectObject(Dc, brush), op = SelectObject(Dc, pen);
  SetPolyFillMode(Dc, ALTERNATE);
  BeginPath(Dc);
  Rectangle(Dc, 2 * S, 2 * S, 22 * S, 22 * S);
  Rectangle(Dc, 12 * S, 12 * S, 32 * S, 32 * S);
  EndPath(Dc);
  FillPath(Dc);
  BeginPath(Dc);
  MoveToEx(Dc, 40 * S, 40 * S, nullptr);
  LineTo(Dc, 55 * S, 6 * S);
  LineTo(Dc, 70 * S, 40 * S);
  EndPath(Dc);
  StrokePath(Dc);
  const POINT tri[] = {{76 * S, 44 * S}, {96 * S, 4 * S}, {116 * S, 44 * S}};
  BeginPath(Dc);
  Polygon(Dc, tri, 3);
  EndPath(Dc);
  StrokeAndFillPath(Dc);
  SelectObject(Dc, ob);
  SelectObject(Dc, op);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace

TEST(MetafileFidelity, PlayedPicturesDrawAsTheLayerDrawsDirectly) {
  const Scene scenes[] = {
      {"tab stops", DrawTabs},         {"prefix underline", DrawPrefix}, {"fill operations", Rop2Fills},
      {"pattern blits", PatternBlits}, {"source blits", SourceBlits},    {"paths", [](HDC Dc) { PathShapes(Dc, 1); }},
  };
  const RECT frame = Frame();
  const RECT place(0, 0, kW, kH);
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.Name);
    ImageDC direct(kW, kH);
    Background(direct);
    s.Draw(direct);
    ImageDC blank(kW, kH);
    Background(blank);
    std::string unused;
    ASSERT_GT(Mismatches(direct, blank, unused), 0) << "the scene draws something";

    HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    s.Draw(rec);
    HENHMETAFILE m = CloseEnhMetaFile(rec);
    ASSERT_NE(m, nullptr);
    const std::vector<BYTE> bytes = EmfBytes(m);
    HENHMETAFILE reread = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    HENHMETAFILE wmf = ThroughWmf(m);
    const std::pair<const char*, HENHMETAFILE> pictures[] = {{"played", m}, {"EMF read back", reread}, {"WMF read back", wmf}};
    for (auto [how, pic] : pictures) {
      ASSERT_NE(pic, nullptr) << how;
      ImageDC played(kW, kH);
      Background(played);
      EXPECT_TRUE(PlayEnhMetaFile(played, pic, &place));
      std::string where;
      const int bad = Mismatches(direct, played, where);
      EXPECT_EQ(bad, 0) << how << ": first at " << where;
      if (bad && std::getenv("VELT_KEEP_PNG")) {
        direct.Save(std::string("/tmp/fidelity_") + s.Name + "_direct.png");
        played.Save(std::string("/tmp/fidelity_") + s.Name + "_" + how + ".png");
      }
    }
    DeleteEnhMetaFile(wmf);
    DeleteEnhMetaFile(reread);
    DeleteEnhMetaFile(m);
  }
}

// A recorded "&" underline and tab stops land where direct drawing puts
// them when the picture plays at twice its size (the records scale).
TEST(MetafileFidelity, TabsAndUnderlinesScaleWithThePicture) {
  const RECT frame = Frame();
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  HGDIOBJ old = SelectObject(rec, Sans(14));
  RECT r(0, 0, kW, kH);
  DrawTextW(rec, u"&x\tyy", -1, &r, DT_EXPANDTABS | DT_NOCLIP);
  DeleteObject(SelectObject(rec, old));
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ImageDC once(kW, kH), twice(2 * kW, 2 * kH);
  const RECT one(0, 0, kW, kH), two(0, 0, 2 * kW, 2 * kH);
  PlayEnhMetaFile(once, m, &one);
  PlayEnhMetaFile(twice, m, &two);
  // The underline: a dark row below the x, about twice as far down.
  auto underlineRow = [](const ImageDC& Img, int Right) {
    int last = -1;
    for (int y = 0; y < Img.H(); ++y)
      if (Img.CountNot(kWhite, {0, y, Right, y + 1}) >= Right / 3) last = y;
    return last;
  };
  const int u1 = underlineRow(once, 6), u2 = underlineRow(twice, 12);
  ASSERT_GT(u1, 0);
  EXPECT_NEAR(u2, 2 * u1, 3);
  // The "yy" after the tab stop: at the same stop, twice as far right.
  const RECT ink1 = once.InkBox(kWhite), ink2 = twice.InkBox(kWhite);
  EXPECT_GT(ink1.Right, 40) << "past the first tab stop";
  EXPECT_NEAR(ink2.Right, 2 * ink1.Right, 4);
  DeleteEnhMetaFile(m);
}

namespace {
// The texts of a picture's text records, in order.
std::vector<std::u16string> TextsOf(HENHMETAFILE M) {
  const std::vector<BYTE> b = EmfBytes(M);
  std::vector<std::u16string> out;
  for (size_t off = 0; off + 8 <= b.size();) {
    uint32_t type = 0, size = 0, chars = 0, at = 0;
    std::memcpy(&type, b.data() + off, 4);
    std::memcpy(&size, b.data() + off + 4, 4);
    if (size < 8 || off + size > b.size()) break;
    if (type == 84 && size >= 76) {  // EMR_EXTTEXTOUTW
      std::memcpy(&chars, b.data() + off + 44, 4);
      std::memcpy(&at, b.data() + off + 48, 4);
      std::u16string t(chars, u'\0');
      if (at + size_t(chars) * 2 <= size) std::memcpy(t.data(), b.data() + off + at, size_t(chars) * 2);
      out.push_back(t);
    }
    off += size;
  }
  return out;
}
}  // namespace

// WMF text is bytes: text beyond Latin-1 is written in the code page of a
// character set that holds it, with a font of that set, and reads back as
// the same characters; text that no one set holds keeps what Latin-1 does.
TEST(MetafileFidelity, WindowsMetafileTextKeepsItsCharacters) {
  struct Case {
    std::u16string Text, Back;
    BYTE Charset;  // of the font drawing it
  };
  const Case cases[] = {
      {u"Grüße, café", u"Grüße, café", ANSI_CHARSET},
      {u"季度报表 Q1", u"季度报表 Q1", DEFAULT_CHARSET},
      {u"季度報表", u"季度報表", CHINESEBIG5_CHARSET},
      {u"Привет, мир", u"Привет, мир", RUSSIAN_CHARSET},
      {u"Привет", u"Привет", ANSI_CHARSET},  // a set of the text's own is chosen
      {u"Ελληνικά", u"Ελληνικά", GREEK_CHARSET},
      {u"Привет ไทย é", u"?????? ??? é", ANSI_CHARSET},  // no one set holds all
  };
  const RECT frame(0, 0, 5292, 2646);  // 200 x 100 pixels
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  int y = 0;
  for (const Case& c : cases) {
    LOGFONTW lf;
    lf.lfHeight = -12;
    lf.lfCharSet = c.Charset;
    std::memcpy(lf.lfFaceName, u"DejaVu Sans", 24);
    HGDIOBJ old = SelectObject(rec, CreateFontIndirectW(&lf));
    const std::vector<INT> dx(c.Text.size(), 9);
    ExtTextOutW(rec, 2, y, 0, nullptr, c.Text.c_str(), UINT(c.Text.size()), dx.data());
    y += 14;
    DeleteObject(SelectObject(rec, old));
  }
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  HENHMETAFILE back = ThroughWmf(m);
  ASSERT_NE(back, nullptr);
  const std::vector<std::u16string> texts = TextsOf(back);
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(texts[i] == cases[i].Back) << "case " << i;
  // Double-byte characters keep their advances: the text is as wide.
  ImageDC one(200, 100), two(200, 100);
  const RECT all(0, 0, 200, 100);
  PlayEnhMetaFile(one, m, &all);
  PlayEnhMetaFile(two, back, &all);
  for (int row : {1, 2}) {
    const RECT band(0, row * 14, 200, row * 14 + 14);
    ImageDC* imgs[] = {&one, &two};
    int right[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
      for (int yy = band.Top; yy < band.Bottom; ++yy)
        for (int x = 0; x < 200; ++x)
          if (imgs[k]->At(x, yy) != kWhite) right[k] = std::max(right[k], x);
    EXPECT_NEAR(right[1], right[0], 2) << "row " << row;
  }
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

// A path is kept as a path: played three times as large it fills and
// strokes as the same path drawn three times as large, in the EMF and in
// the WMF made of it, and an unfinished path is not left on the target.
TEST(MetafileFidelity, PathsStayPathsWhenPlayedLarger) {

  const RECT frame = Frame();
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  PathShapes(rec, 1);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  const std::vector<BYTE> bytes = EmfBytes(m);
  int begins = 0, fills = 0, strokes = 0, both = 0;
  for (size_t off = 0; off + 8 <= bytes.size();) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, bytes.data() + off, 4);
    std::memcpy(&size, bytes.data() + off + 4, 4);
    if (size < 8) break;
    begins += type == 59, fills += type == 62, strokes += type == 64, both += type == 63;
    off += size;
  }
  EXPECT_EQ(begins, 3);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(strokes, 1);
  EXPECT_EQ(both, 1);
  EXPECT_LT(bytes.size(), 1000u) << "figures, not pixel rows";
  ImageDC direct(3 * kW, 3 * kH);
  PathShapes(direct, 3);
  HENHMETAFILE wmf = ThroughWmf(m);
  ASSERT_NE(wmf, nullptr);
  const RECT large(0, 0, 3 * kW, 3 * kH);
  for (auto [how, pic] : {std::pair{"EMF", m}, std::pair{"WMF", wmf}}) {
    ImageDC played(3 * kW, 3 * kH);
    PlayEnhMetaFile(played, pic, &large);
    std::string where;
    EXPECT_EQ(Mismatches(direct, played, where), 0) << how << ": first at " << where;
    EXPECT_EQ(played.At(3 * 17, 3 * 17), kWhite) << how << ": the overlap is a hole";
  }
  DeleteEnhMetaFile(wmf);
  DeleteEnhMetaFile(m);
  // A picture that begins a path and never ends it: the target draws on.
  rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  Rectangle(rec, 0, 0, 10, 10);
  HENHMETAFILE whole = CloseEnhMetaFile(rec);
  HENHMETAFILE open = WithRecords(whole, {{59}}, false);  // a path begun, never ended
  DeleteEnhMetaFile(whole);
  ASSERT_NE(open, nullptr);
  ImageDC target(kW, kH);
  const RECT place(0, 0, kW, kH);
  PlayEnhMetaFile(target, open, &place);
  SelectObject(target, GetStockObject(BLACK_BRUSH));
  Rectangle(target, 20, 20, 30, 30);
  EXPECT_EQ(target.At(25, 25), RGB(0, 0, 0)) << "drawing is not taken into a path";
  DeleteEnhMetaFile(open);
}

// World transforms of pictures from elsewhere: set, combined, and taken
// back with the picture's saved state; a turned rectangle stays a turned
// shape; transforms that are no numbers are ignored; a WMF made of such a
// picture draws the same.
TEST(MetafileFidelity, WorldTransformsOfForeignPicturesPlace) {
  auto shapes = [](HDC Dc) {
    SelectObject(Dc, GetStockObject(BLACK_BRUSH));
    Rectangle(Dc, 2, 2, 12, 8);
  };
  const RECT frame = Frame();
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  shapes(rec);
  HENHMETAFILE plain = CloseEnhMetaFile(rec);
  const RECT place(0, 0, kW, kH);
  struct Case {
    const char* Name;
    std::vector<std::vector<uint32_t>> Records;
    POINT Corners[4];  // where the rectangle's corners land, drawn directly as a polygon
  };
  const uint32_t one = F(1), two = F(2), zero = F(0), minus = F(-1);
  const Case cases[] = {
      {"scaled and moved", {{35, two, zero, zero, two, F(10), F(5)}}, {{14, 9}, {33, 9}, {33, 20}, {14, 20}}},
      {"set, then moved on the right",
       {{35, two, zero, zero, two, zero, zero}, {36, one, zero, zero, one, F(30), zero, 3}},
       {{34, 4}, {53, 4}, {53, 15}, {34, 15}}},
      {"moved, then scaled on the left",
       {{35, one, zero, zero, one, F(30), zero}, {36, two, zero, zero, two, zero, zero, 2}},
       {{34, 4}, {53, 4}, {53, 15}, {34, 15}}},
      {"turned a quarter", {{35, zero, one, minus, zero, F(40), zero}}, {{38, 2}, {38, 12}, {32, 12}, {32, 2}}},
      {"saved and restored", {{33}, {35, two, zero, zero, two, zero, zero}, {34, uint32_t(-1)}}, {{2, 2}, {12, 2}, {12, 8}, {2, 8}}},
      {"not a number", {{35, F(std::nanf("")), zero, zero, two, zero, zero}}, {{2, 2}, {12, 2}, {12, 8}, {2, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HENHMETAFILE m = WithRecords(plain, c.Records, true);
    ASSERT_NE(m, nullptr);
    HENHMETAFILE wmf = ThroughWmf(m);  // the WMF carries the transforms out
    ASSERT_NE(wmf, nullptr);
    ImageDC direct(kW, kH);
    SelectObject(direct, GetStockObject(BLACK_BRUSH));
    Polygon(direct, c.Corners, 4);
    for (auto [how, pic] : {std::pair{"EMF", m}, std::pair{"WMF", wmf}}) {
      ImageDC played(kW, kH);
      PlayEnhMetaFile(played, pic, &place);
      std::string where;
      EXPECT_EQ(Mismatches(direct, played, where), 0) << how << ": first at " << where;
    }
    DeleteEnhMetaFile(wmf);
    DeleteEnhMetaFile(m);
  }
  DeleteEnhMetaFile(plain);
}

// A clip path of a picture from elsewhere: what follows shows only inside
// it, and only within the picture's place.
TEST(MetafileFidelity, ClipPathsOfForeignPicturesClip) {
  const RECT frame = Frame();
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  SelectObject(rec, GetStockObject(BLACK_BRUSH));
  Rectangle(rec, -50, -50, kW + 50, kH + 50);
  HENHMETAFILE plain = CloseEnhMetaFile(rec);
  const uint32_t polygon[] = {3, 10, 4, 90, 44, 3, 10, 44, 50, 4, 90, 44};
  HENHMETAFILE m = WithRecords(
      plain, {{59}, std::vector<uint32_t>(std::begin(polygon), std::end(polygon)), {60}, {67, 5 /* RGN_COPY */}}, true);
  ASSERT_NE(m, nullptr);
  HENHMETAFILE wmf = ThroughWmf(m);
  ASSERT_NE(wmf, nullptr);
  ImageDC direct(kW, kH);
  const RECT place(0, 0, kW, kH);
  SelectObject(direct, GetStockObject(BLACK_BRUSH));
  SelectObject(direct, GetStockObject(NULL_PEN));
  const POINT tri[] = {{10, 44}, {50, 4}, {90, 44}};
  Polygon(direct, tri, 3);
  for (auto [how, pic] : {std::pair{"EMF", m}, std::pair{"WMF", wmf}}) {
    ImageDC played(kW, kH);
    PlayEnhMetaFile(played, pic, &place);
    std::string where;
    // A WMF keeps a clip region as its box.
    if (pic == m) {
      EXPECT_EQ(Mismatches(direct, played, where), 0) << how << ": first at " << where;
    }
    EXPECT_EQ(played.At(2, 2), kWhite) << how;
    EXPECT_EQ(played.At(100, 30), kWhite) << how;
    EXPECT_EQ(played.At(50, 30), RGB(0, 0, 0)) << how;
  }
  DeleteEnhMetaFile(wmf);
  DeleteEnhMetaFile(m);
  DeleteEnhMetaFile(plain);
}
