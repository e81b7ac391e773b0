#pragma once
// TCellData: a partial cell style. The application overrides single style
// attributes of single positions at paint and print time through the grid's
// OnGetCellData event, without storing anything in the cells. The consumer
// empties the object (Init), hands it to the event and then, for each
// attribute, takes the object's value when its flag is set, else the cell's,
// else the column's.
//
// Flag n (0..127) is bit n of FData for n < 64, else bit n - 64 of FData2;
// flags 0..65 are in use, numbered as in VELT_CELLDATA_PROPS below. The
// numbering is a contract between this class and every consumer. The field
// defaults are what the constructor leaves; no consumer may read a field
// whose flag is clear.

#include <cstdint>

#include "grid/GridTypes.h"

namespace velt {

// X(Flag, Property, Type, Field, Default, Setter)
#define VELT_CELLDATA_PROPS(X)                                                  \
  X(0, HorAlignment, TAlignment, FAlignment, plat::taLeftJustify, SetAlignment)  \
  X(1, VerAlignment, TVerAlignment, FVerAlignment, vtaCenter, SetVerAlignment)  \
  X(2, BackColor, TColor, FBackColor, 0xFFFFFF, SetBackColor)                  \
  X(3, FontSize, int, FFontSize, 8, SetFontSize)                               \
  X(4, FontBold, bool, FFontBold, false, SetFontBold)                          \
  X(5, FontItalic, bool, FFontItalic, false, SetFontItalic)                    \
  X(6, FontStrikethrough, bool, FFontStrikethrough, false, SetFontStrikethrough) \
  X(7, FontUnderline, bool, FFontUnderline, false, SetUnderline)               \
  X(8, FontCharset, std::uint8_t, FFontCharset, 1, SetFontCharset)             \
  X(9, FontName, plat::AnsiString, FFontName, "MS Sans Serif", SetFontName)    \
  X(10, WordWrap, bool, FWordWrap, false, SetWordWrap)                         \
  X(11, BiasColor, TColor, FBiasColor, 0, SetBiasColor)                        \
  X(12, TopLine, bool, FTopLine, true, SetTopLine)                             \
  X(13, LeftLine, bool, FLeftLine, true, SetLeftLine)                          \
  X(14, RightLine, bool, FRightLine, true, SetRightLine)                       \
  X(15, BottomLine, bool, FBottomLine, true, SetBottomLine)                    \
  X(16, Digits, int, FDigits, 2, SetDigits)                                    \
  X(17, ThousandSeparators, bool, FThousandSeparators, false, SetThousandSeparators) \
  X(18, LeftFrame, bool, FLeftFrame, false, SetLeftFrame)                      \
  X(19, TopFrame, bool, FTopFrame, false, SetTopFrame)                         \
  X(20, RightFrame, bool, FRightFrame, false, SetRightFrame)                   \
  X(21, BottomFrame, bool, FBottomFrame, false, SetBottomFrame)                \
  X(22, TileGraphic, bool, FTileGraphic, false, SetTileGraphic)                \
  X(23, Stretch, bool, FStretch, false, SetStretch)                            \
  X(24, StretchFine, bool, FStretchFine, false, SetStretchFine)                \
  X(25, VerticalText, bool, FVerticalText, false, SetVerticalText)             \
  X(26, LeftFrameWidth, int, FLeftFrameWidth, 1, SetLeftFrameWidth)            \
  X(27, TopFrameWidth, int, FTopFrameWidth, 1, SetTopFrameWidth)               \
  X(28, RightFrameWidth, int, FRightFrameWidth, 1, SetRightFrameWidth)         \
  X(29, BottomFrameWidth, int, FBottomFrameWidth, 1, SetBottomFrameWidth)      \
  X(30, LeftFrameColor, TColor, FLeftFrameColor, 0, SetLeftFrameColor)         \
  X(31, TopFrameColor, TColor, FTopFrameColor, 0, SetTopFrameColor)            \
  X(32, RightFrameColor, TColor, FRightFrameColor, 0, SetRightFrameColor)      \
  X(33, BottomFrameColor, TColor, FBottomFrameColor, 0, SetBottomFrameColor)   \
  X(34, LeftFrameStyle, TPenStyle, FLeftFrameStyle, plat::psSolid, SetLeftFrameStyle) \
  X(35, TopFrameStyle, TPenStyle, FTopFrameStyle, plat::psSolid, SetTopFrameStyle) \
  X(36, RightFrameStyle, TPenStyle, FRightFrameStyle, plat::psSolid, SetRightFrameStyle) \
  X(37, BottomFrameStyle, TPenStyle, FBottomFrameStyle, plat::psSolid, SetBottomFrameStyle) \
  X(38, BiasDirection, TBiasDirection, FBiasDirection, bdDown, SetBiasDirection) \
  X(39, BiasWidth, int, FBiasWidth, 1, SetBiasWidth)                           \
  X(40, BiasStyle, TPenStyle, FBiasStyle, plat::psSolid, SetBiasStyle)          \
  X(41, TransparentColor, TColor, FTransparentColor, 0, SetTransparentColor)   \
  X(42, Transparent, bool, FTransparent, false, SetTransparent)                \
  X(43, TextLMargin, std::uint16_t, FTextLMargin, 3, SetTextLMargin)           \
  X(44, TextTMargin, std::uint16_t, FTextTMargin, 2, SetTextTMargin)           \
  X(45, TextRMargin, std::uint16_t, FTextRMargin, 4, SetTextRMargin)           \
  X(46, TextBMargin, std::uint16_t, FTextBMargin, 2, SetTextBMargin)           \
  X(47, GraphicHorAlign, TAlignment, FGraphicHorAlignment, plat::taCenter, SetGraphicHorAlignment) \
  X(48, GraphicVerAlign, TVerAlignment, FGraphicVerAlignment, vtaCenter, SetGraphicVerAlignment) \
  X(49, GraphicLMargin, std::uint16_t, FGraphicLMargin, 4, SetGraphicLMargin)  \
  X(50, GraphicTMargin, std::uint16_t, FGraphicTMargin, 2, SetGraphicTMargin)  \
  X(51, GraphicRMargin, std::uint16_t, FGraphicRMargin, 4, SetGraphicRMargin)  \
  X(52, GraphicBMargin, std::uint16_t, FGraphicBMargin, 2, SetGraphicBMargin)  \
  X(53, Ctl3D, bool, FCtl3D, false, SetCtl3D)                                  \
  X(54, Cursor, std::int16_t, FCursor, 0, SetCursor)                           \
  X(55, Hint, plat::UnicodeString, FHint, u"", SetHint)                         \
  X(56, BrushStyle, TBrushStyle, FBrushStyle, plat::bsSolid, SetBrushStyle)     \
  X(57, TrimZero, bool, FTrimZero, false, SetTrimZero)                         \
  X(58, FontColor, TColor, FFontColor, 0, SetFontColor)                        \
  X(59, FontAngle, int, FFontAngle, 0, SetFontAngle)                           \
  X(60, ShrinkToFit, bool, FShrinkToFit, false, SetShrinkToFit)                \
  X(61, Printable, bool, FPrintable, false, SetPrintable)                      \
  X(62, PrintCurrencyLine, bool, FPrintCurrencyLine, false, SetPrintCurrencyLine) \
  X(63, VerticalTextSpace, int, FVerticalTextSpace, 0, SetVerticalTextSpace)   \
  X(64, ShowCurrencyLine, bool, FShowCurrencyLine, false, SetShowCurrencyLine) \
  X(65, DropDownCount, int, FDropDownCount, 0, SetDropDownCount)

// The flag numbers by property name: CellDataFlag::BackColor == 2.
namespace CellDataFlag {
#define VELT_FLAG(N, Prop, Type, Field, Def, Setter) inline constexpr std::uint8_t Prop = N;
VELT_CELLDATA_PROPS(VELT_FLAG)
#undef VELT_FLAG
inline constexpr int Count = 66;
}  // namespace CellDataFlag

class TCellData : public plat::TPersistent {
 public:
  // Every field at its default, no flag set.
  TCellData() = default;
  ~TCellData() override;

