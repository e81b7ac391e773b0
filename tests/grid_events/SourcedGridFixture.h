#pragma once
// A shown, editable 6 x 3 grid with a workbook and a document made from it,
// each cell's text telling where it came from: "g" for the grid's own, "w"
// for the workbook's, "d" for the document's, then its row and column. Tests
// of whole operations started inside another read from any cell which
// source the grid now holds.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "grid/GridFixture.h"
#include "platform/system/AnsiStrings.h"

namespace velt::testing {

class SourcedGridFixture : public GridFixture {
 protected:
  static constexpr int Rows0 = 6, Cols0 = 3;

  static std::u16string Text0(char Source, int R, int C) {
    return plat::Utf8ToUnicode(std::string(1, Source) + std::to_string(R) + std::to_string(C));
  }
  static std::string Bytes(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  }

  explicit SourcedGridFixture(const char* FilePrefix) : FPrefix(FilePrefix) {}

  // The workbook and the document, made from the grid filled with their own
  // texts; then the grid's own texts.
  void SetUp() override {
    GridFixture::SetUp();
    Resize(Rows0, Cols0);
    Option(vgoEditing, true);
    Show();
    Grid->SetFocus();
    Fill('w');
    Book = NewFile(".xlsx");
    ASSERT_TRUE(Grid->ExportToExcel(plat::Utf8ToUnicode(Book), nullptr));
    Fill('d');
    Document = NewFile(".vgd");
    Grid->SaveToFile(plat::Utf8ToUnicode(Document), true);
    Fill('g');
  }
  void TearDown() override {
    for (const auto& F : Files) std::remove(F.c_str());
    GridFixture::TearDown();
  }
  void Fill(char Source) {
    for (int R = 0; R < Rows0; ++R)
      for (int C = 0; C < Cols0; ++C) Grid->Cells(R, C)->SetText(Text0(Source, R, C));
  }
  std::u16string Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    std::u16string T = Cell ? Cell->GetText() : std::u16string();
    while (!T.empty() && T.back() == u' ') T.pop_back();
    return T;
  }
  std::string NewFile(const char* Ext) {
    Files.push_back("/tmp/" + std::string(FPrefix) + "_" + std::to_string(getpid()) + "_" +
                    std::to_string(Files.size()) + Ext);
    return Files.back();
  }
  // How many cells hold a text of Source.
  int CellsOf(char Source) {
    int N = 0;
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) {
        const std::u16string T = Text(R, C);
        if (!T.empty() && T[0] == static_cast<char16_t>(Source)) ++N;
      }
    return N;
  }

  std::string Book, Document;
  std::vector<std::string> Files;

 private:
  const char* FPrefix;
};

}  // namespace velt::testing
