/*
 * Keeps a recorded GDI picture as one enhanced metafile handle plus a frame size in 0.01 mm, and
 * moves it between handles, streams, files and form data. Loading picks EMF or placeable WMF by
 * looking at the bytes; saving picks by the enhanced flag, and both formats end up as the same
 * kind of handle in memory. The recording canvas takes the frame size when it is created and hands
 * the finished handle back when it is destroyed, so the metafile must outlive its canvas. Pixel
 * sizes are not stored but computed from the frame and the screen resolution.
 */
#include "platform/graphics/Metafile.h"

#include "platform/gdi/Gdi.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/DibImage.h"

#include <cstring>
#include <vector>

namespace plat {

namespace {

// Pixels per inch of the screen, horizontally or vertically.
int ScreenDpi(int index) {
  // A memory DC made from a null DC is compatible with the screen. The result is always positive,
  // because SetWidth and SetHeight divide by it.
  HDC dc = CreateCompatibleDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, index) : 96;
  if (dc) DeleteDC(dc);
  return dpi > 0 ? dpi : 96;
}

constexpr int kHundredthMmPerInch = 2540;

}  // namespace

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() { Clear(); }

// Leaves the frame size as it is and does not call Changed; callers do both where they need it.
void TMetafile::Clear() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
  FHandle = nullptr;
}

// rclFrame is already in 0.01 mm, so no conversion is needed. Without a handle or a readable
// header the former size stays.
void TMetafile::ReadFrame() {
  ENHMETAHEADER header;
  if (FHandle && GetEnhMetaFileHeader(FHandle, sizeof header, &header) == sizeof header) {
    FMMWidth = header.rclFrame.Right - header.rclFrame.Left;
    FMMHeight = header.rclFrame.Bottom - header.rclFrame.Top;
  }
}

void TMetafile::SetHandle(HENHMETAFILE Value) {
  // Without this test, passing the current handle would delete it in Clear and then keep the dead
  // handle.
  if (Value == FHandle) return;
  Clear();
  FHandle = Value;
  ReadFrame();
  Changed(this);
}

HENHMETAFILE TMetafile::ReleaseHandle() {
  HENHMETAFILE h = FHandle;
  // Dropped without deleting, since the caller now owns it. The frame size stays and serves the
  // next recording.
  FHandle = nullptr;
  Changed(this);
  return h;
}

// MulDiv rounds to the nearest pixel: a frame of 5000 at 96 pixels per inch gives 5000 * 96 / 2540
// = 188.98, so 189.
int TMetafile::GetWidth() const { return MulDiv(FMMWidth, ScreenDpi(LOGPIXELSX), kHundredthMmPerInch); }
int TMetafile::GetHeight() const { return MulDiv(FMMHeight, ScreenDpi(LOGPIXELSY), kHundredthMmPerInch); }

// The inverse conversion: 100 pixels at 96 per inch store 2646, which GetWidth turns back into
// 100.
void TMetafile::SetWidth(int Value) { SetMMWidth(MulDiv(Value, kHundredthMmPerInch, ScreenDpi(LOGPIXELSX))); }
void TMetafile::SetHeight(int Value) { SetMMHeight(MulDiv(Value, kHundredthMmPerInch, ScreenDpi(LOGPIXELSY))); }

// Changes only the stored number; a picture already held keeps its handle and its own header.
void TMetafile::SetMMWidth(int Value) {
  if (Value < 0) throw EInvalidGraphicOperation(u"Invalid metafile size");
  if (Value == FMMWidth) return;
  FMMWidth = Value;
  Changed(this);
}

void TMetafile::SetMMHeight(int Value) {
  if (Value < 0) throw EInvalidGraphicOperation(u"Invalid metafile size");
  if (Value == FMMHeight) return;
  FMMHeight = Value;
  Changed(this);
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!FHandle || !ACanvas) return;
  ACanvas->Changing();
  PlayEnhMetaFile(ACanvas->GetHandle(), FHandle, &Rect);
  ACanvas->Changed();
}

void TMetafile::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    // Clear does not reset the size, so it is zeroed here; a later recording then starts without a
    // preset frame.
    FMMWidth = FMMHeight = 0;
    Changed(this);
    return;
  }
  auto* other = dynamic_cast<TMetafile*>(Source);
  if (!other) {
    TGraphic::Assign(Source);
    return;
  }
  if (other == this) return;
  // Copied before Clear, so that a failed copy throws while this picture is still intact. Each
  // object then deletes a handle of its own.
  HENHMETAFILE copy = other->FHandle ? CopyEnhMetaFileW(other->FHandle, nullptr) : nullptr;
  if (other->FHandle && !copy) throw EOutOfResources(u"Out of system resources");
  Clear();
  FHandle = copy;
  FMMWidth = other->FMMWidth;
  FMMHeight = other->FMMHeight;
  FCreatedBy = other->FCreatedBy;
  FDescription = other->FDescription;
  FInch = other->FInch;
  FEnhanced = other->FEnhanced;
  Changed(this);
}

