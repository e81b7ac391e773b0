#pragma once
// The fixture of the tests on imported cells that share styles and fonts:
// a shown form, workbooks written with a styles part of the test's own,
// further grids on the form (an import and its twin), and what a grid saves
// and reads in every cell.

#include <string>
#include <vector>

#include "grid/CellAttributes.h"
#include "platform/classes/Streams.h"
#include "spreadsheet/ExchangeFixture.h"
#include "support/XlsxTools.h"

namespace velt::testing {

class SharedStylesFixture : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
  // A workbook file of one sheet holding SheetData (and SheetTail after
  // it) whose styles part is Styles.
  std::string StyledWorkbook(const std::string& SheetData, const std::string& Styles,
                             const std::string& SheetTail = "") {
    auto parts = test_support::WorkbookParts(SheetData, "", SheetTail);
    test_support::AddStylesPart(parts, Styles);
    std::string f = NewFile();
    test_support::WriteBytes(f, test_support::ZipParts(parts));
    return f;
  }
  TVeltGrid* NewGrid() {
    auto* g = new TVeltGrid(Form);
    g->SetParent(Form);
    return g;
  }
  // The document a grid saves.
  static std::string Document(TCustomVeltGrid* G) {
    plat::TMemoryStream s;
    G->SaveToStream(&s, false, true);
    return std::string(static_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
  }
  // Every cell's attributes and text, by position.
  static std::vector<std::string> Cells(TCustomVeltGrid* G) {
    std::vector<std::string> all;
    for (int r = 0; r < G->GetRows(); ++r)
      for (int c = 0; c < G->GetCols(); ++c) {
        TCellInfo* cell = G->PeekCell(r, c);
        all.push_back(std::to_string(r) + "," + std::to_string(c) + ": " + (cell ? Describe(cell) : "-"));
      }
    return all;
  }
};

}  // namespace velt::testing
