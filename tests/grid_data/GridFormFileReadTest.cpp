// A grid read from a form file: the sort range of a bound grid that lies
// in its record rows comes back where it was, and a document that does not
// load fails the form's reading instead of leaving a half-read grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// A form file cut short anywhere or changed at any of a spread of bytes (the
// grid's document, its properties, the names): the reading raises and
// leaves no half-read grid in the form, or reads a grid that paints, saves
// and sorts.
TEST_F(GridFormFileReadTest, ATruncatedOrDamagedFormFileRaisesAndFreesWhatItMade) {
  BuildBound();
  const FormBytes File = Write(Source.get());
  const std::size_t Step = std::max<std::size_t>(1, File.size() / 300);
  auto TryRead = [](const FormBytes& Bytes) {
    auto Copy = std::make_unique<plat::TForm>(nullptr);
    try {
      Read(Bytes, Copy.get());
    } catch (const plat::Exception&) {
      EXPECT_EQ(Copy->FindComponent(u"Grid1"), nullptr);
      return;
    }
    if (auto* C = dynamic_cast<TVeltGrid*>(Copy->FindComponent(u"Grid1"))) {
      plat::TMemoryStream Out;
      C->SaveToStream(&Out, true, true);
      // What was read saves a document that loads back alike: as many rows
      // and columns, the title row's texts.
      auto* Back = new TVeltGrid(Copy.get());
      Back->SetParent(Copy.get());
      Out.SetPosition(0);
      Back->LoadFromStream(&Out);
      EXPECT_EQ(Back->GetRows(), C->GetRows());
      EXPECT_EQ(Back->GetCols(), C->GetCols());
      for (int Col = 0; Col < std::min(C->GetCols(), 8) && C->GetRows() > 0; ++Col)
        EXPECT_EQ(Back->GetCellText(0, Col), C->GetCellText(0, Col)) << Col;
      const int Rows = C->GetRows();
      if (C->GetCols() > 1 && C->GetRows() > 1) C->Sort(1, true);
      EXPECT_EQ(C->GetRows(), Rows) << "the sort keeps the rows";
    }
  };
  for (std::size_t Len = 0; Len < File.size(); Len += Step)
    TryRead(FormBytes(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(Len)));
  for (std::size_t At = 0; At < File.size(); At += Step)
    for (plat::BYTE Value : {plat::BYTE(0), plat::BYTE(0x7f), plat::BYTE(0xff)}) {
      FormBytes Bytes = File;
      Bytes[At] = Value;
      TryRead(Bytes);
    }
}

// A sort range off the grid in a form file (a damaged or hand-made file):
// it comes back fitted to the rows, and sorting and grouping then run.
TEST_F(GridFormFileReadTest, AnAbsurdSortRangeIsFittedToTheRows) {
  // Where a property's int64 value is in a form file.
  auto ValueAt = [](const FormBytes& File, const std::u16string& Name) -> std::size_t {
    for (std::size_t I = 4; I + Name.size() * 2 + 9 <= File.size(); ++I) {
      std::int32_t Count;
      std::memcpy(&Count, File.data() + I - 4, 4);
      if (Count != static_cast<std::int32_t>(Name.size())) continue;
      if (std::memcmp(File.data() + I, Name.data(), Name.size() * 2) != 0) continue;
      const std::size_t Tag = I + Name.size() * 2;
      if (File[Tag] == plat::vaInt) return Tag + 1;
    }
    ADD_FAILURE() << "no " << plat::UnicodeToUtf8(Name);
    return 0;
  };
  struct TRange {
    std::int64_t Begin, End;
  };
  const TRange Cases[] = {{-5, -7},         {1000000, 2},           {9, 3},
                          {11, 1000000},    {INT32_MAX, INT32_MIN}, {std::int64_t(1) << 40, -(std::int64_t(1) << 40)},
                          {INT32_MIN, 5}};
  for (bool Bound : {false, true}) {
    for (const TRange& R : Cases) {
      SCOPED_TRACE(std::string(Bound ? "bound " : "sheet ") + std::to_string(R.Begin) + ".." + std::to_string(R.End));
      TVeltGrid* G = nullptr;
      if (Bound) {
        G = BuildBound();
      } else {
        Source = std::make_unique<plat::TForm>(nullptr);
        G = new TVeltGrid(Source.get());
        G->SetName(u"Grid1");
        G->SetRows(12);
        G->SetCols(3);
        for (int Row = 0; Row < 12; ++Row) G->Cells(Row, 1)->SetText(plat::IntToStr((Row * 7) % 12));
      }
      G->SetSortBeginRow(1);
      G->SetSortEndRow(2);
      FormBytes File = Write(Source.get());
      std::memcpy(File.data() + ValueAt(File, u"SortBeginRow"), &R.Begin, 8);
      std::memcpy(File.data() + ValueAt(File, u"SortEndRow"), &R.End, 8);
      auto Copy = std::make_unique<plat::TForm>(nullptr);
      Read(File, Copy.get());
      auto* C = dynamic_cast<TVeltGrid*>(Copy->FindComponent(u"Grid1"));
      ASSERT_NE(C, nullptr);
      const int Rows = C->GetRows();
      EXPECT_GE(C->GetSortBeginRow(), 0);
      EXPECT_LT(C->GetSortBeginRow(), Rows);
      EXPECT_GE(C->GetSortEndRow(), -1);
      EXPECT_LT(C->GetSortEndRow(), Rows);
      std::vector<plat::UnicodeString> Before;
      for (int Row = 0; Row < Rows; ++Row) Before.push_back(C->Cells(Row, 1)->GetText());
      C->Sort(1, true);
      // Whatever moved, no text was lost or made up.
      std::vector<plat::UnicodeString> After;
      for (int Row = 0; Row < C->GetRows(); ++Row) After.push_back(C->Cells(Row, 1)->GetText());
      std::sort(Before.begin(), Before.end());
      std::sort(After.begin(), After.end());
      EXPECT_EQ(After, Before);
      C->Group(u"1", 1, true);
      C->CancelGroup();
    }
  }
}

}  // namespace
}  // namespace velt::testing
