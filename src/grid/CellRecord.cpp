// The cell record's three readers.
//
// One table lists the record's fields in stream order, each with its width
// and the setter the readers apply (CellRecordWriter.cpp writes them in the
// same order). The readers
// first read and check the whole record (TCellRecordFormat::Parse), then
// apply what was read, so a damaged record changes nothing. A record that
// ends between two fields comes from an older document: the fields behind
// its end keep their values.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/CellTextRoutines.h"
#include "foundation/StreamItems.h"
#include "grid/CellInfo.h"
#include "grid/RecordFields.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridDocument.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/Extended.h"
#include "platform/system/SysUtils.h"
#include "platform/system/ThreadTable.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

namespace {

using TFieldValue = TRecordFieldValue;

// What the readers carry from field to field.
struct TLoadContext {
  bool ApplySizes = false;
  bool Document = false;  // the document reader's path
  bool HasAutoHeight = false;
  bool AutoHeight = false;
  // The text as its field left it: the value type and digits that follow
  // rewrite it through their setters, so it is put back after the record.
  bool HasText = false;
  plat::UnicodeString Text;
};

using TLoadFn = void (*)(TCellInfo& C, const TFieldValue& V, TLoadContext& X);

struct TCellField {
  TRecordFieldKind Kind;
  int MaxOrdinal;  // the largest ordinal of an enumeration; -1 for none
  bool Short;      // applied on the document reader's short path too
  TLoadFn Load;
};

enum TReadMode { rmDocument, rmBlock, rmTextOnly };

const char CellTag[4] = {'C', 'e', 'l', 'l'};
const char BareCellTag[4] = {'C', 'e', 'l', '_'};

}  // namespace

class TCellRecordFormat {
 public:
  static const std::vector<TCellField>& Fields();
  // Fields of CopyTextFromStream: Text, LeftText, RightText.
  static constexpr std::size_t TextFields = 3;
  // Fields 2 to 14 (texts, items, picture, font): both reading paths.
  static constexpr std::size_t HeadFields = 16;

  static void Read(TCellInfo& C, TStream* S, bool ApplySizes, TReadMode Mode);
  // The document reader's path on a record's bytes where they lie.
  static void ReadDocumentBytes(TCellInfo& C, const unsigned char* Data, std::int64_t Size);
  static bool Check(TStream* S, bool TextOnly);

 private:
  // Reads up to Limit fields into Values (sized to the table); returns how
  // many the record holds.
  static std::size_t Parse(TStream* S, std::size_t Limit, int Version, std::vector<TFieldValue>& Values);
  // Parse on Size bytes at Data (after the tag), with the same checks.
  static std::size_t ParseBytes(const unsigned char* Data, std::int64_t Size, int Version,
                                std::vector<TFieldValue>& Values);
  // Applies Count values read from a record (IsCell: tagged "Cell").
  static void Apply(TCellInfo& C, std::vector<TFieldValue>& Values, std::size_t Count, bool IsCell,
                    bool ApplySizes, TReadMode Mode);
  static void Finish(TCellInfo& C, const TLoadContext& X, bool IsCell, TReadMode Mode);
};

// ---- The field table ----

// Shorthands for the common rows: a property applied through its setter.
#define VELT_BOOL(Prop)                                                                        \
  TCellField {                                                                                 \
    rfBool, -1, false, \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.Set##Prop(V.I != 0); }      \
  }
#define VELT_INT(Prop, Type)                                                                   \
  TCellField {                                                                                 \
    rfI32, -1, false, \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.Set##Prop(static_cast<Type>(V.I)); } \
  }
#define VELT_ENUM(Prop, Type, Max)                                                             \
  TCellField {                                                                                 \
    rfU8, Max, false, \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.Set##Prop(static_cast<Type>(V.I)); } \
  }
// LeftText, RightText, Name, Tag, Mask: an empty value is applied only to a
// cell that has a style record, so that it never creates one.
#define VELT_HEAD_TEXT(Prop)                                                                   \
  TCellField {                                                                                 \
    rfText, -1, false, \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {                                 \
          if (!V.S.empty() || C.FData) C.Set##Prop(V.S);                                        \
        }                                                                                      \
  }
