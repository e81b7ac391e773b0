// Recognising stored pictures by their first bytes, and loading such bytes
// into a picture through the graphic class their kind is registered with.

#include "grid/PictureFormat.h"

#include "grid/VeltGrid.h"

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/GridRoutines.h"
#include "foundation/StreamItems.h"
#include "platform/system/Exceptions.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

namespace {

std::uint16_t Word(const std::uint8_t* P) { return static_cast<std::uint16_t>(P[0] | (P[1] << 8)); }
std::uint32_t DWord(const std::uint8_t* P) {
  return static_cast<std::uint32_t>(P[0]) | (static_cast<std::uint32_t>(P[1]) << 8) |
         (static_cast<std::uint32_t>(P[2]) << 16) | (static_cast<std::uint32_t>(P[3]) << 24);
}

// Reads Count bytes from the start of Stream when it holds more than Count
// (MinSize) bytes, leaving the position at 0; false on a shorter stream.
// An empty stream is not touched at all.
bool ReadHeadFromStart(TStream* Stream, std::uint8_t* Head, int Count, std::int64_t MinSize) {
  std::int64_t Size = Stream->GetSize();
  if (Size == 0) return false;
  Stream->SetPosition(0);
  bool Enough = Size >= MinSize;
  if (Enough) Stream->ReadBuffer(Head, Count);
  Stream->SetPosition(0);
  return Enough;
}

// Reads Count bytes at the current position when more than Count remain,
// and moves back; false otherwise. The position is unchanged either way.
bool PeekHere(TStream* Stream, std::uint8_t* Head, int Count) {
  std::int64_t Pos = Stream->GetPosition();
  if (Stream->GetSize() - Pos <= Count) return false;
  Stream->ReadBuffer(Head, Count);
  Stream->SetPosition(Pos);
  return true;
}

}  // namespace

bool TPictureFormat::IsBitmap(TStream* Stream) {
  std::array<std::uint8_t, 14> H{};
  return ReadHeadFromStart(Stream, H.data(), 14, 15) && Word(H.data()) == 0x4D42;
}

bool TPictureFormat::IsJpegImage(TStream* Stream) {
  std::array<std::uint8_t, 2> H{};
  return ReadHeadFromStart(Stream, H.data(), 2, 3) && H[0] == 0xFF && H[1] == 0xD8;
}

bool TPictureFormat::IsGifImage(TStream* Stream) {
  std::array<std::uint8_t, 6> H{};
  if (!ReadHeadFromStart(Stream, H.data(), 6, 7)) return false;
  auto Up = [](std::uint8_t C) { return C >= 'a' && C <= 'z' ? C - 32 : C; };
  return Up(H[0]) == 'G' && Up(H[1]) == 'I' && Up(H[2]) == 'F';
}

bool TPictureFormat::IsEmfImage(TStream* Stream) {
  std::array<std::uint8_t, 100> H{};
  return PeekHere(Stream, H.data(), 100) && DWord(H.data()) == 1 && DWord(H.data() + 40) == 0x464D4520;
}

bool TPictureFormat::IsWmfImage(TStream* Stream) {
  std::array<std::uint8_t, 22> H{};
  if (!PeekHere(Stream, H.data(), 22) || DWord(H.data()) != 0x9AC6CDD7u) return false;
  std::uint16_t Sum = 0;
  for (int I = 0; I < 10; ++I) Sum ^= Word(H.data() + 2 * I);
  return Sum == Word(H.data() + 20);
}

bool TPictureFormat::IsIconImage(TStream* Stream) {
  // The icon file header: Reserved, wType (0 or 1), Count.
  std::array<std::uint8_t, 6> H{};
  Stream->SetPosition(0);
  Stream->ReadBuffer(H.data(), 6);
  std::uint16_t Type = Word(H.data() + 2);
  return Type == 0 || Type == 1;
}

UnicodeString TPictureFormat::PictureExtension(TStream* Stream) {
  if (IsBitmap(Stream)) return u".bmp";
  if (IsJpegImage(Stream)) return u".jpg";
  if (IsGifImage(Stream)) return u".gif";
  if (IsEmfImage(Stream)) return u".emf";
  if (IsWmfImage(Stream)) return u".wmf";
  if (IsIconImage(Stream)) return u".ico";
  return UnicodeString();
}

bool TPictureFormat::LoadPictureByContent(plat::TPicture* Picture, plat::TMemoryStream* Data) {
  Data->SetPosition(0);
  UnicodeString Ext = PictureExtension(Data);
  if (Ext.empty()) throw plat::EReadError(u"Stream read error");
  // A kind this build has no graphic class for is dropped, as a picture that
  // cannot be loaded always was.
  const plat::TGraphicClass* Class = plat::TPicture::FindFileFormat(Ext);
  if (!Class) return false;
  // The graphic the extension names reads the bytes where they are: a
  // document's pictures never pass through a file on the disk.
  std::unique_ptr<plat::TGraphic> Graphic = Class->Create();
  bool Loaded = false;
  try {
    Data->SetPosition(0);
    Graphic->LoadFromStream(Data);
    Loaded = true;
  } catch (const plat::Exception&) {
  }
  // Bytes that claim a known kind but do not load are damaged.
  if (!Loaded) throw plat::EReadError(u"Stream read error");
  Picture->SetGraphicOwned(std::move(Graphic));
  return true;
}

// ---- The grid's picture tests ----

bool TCustomVeltGrid::IsBitmap(TStream* Stream) { return TPictureFormat::IsBitmap(Stream); }
bool TCustomVeltGrid::IsJpegImage(TStream* Stream) { return TPictureFormat::IsJpegImage(Stream); }
bool TCustomVeltGrid::IsGifImage(TStream* Stream) { return TPictureFormat::IsGifImage(Stream); }
bool TCustomVeltGrid::IsEmfImage(TStream* Stream) { return TPictureFormat::IsEmfImage(Stream); }
bool TCustomVeltGrid::IsWmfImage(TStream* Stream) { return TPictureFormat::IsWmfImage(Stream); }
bool TCustomVeltGrid::IsIconImage(TStream* Stream) { return TPictureFormat::IsIconImage(Stream); }

}  // namespace velt
