// An export into a sheet beyond the last of an existing workbook adds the
// sheets it needs after the user's own: every sheet the user had keeps its
// place, name and values, whichever sheet the file left selected.

#include <gtest/gtest.h>

#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

class ExportIntoBooksTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
};

struct TIntoCase {
  int UserSheets;  // sheets the file holds ("Mine1".. each with its values)
  int Selected;    // the sheet the file left selected
  int Index;       // the export's sheet index (0 = first)
};

TEST_F(ExportIntoBooksTest, SheetsAddedBeyondTheLastKeepTheUsersSheets) {
  const TIntoCase cases[] = {{1, 0, 1}, {1, 0, 3}, {2, 0, 2}, {2, 1, 2}, {2, 0, 4}, {3, 1, 5}};
  for (const TIntoCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "sheets " << k.UserSheets << " selected " << k.Selected << " into "
                                    << k.Index);
    std::string file = NewFile();
    {
      TXlsWorkbook book(0);
      for (int s = 0; s < k.UserSheets; ++s) {
        auto sheet = std::make_shared<TXlsSheet>(u"Mine" + IntToStr(s + 1));
        for (int r = 0; r < 5; ++r)
          for (int c = 0; c < 3; ++c) sheet->At(r, c).Value = Variant(double(1000 * (s + 1) + 10 * r + c));
        book.Sheets.push_back(sheet);
      }
      book.ActiveSheet = k.Selected;
      SaveXlsx(book, U(file));
    }
    Resize(2, 2);
    Text(0, 0, u"grid");
    Text(1, 1, u"7");
    ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, k.Index, u""));

    auto back = Load(file);
    ASSERT_EQ(back->Sheets.size(), static_cast<size_t>(k.Index + 1));
    for (int s = 0; s < k.UserSheets; ++s) {
      EXPECT_EQ(back->Sheets[static_cast<size_t>(s)]->Name, u"Mine" + IntToStr(s + 1));
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(Str(At(*back, s, r, c)), std::to_string(1000 * (s + 1) + 10 * r + c))
              << "sheet " << s << " row " << r << " col " << c;
    }
    EXPECT_EQ(Str(At(*back, k.Index, 0, 0)), "grid");
    EXPECT_EQ(Str(At(*back, k.Index, 1, 1)), "7");
    for (int s = k.UserSheets; s < k.Index; ++s) EXPECT_EQ(At(*back, s, 0, 0), nullptr);
  }
}

}  // namespace
}  // namespace velt::testing