// ---- Streams ----------------------------------------------------------------------------

namespace {
constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr Int64 kMaxMetafileBytes = Int64(1) << 30;

#pragma pack(push, 1)
// Packed to match the byte layout in the file: the DWORD alignment would otherwise pad the 22
// bytes to 24.
struct PlaceableHeader {
  DWORD Key = kPlaceableKey;
  WORD Handle = 0;
  std::int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  WORD Inch = 0;
  DWORD Reserved = 0;
  WORD CheckSum = 0;
};
#pragma pack(pop)
static_assert(sizeof(PlaceableHeader) == 22);

// XOR of the ten 16-bit words before CheckSum, which starts at byte 20 and so does not count
// itself.
WORD CheckSumOf(const PlaceableHeader& h) {
  WORD words[10];
  std::memcpy(words, &h, 20);
  WORD sum = 0;
  for (WORD w : words) sum ^= w;
  return sum;
}

[[noreturn]] void InvalidMetafile() { throw EInvalidGraphic(u"Invalid metafile"); }

// Compares the last four characters after lowering ASCII letters, so "A.WMF" matches; a name
// shorter than four characters does not.
bool NamesWmf(const UnicodeString& FileName) {
  UnicodeString ext = FileName.size() >= 4 ? FileName.substr(FileName.size() - 4) : UnicodeString();
  for (auto& ch : ext)
    if (ch >= u'A' && ch <= u'Z') ch = char16_t(ch + 32);
  return ext == u".wmf";
}
}  // namespace

bool TMetafile::TestEMF(TStream* Stream) {
  const Int64 pos = Stream->GetPosition();
  if (Stream->GetSize() - pos <= 100) return false;
  BYTE head[100];
  Stream->ReadBuffer(head, 100);
  // Undoes the read above, because the loader chosen next reads the header again from its start.
  Stream->Seek(-100, soCurrent);
  DWORD type, signature;
  std::memcpy(&type, head, 4);
  std::memcpy(&signature, head + 40, 4);
  return type == 1 && signature == ENHMETA_SIGNATURE;
}

void TMetafile::LoadFromStream(TStream* Stream) {
  if (TestEMF(Stream))
    LoadEmf(Stream);
  else
    LoadWmf(Stream);
  Changed(this);
}

void TMetafile::LoadEmf(TStream* Stream) {
  std::vector<BYTE> bytes(100);
  Stream->ReadBuffer(bytes.data(), 100);
  DWORD total;
  // Offset 48 of the EMF header holds the size of the whole metafile in bytes, these first 100
  // included.
  std::memcpy(&total, bytes.data() + 48, 4);
  // The size in the header must be covered by the bytes present.
  if (total < 100 || Int64(total) > kMaxMetafileBytes || Int64(total) - 100 > Stream->GetSize() - Stream->GetPosition())
    throw EReadError(u"Stream read error");
  // Growing the vector keeps the 100 bytes already read; the rest is appended behind them. The
  // stream ends up just past this metafile.
  bytes.resize(total);
  Stream->ReadBuffer(bytes.data() + 100, Int64(total) - 100);
  HENHMETAFILE h = SetEnhMetaFileBits(total, bytes.data());
  if (!h) InvalidMetafile();
  // The old picture goes only once the new handle exists, so bytes that are refused leave it in
  // place.
  Clear();
  FHandle = h;
  ReadFrame();
  FInch = 0;
  FEnhanced = true;
  // The description is two strings, each ended by a null. For "App", null, "Picture", null, null
  // the first null is at 3 and the next at 11, giving "App" and 11 - 3 - 1 = 7 characters,
  // "Picture".
  std::u16string d(GetEnhMetaFileDescriptionW(h, 0, nullptr), u'\0');
  GetEnhMetaFileDescriptionW(h, UINT(d.size()), d.data());
  const size_t nul = d.find(u'\0');
  FCreatedBy = d.substr(0, nul);
  FDescription = nul == std::u16string::npos ? std::u16string() : d.substr(nul + 1, d.find(u'\0', nul + 1) - nul - 1);
}

