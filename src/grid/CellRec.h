#pragma once
// TCellRec: the packed style record of a cell. A cell object refers to at
// most one; it is created by the first style write (TCellInfo::CheckNil) and
// filled from the cell's column (SetDefault), so a fresh record reads what
// the column gave before. Cells of equal style may share one record
// (TCellRecRef, TCellRecPool): a cell writes only to a record of its own. Booleans, small enumerations and small numbers are
// packed into five 32-bit words; the rest are plain fields. The narrow widths
// are behaviour: frame widths, Digits and BiasWidth keep 8 bits, margins 16
// bits, ComboItemHeight 16 bits; wider values are truncated.
//
// Accessors named like the properties read and write the packed places; a
// multi-bit field is masked to its width, so a value never spills into its
// neighbour.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "grid/GridTypes.h"

namespace velt {

struct TCellRec {
  // ---- Bit positions in BoolData1 (4, 6, 22 and 31 carry nothing) ----
  enum BoolBit : int {
    bReadOnly = 0, bFixCell = 1, bWordWrap = 2, bAutoHeight = 3, bParentFont = 5, bChecked = 7,
    bBottomLine = 8, bLeftLine = 9, bTopLine = 10, bRightLine = 11, bNeedDraw = 12,
    bThousandSeparators = 13, bDirectInput = 14, bTopFrame = 15, bBottomFrame = 16, bRightFrame = 17,
    bLeftFrame = 18, bTileGraphic = 19, bStretchFine = 20, bStretch = 21, bAdded = 23,
    bVerticalText = 24, bLeftLineR = 25, bTopLineR = 26, bRightLineR = 27, bBottomLineR = 28,
    bTransparent = 29, bCtl3D = 30
  };

  std::uint32_t BoolData1 = 0;
  std::uint32_t typeData1 = 0;
  std::uint32_t typeData2 = 0;
  std::uint32_t ByteData1 = 0;  // PasswordChar, LeftFrameWidth, BottomFrameWidth, RightFrameWidth
  std::uint32_t ByteData2 = 0;  // TopFrameWidth, Digits, BiasWidth
  std::int16_t FCursor = 0;
  TColor FBackColor = 0;
  TColor FBiasColor = 0;
  TColor FRightFrameColor = 0;
  TColor FLeftFrameColor = 0;
  TColor FTopFrameColor = 0;
  TColor FBottomFrameColor = 0;
  TColor FTransparentColor = 0;
  std::uint32_t FMaxLength = 0;
  std::uint32_t FRows = 0;
  std::uint32_t FCols = 0;
  std::int32_t FMergeCol = 0;
  std::int32_t FMergeRow = 0;
  std::uint16_t FComboItemHeight = 0;
  std::uint32_t tmData1 = 0;  // TextLMargin low, TextTMargin high
  std::uint32_t tmData2 = 0;  // TextRMargin low, TextBMargin high
  std::uint32_t gmData1 = 0;  // GraphicLMargin low, GraphicTMargin high
  std::uint32_t gmData2 = 0;  // GraphicRMargin low, GraphicBMargin high
  std::int32_t FItemIndex = 0;
  std::int32_t FImageIndex = 0;
  double FIncrement = 0;  // stored as an 80-bit extended in records
  plat::Variant FFormulaValue;
  plat::UnicodeString FLeftText, FRightText, FName, FMask, FTag, FHint, FValueChecked, FValueUnChecked,
      FFieldName, FFormulaVarValue;
  std::int32_t FFontAngle = 0;
  std::int32_t FVerticalTextSpace = 0;
  std::int32_t FTabNextRow = 0;
  std::int32_t FTabNextCol = 0;
  std::int32_t FDropDownCount = 0;

  // ---- Raw bit access ----
  static std::uint32_t Field(std::uint32_t Word, int Shift, int Width) {
    return (Word >> Shift) & ((1u << Width) - 1);
  }
  static void SetField(std::uint32_t& Word, int Shift, int Width, std::uint32_t Value) {
    std::uint32_t Mask = ((1u << Width) - 1) << Shift;
    Word = (Word & ~Mask) | ((Value << Shift) & Mask);
  }
  bool Bool(BoolBit B) const { return (BoolData1 >> B) & 1u; }
  void SetBool(BoolBit B, bool V) { SetField(BoolData1, B, 1, V ? 1u : 0u); }

