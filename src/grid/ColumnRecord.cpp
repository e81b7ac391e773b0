// The column record: int32 length, tag, then the column's settings.
//
// One table lists the body's fields in stream order with the value the
// writer takes and where the reader puts it. The reader takes the record's
// bytes whole, reads and checks every field, and only then changes the
// column.

#include <cstring>
#include <vector>

#include "grid/GridAxis.h"
#include "grid/RecordFields.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

using TFieldValue = TRecordFieldValue;

struct TColumnLoad {
  bool OldTag = false;         // an "ACol" record
  bool FieldNameRead = false;  // the body reached FieldName
  bool PhyWidthRead = false;   // the body reached PhyWidth
};

using TColSaveFn = void (*)(TVeltColumn& C, TFieldValue& V);
using TColLoadFn = void (*)(TVeltColumn& C, const TFieldValue& V, TColumnLoad& X);

struct TColumnField {
  TRecordFieldKind Kind;
  int MaxOrdinal;
  TColSaveFn Save;
  TColLoadFn Load;
};

namespace {

const char ColumnTag[4] = {'_', 'C', 'o', 'l'};
const char OldColumnTag[4] = {'A', 'C', 'o', 'l'};

// The index of the Tag field, whose kind depends on the record's tag.
constexpr std::size_t TagFieldIndex = 64;

}  // namespace

// Shorthands for fields stored straight into the column.
#define VELT_COL(Kind, Field, Type)                                                     \
  TColumnField {                                                                        \
    Kind, -1, [](TVeltColumn& C, TFieldValue& V) { V.I = C.Field; },                    \
        [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.Field = static_cast<Type>(V.I); } \
  }
#define VELT_COL_BOOL(Field)                                                            \
  TColumnField {                                                                        \
    rfBool, -1, [](TVeltColumn& C, TFieldValue& V) { V.I = C.Field; },                  \
        [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.Field = V.I != 0; }  \
  }
#define VELT_COL_ENUM(Kind, Field, Type, Max)                                           \
  TColumnField {                                                                        \
    Kind, Max, [](TVeltColumn& C, TFieldValue& V) { V.I = C.Field; },                   \
        [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.Field = static_cast<Type>(V.I); } \
  }
// A 16-bit margin, written zero-extended; the reader takes the low bits.
#define VELT_COL_MARGIN(Field) VELT_COL(rfI32, Field, std::uint16_t)
// Mask, Hint: a text of count 0 or less empties them.
#define VELT_COL_TEXT(Field)                                                            \
  TColumnField {                                                                        \
    rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.Field; },                  \
        [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.Field = V.S; }       \
  }
// CustomFilter values: a text of count 0 or less leaves the value.
#define VELT_COL_FILTER_TEXT(Field)                                                     \
  TColumnField {                                                                        \
    rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.Field; },                  \
        [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) {                        \
          if (V.I > 0) C.Field = V.S;                                                   \
        }                                                                               \
  }

