#pragma once
// Enumerations of the cell model. The ordinals are the values stored in cell
// and column records.

#include <cstdint>

namespace velt {

// How a cell's text is read, edited and shown.
enum TValueType : std::uint8_t {
  vtString,
  vtWord,
  vtInteger,
  vtFloat,
  vtNegInt,
  vtPosFloat,
  vtNegFloat,
  vtCurrency,
  vtPercent,
  vtChineseCurrency,
  vtChineseLongCurr,
  vtChineseShortCurr,
  vtChineseDate,
};

}  // namespace velt