  // ---- typeData1 ----
  TAlignment HorAlignment() const { return static_cast<TAlignment>(Field(typeData1, 0, 2)); }
  void SetHorAlignment(TAlignment V) { SetField(typeData1, 0, 2, V); }
  TVerAlignment VerAlignment() const { return static_cast<TVerAlignment>(Field(typeData1, 4, 2)); }
  void SetVerAlignment(TVerAlignment V) { SetField(typeData1, 4, 2, V); }
  TAlignment GraphicHorAlign() const { return static_cast<TAlignment>(Field(typeData1, 6, 2)); }
  void SetGraphicHorAlign(TAlignment V) { SetField(typeData1, 6, 2, V); }
  TVerAlignment GraphicVerAlign() const { return static_cast<TVerAlignment>(Field(typeData1, 8, 2)); }
  void SetGraphicVerAlign(TVerAlignment V) { SetField(typeData1, 8, 2, V); }
  TValueType ValueType() const { return static_cast<TValueType>(Field(typeData1, 10, 4)); }
  void SetValueType(TValueType V) { SetField(typeData1, 10, 4, V); }
  TCellType CellType() const { return static_cast<TCellType>(Field(typeData1, 14, 4)); }
  void SetCellType(TCellType V) { SetField(typeData1, 14, 4, V); }
  TPenStyle TopFrameStyle() const { return static_cast<TPenStyle>(Field(typeData1, 18, 4)); }
  void SetTopFrameStyle(TPenStyle V) { SetField(typeData1, 18, 4, V); }
  TPenStyle LeftFrameStyle() const { return static_cast<TPenStyle>(Field(typeData1, 22, 4)); }
  void SetLeftFrameStyle(TPenStyle V) { SetField(typeData1, 22, 4, V); }
  TPenStyle RightFrameStyle() const { return static_cast<TPenStyle>(Field(typeData1, 26, 4)); }
  void SetRightFrameStyle(TPenStyle V) { SetField(typeData1, 26, 4, V); }

  // ---- typeData2 ----
  TPenStyle BottomFrameStyle() const { return static_cast<TPenStyle>(Field(typeData2, 0, 4)); }
  void SetBottomFrameStyle(TPenStyle V) { SetField(typeData2, 0, 4, V); }
  TPenStyle BiasStyle() const { return static_cast<TPenStyle>(Field(typeData2, 4, 4)); }
  void SetBiasStyle(TPenStyle V) { SetField(typeData2, 4, 4, V); }
  TBrushStyle BrushStyle() const { return static_cast<TBrushStyle>(Field(typeData2, 8, 4)); }
  void SetBrushStyle(TBrushStyle V) { SetField(typeData2, 8, 4, V); }
  TBiasDirection BiasDirection() const { return static_cast<TBiasDirection>(Field(typeData2, 12, 2)); }
  void SetBiasDirection(TBiasDirection V) { SetField(typeData2, 12, 2, V); }
  bool TrimZero() const { return Field(typeData2, 14, 1); }
  void SetTrimZero(bool V) { SetField(typeData2, 14, 1, V); }
  bool IsNumber() const { return Field(typeData2, 15, 1); }
  void SetIsNumber(bool V) { SetField(typeData2, 15, 1, V); }
  bool ShrinkToFit() const { return Field(typeData2, 16, 1); }
  void SetShrinkToFit(bool V) { SetField(typeData2, 16, 1, V); }
  bool Printable() const { return Field(typeData2, 17, 1); }
  void SetPrintable(bool V) { SetField(typeData2, 17, 1, V); }
  bool PrintCurrencyLine() const { return Field(typeData2, 18, 1); }
  void SetPrintCurrencyLine(bool V) { SetField(typeData2, 18, 1, V); }
  bool ShowCurrencyLine() const { return Field(typeData2, 19, 1); }
  void SetShowCurrencyLine(bool V) { SetField(typeData2, 19, 1, V); }
  TEditCharCase CharCase() const { return static_cast<TEditCharCase>(Field(typeData2, 20, 2)); }
  void SetCharCase(TEditCharCase V) { SetField(typeData2, 20, 2, V); }

  // ---- Byte fields ----
  char PasswordChar() const { return static_cast<char>(Field(ByteData1, 0, 8)); }
  void SetPasswordChar(char V) { SetField(ByteData1, 0, 8, static_cast<std::uint8_t>(V)); }
  int LeftFrameWidth() const { return static_cast<int>(Field(ByteData1, 8, 8)); }
  void SetLeftFrameWidth(int V) { SetField(ByteData1, 8, 8, static_cast<std::uint32_t>(V)); }
  int BottomFrameWidth() const { return static_cast<int>(Field(ByteData1, 16, 8)); }
  void SetBottomFrameWidth(int V) { SetField(ByteData1, 16, 8, static_cast<std::uint32_t>(V)); }
  int RightFrameWidth() const { return static_cast<int>(Field(ByteData1, 24, 8)); }
  void SetRightFrameWidth(int V) { SetField(ByteData1, 24, 8, static_cast<std::uint32_t>(V)); }
  int TopFrameWidth() const { return static_cast<int>(Field(ByteData2, 0, 8)); }
  void SetTopFrameWidth(int V) { SetField(ByteData2, 0, 8, static_cast<std::uint32_t>(V)); }
  int Digits() const { return static_cast<int>(Field(ByteData2, 8, 8)); }
  void SetDigits(int V) { SetField(ByteData2, 8, 8, static_cast<std::uint32_t>(V)); }
  int BiasWidth() const { return static_cast<int>(Field(ByteData2, 16, 8)); }
  void SetBiasWidth(int V) { SetField(ByteData2, 16, 8, static_cast<std::uint32_t>(V)); }