#define VELT_TEXT(Prop)                                                                        \
  TCellField {                                                                                 \
    rfText, -1, false, \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.Set##Prop(V.S); }            \
  }
// A 16-bit margin, written zero-extended.
#define VELT_MARGIN(Prop)                                                                      \
  TCellField {                                                                                 \
    rfI32, -1, false, \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {                                 \
          C.Set##Prop(static_cast<std::uint16_t>(V.I));                                        \
        }                                                                                      \
  }
// A style bit of the cell's own font (or the grid's font): the first clears
// the style, each adds its own flag; applied only to a cell with a font.
#define VELT_FONT_STYLE(Style, First)                                                          \
  TCellField {                                                                                 \
    rfBool, -1, false,                                                                         \
        [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {                                 \
          if (!C.FFont) return;                                                                \
          plat::TFontStyles S = First ? plat::TFontStyles() : C.FFont->GetStyle();             \
          if (V.I) S.Include(plat::Style);                                                     \
          C.GetFont()->SetStyle(S);                                                            \
        }                                                                                      \
  }

namespace {
constexpr int MaxAlignment = plat::taCenter;
constexpr int MaxVerAlignment = vtaCenter;
constexpr int MaxPenStyle = plat::psInsideFrame;
}  // namespace

const std::vector<TCellField>& TCellRecordFormat::Fields() {
  static const std::vector<TCellField> Table = {
      // 2 Text: the grid may supply the text of a cell that has none.
      {rfText, -1, false,
       [](TCellInfo& C, const TFieldValue& V, TLoadContext& X) {
         C.SetText(V.S);
         X.HasText = true;
         X.Text = C.GetText();
       }},
      VELT_HEAD_TEXT(LeftText), VELT_HEAD_TEXT(RightText), VELT_HEAD_TEXT(Name), VELT_HEAD_TEXT(Tag),
      VELT_HEAD_TEXT(Mask),
      // 8 Items: a non-empty text becomes the list; an empty one clears an
      // existing list and creates none.
      {rfText, -1, false,
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (!V.S.empty())
           C.GetItems()->SetText(V.S);
         else if (C.FItems)
           C.FItems->Clear();
       }},
      // 9 Picture: its own file image; nothing for an empty picture.
      {rfPicture, -1, false,
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (V.Bytes) {
           if (V.Picture)
             C.GetGraphic()->Assign(V.Picture.get());
           else
             C.GetGraphic()->SetGraphic(nullptr);
         } else if (C.FGraphic) {
           C.FGraphic->SetGraphic(nullptr);
         }
       }},
      // 10-14 Font: a name gives the cell a font of its own; the rest is
      // applied only to a cell that has one.
      {rfText, -1, false,
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (!V.S.empty()) C.GetFont()->SetName(V.S);
       }},
      {rfI32, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (C.FFont) C.GetFont()->SetSize(ClampRecordValue(V.I, -MaxFontSize, MaxFontSize));
       }},
      {rfU8, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (C.FFont) C.GetFont()->SetCharset(static_cast<std::uint8_t>(V.I));
       }},
      {rfI32, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (C.FFont) C.GetFont()->SetColor(static_cast<TColor>(V.I));
       }},
      VELT_FONT_STYLE(fsBold, true), VELT_FONT_STYLE(fsItalic, false), VELT_FONT_STYLE(fsUnderline, false),
      VELT_FONT_STYLE(fsStrikeOut, false),
      // 15-53: one block of 96 bytes.
      VELT_BOOL(ReadOnly), VELT_ENUM(HorAlignment, TAlignment, MaxAlignment),
      VELT_ENUM(VerAlignment, TVerAlignment, MaxVerAlignment), VELT_INT(BackColor, TColor), VELT_INT(Rows, int),
      VELT_INT(Cols, int), VELT_BOOL(FixCell), VELT_BOOL(WordWrap),
      // 23 AutoHeight: applied after the record (Finish).
      {rfBool, -1, false, 
       [](TCellInfo&, const TFieldValue& V, TLoadContext& X) {
         X.HasAutoHeight = true;
         X.AutoHeight = V.I != 0;
       }},
      VELT_ENUM(CellType, TCellType, ctMemo), VELT_ENUM(GraphicHorAlign, TAlignment, MaxAlignment),
      VELT_INT(BiasColor, TColor), VELT_BOOL(Checked),
      // 28-31 the cell's own grid lines (top and bottom without the
      // grouping rule).
      {rfBool, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.SetTopLine(V.I != 0); }},
      VELT_BOOL(LeftLine), VELT_BOOL(RightLine),
      {rfBool, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.SetBottomLine(V.I != 0); }},
      VELT_ENUM(ValueType, TValueType, vtChineseDate), VELT_INT(Digits, int), VELT_BOOL(ThousandSeparators),
      {rfU8, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.SetPasswordChar(static_cast<char>(V.I)); }},
      VELT_INT(MaxLength, int), VELT_BOOL(DirectInput), VELT_BOOL(LeftFrame), VELT_BOOL(TopFrame),
      VELT_BOOL(RightFrame), VELT_BOOL(BottomFrame), VELT_BOOL(TileGraphic), VELT_BOOL(Stretch),
      VELT_BOOL(StretchFine), VELT_BOOL(VerticalText), VELT_INT(LeftFrameWidth, int), VELT_INT(TopFrameWidth, int),
      VELT_INT(RightFrameWidth, int), VELT_INT(BottomFrameWidth, int),
      // 47: left, right, top, bottom.
      VELT_INT(LeftFrameColor, TColor), VELT_INT(RightFrameColor, TColor), VELT_INT(TopFrameColor, TColor),
      VELT_INT(BottomFrameColor, TColor), VELT_ENUM(LeftFrameStyle, TPenStyle, MaxPenStyle),
      VELT_ENUM(TopFrameStyle, TPenStyle, MaxPenStyle), VELT_ENUM(RightFrameStyle, TPenStyle, MaxPenStyle),
      VELT_ENUM(BottomFrameStyle, TPenStyle, MaxPenStyle), VELT_ENUM(BiasDirection, TBiasDirection, bdUp),
      VELT_INT(BiasWidth, int), VELT_ENUM(BiasStyle, TPenStyle, MaxPenStyle), VELT_INT(TransparentColor, TColor),
      VELT_BOOL(Transparent),
      // 54-55 the column width and row height in pixels.
      {rfI32, MaxRecordSize, true, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext& X) {
         TCustomVeltGrid& G = *C.FOwner;
         if (X.ApplySizes && V.I != G.GetColWidth(C.FCol)) G.SetColWidth(C.FCol, static_cast<int>(V.I));
       }},
      {rfI32, MaxRecordSize, true, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext& X) {
         TCustomVeltGrid& G = *C.FOwner;
         if (X.ApplySizes && V.I != G.GetRowHeight(C.GetRow())) G.SetRowHeight(C.GetRow(), static_cast<int>(V.I));
       }},
      // 56-62: one block of 44 bytes.
      VELT_INT(ComboItemHeight, int), VELT_ENUM(GraphicVerAlign, TVerAlignment, MaxVerAlignment),
      VELT_MARGIN(GraphicLMargin), VELT_MARGIN(GraphicTMargin), VELT_MARGIN(GraphicRMargin),
      VELT_MARGIN(GraphicBMargin), VELT_MARGIN(TextLMargin), VELT_MARGIN(TextTMargin), VELT_MARGIN(TextRMargin),
      VELT_MARGIN(TextBMargin), VELT_INT(ImageIndex, int),
      // 61 Ctl3D: the document reader keeps the stored background.
      {rfBool, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext& X) {
         if (!X.Document) return C.SetCtl3D(V.I != 0);
         TColor Back = C.GetBackColor();
         C.SetCtl3D(V.I != 0);
         C.SetBackColor(Back);
       }},
      {rfI16, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.SetCursor(static_cast<std::int16_t>(V.I)); }},
      // 63-85.
      VELT_TEXT(Hint), VELT_INT(ItemIndex, int),
      {rfExt, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.SetIncrement(V.D); }},
      // 66 Rich text: the bytes become the whole stream.
      {rfBytes, -1, true,
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         if (!V.Bytes) {
           if (C.FRichStream) C.FRichStream->Clear();
           return;
         }
         if (!C.FRichStream) C.FRichStream = std::make_unique<plat::TMemoryStream>();
         C.FRichStream->Clear();
         V.Bytes->SetPosition(0);
         C.FRichStream->CopyFrom(V.Bytes.get(), V.Bytes->GetSize());
       }},
      // 67 FormulaValue: as a number (0 for a text that is none).
      {rfExt, -1, false,
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         C.Rec().FFormulaValue = plat::Variant(V.D);
       }},
      VELT_ENUM(BrushStyle, TBrushStyle, plat::bsDiagCross),
      {rfBool, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) { C.SetNumber(V.I != 0); }},
      VELT_TEXT(ValueChecked), VELT_TEXT(ValueUnChecked), VELT_TEXT(FieldName), VELT_BOOL(TrimZero),
      VELT_INT(FontAngle, int), VELT_BOOL(ShrinkToFit), VELT_BOOL(Printable), VELT_BOOL(PrintCurrencyLine),
      {rfI32, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext&) {
         C.SetVerticalTextSpace(ClampRecordValue(V.I, 0, MaxVerticalTextSpace));
       }},
      // 79-80 the physical column width and row height.
      {rfDouble, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext& X) {
         TCustomVeltGrid& G = *C.FOwner;
         if (X.ApplySizes && G.GetUnitType() != utPixel) G.SetPhyColWidth(C.FCol, V.D);
       }},
      {rfDouble, -1, false, 
       [](TCellInfo& C, const TFieldValue& V, TLoadContext& X) {
         TCustomVeltGrid& G = *C.FOwner;
         if (X.ApplySizes && G.GetUnitType() != utPixel) G.SetPhyRowHeight(C.GetRow(), V.D);
       }},
      VELT_INT(TabNextRow, int), VELT_INT(TabNextCol, int), VELT_BOOL(ShowCurrencyLine), VELT_INT(DropDownCount, int),
      VELT_ENUM(CharCase, TEditCharCase, ecLowerCase),
  };
  return Table;
}

