// Writing a picture as Windows metafile records: its EMF records translated
// one by one into their 16-bit counterparts, the coordinates moved to the
// frame's corner and reduced where the picture is too large for 16 bits.
// WMF text is 8-bit: text beyond Latin-1 is written in the code page of a
// character set that holds all of it (the font's own first), with a font of
// that set; what no set here holds becomes '?'.

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/system/AnsiStrings.h"

#include "platform/gdi/GdiMetafileCodec.h"

namespace plat::gdi {

namespace {

// The function numbers that Begin writes into a record. The high byte gives the least number of
// 16-bit parameter words: WMF_LINETO, 0x0213, takes two, and WMF_INTERSECTCLIPRECT, 0x0416, takes
// four. A word list handed to Record has to match that count and the record's own order, which for
// points and boxes is mostly last argument first, so y comes before x.
enum : uint16_t {
  WMF_EOF = 0x0000, WMF_SETBKCOLOR = 0x0201, WMF_SETBKMODE = 0x0102, WMF_SETROP2 = 0x0104,
  WMF_SETPOLYFILLMODE = 0x0106, WMF_SETTEXTALIGN = 0x012E, WMF_SETTEXTCOLOR = 0x0209, WMF_SETWINDOWORG = 0x020B,
  WMF_SETWINDOWEXT = 0x020C, WMF_LINETO = 0x0213, WMF_MOVETO = 0x0214, WMF_SAVEDC = 0x001E, WMF_RESTOREDC = 0x0127,
  WMF_INTERSECTCLIPRECT = 0x0416, WMF_EXCLUDECLIPRECT = 0x0415, WMF_ELLIPSE = 0x0418, WMF_RECTANGLE = 0x041B,
  WMF_ROUNDRECT = 0x061C, WMF_POLYGON = 0x0324, WMF_POLYLINE = 0x0325, WMF_EXTTEXTOUT = 0x0A32,
  WMF_SELECTOBJECT = 0x012D, WMF_DELETEOBJECT = 0x01F0, WMF_CREATEPENINDIRECT = 0x02FA,
  WMF_CREATEFONTINDIRECT = 0x02FB, WMF_CREATEBRUSHINDIRECT = 0x02FC, WMF_STRETCHDIB = 0x0F43,
  WMF_POLYPOLYGON = 0x0538
};

enum Kind { kNone, kPen, kBrush, kFont };

class WmfWriter {
 public:
  // Writes the 18-byte file header first. The file size at byte 6, the object count at 10 and the
  // largest record at 12 are zeros here, because they are known only when Finish fills them in.
  WmfWriter(double OrgX, double OrgY, double Reduce) : FOrgX(OrgX), FOrgY(OrgY), FReduce(Reduce) {
    O.Put(WORD(1)), O.Put(WORD(9)), O.Put(WORD(0x300)), O.Put(DWORD(0)), O.Put(WORD(0)), O.Put(DWORD(0));
    O.Put(WORD(0));
  }
  // Coordinates in 64 bits: a far edge one past INT32_MAX still clamps.
  int16_t X(int64_t V) const { return Clamp((double(V) - FOrgX) / FReduce); }
  int16_t Y(int64_t V) const { return Clamp((double(V) - FOrgY) / FReduce); }
  // For widths, heights and advances: scaled like X and Y but not moved to the frame's corner. The
  // sign survives, so with a reduction of 2 a font height of -24 becomes -12.
  int16_t Len(int64_t V) const { return Clamp(double(V) / FReduce); }
  void Record(uint16_t Fn, std::initializer_list<int16_t> Words) {
    Begin(Fn);
    for (int16_t w : Words) O.Put(w);
    End();
  }
  // Opens a record with a size of 0 that End fills in. There is one FStart, so records cannot
  // nest: whatever writes records of its own, such as Select, has to run before Begin or after
  // End.
  void Begin(uint16_t Fn) {
    FStart = O.B.size();
    O.Put(DWORD(0)), O.Put(Fn);
  }
  // The size counts 16-bit words and includes the size field and function number: a record with
  // two parameters has 4 + 2 + 4 bytes, so 5 words. The padding keeps the division exact after odd
  // byte data.
  void End() {
    O.Pad(2);
    const DWORD words = DWORD((O.B.size() - FStart) / 2);
    O.PutAt(FStart, words);
    FMax = std::max(FMax, words);
  }
  void Colour(uint16_t Fn, uint32_t C) {
    Begin(Fn);
    O.Put(DWORD(C & 0xFFFFFF));
    End();
  }
  // A creation record takes the lowest free slot; the EMF index names it.
  void Created(uint32_t EmfIndex, Kind K) {
    // A player numbers objects the same way, by the lowest free slot, so this table has to stay in
    // step with the records written. With slots 0, 1 and 2 taken and 1 deleted, the next object
    // gets 1 again. The table never shrinks, so its length is the peak count that Finish needs.
    size_t slot = std::find(FSlots.begin(), FSlots.end(), false) - FSlots.begin();
    if (slot == FSlots.size()) FSlots.push_back(false);
    FSlots[slot] = true;
    FMap[EmfIndex] = {int(slot), K};
  }
  // An index with no object writes nothing, so callers may delete before every creation without
  // asking. They need to: Created overwrites the map entry, and the old object's slot would stay
  // taken for good.
  void Delete(uint32_t EmfIndex) {
    auto it = FMap.find(EmfIndex);
    if (it == FMap.end()) return;
    Record(WMF_DELETEOBJECT, {int16_t(it->second.first)});
    FSlots[size_t(it->second.first)] = false;
    // A freed slot may soon hold an object of another kind, and ResetClip must not select it as
    // this one.
    for (int& cur : FCurrent)
      if (cur == it->second.first) cur = -1;
    FMap.erase(it);
  }
  void Select(uint32_t EmfIndex);
  void Clip(const TRect* Box, bool Exclude);
  // The EMF fonts by index, and the one selected last (none: the stock).
  std::map<uint32_t, LOGFONTW> Fonts;
  std::optional<uint32_t> Font;
  // The pen and brush selected last, as EMF indexes (stock ones flagged).
  uint32_t Pen = 0x80000000u | BLACK_PEN, Brush = 0x80000000u | WHITE_BRUSH;
  // WMF has no paths: a path's figures are kept until the path is drawn,
  // then written as shapes.
  struct Figure {
    // Already moved and reduced by X and Y, ready to be written.
    std::vector<std::pair<int16_t, int16_t>> Pts;
    // A closed figure takes no more points, and a stroke writes it as a polygon instead of a
    // polyline.
    bool Closed = false;
  };
  // True only between the begin and the end of a path. The figures outlive it, since the record
  // that draws the path comes after its end.
  bool InPath = false;
  std::vector<Figure> Figures;
  void ResetClip();
  void Restore(int Which);
  std::vector<BYTE> Finish();
  // Open to the Put functions, which write a record's contents between Begin and End.
  Out O;
  // What the next records depend on, kept to restore it after a clip ends.
  uint32_t Text = 0, Bk = 0xFFFFFF;
  // These start as a device context's defaults, so ResetClip restores the right state even when
  // the picture never set it.
  int16_t BkMode = OPAQUE, Rop2 = R2_COPYPEN, PolyFill = ALTERNATE, Align = 0;

