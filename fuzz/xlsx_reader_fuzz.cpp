// Feeds arbitrary bytes to the .xlsx reader. EXlsError is the expected
// refusal; a crash, a sanitizer report, a hang or any other exception is a
// fault. What reads is checked for the model's own promises: every cell
// within XFD1048576, style indices in range, merges that do not overlap.

#include <cstddef>
#include <cstdint>

#include "platform/spreadsheet/XlsxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plat::TXlsReadLimits limits;
  limits.MaxInflatedBytes = 8u << 20;
  limits.MaxPartBytes = 4u << 20;
  limits.MaxCells = 100000;
  std::unique_ptr<plat::TXlsWorkbook> book;
  try {
    book = plat::ReadXlsx(data, size, limits);
  } catch (const plat::EXlsError&) {
    return 0;
  }
  for (const auto& sheet : book->Sheets) {
    const plat::TXlsCells& cells = sheet->Cells;
    cells.ForEach([&](int row, int col, const plat::TXlsCell& cell) {
      if (row < 0 || row >= plat::XlsMaxRows || col < 0 || col >= plat::XlsMaxCols) __builtin_trap();
      if (cell.Style < 0 || cell.Style >= static_cast<int>(book->Styles.size())) __builtin_trap();
      (void)plat::XlsFormatValue(cell.Value, book->StyleOf(&cell).NumberFormat);
    });
    for (size_t i = 0; i < sheet->Merges.size(); ++i)
      for (size_t j = i + 1; j < sheet->Merges.size(); ++j)
        if (sheet->Merges[i].Overlaps(sheet->Merges[j])) __builtin_trap();
    (void)sheet->UsedArea();
  }
  return 0;
}