#undef VELT_BOOL
#undef VELT_INT
#undef VELT_ENUM
#undef VELT_HEAD_TEXT
#undef VELT_TEXT
#undef VELT_MARGIN
#undef VELT_FONT_STYLE

// ---- Reading ----

namespace {
// The values of the record being read, kept from record to record so that
// reading one allocates nothing but its texts. A record read while another
// is being applied (by a handler its setters run) takes a list of its own.
class TRecordValues {
 public:
  TRecordValues() : FList(Busy ? FOwn : plat::ThreadTable(SharedSlot)) {
    FShared = !Busy;
    Busy = true;
    if (FList.size() < TCellRecordFormat::Fields().size()) FList.resize(TCellRecordFormat::Fields().size());
  }
  ~TRecordValues() {
    if (FShared) Busy = false;
  }
  TRecordValues(const TRecordValues&) = delete;
  TRecordValues& operator=(const TRecordValues&) = delete;
  std::vector<TFieldValue>& List() { return FList; }

 private:
  static thread_local inline std::vector<TFieldValue>* SharedSlot = nullptr;
  static thread_local inline bool Busy = false;
  std::vector<TFieldValue> FOwn;
  std::vector<TFieldValue>& FList;
  bool FShared = false;
};

void ResetValue(TFieldValue& V) {
  V.I = 0;
  V.D = 0;
  // A long text read once is not kept for the rest of the thread's life.
  if (V.S.capacity() > 4096)
    UnicodeString().swap(V.S);
  else
    V.S.clear();
  if (V.Bytes) V.Bytes.reset();
  if (V.Picture) V.Picture.reset();
  if (V.Font) V.Font.reset();
}
}  // namespace

