#pragma once
// Shared routines of the grid unit that neither draw nor need a window: bit
// helpers for packed style words and flag sets, spreadsheet column letters and
// cell names, a wildcard match, the key filter of numeric cell editors,
// number conversion, temporary files and the bounding box of turned text.

#include <span>

#include "foundation/CellTypes.h"
#include "platform/system/SysMath.h"
#include "platform/system/Currency.h"
#include "platform/system/Types.h"
#include "platform/system/UString.h"

namespace plat {
class TControl;
}

namespace velt {

// ---- Bits. Bit n of a word is the value 2^n; a bit array is a run of 32-bit
// words in which bit n lies in word n div 32 at position n mod 32.

// The word with bit N mod 32 set / cleared / tested.
plat::DWORD IncludeBit(plat::DWORD Value, int N);
plat::DWORD ExcludeBit(plat::DWORD Value, int N);
bool TestBit(plat::DWORD Value, int N);

// Bit array operations. A bit outside the array raises EListError.
// BitArraySet sets bit N and returns its previous value.
bool BitArraySet(std::span<plat::DWORD> Bits, int N);
bool BitArrayTest(std::span<const plat::DWORD> Bits, int N);
// Sets bits First..Last inclusive; nothing when Last < First.
void SetBitRange(std::span<plat::DWORD> Bits, int First, int Last);

// ---- Strings, cell names and numbers.

using plat::Max;
using plat::Min;

// 1-based position of the first C in S, 0 when absent.
int CharPos(plat::AnsiChar C, const plat::AnsiString& S);
// Position (1-based, from the start of S) of Sub in S, searching from the
// 1-based Offset on; 0 when absent or when Sub is empty. An Offset below 1
// searches from the start.
int PosFrom(const plat::UnicodeString& Sub, const plat::UnicodeString& S, int Offset);

// The character's single-byte form in the system code page, or '*' when it
// has none (a Chinese character in code page 936, for example).
plat::AnsiChar WideCharToAnsiChar(plat::WideChar C);

// Spreadsheet column letters: 0 -> "A", 25 -> "Z", 26 -> "AA", 702 -> "AAA";
// a negative column gives "".
plat::AnsiString ColToColText(int Col);
// The inverse, case-insensitive: "A" -> 0, "ab" -> 27; "" -> -1. Characters
// are not checked; a text whose value does not fit in an int gives -1.
int ColTextToCol(const plat::AnsiString& Text);
// Splits a cell name such as "B12" into Col (from the leading letters, through
// ColTextToCol) and Row (the rest as written, when it is all digits and fits
// in an int). Each is -1 when its part is missing or invalid.
void ParseColRow(const plat::AnsiString& CellName, int& Col, int& Row);

// The text without its "," characters (thousands separators).
plat::AnsiString RemoveCommas(const plat::AnsiString& S);

// The text (in the system code page) as a currency value, read with the
// process-wide decimal separator and rounded to four decimals; Default when
// the text is not a number.
plat::Currency TextToFloatDef(const plat::AnsiString& S, plat::Currency Default);

// Wildcard match, case-sensitive: WildChar matches any one character and a
// run of WildRun characters any sequence, the empty one included.
bool MatchStr(const plat::AnsiString& S, const plat::AnsiString& Mask, plat::AnsiChar WildChar,
              plat::AnsiChar WildRun);

// The key filter of numeric cell editors: sets Key to 0 when it may not be
// typed into Text (caret at SelStart, SelLength characters selected) for a
// cell of the given value type with Digits decimals.
void MxFormatKeyPress(const plat::UnicodeString& Text, int SelStart, int SelLength, plat::WideChar& Key,
                      TValueType ValueType, int Digits, bool AllowLeadingDot);

// What the key filter reads of an editor's text: its length, its first two
// characters, whether it holds a sign and where its first decimal point is.
// Kept in step as keys go in, it lets a long paste be filtered in one pass.
struct TKeyFilterText {
  explicit TKeyFilterText(const plat::UnicodeString& Text);
  // The text with Key inserted before position Pos (at most Size).
  void Insert(std::size_t Pos, plat::WideChar Key);
  std::size_t Size = 0;
  plat::WideChar First = 0, Second = 0;  // 0 past the end
  bool HasSign = false;
  std::size_t Dot = plat::UnicodeString::npos;
};

// The same filter over what it reads of the text.
void MxFormatKeyPress(const TKeyFilterText& Text, int SelStart, int SelLength, plat::WideChar& Key,
                      TValueType ValueType, int Digits, bool AllowLeadingDot);

// Whether every character of Paste passes the filter as it would be typed
// into Text in turn, the first one replacing the selection (SelLength
// characters at SelStart); a pasted point may lead the number.
bool MxFilterPaste(const plat::UnicodeString& Text, int SelStart, int SelLength, const plat::UnicodeString& Paste,
                   TValueType ValueType, int Digits);

// ---- Other services.

// True when the point lies on or within one pixel of the rectangle; a
// rectangle of zero width or height is a line. Used to hit lines and frames
// with the mouse.
bool PtNearRect(const plat::TRect& R, const plat::TPoint& P);

// The hit-test code (WM_NCHITTEST) of the screen point (X, Y) on a control
// whose frame is Border pixels wide: 10 left, 11 right, 12 top, 13 top-left,
// 14 top-right, 15 bottom, 16 bottom-left, 17 bottom-right; inside the frame
// 2 (caption, so that the control can be dragged) while the Ctrl key is down,
// else 1 (client). A missing control raises EArgumentException.
int BorderHitTest(plat::TControl* Control, int X, int Y, int Border);

// Sets the variable to nil, then frees the object it held.
template <class T>
void FreeAndNilObject(T*& Obj) {
  T* Temp = Obj;
  Obj = nullptr;
  delete Temp;
}

// A new temporary file name: the temporary-files folder ($TMPDIR or /tmp),
// a newly created GUID in braces and ".tmp". The file is not created.
plat::UnicodeString GetTempFileName();

// Deletes the file; true when it was deleted. Directories are not deleted.
bool DeleteFile(const plat::UnicodeString& FileName);

// The bounding box of a Width x Height box turned counter-clockwise by Angle
// degrees about its top-left corner. Width and Height receive the box's size;
// OffsetX and OffsetY the turning point inside it, from its left and top
// edges (where text drawn with escapement Angle x 10 starts). A zero Width
// changes nothing and gives offsets of 0.
void RotateRectBounds(int& Width, int& Height, int Angle, int& OffsetX, int& OffsetY);
// RotateRectBounds on copies of Width and Height: only the offsets come back.
void GetRotatedSize(int Width, int Height, int Angle, int& OffsetX, int& OffsetY);

// Free functions of the grid's cell-name and column-name lists. Their data
// blocks are allocated with std::malloc.
void FreeCellNameData(void* Data);
void FreeColumnNameData(void* Data);

}  // namespace velt
