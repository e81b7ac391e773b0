/*
 * Holds small, independent services for a grid: packed bits, column letters and cell names,
 * wildcard matching, key filtering for numeric editors, hit testing and the bounds of turned text.
 * No function keeps state between calls, so most results depend only on the arguments; the
 * exceptions ask the system for such things as the Ctrl key, a control's size or the temporary
 * folder. Bit array calls go through one range check before they touch a word, and cell names are
 * split first and their letters then converted. A typed key is judged against a short summary of
 * the editor's text, and a paste is judged as a series of such keys, with the summary updated
 * after each one.
 */
#include "foundation/GridRoutines.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "foundation/ObjList.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysMath.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Controls.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace velt {

// ---------------------------------------------------------------------- Bits

DWORD IncludeBit(DWORD Value, int N) { return Value | (DWORD(1) << (N & 31)); }

// Masking N with 31 keeps the shift below the word width, beyond which it would be undefined. N =
// 33 therefore clears bit 1, and N = -1 clears bit 31.
DWORD ExcludeBit(DWORD Value, int N) { return Value & ~(DWORD(1) << (N & 31)); }

bool TestBit(DWORD Value, int N) { return (Value >> (N & 31)) & 1; }

namespace {

// Must run before a word is indexed, because a span does not check its subscripts. With 2 words,
// bits 0 to 63 pass, while 64 and -1 raise the error.
void CheckBit(std::size_t Words, int N) {
  if (N < 0 || static_cast<std::size_t>(N) >= Words * 32)
    throw EListError(FormatListMessage(SListIndexError, N));
}

}  // namespace

bool BitArraySet(std::span<DWORD> Bits, int N) {
  CheckBit(Bits.size(), N);
  // N cannot be negative here, so quotient and remainder name the word and the bit: N = 70 is bit
  // 6 of word 2.
  DWORD& W = Bits[N / 32];
  DWORD Mask = DWORD(1) << (N % 32);
  bool Old = (W & Mask) != 0;
  W |= Mask;
  return Old;
}

bool BitArrayTest(std::span<const DWORD> Bits, int N) {
  CheckBit(Bits.size(), N);
  return (Bits[N / 32] >> (N % 32)) & 1;
}

void SetBitRange(std::span<DWORD> Bits, int First, int Last) {
  if (Last < First)
    return;
  // Both ends are checked before the first write, so a range that fails leaves the array
  // unchanged.
  CheckBit(Bits.size(), First);
  CheckBit(Bits.size(), Last);
  // Up to eight bits are set one at a time; longer ranges are written by whole words with masks at
  // the two ends.
  if (Last < First + 8) {
    for (int I = First; I <= Last; ++I)
      Bits[I / 32] |= DWORD(1) << (I % 32);
    return;
  }
  int FirstWord = First / 32;
  int LastWord = Last / 32;
  // For bits 5 to 40 the first mask is 0xFFFFFFE0 in word 0 and the last mask is 0x1FF in word 1.
  // Both shift counts stay within 0 to 31.
  DWORD FirstMask = ~DWORD(0) << (First % 32);             // bits First mod 32 .. 31
  DWORD LastMask = ~DWORD(0) >> (31 - Last % 32);          // bits 0 .. Last mod 32
  // When both ends share a word, only the overlap of the masks may be set. Applying them one after
  // the other would also set bits outside the range.
  if (FirstWord == LastWord) {
    Bits[FirstWord] |= FirstMask & LastMask;
    return;
  }
  Bits[FirstWord] |= FirstMask;
  for (int W = FirstWord + 1; W < LastWord; ++W)
    Bits[W] = ~DWORD(0);
  Bits[LastWord] |= LastMask;
}

// ------------------------------------------------------------------- Strings

int CharPos(AnsiChar C, const AnsiString& S) {
  auto P = S.find(C);
  return P == AnsiString::npos ? 0 : static_cast<int>(P) + 1;
}

int PosFrom(const UnicodeString& Sub, const UnicodeString& S, int Offset) {
  if (Sub.empty())
    return 0;
  if (Offset < 1)
    Offset = 1;
  if (static_cast<std::size_t>(Offset) > S.size())
    return 0;
  // The search is 0-based and the result 1-based, counted from the start of S and not from Offset:
  // "ab" in "abcab" from Offset 2 gives 4.
  auto P = S.find(Sub, static_cast<std::size_t>(Offset) - 1);
  return P == UnicodeString::npos ? 0 : static_cast<int>(P) + 1;
}