std::size_t TCellRecordFormat::Parse(TStream* S, std::size_t Limit, int Version, std::vector<TFieldValue>& Values) {
  const std::vector<TCellField>& Table = Fields();
  std::size_t N = 0;
  for (; N < Table.size() && N < Limit; ++N) {
    // A record that ends here is an older one; one that ends inside a field
    // is cut short (the stream read error).
    if (RecordBytesLeft(S) == 0) break;
    ResetValue(Values[N]);
    ReadRecordField(S, Table[N].Kind, Table[N].MaxOrdinal, Version, Values[N]);
  }
  return N;
}

namespace {
std::int32_t Int32Of(const unsigned char* P) {
  return static_cast<std::int32_t>(std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8 | std::uint32_t{P[2]} << 16 |
                                   std::uint32_t{P[3]} << 24);
}
}  // namespace

std::size_t TCellRecordFormat::ParseBytes(const unsigned char* Data, std::int64_t Size, int Version,
                                          std::vector<TFieldValue>& Values) {
  const std::vector<TCellField>& Table = Fields();
  std::int64_t At = 0;
  auto Need = [&](std::int64_t N) {
    if (Size - At < N) RecordReadError();
  };
  std::size_t N = 0;
  for (; N < Table.size(); ++N) {
    if (At == Size) break;  // an older, shorter record
    const TCellField& F = Table[N];
    TFieldValue& V = Values[N];
    ResetValue(V);
    const unsigned char* P = Data + At;
    auto Ordinal = [&](std::int64_t X) {
      if (F.MaxOrdinal >= 0 && X > F.MaxOrdinal) RecordReadError();
    };
    switch (F.Kind) {
      case rfBool: V.I = P[0] != 0, At += 1; break;
      case rfU8: V.I = P[0], At += 1, Ordinal(V.I); break;
      case rfI16:
        Need(2);
        V.I = static_cast<std::int16_t>(P[0] | P[1] << 8), At += 2;
        break;
      case rfI32:
        Need(4);
        V.I = Int32Of(P), At += 4;
        if (F.MaxOrdinal >= 0 && V.I < 0) RecordReadError();
        Ordinal(V.I);
        break;
      case rfOrdinal32:
        Need(4);
        V.I = P[0], At += 4, Ordinal(V.I);
        break;
      case rfCursor32:
        Need(4);
        V.I = static_cast<std::int16_t>(P[0] | P[1] << 8), At += 4;
        break;
      case rfExt: {
        plat::TExtendedBytes B{};
        Need(static_cast<std::int64_t>(B.size()));
        std::memcpy(B.data(), P, B.size());
        V.D = plat::ExtendedToDouble(B), At += static_cast<std::int64_t>(B.size());
        if (!std::isfinite(V.D)) RecordReadError();
        break;
      }
      case rfText: {
        Need(4);
        const std::int32_t Count = Int32Of(P);
        V.I = Count, At += 4;
        if (Count <= 0) break;
        if (Version < FirstUnicodeStreamVersion) {
          Need(Count);
          V.S = plat::AnsiToUnicode(plat::AnsiString(reinterpret_cast<const char*>(Data + At), Count));
          At += Count;
          break;
        }
        // An odd count leaves its last byte unread.
        const std::int64_t Units = Count / 2;
        Need(Units * 2);
        V.S.resize(static_cast<std::size_t>(Units));
        std::memcpy(V.S.data(), Data + At, static_cast<std::size_t>(Units * 2));
        if constexpr (std::endian::native == std::endian::big)
          for (char16_t& U : V.S) U = static_cast<char16_t>((U >> 8) | (U << 8));
        At += Units * 2;
        break;
      }
      case rfBytes: {
        Need(4);
        const std::int32_t Count = Int32Of(P);
        V.I = Count, At += 4;
        if (Count <= 0) break;
        Need(Count);
        V.Bytes = std::make_shared<plat::TMemoryStream>();
        V.Bytes->WriteBuffer(Data + At, Count);
        V.Bytes->SetPosition(0);
        At += Count;
        break;
      }
      case rfDouble: {
        // The physical sizes, in every record: read in place, as the check
        // reads them (a copy of the rest of the record cost a block each).
        Need(8);
        double D;
        std::memcpy(&D, P, 8);
        if constexpr (std::endian::native == std::endian::big) {
          unsigned char* B = reinterpret_cast<unsigned char*>(&D);
          std::reverse(B, B + 8);
        }
        if (!std::isfinite(D) || std::fabs(D) > MaxRecordSize) RecordReadError();
        V.D = D, At += 8;
        break;
      }
      case rfPicture:
        // Most cells have no picture: a count of none is all there is.
        Need(4);
        if (Int32Of(P) <= 0) {
          V.I = Int32Of(P), At += 4;
          break;
        }
        [[fallthrough]];
      default: {
        // A picture (or a font): read as the stream reader reads it, from
        // a stream of the rest of the record.
        plat::TMemoryStream Rest;
        Rest.WriteBuffer(P, Size - At);
        Rest.SetPosition(0);
        ReadRecordField(&Rest, F.Kind, F.MaxOrdinal, Version, V);
        At += Rest.GetPosition();
      }
    }
    if (At > Size) RecordReadError();  // a field cut short
  }
  return N;
}

