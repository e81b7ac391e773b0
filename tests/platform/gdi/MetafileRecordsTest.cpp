// Recording DCs write EMF drawing records (lines, shapes, text as text,
// fonts, pens, brushes, clipping, bitmaps) that outside readers understand;
// playback runs them through the layer: text stays text in a PDF, cosmetic
// pens stay one pixel when stretched while geometric pens and fonts scale;
// untrusted coordinates and sizes cost only what shows.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cairo-pdf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/gdi/GdiCairo.h"
#include "GdiTestUtil.h"
#include "support/PdfTools.h"

using namespace plat;
using namespace gditest;

namespace {

// Works in two calls: a null buffer asks for the size, then the buffer of that size is filled. The
// second call must report the same count, or the caller would work on a half-written image.
std::vector<BYTE> Bits(HENHMETAFILE m) {
  std::vector<BYTE> b(GetEnhMetaFileBits(m, 0, nullptr));
  EXPECT_EQ(GetEnhMetaFileBits(m, UINT(b.size()), b.data()), b.size());
  return b;
}

// One EMF record as Walk cuts it out. Body starts 8 bytes into the record, so an offset taken from
// the EMF structures is 8 less here: byte 76 of a record is Body[68].
struct Record {
  uint32_t Type;
  std::vector<BYTE> Body;  // after type and size
};

// The records of an EMF image, checking that they tile it exactly.
std::vector<Record> Walk(const std::vector<BYTE>& B) {
  std::vector<Record> out;
  uint32_t nBytes = 0, nRecords = 0;
  // The EMF header holds the file's size in bytes at offset 48 and the count of records at 52, so
  // B must be at least 56 bytes long. Both fields are checked against what the walk finds.
  std::memcpy(&nBytes, B.data() + 48, 4);
  std::memcpy(&nRecords, B.data() + 52, 4);
  EXPECT_EQ(nBytes, B.size());
  for (size_t off = 0; off + 8 <= B.size();) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, B.data() + off, 4);
    std::memcpy(&size, B.data() + off + 4, 4);
    EXPECT_TRUE(size >= 8 && size % 4 == 0 && off + size <= B.size()) << "record at " << off;
    // EXPECT_TRUE does not stop the walk, so this does: a size of 0 would loop for ever and one
    // past the end would copy bytes outside B. A size that is merely no multiple of 4 fails the
    // check above but is still walked.
    if (size < 8 || off + size > B.size()) break;
    out.push_back({type, std::vector<BYTE>(B.begin() + long(off) + 8, B.begin() + long(off + size))});
    off += size;
  }
  EXPECT_EQ(out.size(), nRecords);
  return out;
}

// The process id in the name keeps test processes running side by side apart. Within one process
// the same Name gives the same path again, so a test removes its file when done.
std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + Name)).string();
}

// A file that cannot be opened reads as an empty string, so the searches made in the result fail
// instead of this function.
std::string ReadAll(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return S;
}

HFONT Arial(int Height) {
  LOGFONTW lf;
  lf.lfHeight = Height;
  // Copies 12 bytes: five letters of two bytes and the terminating zero. The caller owns the font
  // and deletes it.
  std::memcpy(lf.lfFaceName, u"Arial", 12);
  return CreateFontIndirectW(&lf);
}

// A report-like picture: a clipped frame, a filled box, a line, an ellipse,
// a bitmap and a line of text.
HENHMETAFILE Report(const std::u16string& Caption) {
  // The frame is in hundredths of a millimetre: 52.92 mm / 25.4 * 96 gives 200 pixels. The tests
  // sample fixed pixels, so moving a shape below means moving their sample points too. The caller
  // deletes the returned metafile.
  const RECT frame(0, 0, 5292, 2646);  // 200 x 100 pixels at 96 dpi
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, u"velt\0report\0\0");
  EXPECT_NE(dc, nullptr);
  IntersectClipRect(dc, 0, 0, 190, 100);
  RECT box(5, 5, 60, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &box, red);
  DeleteObject(red);
  HPEN blue = CreatePen(PS_SOLID, 3, kBlue);
  HGDIOBJ oldPen = SelectObject(dc, blue);
  MoveToEx(dc, 70, 10, nullptr);
  LineTo(dc, 180, 10);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HGDIOBJ oldBrush = SelectObject(dc, green);
  Ellipse(dc, 70, 20, 110, 40);
  Rectangle(dc, 120, 20, 150, 40);
  // The old objects go back into the DC before the new ones are deleted, since GDI does not allow
  // deleting a pen or brush that is still selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(green);
  DeleteObject(blue);
  ImageDC tile(4, 4, RGB(255, 200, 0));
  BitBlt(dc, 160, 20, 8, 8, tile, 0, 0, SRCCOPY);
  HFONT font = Arial(-18);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlack);
  TextOutW(dc, 8, 60, Caption.c_str(), int(Caption.size()));
  SelectObject(dc, oldFont);
  DeleteObject(font);
  return CloseEnhMetaFile(dc);
}

