#pragma once
// The events of the grid's spreadsheet export and import, and the limits
// of the import (grid/data/SpreadsheetExport.cpp, SpreadsheetImport.cpp).

#include <functional>

#include "platform/classes/Object.h"
#include "platform/system/UString.h"

namespace velt {

// Asked before a text that reads as a number is exported: IsString true
// sends it as text. Row and Col are grid indices.
using TExportCellEvent = std::function<void(plat::TObject* Sender, int Row, int Col, bool& IsString)>;
// Offered each imported cell's formula text; Handled true takes Value as
// the cell's text. Row and Col are zero-based sheet indices.
using TImportCellEvent =
    std::function<void(plat::TObject* Sender, int Row, int Col, plat::UnicodeString& Value, bool& Handled)>;
// Progress of an export or import: Pos of Count steps.
using TSaveProgressEvent = std::function<void(plat::TObject* Sender, int Count, int Pos)>;

// The most cells one import takes (a used range beyond it answers false).
long long& SpreadsheetImportCellBudget();

}  // namespace velt