 private:
  // NaN is caught first, because converting it to an integer is undefined. Anything too far out
  // sticks to the edge: 40000 becomes 32767.
  static int16_t Clamp(double V) {
    return std::isnan(V) ? 0 : int16_t(std::clamp(std::round(V), -32767.0, 32767.0));
  }
  uint32_t Stock(int Index);
  double FOrgX, FOrgY, FReduce;
  size_t FStart = 0;
  DWORD FMax = 0;
  std::vector<bool> FSlots;
  std::map<uint32_t, std::pair<int, Kind>> FMap;
  // Indexed by Kind; -1 means nothing of that kind has been selected, or that it was deleted
  // since.
  int FCurrent[4] = {-1, -1, -1, -1};  // the slot selected of each kind
  int FStockTemp[4] = {-1, -1, -1, -1};
  // True while a saved level opened by Clip, not by the picture, is on the player's stack.
  bool FClipSaved = false;
  uint32_t FNextStock = 0x40000000u;  // EMF indexes for stand-ins of stock objects
};

// WMF has no stock objects: an equivalent is made and dropped when another
// object of its kind is selected.
uint32_t WmfWriter::Stock(int Index) {
  const uint32_t id = FNextStock++;
  if (Index >= WHITE_BRUSH && Index <= NULL_BRUSH) {
    // Indexed by the stock number, white 0 to black 4. NULL_BRUSH is 5 and is held to the last
    // entry, where the colour does not matter.
    static const uint32_t kGrey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    Record(WMF_CREATEBRUSHINDIRECT, {int16_t(Index == NULL_BRUSH ? BS_NULL : BS_SOLID),
                                      int16_t(kGrey[std::min(Index, 4)] & 0xFFFF), int16_t(kGrey[std::min(Index, 4)] >> 16), 0});
    Created(id, kBrush);
  } else if (Index >= WHITE_PEN && Index <= NULL_PEN) {
    const uint32_t c = Index == WHITE_PEN ? 0xFFFFFF : 0;
    Record(WMF_CREATEPENINDIRECT, {int16_t(Index == NULL_PEN ? PS_NULL : PS_SOLID), 0, 0, int16_t(c & 0xFFFF), int16_t(c >> 16)});
    Created(id, kPen);
  } else {
    return 0;  // fonts: the target's own stays
  }
  return id;
}

void WmfWriter::Select(uint32_t EmfIndex) {
  if (EmfIndex & 0x80000000u) {
    const uint32_t stock = EmfIndex & 0x7FFFFFFF;
    if (stock >= OEM_FIXED_FONT && stock <= DEFAULT_GUI_FONT) Font.reset();
    if (stock <= NULL_BRUSH) Brush = EmfIndex;
    if (stock >= WHITE_PEN && stock <= NULL_PEN) Pen = EmfIndex;
    EmfIndex = Stock(int(stock));
    if (!EmfIndex) return;
  }
  auto it = FMap.find(EmfIndex);
  if (it == FMap.end()) return;
  const auto [slot, kind] = it->second;
  if (kind == kFont) Font = EmfIndex;
  if (kind == kPen && EmfIndex < 0x40000000u) Pen = EmfIndex;
  if (kind == kBrush && EmfIndex < 0x40000000u) Brush = EmfIndex;
  Record(WMF_SELECTOBJECT, {int16_t(slot)});
  FCurrent[kind] = slot;
  // A stock stand-in no longer selected goes.
  const int old = FStockTemp[kind];
  FStockTemp[kind] = EmfIndex >= 0x40000000u ? slot : -1;
  if (old >= 0 && old != slot) {
    for (auto& [id, entry] : FMap)
      if (entry.first == old) {
        // Delete erases the very entry the loop stands on, so the loop has to end at once.
        Delete(id);
        break;
      }
  }
}

// Clips are kept in a saved level of their own, so that one can end.
void WmfWriter::ResetClip() {
  if (!FClipSaved) return;
  // -1 takes back the most recent save, which is the one made by Clip: Restore and the EMR_SAVEDC
  // case both close that level before the picture's own levels change.
  Record(WMF_RESTOREDC, {-1});
  FClipSaved = false;
  // Restoring took back what was chosen since: choose it again.
  for (int k = kPen; k <= kFont; ++k)
    if (FCurrent[k] >= 0) Record(WMF_SELECTOBJECT, {int16_t(FCurrent[k])});
  Colour(WMF_SETTEXTCOLOR, Text);
  Colour(WMF_SETBKCOLOR, Bk);
  Record(WMF_SETBKMODE, {BkMode});
  Record(WMF_SETROP2, {Rop2});
  Record(WMF_SETPOLYFILLMODE, {PolyFill});
  Record(WMF_SETTEXTALIGN, {Align});
}

// Only the first clip saves a level; later ones narrow the clip inside it until ResetClip ends
// them all together. Without a Box just the level is opened.
void WmfWriter::Clip(const TRect* Box, bool Exclude) {
  if (!FClipSaved) {
    Record(WMF_SAVEDC, {});
    FClipSaved = true;
  }
  if (!Box) return;
  Record(Exclude ? WMF_EXCLUDECLIPRECT : WMF_INTERSECTCLIPRECT,
         {Y(Box->Bottom), X(Box->Right), Y(Box->Top), X(Box->Left)});
}

// The level added by Clip is closed first, so that a relative count such as -1 reaches the
// picture's own save and not this writer's.
void WmfWriter::Restore(int Which) {
  ResetClip();
  Record(WMF_RESTOREDC, {int16_t(std::clamp(Which, -32767, 32767))});
}

// To be called once and last, as it moves the buffer out. The end record goes in before the header
// is filled, because the file size, counted in words, and the largest record have to include it.
std::vector<BYTE> WmfWriter::Finish() {
  ResetClip();
  Record(WMF_EOF, {});
  O.PutAt(6, DWORD(O.B.size() / 2));
  O.PutAt(10, WORD(std::max<size_t>(FSlots.size(), 1)));
  O.PutAt(12, FMax);
  return std::move(O.B);
}

// Created follows the finished record, so the slot it takes is the one the player gives this font.
void PutFont(WmfWriter& W, const LOGFONTW& lf, uint32_t EmfIndex) {
  W.Begin(WMF_CREATEFONTINDIRECT);
  W.O.Put(W.Len(lf.lfHeight)), W.O.Put(W.Len(lf.lfWidth));
  W.O.Put(int16_t(std::clamp<LONG>(lf.lfEscapement, -3600, 3600))), W.O.Put(int16_t(std::clamp<LONG>(lf.lfOrientation, -3600, 3600)));
  W.O.Put(int16_t(std::clamp<LONG>(lf.lfWeight, 0, 1000)));
  for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                 lf.lfQuality, lf.lfPitchAndFamily})
    W.O.Put(b);
  // The face name is a fixed 32 bytes whose last is zero. A character beyond Latin-1 is written as
  // zero too, which ends the name there for a reader.
  for (int i = 0; i < 32; ++i) W.O.Put(BYTE(i < 31 && lf.lfFaceName[i] < 256 ? lf.lfFaceName[i] : 0));
  W.End();
  W.Created(EmfIndex, kFont);
}