void TCellRecordFormat::Finish(TCellInfo& C, const TLoadContext& X, bool IsCell, TReadMode Mode) {
  C.FLoading = false;
  C.FOwnSidesOnly = false;
  // The count's end recalculates: its handlers may free the grid.
  const TEventToken Alive = C.FOwner->EventToken();
  C.FOwner->DecUpdateCount();
  if (!Alive.GridAlive()) return;
  if (Mode != rmTextOnly && X.HasAutoHeight && (C.FData || IsCell)) C.SetAutoHeight(X.AutoHeight);
  C.DrawSelf();
}

void TCellRecordFormat::Read(TCellInfo& C, TStream* S, bool ApplySizes, TReadMode Mode) {
  char Tag[4];
  if (RecordBytesLeft(S) < 4) RecordReadError();
  S->ReadBuffer(Tag, 4);
  bool IsCell = std::memcmp(Tag, CellTag, 4) == 0;
  if (!IsCell && std::memcmp(Tag, BareCellTag, 4) != 0) RecordReadError();
  TRecordValues Held;
  std::vector<TFieldValue>& Values = Held.List();
  const std::size_t Count = Parse(S, Mode == rmTextOnly ? TextFields : Fields().size(), GridStreamVersion, Values);
  Apply(C, Values, Count, IsCell, ApplySizes, Mode);
}

