// A grid bound to an SQLite file moves cut blocks over themselves in every
// direction, shows odd values stored in date and time columns as stored
// and writes nothing back over them unless typed into; every outcome is read
// back through the file's own connection with quote().

#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid_data/BoundSheetFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

using namespace velt;

namespace {

using TRows = std::vector<std::vector<std::string>>;

class BoundMovesAndValuesTest : public velt::testing::BoundSheetFixture {};

}  // namespace

// A block of equal values (or of distinct ones, or of equal values beside
// equal values outside the block) cut and pasted one step away in each of
// the eight directions, overlapping itself: the records end as the model
// of the move says.
TEST_F(BoundMovesAndValuesTest, CutAndPasteOverItselfInEveryDirectionIsAMove) {
  File.Exec("CREATE TABLE m(id INTEGER PRIMARY KEY, a TEXT, b TEXT, c TEXT, d TEXT, e TEXT);");
  const int Records = 6, Fields = 5;
  Bind(u"m", {u"a", u"b", u"c", u"d", u"e"});
  Option(vgoMultiSelect, true);
  enum TFill { Distinct, EqualBlock, EqualEverywhere };
  for (int Size = 1; Size <= 3; ++Size)
    for (TFill Fill : {Distinct, EqualBlock, EqualEverywhere})
      for (int Down = -1; Down <= 1; ++Down)
        for (int Right = -1; Right <= 1; ++Right) {
          if (!Down && !Right) continue;
          SCOPED_TRACE(std::to_string(Size) + "x" + std::to_string(Size) + " by " + std::to_string(Down) + "," +
                       std::to_string(Right) + " fill " + std::to_string(Fill));
          // The block stands at records 2.. and fields 1..
          const int Top = 1, Left = 1;
          std::vector<std::vector<std::string>> Model(Records, std::vector<std::string>(Fields));
          File.Exec("DELETE FROM m");
          for (int R = 0; R < Records; ++R) {
            std::string Values = std::to_string(R + 1);
            for (int F = 0; F < Fields; ++F) {
              const bool In = R >= Top && R < Top + Size && F >= Left && F < Left + Size;
              Model[R][F] = Fill == EqualEverywhere || (Fill == EqualBlock && In)
                                ? "open"
                                : std::string(1, char('a' + F)) + std::to_string(R);
              Values += ", '" + Model[R][F] + "'";
            }
            File.Exec("INSERT INTO m VALUES (" + Values + ")");
          }
          Data->Refresh();
          plat::HeadlessHost::RunUntilIdle();
          plat::ClearMessageBoxCalls();
          ClickCell(Records, Fields - 1);
          SelectBlock(1 + Top, Left, Top + Size, Left + Size - 1);
          ASSERT_FALSE(Grid->GetEditorMode());
          Ctrl('X');
          ClickCell(1 + Top + Down, Left + Right);
          Ctrl('V');
          ClickCell(Records, Fields - 1);
          std::vector<std::vector<std::string>> Want = Model;
          std::vector<std::vector<bool>> Target(Records, std::vector<bool>(Fields, false));
          for (int R = 0; R < Size; ++R)
            for (int F = 0; F < Size; ++F) {
              Want[Top + R + Down][Left + F + Right] = Model[Top + R][Left + F];
              Target[Top + R + Down][Left + F + Right] = true;
            }
          for (int R = 0; R < Size; ++R)
            for (int F = 0; F < Size; ++F)
              if (!Target[Top + R][Left + F]) Want[Top + R][Left + F] = "";
          TRows Expected;
          for (int R = 0; R < Records; ++R) {
            Expected.push_back({std::to_string(R + 1)});
            for (int F = 0; F < Fields; ++F) Expected.back().push_back("'" + Want[R][F] + "'");
          }
          EXPECT_EQ(File.Rows("SELECT id, quote(a), quote(b), quote(c), quote(d), quote(e) FROM m ORDER BY id"),
                    Expected);
          EXPECT_EQ(Messages(), "");
          EXPECT_EQ(Data->GetState(), plat::dsBrowse);
        }
}