AnsiChar WideCharToAnsiChar(WideChar C) {
  AnsiChar Result;
  return WideCharToSingleByte(C, &Result) ? Result : '*';
}

AnsiString ColToColText(int Col) {
  static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  AnsiString Result;
  long long C = Col;
  while (C >= 0) {
    Result.insert(Result.begin(), Letters[C % 26]);
    // The letters have no zero digit, so each carry is reduced by one. Column 28 gives "C", then
    // 28 / 26 - 1 = 0 gives "A", and the next step reaches -1 and ends with "AC". A negative
    // column skips the loop.
    C = C / 26 - 1;
  }
  return Result;
}

int ColTextToCol(const AnsiString& Text) {
  long long V = 0;
  for (unsigned char Ch : Text) {
    int Code = (Ch >= 'a' && Ch <= 'z') ? Ch - 32 : Ch;
    // Letters count from 1 to 26, and the final subtraction makes the column 0-based: "AB" is 1,
    // then 1 * 26 + 2 = 28, so column 27.
    V = V * 26 + (Code - 64);
    // Testing after each character stops a long text before the 64-bit value can overflow. The
    // lower bound matters because characters below "A" can make the value negative.
    if (V - 1 > std::numeric_limits<int>::max() || V - 1 < std::numeric_limits<int>::min())
      return -1;
  }
  return static_cast<int>(V - 1);
}

void ParseColRow(const AnsiString& CellName, int& Col, int& Row) {
  Col = -1;
  Row = -1;
  std::size_t I = 0;
  while (I < CellName.size() && ((CellName[I] >= 'A' && CellName[I] <= 'Z') || (CellName[I] >= 'a' && CellName[I] <= 'z')))
    ++I;
  // The column is stored before the row is examined, so it survives a bad row: "B12x" gives Col 1
  // and Row -1. In "12" the letter part is empty, which gives Col -1 and Row 12.
  Col = ColTextToCol(CellName.substr(0, I));
  AnsiString Rest = CellName.substr(I);
  if (Rest.empty())
    return;
  long long V = 0;
  for (char Ch : Rest) {
    if (Ch < '0' || Ch > '9')
      return;
    V = V * 10 + (Ch - '0');
    // Checked per digit, so V stays far below the 64-bit limit however many digits follow.
    if (V > std::numeric_limits<int>::max())
      return;
  }
  Row = static_cast<int>(V);
}

AnsiString RemoveCommas(const AnsiString& S) {
  AnsiString Result;
  Result.reserve(S.size());
  for (char Ch : S)
    if (Ch != ',')
      Result += Ch;
  return Result;
}

Currency TextToFloatDef(const AnsiString& S, Currency Default) {
  Currency Value;
  return TryStrToCurr(AnsiToUnicode(S), Value) ? Value : Default;
}

namespace {

// Part matches S at Pos character by character (WildChar matches any one).
bool PartMatchesAt(const AnsiString& S, std::size_t Pos, const AnsiString& Part, AnsiChar WildChar) {
  if (Pos + Part.size() > S.size())
    return false;
  for (std::size_t I = 0; I < Part.size(); ++I)
    if (Part[I] != WildChar && Part[I] != S[Pos + I])
      return false;
  return true;
}

}  // namespace

bool MatchStr(const AnsiString& S, const AnsiString& Mask, AnsiChar WildChar, AnsiChar WildRun) {
  if (Mask.find(WildRun) == AnsiString::npos)
    return Mask.size() == S.size() && PartMatchesAt(S, 0, Mask, WildChar);

  // Cut the mask at its runs of WildRun characters.
  std::vector<AnsiString> Parts(1);
  // With "*" as WildRun, "a*b?c**d" is cut into "a", "b?c" and "d"; neighbouring run characters
  // make a single cut. A mask that starts or ends with a run gets an empty head or tail, which
  // matches anywhere.
  for (std::size_t I = 0; I < Mask.size(); ++I) {
    if (Mask[I] == WildRun) {
      if (I == 0 || Mask[I - 1] != WildRun)
        Parts.emplace_back();
    } else {
      Parts.back() += Mask[I];
    }
  }
  const AnsiString& Head = Parts.front();
  const AnsiString& Tail = Parts.back();
  // Head and tail may not share characters: "ab*ba" does not match "aba", since 2 + 2 exceeds 3.
  // The test also keeps the unsigned subtraction for TailStart from wrapping around.
  if (Head.size() + Tail.size() > S.size())
    return false;
  if (!PartMatchesAt(S, 0, Head, WildChar))
    return false;
  std::size_t Pos = Head.size();
  std::size_t TailStart = S.size() - Tail.size();
  // Taking the leftmost place for each middle part is enough, because it leaves the most room for
  // the parts behind it. No earlier choice ever has to be undone.
  for (std::size_t K = 1; K + 1 < Parts.size(); ++K) {
    const AnsiString& Part = Parts[K];
    // Leftmost place at which the part matches, leaving room for the tail.
    bool Found = false;
    while (Pos + Part.size() <= TailStart) {
      if (PartMatchesAt(S, Pos, Part, WildChar)) {
        Found = true;
        break;
      }
      ++Pos;
    }
    if (!Found)
      return false;
    Pos += Part.size();
  }
  return PartMatchesAt(S, TailStart, Tail, WildChar);
}

