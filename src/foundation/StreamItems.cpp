/*
 * Writes texts and fonts as length-prefixed stream items, reads them back, and carries stream
 * contents to and from the clipboard. The save and load routines mirror each other field by field,
 * so a change of order or width on one side needs the same change on the other. The text and font
 * loaders read a count, check it with NeedBytes against what is left, and only then allocate and
 * read. The stream's position is what links successive items, so they must be read in the order
 * they were written.
 */
#include "foundation/StreamItems.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/GridRoutines.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

namespace {

// Bytes left between the stream's position and its end (0 when the stream
// cannot tell).
std::int64_t Remaining(TStream* Stream) {
  // A position beyond the end gives a negative difference: size 10 and position 12 give -2, which
  // is returned as 0.
  std::int64_t Left = Stream->GetSize() - Stream->GetPosition();
  return Left > 0 ? Left : 0;
}

// Raises the stream read error unless Count bytes remain in the stream.
void NeedBytes(TStream* Stream, std::int64_t Count) {
  if (Count > Remaining(Stream)) throw plat::EReadError(u"Stream read error");
}

}  // namespace

void SaveTextToStream(TStream* Stream, const UnicodeString& Text) {
  std::int32_t N = static_cast<std::int32_t>(Text.size() * 2);
  Stream->WriteValue<std::int32_t>(N);
  // An empty text is the zero count alone, four bytes, and the loaders stop after such a count.
  if (Text.empty()) return;
  // UTF-16LE in one write.
  if constexpr (std::endian::native == std::endian::little) {
    // On a little-endian machine the code units already lie in memory as the format wants them, so
    // they need no conversion.
    Stream->WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size() * 2));
  } else {
    std::vector<std::uint8_t> Bytes(Text.size() * 2);
    for (std::size_t I = 0; I < Text.size(); ++I) {
      // Low byte first: "A" (0x0041) becomes 41 00.
      Bytes[2 * I] = static_cast<std::uint8_t>(Text[I]);
      Bytes[2 * I + 1] = static_cast<std::uint8_t>(Text[I] >> 8);
    }
    Stream->WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  }
}

UnicodeString LoadTextFromStream(TStream* Stream) {
  std::int32_t N = Stream->ReadValue<std::int32_t>();
  if (N <= 0) return UnicodeString();
  std::int32_t Units = N / 2;
  // Checked before the buffer is allocated, so a huge count costs no memory. N = 7 gives 3 units
  // and asks for 6 bytes.
  NeedBytes(Stream, static_cast<std::int64_t>(Units) * 2);
  std::vector<std::uint8_t> Bytes(static_cast<size_t>(Units) * 2);
  Stream->ReadBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  UnicodeString Result(static_cast<size_t>(Units), u'\0');
  // Joining the bytes by hand gives the same text on either byte order: 41 00 becomes 0x0041.
  for (std::int32_t I = 0; I < Units; ++I)
    Result[static_cast<size_t>(I)] = static_cast<char16_t>(Bytes[2 * I] | (Bytes[2 * I + 1] << 8));
  return Result;
}

UnicodeString LoadTextFromStream2(TStream* Stream, int Version) {
  if (Version >= FirstUnicodeStreamVersion) return LoadTextFromStream(Stream);
  std::int32_t N = Stream->ReadValue<std::int32_t>();
  if (N <= 0) return UnicodeString();
  // Here N is not halved, because the older count is in ANSI bytes.
  NeedBytes(Stream, N);
  plat::AnsiString Bytes(static_cast<size_t>(N), '\0');
  Stream->ReadBuffer(Bytes.data(), N);
  return plat::AnsiToUnicode(Bytes);
}