// Record type numbers of the EMF format. kDib is the stretched device-independent bitmap, so the
// BitBlt in Report is expected as type 81 and not as the format's own BitBlt record, 76.
constexpr uint32_t kLineTo = 54, kRectangle = 43, kEllipse = 42, kText = 84, kFont = 82, kPen = 38, kBrush = 39,
                   kClip = 75, kDib = 81, kEof = 14;

}  // namespace

TEST(MetafileRecords, RecordingWritesDrawingRecordsThatReadBackEqual) {
  // Latin letters and two Chinese characters, so the text has to survive as UTF-16 and not in an
  // 8-bit code page.
  const std::u16string caption = u"Quarterly 报表";
  HENHMETAFILE m = Report(caption);
  ASSERT_NE(m, nullptr);
  const auto bytes = Bits(m);
  const auto records = Walk(bytes);
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front().Type, uint32_t(EMR_HEADER));
  EXPECT_EQ(records.back().Type, kEof);
  std::map<uint32_t, int> count;
  for (const Record& r : records) ++count[r.Type];
  for (uint32_t t : {kLineTo, kRectangle, kEllipse, kText, kFont, kPen, kBrush, kClip, kDib})
    EXPECT_GE(count[t], 1) << "record type " << t;
  // A shape or text that was recorded as a picture of itself would raise this count above the
  // single BitBlt that Report makes.
  EXPECT_EQ(count[kDib], 1) << "only the bitmap is a bitmap";
  // The text is kept as text, with its font's face.
  for (const Record& r : records) {
    if (r.Type == kText) {
      // 68 is byte 76 of the record, where the fixed part of an EMF text record ends. The check
      // expects the string right there and does not follow the record's own string offset, so a
      // recorder that puts anything in between fails here.
      const std::u16string in(reinterpret_cast<const char16_t*>(r.Body.data() + 68), caption.size());
      EXPECT_EQ(in, caption);
    }
    if (r.Type == kFont) {
      // Skips the 4-byte handle index, then the 28 bytes that come before the face name in a
      // LOGFONTW.
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.Body.data() + 4 + 28), 5), u"Arial");
    }
  }
  // Bytes read back are the same bytes, and draw the same.
  HENHMETAFILE back = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(back, nullptr);
  // Byte for byte: the import may not reorder, drop or rewrite a record, even where the result
  // would draw the same.
  EXPECT_EQ(Bits(back), bytes);
  ImageDC one(200, 100), two(200, 100);
  RECT all(0, 0, 200, 100);
  ASSERT_TRUE(PlayEnhMetaFile(one, m, &all));
  ASSERT_TRUE(PlayEnhMetaFile(two, back, &all));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(one.At(x, y), two.At(x, y)) << x << "," << y;
  // These points lie well inside their shapes, so rounding at an edge cannot move them out:
  // (30,20) in the box from 5,5 to 60,40, (100,10) on the middle row of the 3-pixel pen, (90,30)
  // at the ellipse's centre.
  EXPECT_EQ(one.At(30, 20), kRed);
  EXPECT_EQ(one.At(100, 10), kBlue);
  EXPECT_EQ(one.At(185, 10), kWhite) << "the clip was recorded";
  EXPECT_EQ(one.At(90, 30), RGB(0, 160, 0));
  EXPECT_EQ(one.At(163, 23), RGB(255, 200, 0));
  EXPECT_GT(one.CountNot(kWhite, {8, 60, 150, 85}), 40) << "the text";
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