// Reads the 92-byte LOGFONTW at offset 12 and keeps it unreduced in Fonts, from which PutText can
// make the same font with another character set.
void PutFont(WmfWriter& W, const Bytes& R, size_t Off, size_t Len) {
  if (Len < 12 + 92) return;
  LOGFONTW lf;
  std::memcpy(&lf, R.P + Off + 12, std::min<size_t>(sizeof lf, 92));
  W.Fonts[R.U32(Off + 8)] = lf;
  PutFont(W, lf, R.U32(Off + 8));
}

// The code page that holds every character of Text: the font's set's, the
// system's, then the others'; 0 when Latin-1 does or none does.
int TextCodePage(const std::u16string& Text, BYTE FontCharset) {
  if (std::all_of(Text.begin(), Text.end(), [](char16_t c) { return c < 256; })) return 0;
  auto holds = [&](int Cp) {
    // CharsetCodePage gives 0 for a set without a page, hence the test for a positive number.
    return Cp > 0 && IsCodePageSupported(Cp) &&
           std::all_of(Text.begin(), Text.end(), [&](char16_t c) { return CharCodeInPage(c, Cp) >= 0; });
  };
  // A page without a character set in the table is passed over, because no font could be made to
  // match it; a system page of 1252 is such a case.
  for (int cp : {CharsetCodePage(FontCharset), GetSystemCodePage()})
    if (CodePageCharset(cp) && holds(cp)) return cp;
  // The first page that holds the whole text wins, so the order decides where several would do.
  // Every page listed has a character set in the table, so PutText can make its font.
  for (int cp : {936, 950, 932, 949, 1251, 1250, 1253, 1254, 1255, 1256, 1257, 1258, 874})
    if (holds(cp)) return cp;
  return 0;
}