  // Clears the assigned set; the fields keep their values.
  void Init() {
    FData = 0;
    FData2 = 0;
  }
  // Whether the flag Index was set since the last Init.
  bool TestSet(std::uint8_t Index) const {
    return Index < 64 ? ((FData >> Index) & 1u) != 0 : ((FData2 >> (Index - 64)) & 1u) != 0;
  }
  // The two words of the assigned set (consumers may skip a zero word).
  std::uint64_t GetData() const { return FData; }
  std::uint64_t GetData2() const { return FData2; }

  // Each property reads its field; each setter sets the flag and stores the
  // value, always (also when equal), with no other effect.
#define VELT_MEMBER(N, Prop, Type, Field, Def, Setter) \
  const Type& Get##Prop() const { return Field; }      \
  void Setter(const Type& Value) {                     \
    Mark(N);                                           \
    Field = Value;                                     \
  }
  VELT_CELLDATA_PROPS(VELT_MEMBER)
#undef VELT_MEMBER

  void SetCellDataAdapter(ICellDataAdapterRef Value);
  const ICellDataAdapterRef& GetCellDataAdapter() const { return FAdapter; }

 private:
  void Mark(int N) {
    if (N < 64)
      FData |= std::uint64_t{1} << N;
    else
      FData2 |= std::uint64_t{1} << (N - 64);
  }

  std::uint64_t FData = 0;
  std::uint64_t FData2 = 0;
#define VELT_FIELD(N, Prop, Type, Field, Def, Setter) Type Field = Def;
  VELT_CELLDATA_PROPS(VELT_FIELD)
#undef VELT_FIELD
  ICellDataAdapterRef FAdapter;
};

}  // namespace velt