void TCellRecordFormat::ReadDocumentBytes(TCellInfo& C, const unsigned char* Data, std::int64_t Size) {
  if (Size < 4) RecordReadError();
  bool IsCell = std::memcmp(Data, CellTag, 4) == 0;
  if (!IsCell && std::memcmp(Data, BareCellTag, 4) != 0) RecordReadError();
  TRecordValues Held;
  std::vector<TFieldValue>& Values = Held.List();
  const std::size_t Count = ParseBytes(Data + 4, Size - 4, GridStreamVersion, Values);
  Apply(C, Values, Count, IsCell, false, rmDocument);
}

void TCellRecordFormat::Apply(TCellInfo& C, std::vector<TFieldValue>& Values, std::size_t Count, bool IsCell,
                              bool ApplySizes, TReadMode Mode) {
  const std::vector<TCellField>& Table = Fields();
  TLoadContext X;
  X.ApplySizes = ApplySizes;
  X.Document = Mode == rmDocument;
  C.FOwner->RaiseUpdateCount();
  C.FLoading = true;
  C.FOwnSidesOnly = Mode == rmDocument;
  try {
    std::size_t Head = std::min(Count, HeadFields);
    for (std::size_t I = 0; I < Head; ++I) Table[I].Load(C, Values[I], X);
    // The document reader leaves a bare record in a cell without a style
    // record on the short path: sizes and rich text only, no record made.
    bool Full = Mode == rmBlock || C.FData || IsCell;
    for (std::size_t I = Head; I < Count; ++I)
      if (Full || Table[I].Short) Table[I].Load(C, Values[I], X);
    if (X.HasText && C.GetText() != X.Text) {
      C.WriteText(X.Text, TCellInfo::twStore | TCellInfo::twMakeRecord);
    }
  } catch (...) {
    Finish(C, X, IsCell, Mode);
    throw;
  }
  Finish(C, X, IsCell, Mode);
}

void LoadDocumentCellRecord(TCellInfo& Cell, const unsigned char* Data, std::int64_t Size) {
  TCellRecordFormat::ReadDocumentBytes(Cell, Data, Size);
}

void TCellInfo::InternalLoadFromStream2(plat::TStream* Stream, bool ApplySizes) {
  TCellRecordFormat::Read(*this, Stream, ApplySizes, rmDocument);
}

