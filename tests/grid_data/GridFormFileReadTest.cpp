// A grid read from a form file: the sort range of a bound grid that lies
// in its record rows comes back where it was, and a document that does not
// load fails the form's reading instead of leaving a half-read grid.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "platform/classes/Filer.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/system/SysUtils.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace {

using FormBytes = std::vector<plat::BYTE>;

class GridFormFileReadTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Db.Exec("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);"
            "INSERT INTO items VALUES(1,'bolt',5),(2,'nut',7),(3,'washer',9),(4,'screw',2);");
  }
  void TearDown() override {
    Source.reset();
    GridFixture::TearDown();
  }
  // A form with a grid bound to the items: a title row, four record rows
  // (1 to 4) and a footer row.
  TVeltGrid* BuildBound() {
    Source = std::make_unique<plat::TForm>(nullptr);
    Source->SetName(u"ItemsForm");
    auto* Items = new plat::TSQLiteDataSet(Source.get());
    Items->SetName(u"Items");
    Items->SetDatabaseName(plat::Utf8ToUnicode(Db.Path()));
    Items->SetTableName(u"items");
    auto* ItemsSource = new plat::TDataSource(Source.get());
    ItemsSource->SetName(u"ItemsSource");
    ItemsSource->SetDataSet(Items);
    auto* G = new TVeltGrid(Source.get());
    G->SetName(u"Grid1");
    G->SetParent(Source.get());
    testsupport::LayOutFields(G, {u"id", u"name", u"qty"}, 1);
    G->Cells(0, 1)->SetText(u"名称");
    Items->Open();
    G->SetDataSource(ItemsSource);
    return G;
  }
  static FormBytes Write(plat::TComponent* Root) {
    plat::TMemoryStream S;
    plat::WriteComponentToStream(&S, Root);
    FormBytes R(static_cast<std::size_t>(S.GetSize()));
    std::memcpy(R.data(), S.GetMemory(), R.size());
    return R;
  }
  static void Read(const FormBytes& Bytes, plat::TComponent* Root) {
    plat::TMemoryStream S;
    S.WriteBuffer(Bytes.data(), static_cast<plat::Int64>(Bytes.size()));
    S.SetPosition(0);
    plat::ReadComponentFromStream(&S, Root);
  }
  // Where the bytes of the grid's document start in a form file, and how
  // many there are.
  static std::pair<std::size_t, std::size_t> DocumentBytes(const FormBytes& File) {
    const std::u16string Name = u"GridCells";
    for (std::size_t I = 0; I + Name.size() * 2 + 5 <= File.size(); ++I) {
      if (std::memcmp(File.data() + I, Name.data(), Name.size() * 2) != 0) continue;
      const std::size_t Tag = I + Name.size() * 2;
      EXPECT_EQ(File[Tag], plat::vaBinary);
      std::int32_t Count;
      std::memcpy(&Count, File.data() + Tag + 1, 4);
      return {Tag + 5, static_cast<std::size_t>(Count)};
    }
    ADD_FAILURE() << "no GridCells";
    return {0, 0};
  }

  testsupport::TSQLiteFile Db;
  std::unique_ptr<plat::TForm> Source;
};

TEST_F(GridFormFileReadTest, ABoundGridsSortRangeInItsRecordRowsComesBack) {
  struct TRange {
    int Begin, End;
  };
  for (const TRange R : {TRange{1, 3}, TRange{2, 4}, TRange{0, 2}, TRange{3, -1}, TRange{0, 5}}) {
    SCOPED_TRACE(std::to_string(R.Begin) + ".." + std::to_string(R.End));
    TVeltGrid* G = BuildBound();
    ASSERT_EQ(G->GetRows(), 6);
    G->SetSortBeginRow(R.Begin);
    G->SetSortEndRow(R.End);
    ASSERT_EQ(G->GetSortEndRow(), R.End);
    const FormBytes File = Write(Source.get());
    auto Copy = std::make_unique<plat::TForm>(nullptr);
    Read(File, Copy.get());
    auto* C = dynamic_cast<TVeltGrid*>(Copy->FindComponent(u"Grid1"));
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->GetRows(), 6);
    EXPECT_EQ(C->Cells(4, 1)->GetText(), u"screw");
    EXPECT_EQ(C->GetSortBeginRow(), R.Begin);
    EXPECT_EQ(C->GetSortEndRow(), R.End);
    // And again from the copy.
    auto Third = std::make_unique<plat::TForm>(nullptr);
    Read(Write(Copy.get()), Third.get());
    auto* T = dynamic_cast<TVeltGrid*>(Third->FindComponent(u"Grid1"));
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->GetSortEndRow(), R.End);
  }
  // An unbound grid's range beyond the constructor's rows comes back too.
  Source = std::make_unique<plat::TForm>(nullptr);
  auto* Sheet = new TVeltGrid(Source.get());
  Sheet->SetName(u"Sheet");
  Sheet->SetRows(12);
  Sheet->SetSortBeginRow(7);
  Sheet->SetSortEndRow(10);
  auto Copy = std::make_unique<plat::TForm>(nullptr);
  Read(Write(Source.get()), Copy.get());
  auto* C = dynamic_cast<TVeltGrid*>(Copy->FindComponent(u"Sheet"));
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->GetSortBeginRow(), 7);
  EXPECT_EQ(C->GetSortEndRow(), 10);
}

TEST_F(GridFormFileReadTest, ADocumentThatDoesNotLoadFailsTheFormsReading) {
  BuildBound();
  const FormBytes File = Write(Source.get());
  const auto [At, Count] = DocumentBytes(File);
  ASSERT_GT(Count, 64u);
  struct TDamage {
    const char* What;
    std::size_t From, Length;
  };
  const TDamage Cases[] = {
      {"the magic", 0, 4},
      {"the head", 4, 8},
      {"the middle", Count / 2, 6},
      {"the end", Count - 8, 8},
  };
  for (const TDamage& D : Cases) {
    SCOPED_TRACE(D.What);
    FormBytes Damaged = File;
    for (std::size_t K = 0; K < D.Length; ++K) Damaged[At + D.From + K] ^= 0x5A;
    plat::ClearMessageBoxCalls();
    auto Copy = std::make_unique<plat::TForm>(nullptr);
    try {
      Read(Damaged, Copy.get());
      ADD_FAILURE() << "read as a success";
    } catch (const plat::EReadError& E) {
      EXPECT_NE(E.Message().find(u"GridCells"), plat::UnicodeString::npos) << plat::UnicodeToUtf8(E.Message());
    }
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    // Nothing half-read stays in the form.
    EXPECT_EQ(Copy->FindComponent(u"Grid1"), nullptr);
  }
  // The file itself reads.
  auto Copy = std::make_unique<plat::TForm>(nullptr);
  Read(File, Copy.get());
  EXPECT_NE(Copy->FindComponent(u"Grid1"), nullptr);
}

}  // namespace
}  // namespace velt::testing