TEST(MetafileRecords, OutsideReadersReadOurRecords) {
  if (!test_support::HaveTool("emf2svg-conv")) GTEST_SKIP() << "emf2svg-conv is missing";
  HENHMETAFILE m = Report(u"Quarterly");
  const auto bytes = Bits(m);
  const std::string file = TempPath("report.emf"), svg = TempPath("report.svg");
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before the converter opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_EQ(std::system(("emf2svg-conv -i '" + file + "' -o '" + svg + "' >/dev/null 2>&1").c_str()), 0);
  // Lowering the text lets the lower-case search strings below match however the converter spells
  // colours and font names.
  const std::string text = Lower(ReadAll(svg));
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("quarterly"), std::string::npos) << "text as text";
  EXPECT_NE(text.find("arial"), std::string::npos) << "its font";
  EXPECT_NE(text.find("#ff0000"), std::string::npos) << "the red fill";
  EXPECT_NE(text.find("#0000ff"), std::string::npos) << "the blue pen";
  EXPECT_NE(text.find("<image"), std::string::npos) << "the bitmap";
  std::remove(file.c_str());
  std::remove(svg.c_str());
  DeleteEnhMetaFile(m);
}

TEST(MetafileRecords, PlayedIntoAPdfTheTextStaysText) {
  HENHMETAFILE m = Report(u"Quarterly figures");
  const std::string path = TempPath("played.pdf");
  // Cairo sizes a PDF page in points and no device scale is set here, so one device unit is one
  // point and the 600 x 300 in info describes the whole page.
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 600, 300);
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  info.HorzRes = 600;
  info.VertRes = 300;
  HDC dc = CreateSurfaceDC(pdf, &info);
  ASSERT_NE(dc, nullptr);
  RECT place(0, 0, 600, 300);  // three times the picture's size
  EXPECT_TRUE(PlayEnhMetaFile(dc, m, &place));
  // The DC goes before the surface is finished, since Cairo takes no drawing after that. Finishing
  // completes the file, so the status and the text are read only afterwards.
  DeleteDC(dc);
  cairo_surface_finish(pdf);
  EXPECT_EQ(cairo_surface_status(pdf), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(pdf);
  if (test_support::HaveTool("pdftotext")) {
    EXPECT_NE(test_support::PdfText(path).find("Quarterly figures"), std::string::npos);
  }
  std::remove(path.c_str());
  DeleteEnhMetaFile(m);
}

TEST(MetafileRecords, StretchedCosmeticPensStayOnePixelWhileGeometricPensAndFontsScale) {
  const RECT frame(0, 0, 1588, 1588);  // 60 x 60 pixels
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  // Width 0 makes a cosmetic pen, while width 3 makes one that scales with the picture.
  HPEN thin = CreatePen(PS_SOLID, 0, kBlack), thick = CreatePen(PS_SOLID, 3, kBlue);
  HGDIOBJ old = SelectObject(rec, thin);
  MoveToEx(rec, 0, 10, nullptr);
  LineTo(rec, 60, 10);
  SelectObject(rec, thick);
  MoveToEx(rec, 0, 30, nullptr);
  LineTo(rec, 60, 30);
  SelectObject(rec, old);
  DeleteObject(thin);
  DeleteObject(thick);
  HFONT font = Arial(-10);
  // The variable is used again: the first pen was put back above, and from here it holds the DC's
  // first font.
  old = SelectObject(rec, font);
  SetBkMode(rec, TRANSPARENT);
  TextOutW(rec, 2, 40, u"Hg", 2);
  SelectObject(rec, old);
  DeleteObject(font);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  // Counts the pixels of exactly colour C in column X, so a blended edge pixel would not count as
  // part of the line.
  auto rows = [](const ImageDC& dc, int X, COLORREF C, int From, int To) {
    int n = 0;
    for (int y = From; y < To; ++y) n += dc.At(X, y) == C;
    return n;
  };
  ImageDC small(60, 60), big(240, 240);
  // The second place is four times the first: the lines at y 10 and 30 land near 40 and 120, which
  // is why the row ranges below are four times as large too, and the 3-pixel pen becomes 12.
  RECT a(0, 0, 60, 60), b(0, 0, 240, 240);
  PlayEnhMetaFile(small, m, &a);
  PlayEnhMetaFile(big, m, &b);
  EXPECT_EQ(rows(small, 30, kBlack, 0, 20), 1);
  EXPECT_EQ(rows(big, 120, kBlack, 0, 80), 1) << "a cosmetic pen stays one device pixel";
  EXPECT_EQ(rows(small, 30, kBlue, 20, 40), 3);
  EXPECT_EQ(rows(big, 120, kBlue, 80, 160), 12) << "a geometric pen scales";
  auto inkHeight = [](const ImageDC& dc, int Top, int Bottom, int Width) {
    // Starting with the bounds crossed makes an area without ink give a negative height, which the
    // last line turns into 0.
    int lo = Bottom, hi = Top;
    for (int y = Top; y < Bottom; ++y)
      for (int x = 0; x < Width; ++x)
        if (dc.At(x, y) != kWhite) lo = std::min(lo, y), hi = std::max(hi, y + 1);
    return std::max(hi - lo, 0);
  };
  const int textSmall = inkHeight(small, 38, 60, 60), textBig = inkHeight(big, 152, 240, 240);
  ASSERT_GT(textSmall, 4);
  // The exact factor is 4, but glyph heights round to whole pixels at both sizes. With 8 rows in
  // the small picture, 24 to 40 pass in the big one.
  EXPECT_GE(textBig, textSmall * 3) << "fonts scale";
  EXPECT_LE(textBig, textSmall * 5);
  DeleteEnhMetaFile(m);
}


