#pragma once
// The sheets the typing tests type into while handlers move, sort or group
// its rows: every cell holds its origin text, editing is on, and the grid
// is shown and focused. GroupedSheet adds what the grouping tests ask of
// it: the record a row shows, a grouping by column identities, and a group
// opened by a double click on its header.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "grid/GridFixture.h"
#include "grid/OperationQueue.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {

class TypingSheet : public GridFixture {
 protected:
  using TCellOrigin = std::function<std::u16string(int Row, int Col)>;
  // Rows x Cols cells holding Origin(R, C).
  void FillSheet(int Rows, int Cols, TCellOrigin Origin) {
    FOrigin = std::move(Origin);
    Resize(Rows, Cols);
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C) Grid->Cells(R, C)->SetText(FOrigin(R, C));
    Option(vgoEditing, true);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
  std::u16string Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    return Cell ? Cell->GetText() : std::u16string();
  }

  TCellOrigin FOrigin;
};

// Columns 0 and 1 are the group keys (First and Second are their
// identities), the last column names the record; no group footers unless
// a grouping asks for them.
class GroupedSheet : public TypingSheet {
 protected:
  void FillGroupSheet(int Rows, int Cols, TCellOrigin Origin) {
    FCols = Cols;
    FillSheet(Rows, Cols, std::move(Origin));
    Grid->SetShowGroupFooter(false);
    First = Grid->Queue().ColIdentity(0);
    Second = Grid->Queue().ColIdentity(1);
  }
  // The data row of a record (by its name in the last column), -1 for none.
  int RecordRow(int Record) {
    const int IdCol = Grid->GetCols() - 1;
    for (int R = 0; R < Grid->GetRows(); ++R)
      if (Grid->RowType(R) == 0 && Text(R, IdCol) == FOrigin(Record, FCols - 1)) return R;
    return -1;
  }
  // Groups by the columns of these identities, where they stand now.
  void GroupBy(std::initializer_list<std::uint32_t> Columns, bool Footer = false) {
    std::u16string Spec;
    for (std::uint32_t Id : Columns) {
      if (!Spec.empty()) Spec += u";";
      Spec += plat::IntToStr(Grid->Queue().ColOfIdentity(Id)) + (Footer ? u":ASC:True" : u":ASC:False");
    }
    Grid->Group(Spec, -1, true);
  }
  // Opens the group a record's row is in: a double click on the header
  // above it.
  void OpenGroupOf(int Record) {
    int Header = RecordRow(Record) - 1;
    while (Header > 0 && Grid->RowType(Header) != 1) --Header;
    DoubleClickCell(Header, 0);
    Advance(1000);
  }

  int Calls = 0;
  std::uint32_t First = 0, Second = 0;  // the key columns' identities

 private:
  int FCols = 0;
};

}  // namespace velt::testing