// ------------------------------------------------------------ Key filtering

namespace {

// Accepts the ASCII digits only; full-width and other Unicode digits are refused.
bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }

// The types whose editors take a sign, a decimal point and digits.
bool IsSignedDecimalType(TValueType T) {
  switch (T) {
    case vtFloat:
    case vtCurrency:
    case vtPercent:
    case vtChineseCurrency:
    case vtChineseLongCurr:
    case vtChineseShortCurr:
      return true;
    default:
      return false;
  }
}

bool IsDecimalType(TValueType T) { return IsSignedDecimalType(T) || T == vtPosFloat || T == vtNegFloat; }

// Judges the character against the value type alone. Where a sign or point may stand, and how many
// decimals fit, is decided afterwards in MxFormatKeyPress.
bool KeyAllowed(bool EmptyText, WideChar Key, TValueType T) {
  switch (T) {
    case vtWord:
      return IsDigit(Key);
    case vtInteger:
      return Key == u'+' || Key == u'-' || IsDigit(Key);
    case vtNegInt:
      if (EmptyText)
        return Key == u'-' || Key == u'=';
      return Key == u'-' || IsDigit(Key);
    case vtPosFloat:
      return Key == u'+' || Key == u'.' || IsDigit(Key);
    case vtNegFloat:
      if (EmptyText)
        return Key == u'-' || Key == u'=';
      return Key == u'-' || Key == u'.' || IsDigit(Key);
    // Types not named above refuse every key. vtString and vtChineseDate do not get here, as the
    // caller returns for them first.
    default:
      if (IsSignedDecimalType(T))
        return Key == u'+' || Key == u'-' || Key == u'.' || IsDigit(Key);
      return false;
  }
}

}  // namespace

TKeyFilterText::TKeyFilterText(const UnicodeString& Text)
    : Size(Text.size()),
      First(Text.empty() ? 0 : Text[0]),
      Second(Text.size() > 1 ? Text[1] : 0),
      HasSign(Text.find_first_of(u"+-") != UnicodeString::npos),
      Dot(Text.find(u'.')) {}

// Mirrors an insertion without the text itself, so the facts hold only if each accepted key is
// reported at its true position. HasSign is never cleared, because nothing is removed here.
void TKeyFilterText::Insert(std::size_t Pos, WideChar Key) {
  if (Pos == 0) {
    Second = First;
    First = Key;
  } else if (Pos == 1) {
    Second = Key;
  }
  if (Key == u'+' || Key == u'-') HasSign = true;
  // The known point moves before the new key is compared with it, so a "." inserted exactly where
  // the old one stood counts as the first. For "1.5" and a "." at 0, Dot goes from 1 to 2 and then
  // becomes 0.
  if (Dot != UnicodeString::npos && Dot >= Pos) ++Dot;
  if (Key == u'.' && (Dot == UnicodeString::npos || Pos < Dot)) Dot = Pos;
  ++Size;
}

void MxFormatKeyPress(const UnicodeString& Text, int SelStart, int SelLength, WideChar& Key, TValueType ValueType,
                      int Digits, bool AllowLeadingDot) {
  if (Key < 32)
    return;  // nothing of the text is read
  MxFormatKeyPress(TKeyFilterText(Text), SelStart, SelLength, Key, ValueType, Digits, AllowLeadingDot);
}