void SaveFontToStream(plat::TFont* Font, TStream* Stream) {
  // Converted first, because the stored count is the length in ANSI bytes, which can differ from
  // the number of UTF-16 units.
  plat::AnsiString Name = plat::UnicodeToAnsi(Font->GetName());
  Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Name.size()));
  if (!Name.empty()) Stream->WriteBuffer(Name.data(), static_cast<std::int64_t>(Name.size()));
  Stream->WriteValue<std::int32_t>(Font->GetSize());
  Stream->WriteValue<std::uint8_t>(Font->GetCharset());
  Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Font->GetColor()));
  plat::TFontStyles Style = Font->GetStyle();
  // These four bytes must keep this order: the loader takes them as Flags[0] to Flags[3].
  Stream->WriteValue<std::uint8_t>(Style.Contains(plat::fsBold) ? 1 : 0);
  Stream->WriteValue<std::uint8_t>(Style.Contains(plat::fsItalic) ? 1 : 0);
  Stream->WriteValue<std::uint8_t>(Style.Contains(plat::fsUnderline) ? 1 : 0);
  Stream->WriteValue<std::uint8_t>(Style.Contains(plat::fsStrikeOut) ? 1 : 0);
}

void LoadFontFromStream(plat::TFont* Font, TStream* Stream) {
  // Everything is read before the font changes, so a truncated item leaves
  // the font as it was.
  std::int32_t Count = Stream->ReadValue<std::int32_t>();
  plat::AnsiString Name;
  if (Count > 0) {
    NeedBytes(Stream, Count);
    Name.resize(static_cast<size_t>(Count));
    Stream->ReadBuffer(Name.data(), Count);
  }
  std::int32_t Size = Stream->ReadValue<std::int32_t>();
  std::uint8_t Charset = Stream->ReadValue<std::uint8_t>();
  std::int32_t Color = Stream->ReadValue<std::int32_t>();
  std::uint8_t Flags[4];
  Stream->ReadBuffer(Flags, 4);
  if (Count > 0) Font->SetName(plat::AnsiToUnicode(Name));
  Font->SetSize(Size);
  Font->SetCharset(Charset);
  Font->SetColor(static_cast<plat::TColor>(Color));
  // Starts empty, so a zero flag also removes a style the font had before.
  plat::TFontStyles Style;
  if (Flags[0]) Style.Include(plat::fsBold);
  if (Flags[1]) Style.Include(plat::fsItalic);
  if (Flags[2]) Style.Include(plat::fsUnderline);
  if (Flags[3]) Style.Include(plat::fsStrikeOut);
  Font->SetStyle(Style);
}

UnicodeString GetTempFile(const UnicodeString& /*Prefix*/, const UnicodeString& Ext) {
  // GetTempFileName builds folder + GUID + ".tmp"; only the extension differs.
  UnicodeString Name = GetTempFileName();
  Name.resize(Name.size() - 4);
  return Name + Ext;
}

void CopyToClipbrd(TStream* Stream, plat::WORD Format) {
  plat::TClipboard* Clip = plat::Clipboard();
  Clip->Open();
  try {
    std::int64_t Size = Stream->GetSize();
    // SetClipboardData requires a movable block.
    plat::HGLOBAL Block = plat::GlobalAlloc(plat::GMEM_MOVEABLE | plat::GMEM_DDESHARE, static_cast<size_t>(Size));
    if (Block) {
      void* Data = plat::GlobalLock(Block);
      Stream->SetPosition(0);
      if (Size > 0) Stream->ReadBuffer(Data, Size);
      plat::GlobalUnlock(Block);
      // Once this succeeds the system owns the block, so it must not be freed or written here.
      plat::SetClipboardData(Format, Block);
    }
  } catch (...) {
    // Every Open needs its Close, on the failure path too, or other programs could not open the
    // clipboard.
    Clip->Close();
    throw;
  }
  Clip->Close();
}

void LoadFromClipBoard(TStream* Stream, plat::WORD Format) {
  plat::TClipboard* Clip = plat::Clipboard();
  Clip->Open();
  try {
    plat::HANDLE Block = plat::GetClipboardData(Format);
    if (Block) {
      // GlobalSize may exceed the size first asked for, so extra bytes can follow the real data.
      size_t Size = plat::GlobalSize(Block);
      void* Data = plat::GlobalLock(Block);
      if (Data && Size > 0) Stream->WriteBuffer(Data, static_cast<std::int64_t>(Size));
      plat::GlobalUnlock(Block);
    }
  } catch (...) {
    Clip->Close();
    throw;
  }
  Clip->Close();
}

}  // namespace velt
