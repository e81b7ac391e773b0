#pragma once
// The spreadsheet exchange tests' fixture: a grid on a form, the platform's
// own spreadsheet server (a recording one on request), and workbook files
// under /tmp removed at the end.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "spreadsheet/RecordingServer.h"
#include "support/XlsxTools.h"

namespace velt::testing {

class ExchangeFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    plat::RestoreOleFactories();
  }
  void TearDown() override {
    plat::RestoreOleFactories();
    for (const auto& f : Files) std::remove(f.c_str());
    GridFixture::TearDown();
  }
  std::string NewFile() {
    Files.push_back(test_support::TempName(".xlsx"));
    return Files.back();
  }
  static plat::UnicodeString U(const std::string& s) { return plat::Utf8ToUnicode(s); }
  // A new workbook file whose first column holds the rows' values, each
  // under its row's number format (members Value and Format).
  template <class TRow, std::size_t N>
  std::string FormattedColumn(const TRow (&Rows)[N]) {
    std::string File = NewFile();
    plat::TXlsWorkbook Book(1);
    for (std::size_t R = 0; R < N; ++R) {
      plat::TXlsStyle Style;
      Style.NumberFormat = Rows[R].Format;
      plat::TXlsCell& Cell = Book.Sheets[0]->At(static_cast<int>(R), 0);
      Cell.Value = Rows[R].Value;
      Cell.Style = Book.AddStyle(Style);
    }
    plat::SaveXlsx(Book, U(File));
    return File;
  }
  void Text(int Row, int Col, const plat::UnicodeString& T) { Grid->Cells(Row, Col)->SetText(T); }
  plat::UnicodeString TextAt(TCustomVeltGrid* G, int Row, int Col) {
    TCellInfo* c = G->PeekCell(Row, Col);
    return c ? c->GetText() : plat::UnicodeString();
  }
  // The first sheet (or Name) of a workbook file as the model reads it.
  std::unique_ptr<plat::TXlsWorkbook> Load(const std::string& File) { return plat::LoadXlsx(U(File)); }
  static const plat::TXlsCell* At(const plat::TXlsWorkbook& B, int Sheet, int Row, int Col) {
    return B.Sheets.at(static_cast<size_t>(Sheet))->Find(Row, Col);
  }
  static std::string Str(const plat::TXlsCell* C) {
    if (!C) return "<none>";
    if (!C->Formula.empty()) return "=" + plat::UnicodeToUtf8(C->Formula);
    return plat::UnicodeToUtf8(plat::VarToStr(C->Value));
  }
  std::vector<std::string> Files;
};

// Whether Expected appear in Calls in this order (others may come between).
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& Calls,
                                          const std::vector<std::string>& Expected) {
  size_t at = 0;
  for (const auto& e : Expected) {
    while (at < Calls.size() && Calls[at] != e) ++at;
    if (at == Calls.size()) {
      std::string all;
      for (const auto& c : Calls) all += c + " ";
      return ::testing::AssertionFailure() << "missing in order: " << e << "\ncalls: " << all.substr(0, 3000);
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velt::testing
