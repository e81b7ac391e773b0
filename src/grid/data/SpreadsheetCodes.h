#pragma once
// Translations between a grid cell's attributes and the codes of the
// spreadsheet application's members: numbers recognised in cell texts, the
// number formats of exported numbers, alignment, fill and font codes, and
// one cell edge's border in each direction. All but the border and
// font/fill transfers are plain computations.
//
// Text routines take the ANSI form of a cell text (plat::UnicodeToAnsi);
// lengths and positions count its bytes.

#include <cstdint>
#include <optional>

#include "grid/GridTypes.h"
#include "platform/graphics/Graphics.h"
#include "platform/spreadsheet/Automation.h"

namespace velt {

class TCellInfo;
class TCustomVeltGrid;

// The runtime's text-to-float conversion (the current decimal separator)
// of the whole text; "NAN", "INF" and the like are no numbers.
bool TextToFloatValue(const plat::AnsiString& Text, double& Value);
bool IsFloatText(const plat::AnsiString& Text);
// Text to a signed 64-bit integer: blanks before, a sign, then decimal
// digits or "$" and hexadecimal digits, nothing after. Computed in
// unsigned arithmetic: -9223372036854775808 is the only value beyond
// 9223372036854775807 that passes.
bool TryTextToInt64(const plat::AnsiString& Text, std::int64_t& Value);
bool IsInt64InRange(const plat::AnsiString& Text, std::int64_t Max, std::int64_t Min);
// Unsigned 32-bit (no sign) and signed 32-bit integer texts.
bool IsCardinalText(const plat::AnsiString& Text);
bool IsIntegerText(const plat::AnsiString& Text);
// Characters after the first "." (at least 2; 2 without a point).
int DecimalPlaces(const plat::AnsiString& Text);
// Characters after the first "." without trailing zeros (0 without one).
int SignificantDecimals(const plat::AnsiString& Text);
// More than 15 characters, or 16 with a leading sign.
bool IsTooLongNumber(const plat::AnsiString& Text);

// Whether an exported cell text goes as a number: a formula always; else a
// float, cardinal or integer text that is not too long.
bool ExportsAsNumber(const plat::UnicodeString& Text);

// The number format of an exported number. Reference is the text that
// TrimZero counts decimals of (the formula's value as text for a formula,
// else the text itself).
struct TNumberFormatInput {
  TValueType ValueType = vtString;
  bool ThousandSeparators = false;
  int Digits = 0;
  bool TrimZero = false;
  plat::AnsiString Text;       // the exported text
  plat::AnsiString Reference;  // for TrimZero
  plat::UnicodeString CurrencySymbol;  // any character: the format is Unicode
};
plat::UnicodeString ExportNumberFormat(const TNumberFormatInput& In);

// The number format an imported cell's text is shown through: the sheet's
// own without its padding ("_x", a blank as wide as x that lines columns
// up), which is layout and no part of the value, so that 42 shown through
// "0_ " comes in as 42, not as the text "42 ".
plat::UnicodeString ImportShownFormat(const plat::UnicodeString& Format);

// A formula of a grouping row (footer or grand total) for a reader that
// recalculates: its SUM, MIN, MAX, COUNT and AVERAGE become SUBTOTAL, which
// skips the subtotals of the nested footers inside its range, as the grid
// skips grouping rows.
plat::UnicodeString GroupingRowFormula(const plat::UnicodeString& Formula);

// Alignment codes: export, and import (an unknown code keeps Current; no
// value gives the centre).
int HorAlignmentCode(TAlignment Value);
int VerAlignmentCode(TVerAlignment Value);
TAlignment HorAlignmentFromCode(const plat::OleVariant& Code, TAlignment Current);
TVerAlignment VerAlignmentFromCode(const plat::OleVariant& Code, TVerAlignment Current);
// The argument a vertical code is sent as (top and bottom as 16-bit).
plat::OleVariant VerAlignmentArg(TVerAlignment Value);

// Sends the fill of a background colour to Range ($FFFFFF: nothing).
void ExportFill(const plat::OleVariant& Range, TColor Color);
// Sends Font to the range's Font: Size, Color (the TColor value), Name,
// then Bold, Italic, Strikethrough as Booleans and Underline 2 or 1.
void ExportFont(const plat::OleVariant& Range, plat::TFont* Font);
// The style flags alone, in that order, on a Font object.
void ExportFontStyle(const plat::OleVariant& FontObject, plat::TFontStyles Style);
// A range's font as read (each member may have no value), and what it
// makes of a grid font: name, size and colour when they have a value; a
// style flag only when the application answers true (2 for Underline).
struct TImportedFont {
  plat::OleVariant Name, Size, Color, Bold, Italic, Strikethrough, Underline;
};
TImportedFont ReadFont(const plat::OleVariant& Range);
void ApplyFont(plat::TFont* Font, const TImportedFont& In);
// Both: the range's Font into Font.
void ImportFont(const plat::OleVariant& Range, plat::TFont* Font);

// Edges: 7 left, 8 top, 9 bottom, 10 right.
void ExportCellBorder(TCellInfo* Cell, int Edge, const plat::OleVariant& Range, bool ExportGridLines);
// What ExportCellBorder sets on the edge's border object, in this order: its
// colour (when SetColor), its line style, its weight (unless 0).
struct TEdgeExport {
  bool SetColor = false, SmallLineStyle = false;
  int Color = 0, LineStyle = -4142, Weight = 0;
  bool operator==(const TEdgeExport&) const = default;
};
TEdgeExport EdgeExport(TCellInfo* Cell, int Edge, bool ExportGridLines);
// Sets E on Borders(Edge) of Range (a range, or a style).
void ApplyEdgeExport(const TEdgeExport& E, int Edge, const plat::OleVariant& Range);
void ImportCellBorder(TCellInfo* Cell, int Edge, const plat::OleVariant& Range);
// The two halves of ImportCellBorder: one edge as read (LineColor is the
// grid's), and what it makes of a cell.
struct TImportedEdge {
  bool Frame = false;  // a frame of its own: colour differs from the line colour
  TColor Color = 0;
  int Width = 1;
  TPenStyle Style = plat::psSolid;
  bool LineOff = false;  // no line and a fill
};
TImportedEdge ReadCellBorder(int Edge, const plat::OleVariant& Range, TColor LineColor);
// The same with the range's Interior.ColorIndex already read (ReadFillIndex:
// -4142 when it has none), for the four edges of one range.
TImportedEdge ReadCellBorder(int Edge, const plat::OleVariant& Range, TColor LineColor, int FillIndex);
int ReadFillIndex(const plat::OleVariant& Range);
// The edge of a border's Weight and LineStyle codes and its Color (none:
// no value), as ReadCellBorder makes it.
TImportedEdge ImportedEdge(int Weight, int LineStyle, std::optional<TColor> Color, TColor LineColor, int FillIndex);
void ApplyCellBorder(TCellInfo* Cell, int Edge, const TImportedEdge& E);

}  // namespace velt
