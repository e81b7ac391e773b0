#pragma once
// The sheet the type-ahead tests type into: a plain grid of Rows x 3 cells
// holding "r<row>c<col>", typed into at (2, 1), or the SQLite fixture's
// items table bound with record 2 in row 1, typed into at (1, 1); editing
// on and the grid focused. After the typing, the record's neighbours in
// the file, or the plain sheet's other cells, keep what they held.

#include <gtest/gtest.h>

#include <string>

#include "grid/SQLiteGridFixture.h"
#include "platform/system/AnsiStrings.h"

namespace velt::testing {

class TypeAheadSheet : public SQLiteGridFixture {
 protected:
  // Called from SetUp after SQLiteGridFixture::SetUp.
  void SetUpSheet(bool Bound, int Rows) {
    FBound = Bound;
    FRows = Rows;
    if (Bound) {
      OpenAndBind();
      Row = 1, Col = 1;
    } else {
      Resize(Rows, 3);
      for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < 3; ++C) Grid->Cells(R, C)->SetText(Origin(R, C));
      Row = 2, Col = 1;
    }
    Option(vgoEditing, true);
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
  static std::u16string Origin(int R, int C) {
    return plat::Utf8ToUnicode("r" + std::to_string(R) + "c" + std::to_string(C));
  }
  std::u16string Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    return Cell ? Cell->GetText() : Grid->GetCellText(R, C);
  }
  // The typed cell holds Want; bound, the grid leaves the row and the file,
  // read through a second connection, holds Want in record 2 and the other
  // records as they were; plain, every other cell keeps its text.
  void ExpectTypedAlone(const std::u16string& Want) {
    EXPECT_EQ(plat::UnicodeToUtf8(Text(Row, Col)), plat::UnicodeToUtf8(Want));
    if (!FBound) {
      for (int R = 0; R < FRows; ++R)
        for (int C = 0; C < 3; ++C)
          if (R != Row || C != Col) {
            EXPECT_EQ(Text(R, C), Origin(R, C)) << R << ", " << C;
          }
      return;
    }
    ClickCell(Row == 0 ? 2 : 0, Col);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 2"), plat::UnicodeToUtf8(Want));
    EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 1"), "a");
    EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 3"), "c");
    EXPECT_EQ(File.Value("SELECT COUNT(*) FROM items"), "3");
  }

  int Row = 0, Col = 0, Calls = 0;

 private:
  bool FBound = false;
  int FRows = 0;
};

}  // namespace velt::testing
