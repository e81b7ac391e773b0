#pragma once
// .xlsx files of the workbook model.
//
// SaveXlsx writes with libxlsxwriter into a temporary file and puts it in
// place through SafeSaveToFile: the target is the old file or the complete
// new one. A workbook that holds parts the model does not carry raises
// EXlsError and the file stays as it was.
//
// ReadXlsx reads over minizip and expat, treating the file as untrusted:
// every inflated byte counts against a budget (never the sizes the archive
// claims), a CRC mismatch, a DOCTYPE or entity declaration, nesting beyond
// a depth, a text over 32,767 characters, a reference beyond XFD1048576, a
// string or style index out of range, overlapping merges or more cells than
// the budget raise EXlsError; nothing is half-read.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/spreadsheet/Workbook.h"

namespace plat {

struct TXlsReadLimits {
  std::size_t MaxFileBytes = 512u << 20;     // the archive itself
  std::size_t MaxInflatedBytes = 512u << 20; // all parts together, as inflated
  std::size_t MaxPartBytes = 256u << 20;     // one part
  std::size_t MaxEntries = 10000;            // archive entries
  long long MaxCells = 20'000'000;           // cells of all sheets, and shared strings
  // Fonts, fills, borders, number formats and cell styles, each: far more
  // than a spreadsheet program makes, far less memory than their bytes
  // could otherwise ask for.
  std::size_t MaxStyleRecords = 1'000'000;
  int MaxDepth = 64;                         // element nesting
  std::size_t MaxSheets = 1000;
  std::size_t MaxPictureBytes = 64u << 20;   // one picture file
  // The range one reader takes from one sheet (BudgetSheet, counting from
  // 0 in the workbook's order of worksheets; -1: none): the file is refused
  // as soon as the sheet's cells make the range from (Top, Left) to the
  // last used row and column, at most (Bottom, Right), hold more than
  // BudgetPositions positions, empty ones included. It is the answer the
  // reader would give after reading it all, given without reading the rest.
  int BudgetSheet = -1;
  TXlsArea BudgetRange{0, 0, XlsMaxRows - 1, XlsMaxCols - 1};
  long long BudgetPositions = 0;
};
// The limits the application's Open uses (tests may lower them).
TXlsReadLimits& XlsReadLimits();

std::unique_ptr<TXlsWorkbook> ReadXlsx(const std::uint8_t* Data, std::size_t Size,
                                       const TXlsReadLimits& Limits = XlsReadLimits());
// EXlsError when the file cannot be read.
std::unique_ptr<TXlsWorkbook> LoadXlsx(const UnicodeString& FileName, const TXlsReadLimits& Limits = XlsReadLimits());
void SaveXlsx(const TXlsWorkbook& Book, const UnicodeString& FileName);

}  // namespace plat
