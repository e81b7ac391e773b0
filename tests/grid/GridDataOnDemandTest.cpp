// A grid over a large SQLite table whose records are read when first shown:
// the band holds every record, the last one is reached and written, and
// another connection changing, deleting or dropping records not read yet
// gives what the file holds, or the data set's error on a post, and never a
// write to another record. Every write is checked through the file's own
// connection.

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "grid/SQLiteGridFixture.h"

using namespace velt;

namespace {

class GridDataOnDemandTest : public velt::testing::SQLiteGridFixture {
 protected:
  // A table of Count records: id 1..Count, name 'n<id>', qty id * 2.
  void MakeTable(int Count) {
    File.Exec("CREATE TABLE big(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
              std::to_string(Count) + ") INSERT INTO big SELECT i, 'n' || i, i * 2 FROM n;");
    Option(vgoSelAllOnEdit, true);
    Data->SetTableName(u"big");
    Data->Open();
    Grid->SetDataSource(Source);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Shows Row at the top and types Text into its name cell; Enter stores
  // it, Up posts the record.
  void TypeName(int Row, const std::u16string& Text) {
    Grid->SetTopRow(Row);
    plat::HeadlessHost::RunUntilIdle();
    ClickCell(Row, 1);
    Type(Text);
    Key(plat::VK_RETURN);
    if (Grid->GetRow() != Row) Key(plat::VK_UP);
  }
  // The process's resident memory in MB.
  static long ResidentMb() {
    long Pages = 0, Resident = 0;
    std::ifstream("/proc/self/statm") >> Pages >> Resident;
    return Resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
  }
  std::vector<plat::UnicodeString> Errors() {
    std::vector<plat::UnicodeString> Texts;
    for (const auto& Call : plat::MessageBoxCalls()) Texts.push_back(Call.text);
    return Texts;
  }
};

}  // namespace

// Every record has its row; the last ones show and take typed text.
TEST_F(GridDataOnDemandTest, TheLastRecordsShowAndTakeTypedText) {
#ifdef VELT_SANITIZED
  const int Count = 5000;
#else
  const int Count = 50000;
#endif
  MakeTable(Count);
  EXPECT_EQ(Grid->GetRows(), Count);
  EXPECT_EQ(Data->GetRecordCount(), Count);
  ClickCell(0, 1);
  Key(plat::VK_END);  // scrolls to the bottom
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(Count - 1, 1);
  EXPECT_EQ(Grid->GetRow(), Count - 1);
  EXPECT_EQ(Data->GetRecNo(), Count);
  EXPECT_EQ(Grid->GetCellText(Count - 1, 1), u"n" + plat::IntToStr(Count));
  EXPECT_EQ(Grid->GetCellText(Count / 2 - 1, 2), plat::IntToStr(Count));
  TypeName(Count - 2, u"near the end");
  EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
  EXPECT_EQ(Db("SELECT group_concat(name, ',') FROM big WHERE id >= " + std::to_string(Count - 2)),
            "n" + std::to_string(Count - 2) + ",near the end,n" + std::to_string(Count));
  EXPECT_EQ(Db("SELECT count(*) FROM big WHERE name = 'n' || id"), std::to_string(Count - 1));
}

// Another connection changes records the grid has not shown yet.
TEST_F(GridDataOnDemandTest, OtherWritersBeforeARecordIsShown) {
  struct Case {
    const char* Name;
    const char* Other;      // run before row 300 (id 301) is shown
    const char* Shown;      // its name cell then
    bool Reported;          // typing into it gives the data set's error
    const char* After;      // names of ids 300..302 afterwards
  };
  const Case Cases[] = {
      {"changed it", "UPDATE big SET name = 'theirs' WHERE id = 301", "theirs", false, "n300,typed,n302"},
      {"deleted it", "DELETE FROM big WHERE id = 301", "", true, "n300,n302"},
      {"deleted it and reused its key", "DELETE FROM big WHERE id = 301; INSERT INTO big VALUES (301, NULL, 0)", "",
       false, "n300,typed,n302"},
      {"dropped the table", "DROP TABLE big", "", true, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (Data->GetActive()) Data->Close();
    Grid->SetDataSource(nullptr);
    File.Exec("DROP TABLE IF EXISTS big");
    plat::ClearMessageBoxCalls();
    MakeTable(1000);
    File.Exec(C.Other);
    Grid->SetTopRow(300);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid->GetCellText(300, 1), plat::Utf8ToUnicode(C.Shown));
    TypeName(300, u"typed");
    EXPECT_EQ(!Errors().empty(), C.Reported);
    if (Data->GetState() == plat::dsEdit) Data->Cancel();
    const bool Gone = Db("SELECT count(*) FROM sqlite_schema WHERE name = 'big'") == "0";
    EXPECT_EQ(Gone ? "" : Db("SELECT group_concat(name, ',') FROM big WHERE id BETWEEN 300 AND 302"), C.After);
    if (!Gone) {
      EXPECT_EQ(Db("SELECT count(*) FROM big WHERE name = 'n' || id"), "999");
    }
  }
}

// Each post reads its record back; a record holding a large blob, typed
// into again and again, does not leave a copy of its blob behind each time.
TEST_F(GridDataOnDemandTest, PostsOfARecordWithALargeBlobDoNotPileUpCopies) {
#ifdef VELT_SANITIZED
  const int Mb = 2, Posts = 12;
#else
  const int Mb = 8, Posts = 12;
#endif
  MakeTable(100);
  Data->Close();
  File.Exec("ALTER TABLE big ADD COLUMN pic BLOB; UPDATE big SET pic = zeroblob(" + std::to_string(Mb << 20) +
            ") WHERE id = 2;");
  Data->Open();
  plat::HeadlessHost::RunUntilIdle();
  TypeName(1, u"first");
  const long Before = ResidentMb();
  for (int I = 0; I < Posts; ++I) TypeName(1, u"post " + plat::IntToStr(I));
  EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
  EXPECT_EQ(Db("SELECT name || ':' || length(pic) FROM big WHERE id = 2"),
            "post " + std::to_string(Posts - 1) + ":" + std::to_string(Mb << 20));
#ifndef VELT_SANITIZED  // (the sanitizer keeps freed memory a while)
  EXPECT_LT(ResidentMb() - Before, Mb * Posts / 2) << "copies of the blob stay behind";
#else
  (void)Before;
#endif
}

// Handlers that re-read the data set after a post (the records read so far
// are read again) or whose post another connection answered by adding a
// record: the typed text is in its record, the band follows the records.
TEST_F(GridDataOnDemandTest, AHandlerThatReReadsTheDataSetAfterEachPost) {
  MakeTable(500);
  int Posts = 0;
  Data->AfterPost = [&](plat::TDataSet* D) {
    ++Posts;
    File.Exec("INSERT INTO big(name, qty) VALUES ('added " + std::to_string(Posts) + "', 0)");
    D->Refresh();
  };
  TypeName(5, u"first");
  TypeName(450, u"second");
  EXPECT_EQ(Errors(), std::vector<plat::UnicodeString>{});
  EXPECT_EQ(Posts, 2);
  EXPECT_EQ(Db("SELECT group_concat(name, ',') FROM big WHERE id IN (6, 451, 501, 502)"),
            "first,second,added 1,added 2");
  EXPECT_EQ(Data->GetRecordCount(), 502);
  EXPECT_EQ(Grid->GetRows(), 502);
  EXPECT_EQ(Grid->GetCellText(5, 1), u"first");
  EXPECT_EQ(Grid->GetCellText(450, 1), u"second");
  EXPECT_EQ(Grid->GetCellText(501, 1), u"added 2");
  Data->AfterPost = nullptr;
}
