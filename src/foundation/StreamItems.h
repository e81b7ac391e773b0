#pragma once
// The two building blocks of every stream record of the grid (cell and column
// records, grid documents, report settings): the text item and the font item.
// Also the temporary-file namer used when pictures are restored, and the two
// routines that move a memory stream to and from a registered clipboard
// format.
//
// Text item:  int32 N (bytes, = 2 x UTF-16 code units), then N bytes of
//             UTF-16LE text, no terminator.
// Font item:  int32 n, n bytes of the name in the system ANSI code page,
//             int32 Size, byte Charset, int32 Color, then one byte each (0 or
//             1) for fsBold, fsItalic, fsUnderline, fsStrikeOut.
//
// All integers are little-endian. Streams are untrusted: a count that is
// negative where it must not be, or that promises more bytes than the stream
// still holds, raises EReadError before anything is allocated.

#include "platform/classes/Streams.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/system/UString.h"

namespace velt {

// The first document version whose texts are UTF-16; older documents store
// them as ANSI bytes in the system code page.
inline constexpr int FirstUnicodeStreamVersion = 9;

// Writes the text item of Text.
void SaveTextToStream(plat::TStream* Stream, const plat::UnicodeString& Text);

// Reads a text item. A count of 0 or less gives an empty text; an odd count
// reads count div 2 code units and leaves the last byte unread. A count
// larger than what remains in the stream raises EReadError (nothing is read).
plat::UnicodeString LoadTextFromStream(plat::TStream* Stream);

// Reads the text item of a document of the given version: below version 9
// the count is a number of ANSI bytes (system code page), converted to
// UTF-16; from version 9 on as LoadTextFromStream.
plat::UnicodeString LoadTextFromStream2(plat::TStream* Stream, int Version);

// Writes the font item of Font (its name converted to the ANSI code page).
void SaveFontToStream(plat::TFont* Font, plat::TStream* Stream);

// Reads a font item into Font. The name is set only when its count is above
// 0; Size, Charset and Color are always set; Style becomes exactly the flags
// whose byte is non-zero. Raises EReadError on a truncated item or a name
// count beyond the stream; Font is then left unchanged.
void LoadFontFromStream(plat::TFont* Font, plat::TStream* Stream);

// A new temporary file name: the temporary-files folder, a new GUID in its
// 38-character braced form, then Ext as given (with its dot). Prefix takes
// no part in the name. The file is not created.
plat::UnicodeString GetTempFile(const plat::UnicodeString& Prefix, const plat::UnicodeString& Ext);

// Puts the whole of Stream (from position 0) on the clipboard under Format.
// The clipboard is not emptied first: the caller empties it and may add
// further formats. Raises EClipboardException when the clipboard cannot be
// opened; when no memory block can be had nothing is put.
void CopyToClipbrd(plat::TStream* Stream, plat::WORD Format);

// Appends the clipboard's data of Format at Stream's current position and
// leaves the position after it (the caller rewinds). Exactly the bytes the
// clipboard block holds are written. Nothing changes when the format is
// absent.
void LoadFromClipBoard(plat::TStream* Stream, plat::WORD Format);

}  // namespace velt