// Runs a series of tests in which returning with Key unchanged accepts it and setting it to 0
// refuses it. The formula tests come before the type tests, since formulas may hold characters
// that a number may not.
void MxFormatKeyPress(const TKeyFilterText& Text, int SelStart, int SelLength, WideChar& Key, TValueType ValueType,
                      int Digits, bool AllowLeadingDot) {
  if (Key < 32)
    return;
  const bool Empty = Text.Size == 0;
  if (Key == u'=' && Empty)
    return;
  // One leading "=" marks a formula, while "==" does not. Inside a formula every key except
  // another "=" is accepted at once.
  bool IsFormula = !Empty && Text.First == u'=' && !(Text.Size > 1 && Text.Second == u'=');
  if (IsFormula && Key != u'=')
    return;
  if (Key == 27 || Key == 8 || ValueType == vtString || ValueType == vtChineseDate)
    return;

  // "=" at the start of a text that does not begin with one starts a formula.
  bool StartsFormula = Key == u'=' && SelStart == 0 && (Empty || Text.First != u'=');
  if (!StartsFormula && !KeyAllowed(Empty, Key, ValueType)) {
    Key = 0;
    return;
  }

  if (Key == u'+' || Key == u'-') {
    // A sign may go in only at the start. An existing sign blocks it only while nothing is
    // selected, so "-5" fully selected can be overtyped with "+".
    if ((Text.HasSign && SelLength == 0) || SelStart > 0) {
      Key = 0;
      return;
    }
  }

  // A second "." never makes a number, whatever the decimal type; a leading
  // one waits for AllowLeadingDot only where a sign may lead as well.
  if (Key == u'.' && IsDecimalType(ValueType)) {
    if (Text.Dot != UnicodeString::npos ||
        (SelStart == 0 && !AllowLeadingDot && IsSignedDecimalType(ValueType))) {
      Key = 0;
      return;
    }
  }

  if (IsDecimalType(ValueType) && Digits >= 1 && SelStart + SelLength >= 1 && SelLength == 0) {
    const std::size_t Dot = Text.Dot;
    // Only keys typed behind the point count against Digits. With "12.34" and Digits 2, a digit at
    // caret 5 is refused because two decimals are present, but at caret 1 it is accepted.
    if (Dot != UnicodeString::npos && static_cast<long long>(Dot) + 1 <= SelStart) {
      std::size_t After = Text.Size - Dot - 1;
      if (After >= static_cast<std::size_t>(Digits))
        Key = 0;
    }
  }
}

bool MxFilterPaste(const UnicodeString& Text, int SelStart, int SelLength, const UnicodeString& Paste,
                   TValueType ValueType, int Digits) {
  if (Paste.empty())
    return true;
  // The first character replaces the selection; every later one goes in
  // behind the one before, with nothing selected.
  WideChar Key = Paste[0];
  MxFormatKeyPress(Text, SelStart, SelLength, Key, ValueType, Digits, true);
  if (Key == 0)
    return false;
  UnicodeString After = Text;
  After.replace(static_cast<std::size_t>(SelStart), static_cast<std::size_t>(SelLength), 1, Key);
  // From here the facts are updated instead of rescanning the text for each character. Pasting
  // "1.55" into an empty vtFloat cell with Digits 1 accepts "1.5", then finds one decimal present
  // and refuses the whole paste.
  TKeyFilterText Facts(After);
  int Start = SelStart + 1;
  for (std::size_t I = 1; I < Paste.size(); ++I) {
    Key = Paste[I];
    MxFormatKeyPress(Facts, Start, 0, Key, ValueType, Digits, true);
    if (Key == 0)
      return false;
    Facts.Insert(static_cast<std::size_t>(Start), Key);
    ++Start;
  }
  return true;
}

// ------------------------------------------------------------ Other services

bool PtNearRect(const TRect& R, const TPoint& P) {
  TRect A = R;
  // A line has no area to hit, so it is widened before the general margin is added: Left = Right =
  // 10 becomes 9 to 11, then 8 to 12.
  if (A.Left == A.Right) {
    --A.Left;
    ++A.Right;
  }
  if (A.Top == A.Bottom) {
    --A.Top;
    ++A.Bottom;
  }
  --A.Left;
  --A.Top;
  ++A.Right;
  ++A.Bottom;
  return PtInRect(A, P);
}