TEST(MetafileRecords, WindowsMetafilesAreWrittenAsRecordsThatDrawTheSame) {
  HENHMETAFILE m = Report(u"Quarterly");
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  ASSERT_GT(wmf.size(), 18u);
  ASSERT_EQ(GetWinMetaFileBits(m, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr), wmf.size());
  // Records that tile the bytes: shapes and text as themselves, the one
  // bitmap as a bitmap.
  std::map<uint16_t, int> count;
  uint32_t words = 0;
  // The WMF header is 18 bytes long and holds the file's size at offset 6, counted in 16-bit
  // words, hence the doubling.
  std::memcpy(&words, wmf.data() + 6, 4);
  EXPECT_EQ(size_t(words) * 2, wmf.size());
  for (size_t off = 18; off + 6 <= wmf.size();) {
    uint32_t size = 0;
    std::memcpy(&size, wmf.data() + off, 4);
    // A record's size is in words too and covers its own 4-byte size and 2-byte function number,
    // so 3 is the least. The check also keeps the loop moving forward.
    ASSERT_GE(size, 3u);
    ++count[uint16_t(wmf[off + 4] | wmf[off + 5] << 8)];
    off += size_t(size) * 2;
  }
  // WMF function numbers, in order: text, rectangle, ellipse, line, font, pen, brush, clip
  // rectangle and the closing record. 0x0F43 below is the stretched bitmap.
  for (uint16_t fn : {0x0A32, 0x041B, 0x0418, 0x0213, 0x02FB, 0x02FA, 0x02FC, 0x0416, 0x0000})
    EXPECT_GE(count[fn], 1) << std::hex << fn;
  EXPECT_EQ(count[0x0F43], 1) << "only the bitmap is a bitmap";
  METAFILEPICT pict = FramePict(m);
  HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &pict);
  ASSERT_NE(back, nullptr);
  for (const RECT& place : {RECT(0, 0, 200, 100), RECT(0, 0, 400, 200)}) {
    ImageDC one(place.Right, place.Bottom), two(place.Right, place.Bottom);
    PlayEnhMetaFile(one, m, &place);
    PlayEnhMetaFile(two, back, &place);
    std::string where;
    EXPECT_EQ(MismatchesWithinAPixel(one, two, 0, where), 0) << place.Right << " wide, at " << where;
  }
  if (test_support::HaveTool("wmf2svg")) {
    const std::string file = TempPath("report.wmf");
    const std::vector<BYTE> placeable = Placeable(wmf, 200, 100);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(placeable.data()), std::streamsize(placeable.size()));
    const std::string svg = test_support::RunCapture("wmf2svg '" + file + "' 2>/dev/null");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Quarterly"), std::string::npos) << "text as text";
    std::remove(file.c_str());
  }
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