void PutText(WmfWriter& W, const Bytes& R, size_t Off, size_t Len) {
  if (Len < 76) return;
  const uint32_t chars = R.U32(Off + 44), offString = R.U32(Off + 48), options = R.U32(Off + 52), offDx = R.U32(Off + 72);
  // Offsets are compared by subtraction, after offString is known to lie within Len, so large
  // values cannot wrap around. With at most 16383 characters of two bytes each, the byte count is
  // at most 32766 and fits 16 bits.
  if (chars == 0 || chars > 16383 || offString > Len || size_t(chars) * 2 > Len - offString) return;
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), R.P + Off + offString, size_t(chars) * 2);
  // An offset below 76 would lie in the fixed part of the record; then no advances are written and
  // the player spaces the text itself.
  const bool hasDx = offDx >= 76 && offDx <= Len && size_t(chars) * 4 <= Len - offDx;
  // The bytes, and each byte's advance: a double-byte character's goes on
  // its first byte.
  std::string bytes;
  std::vector<int32_t> dx;
  auto font = W.Font ? W.Fonts.find(*W.Font) : W.Fonts.end();
  // With no font of the picture selected, a zeroed LOGFONTW serves, whose character set 0 is ANSI.
  LOGFONTW lf = font != W.Fonts.end() ? font->second : LOGFONTW();
  const int cp = TextCodePage(text, lf.lfCharSet);
  for (uint32_t i = 0; i < chars; ++i) {
    const char16_t c = text[i];
    // A code above 0xFF is a double-byte character and goes out lead byte first. In page 932 the
    // code 0x82A0 gives the bytes 82 A0, and an advance of 10 becomes 10, 0.
    const int code = cp ? CharCodeInPage(c, cp) : c < 256 ? int(c) : '?';
    if (code > 0xFF) bytes.push_back(char(code >> 8));
    bytes.push_back(char(code & 0xFF));
    if (hasDx) {
      dx.push_back(R.I32(Off + offDx + 4 * size_t(i)));
      if (code > 0xFF) dx.push_back(0);
    }
  }
  // A font of the code page's set for this text, when the selected one
  // is of another.
  const bool ownFont = cp && lf.lfCharSet != CodePageCharset(cp);
  const uint32_t temp = 0x3FFFFFFFu;
  if (ownFont) {
    lf.lfCharSet = CodePageCharset(cp);
    W.Fonts[temp] = lf;
    PutFont(W, lf, temp);
    W.Select(temp);
  }
  const bool rect = options & (ETO_OPAQUE | ETO_CLIPPED);
  W.Begin(WMF_EXTTEXTOUT);
  // The count is in bytes, not characters, and so matches the advances written after the text.
  W.O.Put(W.Y(R.I32(Off + 40))), W.O.Put(W.X(R.I32(Off + 36))), W.O.Put(int16_t(bytes.size()));
  W.O.Put(int16_t(options & (ETO_OPAQUE | ETO_CLIPPED)));
  // The rectangle is present only when one of the two flags is set. It runs left, top, right,
  // bottom, unlike the reversed order of the box records.
  if (rect)
    W.O.Put(W.X(R.I32(Off + 56))), W.O.Put(W.Y(R.I32(Off + 60))), W.O.Put(W.X(R.I32(Off + 64))), W.O.Put(W.Y(R.I32(Off + 68)));
  W.O.Bytes(bytes.data(), bytes.size());
  W.O.Pad(2);
  for (int32_t d : dx) W.O.Put(W.Len(d));
  W.End();
  if (ownFont) {
    // The former font is selected before the temporary one is deleted, which also points W.Font
    // back to it. The iterator is still good, since inserting into a map leaves others valid.
    if (font != W.Fonts.end()) W.Select(font->first);
    W.Delete(temp);
    W.Fonts.erase(temp);
    // With no former font to select, W.Font would still name the font just erased.
    if (font == W.Fonts.end()) W.Font.reset();
  }
}