int BorderHitTest(TControl* Control, int X, int Y, int Border) {
  enum : int {
    kClient = 1, kCaption = 2, kLeft = 10, kRight = 11, kTop = 12, kTopLeft = 13, kTopRight = 14,
    kBottom = 15, kBottomLeft = 16, kBottomRight = 17
  };
  if (!Control)
    throw EArgumentException(u"BorderHitTest: no control");
  const TPoint P = Control->ScreenToClient(TPoint(X, Y));
  // Held in 64 bits so that subtracting Border cannot overflow an int.
  const long long W = Control->GetWidth(), H = Control->GetHeight();
  const bool InLeft = P.X <= Border, InRight = P.X >= W - Border;
  const bool InTop = P.Y <= Border, InBottom = P.Y >= H - Border;
  // Top and bottom come first because they also settle the corners. On a 100 x 50 control with
  // Border 4, the point (98, 2) is in both the right and top bands and gives 14.
  if (InTop)
    return InLeft ? kTopLeft : InRight ? kTopRight : kTop;
  if (InBottom)
    return InLeft ? kBottomLeft : InRight ? kBottomRight : kBottom;
  if (InLeft)
    return kLeft;
  if (InRight)
    return kRight;
  // GetKeyState returns a negative value while the key is down.
  return GetKeyState(VK_CONTROL) < 0 ? kCaption : kClient;
}

UnicodeString GetTempFileName() {
  return GetTempPath() + GUIDToString(CreateGUID()) + u".tmp";
}

bool DeleteFile(const UnicodeString& FileName) {
  if (FileName.empty())
    return false;
  std::string Path = UnicodeToUtf8(FileName);
  return ::unlink(Path.c_str()) == 0;
}

void RotateRectBounds(int& Width, int& Height, int Angle, int& OffsetX, int& OffsetY) {
  // Leaving here also keeps the later division by W from dividing by zero.
  if (Width == 0) {
    OffsetX = 0;
    OffsetY = 0;
    return;
  }
  const double Rad = M_PI / 180.0;
  const double W = Width;
  const double H = Height;
  // Coordinates round to the nearest integer, halves to even.
  auto R = [](double V) { return static_cast<long long>(plat::Round(V)); };
  // The turned lower-left corner.
  const double A = Angle;  // no int overflow for huge angles
  // The corners are computed about the turning point with y pointing up, so at Angle 0 the
  // lower-left corner lies at 270 degrees, H units away.
  long long X1 = R(std::cos((A + 270) * Rad) * H);
  long long Y1 = R(std::sin((A + 270) * Rad) * H);
  // The turned far corner.
  double D = std::atan(-H / W) / Rad + A;
  // Squared in 64 bits, since the squares of large sizes do not fit in an int.
  long long SquareLen = static_cast<long long>(Width) * Width + static_cast<long long>(Height) * Height;
  double L = std::sqrt(static_cast<double>(SquareLen));
  long long X2 = R(std::cos(D * Rad) * L);
  long long Y2 = R(std::sin(D * Rad) * L);
  // The turned upper-right corner.
  long long X3 = R(std::cos(A * Rad) * W);
  long long Y3 = R(std::sin(A * Rad) * W);

  // The turning point enters as 0, so the minimum is never above 0 and the maximum never below it.
  // A 100 x 20 box at 90 degrees has corners (20, 0), (20, 100) and (0, 100), which gives size 20
  // x 100 and offsets 0 and 100.
  long long MinX = std::min({0LL, X1, X2, X3});
  long long MaxX = std::max({0LL, X1, X2, X3});
  long long MinY = std::min({0LL, Y1, Y2, Y3});
  long long MaxY = std::max({0LL, Y1, Y2, Y3});
  OffsetX = static_cast<int>(MinX < 0 ? -MinX : MinX);
  Width = static_cast<int>(MaxX - MinX);
  // With y pointing up, the highest corner is the top edge, so MaxY is the distance from that edge
  // down to the turning point.
  OffsetY = static_cast<int>(MaxY);
  Height = static_cast<int>(MaxY - MinY);
}

void GetRotatedSize(int Width, int Height, int Angle, int& OffsetX, int& OffsetY) {
  RotateRectBounds(Width, Height, Angle, OffsetX, OffsetY);
}

// std::free ignores a null pointer, so an entry without a block needs no test.
void FreeCellNameData(void* Data) { std::free(Data); }

void FreeColumnNameData(void* Data) { std::free(Data); }

}  // namespace velt