void TCellInfo::LoadFromStream(plat::TStream* Stream, bool ApplySizes) {
  TCellRecordFormat::Read(*this, Stream, ApplySizes, rmBlock);
}

void TCellInfo::CopyTextFromStream(plat::TStream* Stream) { TCellRecordFormat::Read(*this, Stream, false, rmTextOnly); }

bool TCellRecordFormat::Check(TStream* S, bool TextOnly) {
  try {
    char Tag[4];
    if (RecordBytesLeft(S) < 4) return false;
    S->ReadBuffer(Tag, 4);
    if (std::memcmp(Tag, CellTag, 4) != 0 && std::memcmp(Tag, BareCellTag, 4) != 0) return false;
    const std::vector<TCellField>& Table = Fields();
    const std::size_t Limit = TextOnly ? TextFields : Table.size();
    for (std::size_t I = 0; I < Limit && RecordBytesLeft(S) > 0; ++I)
      CheckRecordField(S, Table[I].Kind, Table[I].MaxOrdinal, GridStreamVersion);
    return true;
  } catch (const plat::Exception&) {
    return false;
  }
}

bool TCellInfo::IsReadableRecord(plat::TStream* Stream, bool TextOnly) { return TCellRecordFormat::Check(Stream, TextOnly); }

bool CellRecordReadable(const unsigned char* Data, std::int64_t Size, int Version) {
  if (Size < 4 || (std::memcmp(Data, CellTag, 4) != 0 && std::memcmp(Data, BareCellTag, 4) != 0)) return false;
  std::int64_t At = 4;
  for (const TCellField& F : TCellRecordFormat::Fields()) {
    const std::int64_t Left = Size - At;
    if (Left == 0) break;  // an older, shorter record
    const unsigned char* P = Data + At;
    auto Ordinal = [&](std::int64_t V) { return F.MaxOrdinal < 0 || V <= F.MaxOrdinal; };
    switch (F.Kind) {
      case rfBool: At += 1; break;
      case rfU8:
        if (!Ordinal(P[0])) return false;
        At += 1;
        break;
      case rfI16: At += 2; break;
      case rfI32: {
        if (Left < 4) return false;
        const std::int32_t V = Int32Of(P);
        if (F.MaxOrdinal >= 0 && (V < 0 || V > F.MaxOrdinal)) return false;
        At += 4;
        break;
      }
      case rfOrdinal32:
        if (Left < 4 || !Ordinal(P[0])) return false;
        At += 4;
        break;
      case rfCursor32: At += 4; break;
      case rfExt: {
        if (Left < 10) return false;
        plat::TExtendedBytes B{};
        std::memcpy(B.data(), P, B.size());
        if (!std::isfinite(plat::ExtendedToDouble(B))) return false;
        At += 10;
        break;
      }
      case rfDouble: {
        if (Left < 8) return false;
        double D;
        std::memcpy(&D, P, 8);
        if constexpr (std::endian::native == std::endian::big) {
          unsigned char* B = reinterpret_cast<unsigned char*>(&D);
          std::reverse(B, B + 8);
        }
        if (!std::isfinite(D) || std::fabs(D) > MaxRecordSize) return false;
        At += 8;
        break;
      }
      case rfText:
      case rfBytes: {
        if (Left < 4) return false;
        const std::int32_t Count = Int32Of(P);
        At += 4;
        if (Count <= 0) break;
        const std::int64_t Bytes = F.Kind == rfText && Version >= FirstUnicodeStreamVersion ? (Count / 2) * 2 : Count;
        if (Bytes > Size - At) return false;
        At += Bytes;
        break;
      }
      case rfPicture:
        if (Left < 4) return false;
        if (Int32Of(P) <= 0) {
          At += 4;
          break;
        }
        [[fallthrough]];
      default: {
        // A picture (or a font) is checked as the reader loads it, from a
        // stream of the rest of the record.
        plat::TMemoryStream Rest;
        Rest.WriteBuffer(P, Left);
        Rest.SetPosition(0);
        try {
          CheckRecordField(&Rest, F.Kind, F.MaxOrdinal, Version);
        } catch (const plat::Exception&) {
          return false;
        }
        At += Rest.GetPosition();
      }
    }
    if (At > Size) return false;  // a field cut short
  }
  return true;
}

}  // namespace velt