void PutPoints(WmfWriter& W, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  const bool shorts = Type == EMR_POLYGON16 || Type == EMR_POLYLINE16 || Type == EMR_POLYLINETO16;
  const size_t each = shorts ? 4 : 8;
  const uint32_t n = R.U32(Off + 24);
  // Len is tested first so that Len - 28 cannot wrap. Dividing the room by the point size, instead
  // of multiplying the count, rules out overflow as well.
  if (Len < 28 || n == 0 || n > (Len - 28) / each || n > 16000) return;
  auto pt = [&](uint32_t i) {
    const size_t at = Off + 28 + i * each;
    return shorts ? std::pair{W.X(R.I16(at)), W.Y(R.I16(at + 2))} : std::pair{W.X(R.I32(at)), W.Y(R.I32(at + 4))};
  };
  if (W.InPath) {
    const bool to = Type == EMR_POLYLINETO || Type == EMR_POLYLINETO16;
    // A "to" record carries on the last open figure; a polygon or polyline starts a new one, as
    // does a "to" record that finds none open.
    if (!to || W.Figures.empty() || W.Figures.back().Closed) W.Figures.push_back({});
    W.Figures.back().Closed = Type == EMR_POLYGON || Type == EMR_POLYGON16;
    for (uint32_t i = 0; i < n && W.Figures.back().Pts.size() < 16000; ++i) W.Figures.back().Pts.push_back(pt(i));
    return;
  }
  if (Type == EMR_POLYLINETO || Type == EMR_POLYLINETO16) {
    // No record here draws a run of lines from the current position, so each point becomes a line
    // of its own, y first.
    for (uint32_t i = 0; i < n; ++i) {
      const auto [x, y] = pt(i);
      W.Record(WMF_LINETO, {y, x});
    }
    return;
  }
  // Here the point count comes first and each point is x before y, the reverse of the line and
  // move records.
  W.Begin(Type == EMR_POLYGON || Type == EMR_POLYGON16 ? WMF_POLYGON : WMF_POLYLINE);
  W.O.Put(int16_t(n));
  for (uint32_t i = 0; i < n; ++i) {
    const auto [x, y] = pt(i);
    W.O.Put(x), W.O.Put(y);
  }
  W.End();
}

// A drawn path as shapes: a fill as one polygon of all figures without a
// pen, a stroke as lines and outlines without a brush, both as the polygon
// with both.
void PutPath(WmfWriter& W, uint32_t Type) {
  std::vector<WmfWriter::Figure> figures;
  // A figure with a single point, as left by a move followed by another move, draws nothing and is
  // dropped.
  for (auto& f : W.Figures)
    if (f.Pts.size() >= 2) figures.push_back(std::move(f));
  W.Figures.clear();
  W.InPath = false;
  if (figures.empty()) return;
  // Noted before the null objects are selected, because Select overwrites W.Pen and W.Brush.
  const uint32_t pen = W.Pen, brush = W.Brush;
  if (Type == EMR_FILLPATH) W.Select(0x80000000u | NULL_PEN);
  if (Type == EMR_STROKEPATH) {
    W.Select(0x80000000u | NULL_BRUSH);
    for (const auto& f : figures) {
      W.Begin(f.Closed ? WMF_POLYGON : WMF_POLYLINE);
      W.O.Put(int16_t(f.Pts.size()));
      for (auto [x, y] : f.Pts) W.O.Put(x), W.O.Put(y);
      W.End();
    }
  } else {
    size_t total = 0;
    for (const auto& f : figures) total += f.Pts.size();
    // Past these limits the fill is left out as a whole; a figure count of up to 8000 also fits
    // its 16-bit field.
    if (figures.size() <= 8000 && total <= 120000) {
      W.Begin(WMF_POLYPOLYGON);
      W.O.Put(int16_t(figures.size()));
      // All the point counts come before the first point, hence the two passes over the figures.
      for (const auto& f : figures) W.O.Put(int16_t(f.Pts.size()));
      for (const auto& f : figures)
        for (auto [x, y] : f.Pts) W.O.Put(x), W.O.Put(y);
      W.End();
    }
  }
  if (W.Pen != pen) W.Select(pen);
  if (W.Brush != brush) W.Select(brush);
}