const std::vector<TColumnField>& TVeltColumn::RecordFields() {
  static const std::vector<TColumnField> Table = {
      // 3-6 the title, through its setters.
      {rfU8, plat::taCenter, [](TVeltColumn& C, TFieldValue& V) { V.I = C.FTitle->GetAlignment(); },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) {
         C.FTitle->SetAlignment(static_cast<TAlignment>(V.I));
       }},
      {rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.FTitle->GetCaption(); },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.FTitle->SetCaption(V.S); }},
      {rfI32, -1, [](TVeltColumn& C, TFieldValue& V) { V.I = C.FTitle->GetColor(); },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.FTitle->SetColor(static_cast<TColor>(V.I)); }},
      {rfFont, -1,
       [](TVeltColumn& C, TFieldValue& V) {
         V.Font = std::make_shared<plat::TFont>();
         V.Font->Assign(C.FTitle->GetFont());
       },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) {
         if (V.Font->GetName() == u"MS Sans Serif") V.Font->SetName(u"Arial");
         C.FTitle->SetFont(V.Font.get());
       }},
      // 7-53.
      VELT_COL_BOOL(FReadOnly), VELT_COL_ENUM(rfU8, FAlignment, TAlignment, plat::taCenter),
      VELT_COL_ENUM(rfU8, FVerAlignment, TVerAlignment, vtaCenter), VELT_COL(rfI32, FBackColor, TColor),
      VELT_COL_BOOL(FFixCell), VELT_COL_BOOL(FWordWrap), VELT_COL_TEXT(FMask), VELT_COL_BOOL(FAutoHeight),
      VELT_COL_ENUM(rfU8, FCellType, TCellType, ctMemo),
      // 16 Items: the text is the list's whole content.
      {rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.FItems->GetText(); },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.FItems->SetText(V.S); }},
      // 17 Picture: nothing for an empty one.
      {rfPicture, -1,
       [](TVeltColumn& C, TFieldValue& V) {
         plat::TPicture* P = C.FGraphic.get();
         if (!P->GetGraphic() || P->GetWidth() <= 0 || P->GetHeight() <= 0) return;
         V.Bytes = std::make_shared<plat::TMemoryStream>();
         P->GetGraphic()->SaveToStream(V.Bytes.get());
       },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) {
         if (!V.Bytes)
           C.FGraphic->SetGraphic(nullptr);
         else if (V.Picture)
           C.FGraphic->Assign(V.Picture.get());
       }},
      VELT_COL(rfI32, FBiasColor, TColor), VELT_COL_ENUM(rfU8, FValueType, TValueType, vtChineseDate),
      VELT_COL(rfI32, FDigits, int), VELT_COL_BOOL(FThousandSeparators),
      {rfU8, -1, [](TVeltColumn& C, TFieldValue& V) { V.I = static_cast<std::uint8_t>(C.FPasswordChar); },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.FPasswordChar = static_cast<char>(V.I); }},
      VELT_COL(rfI32, FMaxLength, int), VELT_COL_BOOL(FDirectInput), VELT_COL_BOOL(FTileGraphic),
      VELT_COL_BOOL(FStretch), VELT_COL_BOOL(FStretchFine), VELT_COL_BOOL(FVerticalText),
      VELT_COL_ENUM(rfU8, FBiasDirection, TBiasDirection, bdUp), VELT_COL(rfI32, FBiasWidth, int),
      VELT_COL_ENUM(rfU8, FBiasStyle, TPenStyle, plat::psInsideFrame), VELT_COL(rfI32, FTransparentColor, TColor),
      VELT_COL_BOOL(FTransparent), VELT_COL(rfI32, FComboItemHeight, int),
      VELT_COL_ENUM(rfU8, FGraphicHorAlignment, TAlignment, plat::taCenter),
      VELT_COL_ENUM(rfU8, FGraphicVerAlignment, TVerAlignment, vtaCenter), VELT_COL_MARGIN(FTextLMargin),
      VELT_COL_MARGIN(FTextTMargin), VELT_COL_MARGIN(FTextRMargin), VELT_COL_MARGIN(FTextBMargin),
      VELT_COL_MARGIN(FGraphicLMargin), VELT_COL_MARGIN(FGraphicTMargin), VELT_COL_MARGIN(FGraphicRMargin),
      VELT_COL_MARGIN(FGraphicBMargin), VELT_COL(rfI32, FImageIndex, int), VELT_COL(rfCursor32, FCursor, std::int16_t),
      VELT_COL_TEXT(FHint),
      {rfExt, -1, [](TVeltColumn& C, TFieldValue& V) { V.D = C.FIncrement; },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.FIncrement = V.D; }},
      VELT_COL_ENUM(rfU8, FBrushStyle, TBrushStyle, plat::bsDiagCross), VELT_COL_ENUM(rfI32, FWidth, int, MaxRecordSize),
      VELT_COL_BOOL(FVisible), VELT_COL(rfI32, TotalWidth, int), VELT_COL_ENUM(rfI32, CloneWidth, int, MaxRecordSize),
      // 54-63 filters.
      VELT_COL_ENUM(rfOrdinal32, FilterType, TFilterType, ftNonBlanks),
      VELT_COL_ENUM(rfOrdinal32, CustomFilter.Condition1, TFilterCondition, fcDoesNotContain),
      VELT_COL_FILTER_TEXT(CustomFilter.Value1), VELT_COL_BOOL(CustomFilter.And2),
      VELT_COL_ENUM(rfOrdinal32, CustomFilter.Condition2, TFilterCondition, fcDoesNotContain),
      VELT_COL_FILTER_TEXT(CustomFilter.Value2), VELT_COL_BOOL(CustomFilter.IsNumber),
      VELT_COL_BOOL(Top10Filter.MaxTop), VELT_COL(rfI32, Top10Filter.Value, int), VELT_COL_BOOL(Top10Filter.Item),
      // 64 FieldName binds the field.
      {rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.FFieldName; },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad& X) {
         X.FieldNameRead = true;
         C.SetFieldName(V.S);
       }},
      VELT_COL_BOOL(FColGrouped), VELT_COL_BOOL(FGroupedASC),
      // 67 Tag: a text; in "ACol" records a number (read as its decimal text).
      {rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.FTag; },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad& X) {
         if (X.OldTag)
           C.FTag = plat::IntToStr(V.I);
         else if (V.I > 0)
           C.FTag = V.S;
       }},
      VELT_COL_ENUM(rfU8, FFormulaType, TFormulaType, ftAvg), VELT_COL_TEXT(FValueChecked),
      VELT_COL_TEXT(FValueUnChecked), VELT_COL_BOOL(FTrimZero),
      // 72 Name, with the duplicate rules.
      {rfText, -1, [](TVeltColumn& C, TFieldValue& V) { V.S = C.FName; },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) { C.SetName(V.S); }},
      VELT_COL(rfI32, FFontAngle, int), VELT_COL_BOOL(FShrinkToFit), VELT_COL_BOOL(FPrintable),
      VELT_COL_BOOL(FPrintCurrencyLine), 
      TColumnField{rfI32, -1, [](TVeltColumn& C, TFieldValue& V) { V.I = C.FVerticalTextSpace; },
                   [](TVeltColumn& C, const TFieldValue& V, TColumnLoad&) {
                     C.FVerticalTextSpace = ClampRecordValue(V.I, 0, MaxVerticalTextSpace);
                   }},
      {rfDouble, -1, [](TVeltColumn& C, TFieldValue& V) { V.D = C.FPhyWidth; },
       [](TVeltColumn& C, const TFieldValue& V, TColumnLoad& X) {
         C.FPhyWidth = V.D;
         X.PhyWidthRead = true;
       }},
      VELT_COL_BOOL(FShowCurrencyLine), VELT_COL(rfI32, FDropDownCount, int),
      VELT_COL_ENUM(rfU8, FCharCase, TEditCharCase, ecLowerCase),
  };
  return Table;
}