void TMetafile::LoadWmf(TStream* Stream) {
  const Int64 length = Stream->GetSize() - Stream->GetPosition();
  if (length < Int64(sizeof(PlaceableHeader)) || length > kMaxMetafileBytes) InvalidMetafile();
  PlaceableHeader h;
  Stream->ReadBuffer(&h, sizeof h);
  if (h.Key != kPlaceableKey || h.CheckSum != CheckSumOf(h)) InvalidMetafile();
  // All bytes after the header are taken as records, so the stream must end where the picture
  // does.
  std::vector<BYTE> bits(size_t(length - Int64(sizeof h)));
  if (!bits.empty()) Stream->ReadBuffer(bits.data(), Int64(bits.size()));
  // A header with 0 units per inch is measured at 96, which also keeps the divisor below from
  // being zero; FInch still stores the 0.
  const int inch = h.Inch ? h.Inch : 96;
  // A box 960 units wide at 96 units per inch is ten inches, so 25400.
  const int mmWidth = MulDiv(h.Right - h.Left, kHundredthMmPerInch, inch);
  const int mmHeight = MulDiv(h.Bottom - h.Top, kHundredthMmPerInch, inch);
  METAFILEPICT pict;
  pict.mm = MM_ANISOTROPIC;
  pict.xExt = mmWidth;
  pict.yExt = mmHeight;
  HENHMETAFILE m = SetWinMetaFileBits(UINT(bits.size()), bits.data(), nullptr, &pict);
  if (!m) InvalidMetafile();
  Clear();
  FHandle = m;
  FInch = h.Inch;
  // The size comes from the placeable header rather than from ReadFrame, so it stays exactly what
  // the file states.
  FMMWidth = mmWidth;
  FMMHeight = mmHeight;
  FEnhanced = false;
}

void TMetafile::SaveToStream(TStream* Stream) {
  if (!FHandle) return;
  if (!FEnhanced) return SaveWmf(Stream);
  const UINT n = GetEnhMetaFileBits(FHandle, 0, nullptr);
  std::vector<BYTE> bytes(n);
  if (n) GetEnhMetaFileBits(FHandle, n, bytes.data());
  if (n) Stream->WriteBuffer(bytes.data(), n);
}

void TMetafile::SaveWmf(TStream* Stream) {
  PlaceableHeader h;
  h.Inch = FInch ? FInch : 96;
  // Adding half the divisor rounds to nearest, and 64 bits keep the product from overflowing
  // before the range check: 5000 at 96 units per inch gives 481270 / 2540 = 189.
  const long long right = (static_cast<long long>(FMMWidth) * h.Inch + kHundredthMmPerInch / 2) / kHundredthMmPerInch;
  const long long bottom = (static_cast<long long>(FMMHeight) * h.Inch + kHundredthMmPerInch / 2) / kHundredthMmPerInch;
  // The box has 16-bit fields: a larger picture cannot be a placeable metafile.
  if (right > 32767 || bottom > 32767)
    throw EInvalidGraphicOperation(u"The picture is too large for a placeable metafile");
  h.Right = std::int16_t(right);
  h.Bottom = std::int16_t(bottom);
  // Computed last, since it covers the fields set above.
  h.CheckSum = CheckSumOf(h);
  const UINT n = GetWinMetaFileBits(FHandle, 0, nullptr, MM_ANISOTROPIC, nullptr);
  if (!n) throw EOutOfResources(u"Out of system resources");
  std::vector<BYTE> bits(n);
  if (GetWinMetaFileBits(FHandle, n, bits.data(), MM_ANISOTROPIC, nullptr) < n)
    throw EOutOfResources(u"Out of system resources");
  // Writing starts only after the conversion has succeeded, so those failures put nothing in the
  // stream.
  Stream->WriteBuffer(&h, sizeof h);
  Stream->WriteBuffer(bits.data(), n);
}

void TMetafile::SaveToFileAs(TGraphic* Picture, bool& Enhanced, const UnicodeString& FileName) {
  const bool enhanced = Enhanced;
  // Enhanced refers to the picture's own flag, which SaveToStream reads to choose the format; it
  // is switched only for the duration of the save.
  if (NamesWmf(FileName)) Enhanced = false;
  try {
    // The qualified name bypasses virtual dispatch; a plain call on a TMetafile would come back
    // here through its SaveToFile without end.
    Picture->TGraphic::SaveToFile(FileName);
  } catch (...) {
    Enhanced = enhanced;
    throw;
  }
  Enhanced = enhanced;
}

void TMetafile::SaveToFile(const UnicodeString& FileName) { SaveToFileAs(this, FEnhanced, FileName); }