void PutDib(WmfWriter& W, const Bytes& R, size_t Off, size_t Len) {
  if (Len < 80) return;
  const uint32_t offBmi = R.U32(Off + 48), cbBmi = R.U32(Off + 52), offBits = R.U32(Off + 56), cbBits = R.U32(Off + 60);
  // Both parts are checked to lie within the record before anything is read from them or copied.
  if (offBmi > Len || cbBmi > Len - offBmi || offBits > Len || cbBits > Len - offBits) return;
  if (!SaneDib(R, Off + offBmi, cbBmi, cbBits)) return;
  const int32_t x = R.I32(Off + 24), y = R.I32(Off + 28), w = R.I32(Off + 72), h = R.I32(Off + 76);
  W.Begin(WMF_STRETCHDIB);
  W.O.Put(DWORD(R.U32(Off + 68))), W.O.Put(int16_t(DIB_RGB_COLORS));
  // The source box is in the bitmap's own pixels, so it is neither moved nor reduced, only held to
  // 16 bits. It goes out as height, width, y, x.
  for (int32_t v : {R.I32(Off + 44), R.I32(Off + 40), R.I32(Off + 36), R.I32(Off + 32)})
    W.O.Put(int16_t(std::clamp(v, -32767, 32767)));
  W.O.Put(W.Len(h)), W.O.Put(W.Len(w)), W.O.Put(W.Y(y)), W.O.Put(W.X(x));
  // The bits follow the bitmap header directly here, while the EMF record finds each by its own
  // offset.
  W.O.Bytes(R.P + Off + offBmi, cbBmi);
  W.O.Bytes(R.P + Off + offBits, cbBits);
  W.End();
}