#undef VELT_COL
#undef VELT_COL_BOOL
#undef VELT_COL_ENUM
#undef VELT_COL_MARGIN
#undef VELT_COL_TEXT
#undef VELT_COL_FILTER_TEXT

void TVeltColumn::SaveToStream(TStream* Stream) {
  if (FGrid) FGrid->Geometry().EnsureColTotals();  // the record keeps the running total
  plat::TMemoryStream Body;
  Body.WriteBuffer(ColumnTag, 4);
  for (const TColumnField& F : RecordFields()) {
    TFieldValue V;
    F.Save(*this, V);
    WriteRecordField(&Body, F.Kind, V);
  }
  Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Body.GetSize()));
  Stream->WriteBuffer(Body.GetMemory(), Body.GetSize());
}

void TVeltColumn::LoadFromStream(TStream* Stream) {
  // The record's bytes, whole: the stream is left after the record whatever
  // its body holds.
  std::int32_t Length = Stream->ReadValue<std::int32_t>();
  if (Length < 4 || Length > RecordBytesLeft(Stream)) RecordReadError();
  plat::TMemoryStream Body;
  Body.CopyFrom(Stream, Length);
  Body.SetPosition(0);
  char Tag[4];
  Body.ReadBuffer(Tag, 4);
  TColumnLoad X;
  X.OldTag = std::memcmp(Tag, OldColumnTag, 4) == 0;
  if (!X.OldTag && std::memcmp(Tag, ColumnTag, 4) != 0) RecordReadError();

  const std::vector<TColumnField>& Table = RecordFields();
  std::vector<TFieldValue> Values;
  Values.reserve(Table.size());
  for (std::size_t I = 0; I < Table.size() && RecordBytesLeft(&Body) > 0; ++I) {
    TRecordFieldKind Kind = I == TagFieldIndex && X.OldTag ? rfI32 : Table[I].Kind;
    Values.emplace_back();
    ReadRecordField(&Body, Kind, Table[I].MaxOrdinal, GridStreamVersion, Values.back(), FTitle->GetFont());
  }

  // Values go straight into the fields: no cell is touched and nothing is
  // repainted but the title.
  FAssigning = true;
  try {
    for (std::size_t I = 0; I < Values.size(); ++I) Table[I].Load(*this, Values[I], X);
  } catch (...) {
    FAssigning = false;
    throw;
  }
  FAssigning = false;
  if (FGrid) FGrid->ColumnsAskingChanged();
  ApplyLoadedWidth(X.PhyWidthRead && GridStreamVersion > 11);
}

void TVeltColumn::ApplyLoadedWidth(bool HasPhyWidth) {
  // A record without a physical width (older versions, shorter bodies) takes
  // it from its pixel width: the document reader converts it once it knows
  // the unit, other readers convert it now.
  bool DocumentLoad = FGrid && FGrid->GetAssigning();
  if (!HasPhyWidth) FPhyWidth = DocumentLoad || !FGrid ? FWidth : TUnitConverter{FGrid->GetUnitType()}.ToPhyX(FWidth);
  if (DocumentLoad || !FGrid) return;
  // Outside a document load the pixel width follows the physical one, and
  // the grid's totals follow the width the record set.
  SetPhyWidth(FPhyWidth);
  if (FGrid->HandleAllocated()) {
    FGrid->CalTotalWH(2, FIndex);
    FGrid->CalWidth(FIndex);
  }
}

}  // namespace velt