  // ---- Margins (16 bits each) ----
  std::uint16_t TextLMargin() const { return static_cast<std::uint16_t>(tmData1); }
  std::uint16_t TextTMargin() const { return static_cast<std::uint16_t>(tmData1 >> 16); }
  std::uint16_t TextRMargin() const { return static_cast<std::uint16_t>(tmData2); }
  std::uint16_t TextBMargin() const { return static_cast<std::uint16_t>(tmData2 >> 16); }
  std::uint16_t GraphicLMargin() const { return static_cast<std::uint16_t>(gmData1); }
  std::uint16_t GraphicTMargin() const { return static_cast<std::uint16_t>(gmData1 >> 16); }
  std::uint16_t GraphicRMargin() const { return static_cast<std::uint16_t>(gmData2); }
  std::uint16_t GraphicBMargin() const { return static_cast<std::uint16_t>(gmData2 >> 16); }
  void SetTextLMargin(std::uint16_t V) { SetField(tmData1, 0, 16, V); }
  void SetTextTMargin(std::uint16_t V) { SetField(tmData1, 16, 16, V); }
  void SetTextRMargin(std::uint16_t V) { SetField(tmData2, 0, 16, V); }
  void SetTextBMargin(std::uint16_t V) { SetField(tmData2, 16, 16, V); }
  void SetGraphicLMargin(std::uint16_t V) { SetField(gmData1, 0, 16, V); }
  void SetGraphicTMargin(std::uint16_t V) { SetField(gmData1, 16, 16, V); }
  void SetGraphicRMargin(std::uint16_t V) { SetField(gmData2, 0, 16, V); }
  void SetGraphicBMargin(std::uint16_t V) { SetField(gmData2, 16, 16, V); }
};

using PCellRec = TCellRec*;

// Whether two records hold the same values in every field, bit for bit
// (numbers and variants by their type and stored bits).
bool SameCellRec(const TCellRec& A, const TCellRec& B);
std::size_t HashCellRec(const TCellRec& R);

// A cell's reference to its record, which other cells may share. Reading
// goes through the const accessors; every write goes through Edit(), which
// first gives the holder a copy of its own when the record is shared, so a
// write never reaches another cell. The count is not atomic: cells belong
// to one thread.
class TCellRecRef {
 public:
  TCellRecRef() = default;
  TCellRecRef(const TCellRecRef&) = delete;
  TCellRecRef& operator=(const TCellRecRef&) = delete;
  TCellRecRef(TCellRecRef&& Other) noexcept : FBox(Other.FBox) { Other.FBox = nullptr; }
  TCellRecRef& operator=(TCellRecRef&& Other) noexcept {
    if (this != &Other) {
      reset();
      FBox = Other.FBox;
      Other.FBox = nullptr;
    }
    return *this;
  }
  ~TCellRecRef() { reset(); }

  explicit operator bool() const { return FBox != nullptr; }
  const TCellRec* get() const { return FBox ? &FBox->Rec : nullptr; }
  const TCellRec* operator->() const { return &FBox->Rec; }
  const TCellRec& operator*() const { return FBox->Rec; }

  // A new record of its own (TCellRec{}), in place of what was held.
  void Make();
  // The record for writing, copied first when another holder shares it.
  // Requires a record.
  TCellRec& Edit() {
    if (FBox->Refs > 1) Unshare();
    return FBox->Rec;
  }
  // Drops the reference; the record goes with its last holder.
  void reset() {
    if (FBox && --FBox->Refs == 0) delete FBox;
    FBox = nullptr;
  }
  // Refers to Other's record (shared from now on), dropping its own.
  void ShareWith(const TCellRecRef& Other);
  // The number of holders (0 without a record).
  std::uint32_t Holders() const { return FBox ? FBox->Refs : 0; }

 private:
  struct TBox {
    TCellRec Rec;
    std::uint32_t Refs = 1;
  };
  void Unshare();
  TBox* FBox = nullptr;
};

// Equal records entered here become one: Share() gives a reference the
// record the pool already holds with the same values, or enters its own.
// The pool holds a reference on each record it knows, so a record cannot
// change (its holders' writes copy it) while the pool may hand it out.
class TCellRecPool {
 public:
  void Share(TCellRecRef& Ref);
  // The distinct records entered.
  std::size_t GetCount() const { return FRecords.size(); }
  void Clear() { FRecords.clear(); }

 private:
  std::unordered_multimap<std::size_t, TCellRecRef> FRecords;
};

}  // namespace velt
