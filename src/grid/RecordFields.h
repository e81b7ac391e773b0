#pragma once
// The fields of the grid's stream records (cell and column records): their
// kinds, a value as read or to be written, and the rules by which one field
// is read from untrusted bytes. Internal to the record readers and writers.
//
// All integers are little-endian. A reader reads a whole record into values
// before it applies any of them: a record that ends exactly between two
// fields is an older, shorter one; a field cut short, a count beyond what
// the stream holds, an ordinal outside its enumeration or a non-finite
// floating-point value raise EReadError ("Stream read error").

#include <cstdint>
#include <memory>

#include "grid/GridTypes.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/system/UString.h"

namespace velt {

enum TRecordFieldKind : std::uint8_t {
  rfBool,       // one byte, any non-zero value true
  rfU8,         // one byte (enumerations: checked against the largest ordinal)
  rfI16,        // 16-bit signed
  rfI32,        // 32-bit signed (sizes: checked against 0..MaxOrdinal)
  rfOrdinal32,  // an ordinal in the first of four bytes (the others ignored)
  rfCursor32,   // a 16-bit signed value in the first two of four bytes
  rfExt,        // 80-bit extended float
  rfDouble,     // IEEE double (physical sizes: at most MaxRecordSize either way)
  rfText,       // text item: ANSI bytes below version 9, UTF-16LE from 9 on
  rfBytes,      // int32 count, then that many raw bytes
  rfPicture,    // like rfBytes: a picture's file image, loaded when read
  rfFont,       // font item
};

// One field as read or to be written.
struct TRecordFieldValue {
  std::int64_t I = 0;  // numbers; for texts and byte runs the stored count
  double D = 0;
  plat::UnicodeString S;
  std::shared_ptr<plat::TMemoryStream> Bytes;  // nil: count 0 or less
  std::shared_ptr<plat::TPicture> Picture;     // the loaded picture; nil: dropped
  std::shared_ptr<plat::TFont> Font;           // rfFont: the font as read
};

// The spacing of vertical text and the font size a record may set; larger
// values read are clamped (they would overflow the text layout).
inline constexpr int MaxVerticalTextSpace = 255;
inline constexpr int MaxFontSize = 1638;
// Value limited to -Limit..Limit (Low: the lower end instead).
inline int ClampRecordValue(std::int64_t Value, int Low, int Limit) {
  return static_cast<int>(Value < Low ? Low : Value > Limit ? Limit : Value);
}

// Bytes between the stream's position and its end.
std::int64_t RecordBytesLeft(plat::TStream* Stream);
[[noreturn]] void RecordReadError();

// Reads one field of Kind at Stream's position into Value. MaxOrdinal (-1
// for none) bounds rfU8, rfOrdinal32 and rfI32 (which must then be 0 or more). Texts are read as of Version. A
// font is read over a copy of FontBase (its name stays when the item has
// none). A picture is recognised by content and loaded; one of a kind
// without a graphic class here leaves Value.Picture nil.
void ReadRecordField(plat::TStream* Stream, TRecordFieldKind Kind, int MaxOrdinal, int Version,
                     TRecordFieldValue& Value, plat::TFont* FontBase = nullptr);
// Checks one field of Kind at Stream's position as ReadRecordField reads
// it, and moves past it, without keeping its value.
void CheckRecordField(plat::TStream* Stream, TRecordFieldKind Kind, int MaxOrdinal, int Version);
class TCellInfo;
// What TCellInfo::InternalLoadFromStream2 does (without sizes) for a
// record of Size bytes at Data, read where it lies.
void LoadDocumentCellRecord(TCellInfo& Cell, const unsigned char* Data, std::int64_t Size);
// Whether Size bytes at Data are a whole cell record ("Cell" or "Cel_" and
// its fields) that TCellInfo::InternalLoadFromStream2 reads without a
// stream read error, texts as of Version: the same checks as
// TCellInfo::IsReadableRecord, made on the bytes where they lie.
bool CellRecordReadable(const unsigned char* Data, std::int64_t Size, int Version);
// Writes one field of Kind from Value (texts always as UTF-16LE).
void WriteRecordField(plat::TStream* Stream, TRecordFieldKind Kind, const TRecordFieldValue& Value);

}  // namespace velt