void TMetafile::ReadFormData(TStream* Stream, const std::function<void(TStream*)>& Load,
                             const std::function<void()>& Clear) {
  const std::int32_t length = Stream->ReadValue<std::int32_t>();
  if (length <= 4) return Clear();
  if (Int64(length) - 4 > Stream->GetSize() - Stream->GetPosition()) throw EReadError(u"Stream read error");
  // Load gets a stream of its own because LoadWmf reads to the end and would otherwise swallow the
  // form data that follows.
  TMemoryStream data;
  data.CopyFrom(Stream, length - 4);
  data.SetPosition(0);
  Load(&data);
}

void TMetafile::WriteFormData(TStream* Stream, const std::function<void(TStream*)>& Save) {
  const Int64 start = Stream->GetPosition();
  // Holds the place of the length, which is known only after Save, so the stream must be seekable.
  // A 100-byte picture gives 104; an empty one writes nothing and gives 4, which ReadFormData
  // takes as empty.
  Stream->WriteValue<std::int32_t>(0);
  Save(Stream);
  const Int64 end = Stream->GetPosition();
  Stream->SetPosition(start);
  Stream->WriteValue<std::int32_t>(std::int32_t(end - start));
  Stream->SetPosition(end);
}

void TMetafile::ReadData(TStream* Stream) {
  ReadFormData(
      Stream, [this](TStream* s) { LoadFromStream(s); },
      [this] {
        // LoadFromStream reports the change itself, but Clear does not, hence the extra call in
        // this branch.
        Clear();
        Changed(this);
      });
}

void TMetafile::WriteData(TStream* Stream) {
  WriteFormData(Stream, [this](TStream* s) { SaveToStream(s); });
}

// Sets the units SaveWmf scales the box by, with 0 meaning 96; the frame in 0.01 mm is unaffected.
void TMetafile::SetInch(WORD Value) {
  if (Value == FInch) return;
  FInch = Value;
  Changed(this);
}

// ---- TMetafileCanvas ------------------------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice)
    : TMetafileCanvas(AMetafile, ReferenceDevice, {}, {}) {}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice, const UnicodeString& CreatedBy,
                                 const UnicodeString& Description)
    : FMetafile(AMetafile) {
  if (!FMetafile) throw EInvalidGraphicOperation(u"Metafile canvas without metafile");
  std::u16string description;
  if (!CreatedBy.empty() || !Description.empty()) {
    // The layout GDI expects and LoadEmf takes apart: two null-terminated strings and a closing
    // null.
    description = CreatedBy + u'\0' + Description + u'\0' + u'\0';
    FMetafile->FCreatedBy = CreatedBy;
    FMetafile->FDescription = Description;
  }
  // Both sides must be positive; otherwise GDI gets no frame and derives it from what is drawn.
  const bool framed = FMetafile->FMMWidth > 0 && FMetafile->FMMHeight > 0;
  const RECT frame(0, 0, FMetafile->FMMWidth, FMetafile->FMMHeight);
  HDC dc = CreateEnhMetaFileW(ReferenceDevice, nullptr, framed ? &frame : nullptr,
                              description.empty() ? nullptr : description.c_str());
  if (!dc) throw EOutOfResources(u"Out of system resources");
  ENHMETAHEADER header;
  if (FMetafile->FHandle && GetEnhMetaFileHeader(FMetafile->FHandle, sizeof header, &header) == sizeof header) {
    // Keep what the picture holds: replay it where it was recorded, in the
    // pixels of the device it was recorded for.
    const int mmx = header.szlMillimeters.cx > 0 ? header.szlMillimeters.cx * 100 : 1;
    const int mmy = header.szlMillimeters.cy > 0 ? header.szlMillimeters.cy * 100 : 1;
    const int px = header.szlMillimeters.cx > 0 ? header.szlDevice.cx : 0;
    const int py = header.szlMillimeters.cy > 0 ? header.szlDevice.cy : 0;
    const RECT where(MulDiv(header.rclFrame.Left, px, mmx), MulDiv(header.rclFrame.Top, py, mmy),
                     MulDiv(header.rclFrame.Right, px, mmx), MulDiv(header.rclFrame.Bottom, py, mmy));
    if (where.Right > where.Left && where.Bottom > where.Top) PlayEnhMetaFile(dc, FMetafile->FHandle, &where);
  }
  FDC = dc;
  SetHandle(dc);
}

TMetafileCanvas::~TMetafileCanvas() {
  // The canvas lets go of the DC before it is closed; FDC keeps the value for that call.
  SetHandle(nullptr);
  HENHMETAFILE picture = CloseEnhMetaFile(FDC);
  // Frees the former picture, already replayed into this one, and rereads the frame. If closing
  // fails, the metafile keeps what it had.
  if (picture) FMetafile->SetHandle(picture);
}

}  // namespace plat