// Odd values stored in date and time columns show as stored (or as the
// day they name), never as no date; editing the record's other column and
// F2 then Enter over them leave them exactly as stored.
TEST_F(BoundMovesAndValuesTest, OddValuesInDateAndTimeColumnsShowAndStayAsStored) {
  File.Exec("CREATE TABLE d(id INTEGER PRIMARY KEY, note TEXT, dd DATE, dt DATETIME, tm TIME);");
  const std::vector<std::string> Values = {
      "-1",        "-1.5",           "-86400",   "-62135596800",      "-253402300799", "-1e300",
      "0",         "0.5",            "1e308",    "9223372036854775807", "-9223372036854775808",
      "'NaN'",     "'inf'",          "'-inf'",   "'1e999'",           "''",            "' '",
      "'2024-13-45'", "'0000-00-00'", "x''",     "x'00ff'",           "x'323032342d30312d3032'",
      "CAST(x'00' AS TEXT)", "1721425.4", "5373484.5", "2460000.5",
  };
  std::string Insert;
  for (std::size_t I = 0; I < Values.size(); ++I) {
    const std::string& V = Values[I];
    Insert += (I ? ", (" : "(") + std::to_string(I + 1) + ", 'n', " + V + ", " + V + ", " + V + ")";
  }
  // A last record of plain values: Enter on the rows above moves down
  // without appending.
  File.Exec("INSERT INTO d VALUES " + Insert + ", (" + std::to_string(Values.size() + 1) + ", 'tail', NULL, NULL, NULL)");
  Bind(u"d", {u"note", u"dd", u"dt", u"tm"});
  const std::string Query = "SELECT id, quote(note), quote(dd), quote(dt), quote(tm) FROM d ORDER BY id";
  TRows Want = File.Rows(Query);
  ASSERT_EQ(Grid->GetRows(), static_cast<int>(Values.size()) + 2);
  for (std::size_t I = 0; I < Values.size(); ++I) {
    SCOPED_TRACE(Values[I]);
    const int Row = static_cast<int>(I) + 1;
    for (int Col = 1; Col <= 3; ++Col) {
      const std::string Shown = plat::UnicodeToUtf8(Grid->GetCellText(Row, Col));
      EXPECT_EQ(Shown.find("0000-00-00"), Values[I] == "'0000-00-00'" ? 0u : std::string::npos) << Shown;
      if (Values[I][0] == '-' || Values[I] == "1e308") {
        EXPECT_FALSE(Shown.empty()) << "a number shows";
      }
    }
    // F2 and Enter over each date cell, then an edit of the note.
    for (int Col = 1; Col <= 3; ++Col) {
      ClickCell(Row, Col);
      Press(plat::VK_F2);
      Press(plat::VK_RETURN);
    }
    ClickCell(Row, 0);
    plat::HeadlessHost::TypeText(u"m");
    Press(plat::VK_RETURN);
    ClickCell(Row == 1 ? 2 : 1, 0);
    Want[I][1] = "'m'";
    EXPECT_EQ(File.Rows(Query), Want);
  }
  EXPECT_EQ(Messages(), "");
}

// A grid bound while its form has no window yet lays its band out for a
// few records; once shown it holds every record, whatever the number of
// bound columns.
TEST_F(BoundMovesAndValuesTest, AGridBoundBeforeItsFormIsShownShowsEveryRecord) {
  File.Exec("CREATE TABLE w(id INTEGER PRIMARY KEY, a TEXT, b TEXT, c TEXT, d TEXT, e TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8)"
            " INSERT INTO w SELECT i, 'a' || i, 'b' || i, 'c' || i, 'd' || i, 'e' || i FROM n;");
  for (int Fields = 1; Fields <= 5; ++Fields) {
    SCOPED_TRACE(Fields);
    TearDown();
    SetUp();
    File.Exec("UPDATE w SET a = 'a' || id");
    ASSERT_FALSE(Grid->HandleAllocated());
    switch (Fields) {
      case 1: Bind(u"w", {u"a"}); break;
      case 2: Bind(u"w", {u"a", u"b"}); break;
      case 3: Bind(u"w", {u"a", u"b", u"c"}); break;
      case 4: Bind(u"w", {u"a", u"b", u"c", u"d"}); break;
      default: Bind(u"w", {u"a", u"b", u"c", u"d", u"e"}); break;
    }
    ASSERT_EQ(Grid->GetRows(), 9);
    for (int R = 1; R <= 8; ++R) EXPECT_EQ(plat::UnicodeToUtf8(Grid->GetCellText(R, 0)), "a" + std::to_string(R));
    // The last record is reached and written.
    ClickCell(8, 0);
    plat::HeadlessHost::TypeText(u"last");
    Press(plat::VK_RETURN);
    ClickCell(1, 0);
    EXPECT_EQ(File.Value("SELECT group_concat(a) FROM w WHERE id >= 7"), "a7,last");
  }
}