// The caller has checked only that the record lies within the picture and has at least 8 bytes.
// Types without a case below are left out of the result.
void PutRecord(WmfWriter& W, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  auto i32 = [&](size_t at) { return R.I32(Off + at); };
  switch (Type) {
    // The colour is kept in the same step as it is written, here and in the modes below, so that
    // ResetClip can repeat it.
    case EMR_SETTEXTCOLOR: W.Colour(WMF_SETTEXTCOLOR, W.Text = R.U32(Off + 8)); break;
    case EMR_SETBKCOLOR: W.Colour(WMF_SETBKCOLOR, W.Bk = R.U32(Off + 8)); break;
    case EMR_SETBKMODE: W.Record(WMF_SETBKMODE, {W.BkMode = int16_t(i32(8))}); break;
    case EMR_SETROP2: W.Record(WMF_SETROP2, {W.Rop2 = int16_t(i32(8))}); break;
    case EMR_SETPOLYFILLMODE: W.Record(WMF_SETPOLYFILLMODE, {W.PolyFill = int16_t(i32(8))}); break;
    case EMR_SETTEXTALIGN: W.Record(WMF_SETTEXTALIGN, {W.Align = int16_t(i32(8))}); break;
    case EMR_MOVETOEX:
      // Inside a path a move starts a new figure with this point as its first.
      if (W.InPath) W.Figures.push_back({{{W.X(i32(8)), W.Y(i32(12))}}, false});
      else W.Record(WMF_MOVETO, {W.Y(i32(12)), W.X(i32(8))});
      break;
    case EMR_LINETO:
      if (!W.InPath) {
        W.Record(WMF_LINETO, {W.Y(i32(12)), W.X(i32(8))});
      } else if (!W.Figures.empty() && !W.Figures.back().Closed && W.Figures.back().Pts.size() < 16000) {
        W.Figures.back().Pts.push_back({W.X(i32(8)), W.Y(i32(12))});
      }
      break;
    case EMR_BEGINPATH: W.InPath = true, W.Figures.clear(); break;
    case EMR_ENDPATH: W.InPath = false; break;
    case EMR_ABORTPATH: W.InPath = false, W.Figures.clear(); break;
    case EMR_CLOSEFIGURE:
      if (!W.Figures.empty()) W.Figures.back().Closed = true;
      break;
    case EMR_FILLPATH: case EMR_STROKEPATH: case EMR_STROKEANDFILLPATH: PutPath(W, Type); break;
    case EMR_RECTANGLE: case EMR_ELLIPSE: case EMR_ROUNDRECT: {
      // The EMF box includes its far edges; the WMF one does not.
      const int16_t l = W.X(i32(8)), t = W.Y(i32(12)), r = W.X(int64_t(i32(16)) + 1), b = W.Y(int64_t(i32(20)) + 1);
      // The corner's height goes before its width. A record too short to hold the corner size is
      // skipped.
      if (Type == EMR_ROUNDRECT && Len >= 32) W.Record(WMF_ROUNDRECT, {W.Len(i32(28)), W.Len(i32(24)), b, r, t, l});
      else if (Type != EMR_ROUNDRECT) W.Record(Type == EMR_RECTANGLE ? WMF_RECTANGLE : WMF_ELLIPSE, {b, r, t, l});
      break;
    }
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYGON16: case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
      PutPoints(W, R, Off, Len, Type);
      break;
    case EMR_CREATEPEN:
      if (Len < 28) break;
      // Deleted before the new record is written, so that the freed slot can be the one the player
      // gives the new pen.
      W.Delete(R.U32(Off + 8));
      // Widths up to 1 are not reduced, and negative ones become 0. Wider pens shrink with the
      // picture but stay at least 1: with a reduction of 4, 12 becomes 3.
      W.Record(WMF_CREATEPENINDIRECT, {int16_t(R.U32(Off + 12) & 0xFF), i32(16) <= 1 ? int16_t(std::max(i32(16), 0)) : std::max<int16_t>(W.Len(i32(16)), 1), 0,
                                       int16_t(R.U32(Off + 24) & 0xFFFF), int16_t((R.U32(Off + 24) >> 16) & 0xFF)});
      W.Created(R.U32(Off + 8), kPen);
      break;
    case EMR_EXTCREATEPEN: {
      // Ends and joins fit the 16-bit style; user dashes do not.
      if (Len < 52) break;
      W.Delete(R.U32(Off + 8));
      const uint32_t style = R.U32(Off + 28), colour = R.U32(Off + 40);
      const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
      const int16_t dash = int16_t((style & PS_STYLE_MASK) == PS_USERSTYLE ? PS_DASH : style & PS_STYLE_MASK);
      // The mask keeps the end and join bits and drops the type bits above them, which do not fit.
      // Only a geometric pen has a width to reduce; the others get 1.
      W.Record(WMF_CREATEPENINDIRECT, {int16_t((style & 0xFF00) | uint16_t(dash)),
                                       geometric ? std::max<int16_t>(W.Len(i32(32)), 1) : int16_t(1), 0,
                                       int16_t(colour & 0xFFFF), int16_t((colour >> 16) & 0xFF)});
      W.Created(R.U32(Off + 8), kPen);
      break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT: {
      // A pattern becomes the colour of its first pixel.
      if (Len < 32) break;
      W.Delete(R.U32(Off + 8));
      const uint32_t offBits = R.U32(Off + 24), cbBits = R.U32(Off + 28);
      // When the bits are missing, shorter than four bytes or outside the record, the brush is
      // black.
      const uint32_t colour = offBits <= Len && cbBits >= 4 && cbBits <= Len - offBits ? R.U32(Off + offBits) : 0;
      // Red and blue change places, from the bitmap's order to that of a COLORREF: 0xFF8000
      // becomes 0x0080FF.
      const uint32_t rgb = ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
      W.Record(WMF_CREATEBRUSHINDIRECT, {int16_t(BS_SOLID), int16_t(rgb & 0xFFFF), int16_t(rgb >> 16), 0});
      W.Created(R.U32(Off + 8), kBrush);
      break;
    }
    case EMR_CREATEBRUSHINDIRECT:
      if (Len < 24) break;
      W.Delete(R.U32(Off + 8));
      W.Record(WMF_CREATEBRUSHINDIRECT, {int16_t(R.U32(Off + 12)), int16_t(R.U32(Off + 16) & 0xFFFF),
                                         int16_t((R.U32(Off + 16) >> 16) & 0xFF), int16_t(R.U32(Off + 20))});
      W.Created(R.U32(Off + 8), kBrush);
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      W.Delete(R.U32(Off + 8));
      PutFont(W, R, Off, Len);
      break;
    case EMR_SELECTOBJECT: W.Select(R.U32(Off + 8)); break;
    case EMR_DELETEOBJECT: W.Delete(R.U32(Off + 8)); break;
    case EMR_EXTTEXTOUTW: PutText(W, R, Off, Len); break;
    case EMR_STRETCHDIBITS: PutDib(W, R, Off, Len); break;
    // The clip level is closed first, so that the picture's saves never nest inside it and their
    // restores still match.
    case EMR_SAVEDC: W.ResetClip(), W.Record(WMF_SAVEDC, {}); break;
    case EMR_RESTOREDC: W.Restore(i32(8)); break;
    case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT: {
      const TRect box(i32(8), i32(12), i32(16), i32(20));
      W.Clip(&box, Type == EMR_EXCLUDECLIPRECT);
      break;
    }
    case EMR_EXTSELECTCLIPRGN: {
      // A region becomes its box.
      const uint32_t cb = R.U32(Off + 8), mode = R.U32(Off + 12);
      // A copy replaces the clip, so the earlier one ends first. When no region data follows, the
      // picture is left unclipped.
      if (mode == kRgnCopy) W.ResetClip();
      // The region's header takes 32 bytes from offset 16, and its bounding box lies 16 bytes into
      // that.
      if (cb >= 32 && Len >= 16 + 32 && cb <= Len - 16) {
        const TRect box(i32(16 + 16), i32(16 + 20), i32(16 + 24), i32(16 + 28));
        W.Clip(&box, false);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

namespace {
// Character sets and their code pages.
constexpr std::pair<BYTE, int> kCharsetPages[] = {
    {SHIFTJIS_CHARSET, 932}, {HANGEUL_CHARSET, 949},  {GB2312_CHARSET, 936}, {CHINESEBIG5_CHARSET, 950},
    {GREEK_CHARSET, 1253},   {TURKISH_CHARSET, 1254}, {163, 1258},           {HEBREW_CHARSET, 1255},
    {ARABIC_CHARSET, 1256},  {BALTIC_CHARSET, 1257},  {RUSSIAN_CHARSET, 1251}, {THAI_CHARSET, 874},
    {EASTEUROPE_CHARSET, 1250}};
}  // namespace

// 0 means the set has no page here; WmfTextOf then reads the bytes as Latin-1.
int CharsetCodePage(BYTE Charset) {
  for (auto [set, page] : kCharsetPages)
    if (set == Charset) return page;
  return 0;
}

// 0 means no set here; it is also the value of ANSI_CHARSET, so callers have to take it as "none".
BYTE CodePageCharset(int CodePage) {
  for (auto [set, page] : kCharsetPages)
    if (page == CodePage) return set;
  return 0;
}

// The way back from PutText's bytes. Dx comes in with an advance per byte and leaves with one per
// character; if it is empty, it stays empty.
std::u16string WmfTextOf(const BYTE* P, size_t N, BYTE Charset, std::vector<INT>& Dx) {
  const int cp = CharsetCodePage(Charset);
  std::u16string out;
  std::vector<INT> dx;
  const bool doubleByte = cp == 932 || cp == 936 || cp == 949 || cp == 950;
  for (size_t i = 0; i < N;) {
    size_t n = 1;
    char16_t c = P[i];  // Latin-1 without a code page
    if (cp && P[i] >= 0x80) {
      UnicodeString one;
      // A pair is tried first and accepted only if it makes one valid character; otherwise the
      // byte is read alone, so a stray lead byte does not swallow its neighbour.
      if (doubleByte && i + 1 < N) one = AnsiToUnicode(AnsiString(reinterpret_cast<const char*>(P + i), 2), cp);
      if (one.size() == 1 && one[0] != 0xFFFD) {
        n = 2;
      } else {
        one = AnsiToUnicode(AnsiString(reinterpret_cast<const char*>(P + i), 1), cp);
      }
      c = one.size() == 1 ? one[0] : u'?';
    }
    out.push_back(c);
    if (!Dx.empty()) {
      int64_t sum = 0;
      // Bytes 82 A0 in page 932 with advances 10 and 0 become one character with 10. Bytes past
      // the end of a short Dx add nothing.
      for (size_t k = i; k < i + n && k < Dx.size(); ++k) sum += Dx[k];
      dx.push_back(INT(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    }
    i += n;
  }
  Dx = std::move(dx);
  return out;
}

std::vector<BYTE> EmfToWmf(const Bytes& R, const EnhMetaObj& M) {
  // The frame's corner becomes the origin; larger pictures are reduced to
  // fit 16-bit coordinates.
  const double w = M.FrameRight - M.FrameLeft, h = M.FrameBottom - M.FrameTop;
  // A whole factor, at least 1: a picture 100000 wide gives ceil(3.125) = 4 and is written 25000
  // wide. An empty frame gives 1.
  const double reduce = std::max(1.0, std::ceil(std::max(w, h) / 32000.0));
  WmfWriter out(M.FrameLeft, M.FrameTop, reduce);
  // The origin is zero because X and Y already take off the frame's corner.
  out.Record(WMF_SETWINDOWORG, {0, 0});
  // Height before width, and at least 1 each, as an extent of zero could not be scaled.
  out.Record(WMF_SETWINDOWEXT, {int16_t(std::clamp(std::lround(h / reduce), 1L, 32767L)),
                                int16_t(std::clamp(std::lround(w / reduce), 1L, 32767L))});
  // The size the header claims counts only as far as there are bytes to back it.
  const size_t total = std::min<size_t>(M.Header.nBytes, R.N);
  // The field at byte 4 is the header record's own length, so the walk starts at the record after
  // it.
  for (size_t off = R.U32(4); off + 8 <= total;) {
    const uint32_t type = R.U32(off), len = R.U32(off + 4);
    // A length below 8 could stall the walk, and one beyond the end would read outside the
    // picture. Either ends it, and Finish still completes the file with what was translated so
    // far.
    if (len < 8 || len % 4 || len > total - off || type == EMR_EOF) break;
    PutRecord(out, R, off, len, type);
    off += len;
  }
  return out.Finish();
}

}  // namespace plat::gdi