TEST(MetafileRecords, HatchAndPatternBrushesAreKept) {
  const RECT frame(0, 0, 1058, 529);  // 40 x 20 pixels
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  // A 2 x 2 checker of red and white, and a blue cross hatch on white.
  ImageDC tile(2, 2, kWhite);
  SetPixel(tile, 0, 0, kRed);
  SetPixel(tile, 1, 1, kRed);
  HBITMAP bm = CreateCompatibleBitmap(tile, 2, 2);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ oldBm = SelectObject(mem, bm);
  BitBlt(mem, 0, 0, 2, 2, tile, 0, 0, SRCCOPY);
  // The bitmap leaves the memory DC before it becomes a brush and is deleted, as a selected bitmap
  // may not be deleted.
  SelectObject(mem, oldBm);
  DeleteDC(mem);
  HBRUSH checker = CreatePatternBrush(bm);
  // Deleted before the fill, so the brush must hold the pattern's pixels by itself.
  DeleteObject(bm);
  RECT left(0, 0, 20, 20), right(20, 0, 40, 20);
  FillRect(rec, &left, checker);
  DeleteObject(checker);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
  FillRect(rec, &right, hatch);
  DeleteObject(hatch);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  std::map<uint32_t, int> count;
  for (const Record& r : Walk(Bits(m))) ++count[r.Type];
  EXPECT_EQ(count[94], 1) << "the pattern as a device-independent pattern brush";
  ImageDC dc(40, 20);
  RECT all(0, 0, 40, 20);
  PlayEnhMetaFile(dc, m, &all);
  // Red lies where x + y is even: (4,4) and (5,5) are red and (5,4) is white, which also shows
  // that the pattern repeats beyond its first 2 x 2 pixels.
  EXPECT_EQ(dc.At(4, 4), kRed);
  EXPECT_EQ(dc.At(5, 4), kWhite);
  EXPECT_EQ(dc.At(5, 5), kRed);
  // The square has 400 pixels. A lost brush would give 0 and a solid fill 400, so both bounds are
  // needed.
  EXPECT_GT(dc.CountNot(kWhite, {20, 0, 40, 20}), 40) << "the hatch's lines";
  EXPECT_LT(dc.CountNot(kWhite, {20, 0, 40, 20}), 200) << "and its gaps";
  DeleteEnhMetaFile(m);
}

TEST(MetafileRecords, ExtendedPensKeepTheirEndsAndDashes) {
  const RECT frame(0, 0, 1058, 1058);  // 40 x 40 pixels
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  LOGBRUSH lb;
  lb.lbStyle = BS_SOLID;
  lb.lbColor = kBlue;
  HPEN flat = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 6, &lb, 0, nullptr);
  const DWORD dashes[2] = {4, 4};
  // The same LOGBRUSH serves both pens; the first took its blue when it was created.
  lb.lbColor = kRed;
  HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 2, &lb, 2, dashes);
  HGDIOBJ old = SelectObject(rec, flat);
  MoveToEx(rec, 10, 10, nullptr);
  LineTo(rec, 30, 10);
  SelectObject(rec, dashed);
  MoveToEx(rec, 0, 30, nullptr);
  LineTo(rec, 40, 30);
  SelectObject(rec, old);
  DeleteObject(flat);
  DeleteObject(dashed);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  for (int scale : {1, 2}) {
    ImageDC dc(40 * scale, 40 * scale);
    RECT all(0, 0, 40 * scale, 40 * scale);
    PlayEnhMetaFile(dc, m, &all);
    // The line starts at x 10 with width 6. A round or square end would reach 3 further, to x 7,
    // and colour x 8.
    EXPECT_EQ(dc.At(8 * scale, 10 * scale), kWhite) << "a flat end, at " << scale;
    EXPECT_EQ(dc.At(12 * scale, 10 * scale), kBlue) << scale;
    int runs = 0;
    for (int x = 1; x < 40 * scale; ++x)
      runs += dc.At(x, 30 * scale) == kRed && dc.At(x - 1, 30 * scale) != kRed;
    // Dashes of 4 with gaps of 4 over 40 units start at 0, 8, 16, 24 and 32. The loop looks for a
    // change to red from x 1 on, so the one at 0 is not counted and 4 remain.
    EXPECT_GE(runs, 4) << "the dashes, at " << scale;
  }
  DeleteEnhMetaFile(m);
}

