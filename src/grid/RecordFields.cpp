// Reading and writing one field of a grid stream record.

#include "grid/RecordFields.h"

#include <bit>
#include <cmath>

#include "foundation/StreamItems.h"
#include "grid/PictureFormat.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Extended.h"

namespace velt {

using plat::TStream;

// A position beyond the end gives 0, not a negative number, so each positive count checked against
// the result is refused.
std::int64_t RecordBytesLeft(TStream* Stream) {
  std::int64_t Left = Stream->GetSize() - Stream->GetPosition();
  return Left > 0 ? Left : 0;
}

void RecordReadError() { throw plat::EReadError(u"Stream read error"); }

namespace {

// A negative MaxOrdinal turns the check off. Only the upper bound is tested here: with MaxOrdinal
// 3, a 3 passes and a 4 raises, but so would a -1 pass, which is why rfI32 tests for negatives
// itself.
void CheckOrdinal(std::int64_t Value, int MaxOrdinal) {
  if (MaxOrdinal >= 0 && Value > MaxOrdinal) RecordReadError();
}

// A text item, keeping its stored count in Value.I.
void ReadText(TStream* Stream, int Version, TRecordFieldValue& Value) {
  std::int32_t Count = Stream->ReadValue<std::int32_t>();
  Value.I = Count;
  if (Count <= 0) return;
  if (Version < FirstUnicodeStreamVersion) {
    // Checked before the buffer is sized, so a damaged count cannot ask for a huge allocation.
    if (Count > RecordBytesLeft(Stream)) RecordReadError();
    plat::AnsiString Bytes(static_cast<std::size_t>(Count), '\0');
    Stream->ReadBuffer(Bytes.data(), Count);
    Value.S = plat::AnsiToUnicode(Bytes);
    return;
  }
  // An odd count leaves its last byte unread.
  std::int64_t Units = Count / 2;
  // A count of 7 gives 3 units: 6 bytes are needed and read, while Value.I still says 7.
  if (Units * 2 > RecordBytesLeft(Stream)) RecordReadError();
  Value.S.resize(static_cast<std::size_t>(Units));
  // The units straight into the text, in one read.
  Stream->ReadBuffer(Value.S.data(), Units * 2);
  // The stream holds the units low byte first, so a big-endian machine has to swap each one.
  if constexpr (std::endian::native == std::endian::big)
    for (char16_t& C : Value.S) C = static_cast<char16_t>((C >> 8) | (C << 8));
}

// Past a text item, checking its count against the bytes left.
void SkipText(TStream* Stream, int Version) {
  std::int32_t Count = Stream->ReadValue<std::int32_t>();
  if (Count <= 0) return;
  // Rounds as ReadText does (7 skips 6 bytes), so checking and reading a field end at the same
  // position.
  std::int64_t Bytes = Version < FirstUnicodeStreamVersion ? Count : (Count / 2) * 2;
  if (Bytes > RecordBytesLeft(Stream)) RecordReadError();
  Stream->Seek(Bytes, plat::soCurrent);
}

void ReadBytes(TStream* Stream, TRecordFieldValue& Value) {
  std::int32_t Count = Stream->ReadValue<std::int32_t>();
  Value.I = Count;
  // Value.Bytes is left unset for an empty item, and the picture case relies on that to skip
  // loading.
  if (Count <= 0) return;
  if (Count > RecordBytesLeft(Stream)) RecordReadError();
  Value.Bytes = std::make_shared<plat::TMemoryStream>();
  Value.Bytes->CopyFrom(Stream, Count);
}

}  // namespace

// Reads one field at the current position and leaves the stream just behind it; each kind fills
// only its own members of Value. MaxOrdinal matters to rfU8, rfI32 and rfOrdinal32 alone, Version
// to texts, FontBase to fonts. A raise can leave Value partly filled.
void ReadRecordField(TStream* Stream, TRecordFieldKind Kind, int MaxOrdinal, int Version,
                     TRecordFieldValue& Value, plat::TFont* FontBase) {
  switch (Kind) {
    case rfBool: Value.I = Stream->ReadValue<std::uint8_t>() != 0; break;
    case rfU8:
      Value.I = Stream->ReadValue<std::uint8_t>();
      CheckOrdinal(Value.I, MaxOrdinal);
      break;
    case rfI16: Value.I = Stream->ReadValue<std::int16_t>(); break;
    case rfI32:
      Value.I = Stream->ReadValue<std::int32_t>();
      // A limit of 0 or more demands 0..MaxOrdinal; without one, negative values are legal.
      if (MaxOrdinal >= 0 && Value.I < 0) RecordReadError();
      CheckOrdinal(Value.I, MaxOrdinal);
      break;
    case rfOrdinal32: {
      std::uint8_t B[4];
      Stream->ReadBuffer(B, 4);
      // Four bytes are consumed but only the lowest counts: 02 01 00 00 reads as 2.
      Value.I = B[0];
      CheckOrdinal(Value.I, MaxOrdinal);
      break;
    }
    case rfCursor32: {
      std::uint8_t B[4];
      Stream->ReadBuffer(B, 4);
      // The low two bytes form a signed number and the upper two are ignored: F5 FF 00 00 reads as
      // -11.
      Value.I = static_cast<std::int16_t>(B[0] | (B[1] << 8));
      break;
    }
    case rfExt: {
      plat::TExtendedBytes B{};
      Stream->ReadBuffer(B.data(), static_cast<std::int64_t>(B.size()));
      Value.D = plat::ExtendedToDouble(B);
      if (!std::isfinite(Value.D)) RecordReadError();
      break;
    }
    case rfDouble:
      Value.D = Stream->ReadValue<double>();
      // Unlike rfExt, this kind is also bounded in magnitude, by MaxRecordSize on either side of
      // zero.
      if (!std::isfinite(Value.D) || std::fabs(Value.D) > MaxRecordSize) RecordReadError();
      break;
    case rfText: ReadText(Stream, Version, Value); break;
    case rfBytes: ReadBytes(Stream, Value); break;
    case rfPicture:
      ReadBytes(Stream, Value);
      if (Value.Bytes) {
        Value.Picture = std::make_shared<plat::TPicture>();
        // False means the kind has no graphic class: the picture is dropped, but Value.Bytes
        // stays, so WriteRecordField can still store it. Unrecognised or damaged bytes raise
        // EReadError instead.
        if (!TPictureFormat::LoadPictureByContent(Value.Picture.get(), Value.Bytes.get())) Value.Picture.reset();
      }
      break;
    case rfFont:
      Value.Font = std::make_shared<plat::TFont>();
      if (FontBase) Value.Font->Assign(FontBase);
      LoadFontFromStream(Value.Font.get(), Stream);
      // A size out of range is pulled to the nearest limit, not refused; negative sizes are kept
      // within the same bound.
      Value.Font->SetSize(ClampRecordValue(Value.Font->GetSize(), -MaxFontSize, MaxFontSize));
      break;
  }
}

// Moves past one field with the reader's checks and keeps nothing. Texts and byte blocks are
// skipped without being copied; their counts must still fit the bytes left.
void CheckRecordField(TStream* Stream, TRecordFieldKind Kind, int MaxOrdinal, int Version) {
  switch (Kind) {
    case rfText: SkipText(Stream, Version); break;
    case rfBytes: {
      std::int32_t Count = Stream->ReadValue<std::int32_t>();
      if (Count <= 0) break;
      if (Count > RecordBytesLeft(Stream)) RecordReadError();
      Stream->Seek(Count, plat::soCurrent);
      break;
    }
    default: {
      // Numbers are checked as they are read; a picture and a font are
      // loaded as the reader loads them (a picture that fails to load is
      // dropped there, not refused).
      TRecordFieldValue Value;
      ReadRecordField(Stream, Kind, MaxOrdinal, Version, Value);
    }
  }
}

// Writes the form ReadRecordField takes back, without range checks: an rfU8 of 300 is stored as
// 44. Callers must keep values within the width of their kind.
void WriteRecordField(TStream* Stream, TRecordFieldKind Kind, const TRecordFieldValue& Value) {
  switch (Kind) {
    case rfBool: Stream->WriteValue<std::uint8_t>(Value.I ? 1 : 0); break;
    case rfU8: Stream->WriteValue<std::uint8_t>(static_cast<std::uint8_t>(Value.I)); break;
    case rfI16: Stream->WriteValue<std::int16_t>(static_cast<std::int16_t>(Value.I)); break;
    case rfI32:
    case rfOrdinal32: Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Value.I)); break;
    case rfCursor32:
      Stream->WriteValue<std::int16_t>(static_cast<std::int16_t>(Value.I));
      // The upper half is plain zero even for a negative cursor, which is harmless because the
      // reader ignores it.
      Stream->WriteValue<std::int16_t>(0);
      break;
    case rfExt: {
      plat::TExtendedBytes B = plat::DoubleToExtended(Value.D);
      Stream->WriteBuffer(B.data(), static_cast<std::int64_t>(B.size()));
      break;
    }
    case rfDouble: Stream->WriteValue<double>(Value.D); break;
    case rfText: SaveTextToStream(Stream, Value.S); break;
    case rfBytes:
    case rfPicture: {
      // A picture is written from its stored bytes, never from Value.Picture, so a change to the
      // picture object alone does not reach the stream. Without bytes a count of 0 is written.
      std::int64_t Size = Value.Bytes ? Value.Bytes->GetSize() : 0;
      Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Size));
      if (Size > 0) Stream->WriteBuffer(Value.Bytes->GetMemory(), Size);
      break;
    }
    case rfFont: SaveFontToStream(Value.Font.get(), Stream); break;
  }
}

}  // namespace velt