// Shapes of a hostile EMF whose boxes reach the ends of 32 bits: the Windows
// metafile written from it clamps each edge to its 16-bit range on the side
// it lies, the far edges included (one past INT32_MAX still lies to the right).
TEST(MetafileRecords, WindowsMetafilesClampShapesAtTheEndsOfThirtyTwoBits) {
  constexpr int32_t Min = INT32_MIN, Max = INT32_MAX;
  constexpr uint32_t kRoundRect = 44;
  struct Shape {
    uint32_t Emf;
    uint16_t Wmf;
  } shapes[] = {{kRectangle, 0x041B}, {kEllipse, 0x0418}, {kRoundRect, 0x061C}};
  // In the last box the bottom lies above the top: the expected values keep that order, so edges
  // are clamped one by one and not sorted.
  struct Box {
    int32_t L, T, R, B;
    int16_t WL, WT, WR, WB;  // the written box
  } boxes[] = {
      {Min, Min, Max, Max, -32767, -32767, 32767, 32767},
      {Max, Max, Max, Max, 32767, 32767, 32767, 32767},
      {Min, Min, Min, Min, -32767, -32767, -32767, -32767},
      {0, 0, Max, Min, 0, 0, 32767, -32767},
  };
  for (const Shape& s : shapes)
    for (const Box& b : boxes) {
      SCOPED_TRACE(::testing::Message() << "EMF record " << s.Emf << " box " << b.L << "," << b.T << "," << b.R << "," << b.B);
      const RECT frame(0, 0, 2646, 2646);  // 100 x 100 pixels
      HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
      // A small valid shape is recorded first, then its box is overwritten in the bytes. This
      // gives a well-formed file in which the shape's box alone is extreme.
      if (s.Emf == kRectangle) Rectangle(dc, 11, 12, 13, 14);
      if (s.Emf == kEllipse) Ellipse(dc, 11, 12, 13, 14);
      if (s.Emf == kRoundRect) RoundRect(dc, 11, 12, 13, 14, 4, 4);
      HENHMETAFILE clean = CloseEnhMetaFile(dc);
      std::vector<BYTE> bytes = Bits(clean);
      DeleteEnhMetaFile(clean);
      // The shape's box, rewritten in place.
      bool patched = false;
      for (size_t off = 0; off + 8 <= bytes.size();) {
        uint32_t type = 0, size = 0;
        std::memcpy(&type, bytes.data() + off, 4);
        std::memcpy(&size, bytes.data() + off + 4, 4);
        if (size < 8) break;
        // 24 bytes are the type, the size and the four 32-bit edges. In these three record types
        // the box comes first, so one offset serves them all.
        if (type == s.Emf && size >= 24) {
          const int32_t box[4] = {b.L, b.T, b.R, b.B};
          std::memcpy(bytes.data() + off + 8, box, sizeof box);
          patched = true;
        }
        off += size;
      }
      ASSERT_TRUE(patched);
      HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
      ASSERT_NE(m, nullptr);
      std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
      ASSERT_GT(wmf.size(), 18u);
      ASSERT_EQ(GetWinMetaFileBits(m, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr), wmf.size());
      int found = 0;
      for (size_t off = 18; off + 6 <= wmf.size();) {
        uint32_t size = 0;
        std::memcpy(&size, wmf.data() + off, 4);
        ASSERT_GE(size, 3u);
        const uint16_t fn = uint16_t(wmf[off + 4] | wmf[off + 5] << 8);
        if (fn == s.Wmf) {
          // The box is the last four words, bottom, right, top, left.
          int16_t w[4];
          // WMF stores parameters in reverse, so the box ends the record. Counting from the end
          // skips the two corner words that a rounded rectangle has in front of it.
          std::memcpy(w, wmf.data() + off + size_t(size) * 2 - 8, 8);
          EXPECT_EQ(w[3], b.WL);
          EXPECT_EQ(w[2], b.WT);
          // A right edge that wrapped around on being moved one past INT32_MAX would turn negative
          // and show up here as -32767.
          EXPECT_EQ(w[1], b.WR);
          EXPECT_EQ(w[0], b.WB);
          ++found;
        }
        off += size_t(size) * 2;
      }
      // Exactly one, so a shape that was dropped or written twice fails even if the edges found
      // were right.
      EXPECT_EQ(found, 1);
      ImageDC target(24, 24);
      const RECT all(0, 0, 24, 24);
      PlayEnhMetaFile(target, m, &all);  // and drawn without harm
      DeleteEnhMetaFile(m);
    }
}
