// The data set's handlers while the grid edits, appends, posts, deletes or
// moves through a real SQLite table, each met by a hostile action: delete
// the current row, shrink the columns, clear the grid, free the grid,
// release or close the form, free the data set or the data source, close
// and open the data set again, sort, pump messages, raise, or repeat the
// data set's step.
// Driven by real clicks and keys; every case checks what survived: the file
// holds the other records unchanged and the typed text only in its record
// (or nowhere), and a grid still bound shows the data set's records.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "grid/GridEvents.h"
#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "support/HostileAction.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

// The table's actions are the shared ones (support/HostileAction.h).
using TDataAction = THostile;
inline const char* DataActionName(TDataAction A) { return HostileName(A); }

class DataSetEventTableTest;
using THook = std::function<void(plat::TDataSet*)>;

struct TDataCase {
  const char* Name;
  std::function<void(DataSetEventTableTest&, THook)> Hook;  // installs the handler
  std::function<void(DataSetEventTableTest&)> Drive;
  std::function<void(plat::TDataSet*)> ReEnter;
  int Target;               // the record (id) the input edits (for an append: the
                            // current one, which takes the text when no record came)
  const char* Typed;        // the text typed into it, or null
  bool Appends = false;     // the input appends a record
  bool Deletes = false;     // the input deletes the target
  bool KeyOpens = false;    // the first typed key opens the editor (no F2)
};

class DataSetEventTableTest : public SQLiteGridFixture,
                              public ::testing::WithParamInterface<std::tuple<int, TDataAction>> {
 public:
  using SQLiteGridFixture::Advance;
  using SQLiteGridFixture::ClickCell;
  using SQLiteGridFixture::Data;
  using SQLiteGridFixture::File;
  using SQLiteGridFixture::Form;
  using SQLiteGridFixture::Grid;
  using SQLiteGridFixture::Option;
  using SQLiteGridFixture::Source;

  void SetUp() override {
    SQLiteGridFixture::SetUp();
    OpenAndBind();
    Option(vgoEditing, true);
    Option(vgoCanAppend, true);
    Option(vgoCanDelete, true);
    Option(vgoConfirmDelete, false);
    plat::HeadlessHost::RunUntilIdle();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
    DataGone = std::make_shared<bool>(false);
    new TWatch(Data, DataGone);
    SourceGone = std::make_shared<bool>(false);
    new TWatch(Source, SourceGone);
  }
  void TearDown() override {
    if (EndWhereGone(*FormGone, Form, Grid)) return;
    SQLiteGridFixture::TearDown();
  }
  bool Gone() const { return *FormGone || !Grid; }
  void KeyIn(plat::WORD Vk, plat::TShiftState S = {}) {
    if (!Gone()) plat::HeadlessHost::KeyPress(Vk, S);
  }
  void TypeIn(const char* Text) {
    if (!Gone()) plat::HeadlessHost::TypeText(plat::Utf8ToUnicode(Text));
  }
  void ClickAt(int R, int C) {
    if (!Gone()) ClickCell(R, C);
  }

  // Whether the handler strikes on every call, not only the first.
  virtual bool EveryCall() const { return false; }
  void RunCase();

  void Strike(plat::TDataSet* DS) {
    if (Struck && !EveryCall()) return;
    Struck = true;
    const TDataAction A = std::get<1>(GetParam());
    switch (A) {
      case TDataAction::FreeDataSet:
        delete Data;
        Data = nullptr;
        break;
      case TDataAction::FreeDataSource:
        delete Source;
        Source = nullptr;
        break;
      case TDataAction::CloseOpen:
        DS->Close();
        DS->Open();
        break;
      case TDataAction::Sort:
        if (Grid) Grid->Sort(1, false);  // the names
        break;
      case TDataAction::ReEnter:
        if (Case->ReEnter) Case->ReEnter(DS);
        break;
      default: StrikeHostile(A, Grid, Form, Grid ? Grid->GetRow() : -1, -1, 0, 0);
    }
  }

  const TDataCase* Case = nullptr;
  std::shared_ptr<bool> FormGone, DataGone, SourceGone;
  bool Struck = false;
};

using T_ = DataSetEventTableTest;

void EditName(T_& T, int Row, const char* Text) {
  T.ClickAt(Row, 1);
  T.Advance(1000);
  T.KeyIn(plat::VK_F2);
  T.TypeIn(Text);
  T.ClickAt(Row == 0 ? 2 : 0, 1);  // leaving the cell commits, leaving the record posts
}

// The first typed key opens the editor (no F2): the data set's edit, and its
// handlers, run under that key.
void TypeName(T_& T, int Row, const char* Text) {
  T.ClickAt(Row, 1);
  T.Advance(1000);
  T.TypeIn(Text);
  // A handler's sort may have taken the record typed into to another row:
  // leaving goes to a row other than the one it now shows in.
  if (!T.Gone()) T.ClickAt(T.Grid->GetRow() == 0 ? 2 : 0, 1);
}

const TDataCase Cases[] = {
    {"BeforeEdit", [](T_& T, THook H) { T.Data->BeforeEdit = H; }, [](T_& T) { EditName(T, 1, "zz"); },
     [](plat::TDataSet* DS) { DS->Edit(); }, 2, "zz"},
    {"AfterEdit", [](T_& T, THook H) { T.Data->AfterEdit = H; }, [](T_& T) { EditName(T, 1, "zz"); },
     [](plat::TDataSet* DS) { DS->Edit(); }, 2, "zz"},
    {"BeforeEditTyped", [](T_& T, THook H) { T.Data->BeforeEdit = H; }, [](T_& T) { TypeName(T, 1, "zz"); },
     [](plat::TDataSet* DS) { DS->Edit(); }, 2, "zz", false, false, true},
    {"AfterEditTyped", [](T_& T, THook H) { T.Data->AfterEdit = H; }, [](T_& T) { TypeName(T, 1, "zz"); },
     [](plat::TDataSet* DS) { DS->Edit(); }, 2, "zz", false, false, true},
    {"AfterPost", [](T_& T, THook H) { T.Data->AfterPost = H; }, [](T_& T) { EditName(T, 1, "zz"); },
     [](plat::TDataSet* DS) {
       if (DS->GetState() == plat::dsBrowse) DS->Refresh();
     },
     2, "zz"},
    {"BeforeInsert", [](T_& T, THook H) { T.Data->BeforeInsert = H; },
     [](T_& T) {
       T.Option(vgoAlwaysShowEditor, true);
       T.ClickAt(2, 1);
       T.KeyIn(plat::VK_DOWN);
       T.TypeIn("d");
       T.KeyIn(plat::VK_DOWN);
     },
     [](plat::TDataSet* DS) { DS->Append(); }, 3, "d", true},
    {"OnNewRecord", [](T_& T, THook H) { T.Data->OnNewRecord = H; },
     [](T_& T) {
       T.Option(vgoAlwaysShowEditor, true);
       T.ClickAt(2, 1);
       T.KeyIn(plat::VK_DOWN);
       T.TypeIn("d");
       T.KeyIn(plat::VK_DOWN);
     },
     [](plat::TDataSet* DS) { DS->Cancel(); }, 3, "d", true},
    {"BeforeDelete", [](T_& T, THook H) { T.Data->BeforeDelete = H; },
     [](T_& T) {
       T.ClickAt(1, 1);
       T.KeyIn(plat::VK_DELETE, plat::TShiftState{plat::ssCtrl});
     },
     [](plat::TDataSet* DS) { DS->Cancel(); }, 2, nullptr, false, true},
    {"BeforeScroll", [](T_& T, THook H) { T.Data->BeforeScroll = H; },
     [](T_& T) {
       T.ClickAt(0, 1);
       T.ClickAt(2, 1);
       T.ClickAt(1, 2);
     },
     [](plat::TDataSet* DS) { DS->First(); }, 0, nullptr},
};

// The names of the file's records by id ("NULL" for none).
std::map<int, std::string> Names(T_& T) {
  std::map<int, std::string> N;
  for (const auto& Row : T.File.Rows("SELECT id, name FROM items ORDER BY id")) N[std::stoi(Row[0])] = Row[1];
  return N;
}

TEST_P(DataSetEventTableTest, AHostileDataSetHandlerLeavesTheRecordsWhole) { RunCase(); }

void DataSetEventTableTest::RunCase() {
  Case = &Cases[std::get<0>(GetParam())];
  const TDataAction Action = std::get<1>(GetParam());
  Case->Hook(*this, [this](plat::TDataSet* DS) { Strike(DS); });
  try {
    Case->Drive(*this);
    if (!*FormGone) plat::HeadlessHost::RunUntilIdle();
  } catch (const std::exception&) {
    EXPECT_EQ(Action, TDataAction::Raise) << "only a raising handler passes an exception on";
    if (!*FormGone) plat::HeadlessHost::RunUntilIdle();
  }
  EXPECT_TRUE(Struck) << Case->Name << " never raised its event";
  if (Data && !*DataGone) {
    Data->BeforeEdit = Data->AfterEdit = Data->AfterPost = nullptr;
    Data->BeforeInsert = Data->OnNewRecord = Data->BeforeDelete = Data->BeforeScroll = nullptr;
    if (Data->GetState() == plat::dsEdit || Data->GetState() == plat::dsInsert) Data->Cancel();
  }
  // The file: the records the input did not touch keep their names; the
  // typed text is only in its record (or in none), and nothing else came.
  // (A sort while the editor is open moves the editor with its record: the
  // text goes to the record typed into, whatever row it now shows in.)
  const std::map<int, std::string> Was = {{1, "a"}, {2, "NULL"}, {3, "c"}};
  const std::map<int, std::string> Now = Names(*this);
  // A handler raising as the first key opens the editor refuses that key.
  const std::string Typed =
      !Case->Typed ? "" : Action == TDataAction::Raise && Case->KeyOpens ? Case->Typed + 1 : Case->Typed;
  int TypedRecords = 0;
  for (const auto& [Id, Name] : Now) {
    if (Was.count(Id)) {
      if (Name == Was.at(Id)) continue;
      ++TypedRecords;
      // Text typed into a new record stays in it: the record typed into
      // keeps the text only when no record came.
      const bool Here = Id == Case->Target && !(Case->Appends && Now.size() > Was.size());
      EXPECT_TRUE(Case->Typed && Here && Name == Typed) << "record " << Id << " holds " << Name;
    } else {
      EXPECT_TRUE(Case->Appends) << "record " << Id << " came from nowhere";
      EXPECT_TRUE(Name == "NULL" || (Case->Typed && Name == Case->Typed)) << "new record holds " << Name;
    }
  }
  EXPECT_LE(TypedRecords + (Now.size() > Was.size() && Case->Typed && Now.rbegin()->second == Case->Typed), 1)
      << "the typed text stands in one record at most";
  // A handler that only sorts or pumps messages loses nothing: the typed
  // text stands whole in the record typed into, also when its first key
  // opened the editor.
  const std::string TypedInto = Now.count(Case->Target) ? Now.at(Case->Target) : "(gone)";
  if ((Action == TDataAction::Sort || Action == TDataAction::PumpMessages) && Case->Typed && !Case->Appends) {
    EXPECT_EQ(TypedInto, Case->Typed) << "record " << Case->Target << " was typed into";
  }
  // Shrinking the columns rebuilds them unbound and empties the grid: the
  // keys typed after it reach no record. The record holds the whole text or
  // none of it, never the keys typed before the shrink alone.
  if (Action == TDataAction::ShrinkColumns && Case->Typed && !Case->Appends) {
    EXPECT_TRUE(TypedInto == Case->Typed || TypedInto == Was.at(Case->Target))
        << "record " << Case->Target << " holds " << TypedInto;
  }
  // A handler that raises when the first key opens the editor refuses that
  // key: the next one opens the editor and is all the record holds.
  if (Action == TDataAction::Raise && Case->KeyOpens) {
    EXPECT_EQ(TypedInto, Typed) << "record " << Case->Target;
  }
  for (const auto& [Id, Name] : Was)
    if (!Now.count(Id)) {
      EXPECT_TRUE(Case->Deletes && Id == Case->Target) << "record " << Id << " went";
    }
  // A grid still bound shows the data set's records, row by row.
  if (Gone() || !Data || !Source || !Data->GetActive() || Grid->GetDataSource() != Source) return;
  plat::HeadlessHost::RunUntilIdle();
  // Columns the handler shrank or cleared are bound to nothing any more.
  if (Grid->GetCols() < 2 || Grid->Columns(1)->GetFieldName() != u"name") return;
  ASSERT_EQ(Grid->GetRows(), Data->GetRecordCount()) << Case->Name << " / " << DataActionName(Action);
  // Row by row in the data set's order; a sorted grid shows the same names
  // in its own order.
  std::vector<std::string> Shown, Want;
  for (int R = 0; R < Grid->GetRows(); ++R) {
    Data->SetRecNo(R + 1);
    Want.push_back(Data->FieldByName(u"name")->GetIsNull()
                       ? std::string()
                       : plat::UnicodeToUtf8(Data->FieldByName(u"name")->GetAsString()));
    Shown.push_back(plat::UnicodeToUtf8(Grid->GetCellText(R, 1)));
  }
  if (Action == TDataAction::Sort) {
    std::sort(Shown.begin(), Shown.end());
    std::sort(Want.begin(), Want.end());
  }
  EXPECT_EQ(Shown, Want);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, TDataAction>>& Info) {
  return std::string(Cases[std::get<0>(Info.param)].Name) + "_" + DataActionName(std::get<1>(Info.param));
}

INSTANTIATE_TEST_SUITE_P(
    DataSetEvents, DataSetEventTableTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                       ::testing::Values(TDataAction::DeleteCurrentRow, TDataAction::ShrinkColumns,
                                         TDataAction::ClearGrid, TDataAction::DeleteGrid, TDataAction::ReleaseForm,
                                         TDataAction::PostClose, TDataAction::FreeDataSet,
                                         TDataAction::FreeDataSource, TDataAction::CloseOpen, TDataAction::Sort,
                                         TDataAction::PumpMessages, TDataAction::Raise, TDataAction::ReEnter)),
    CaseName);

// The same handlers struck on every call: each of the data set's steps
// deletes the current row, closes and opens the data set, sorts or pumps
// messages.
class DataSetEveryCallTest : public DataSetEventTableTest {
  bool EveryCall() const override { return true; }
};

TEST_P(DataSetEveryCallTest, AHandlerStruckOnEveryCallLeavesTheRecordsWhole) { RunCase(); }

INSTANTIATE_TEST_SUITE_P(DataSetEvents, DataSetEveryCallTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                                            ::testing::Values(TDataAction::DeleteCurrentRow, TDataAction::CloseOpen,
                                                              TDataAction::Sort, TDataAction::PumpMessages,
                                                              TDataAction::ShrinkColumns)),
                         CaseName);

// A BeforeEdit or AfterEdit that raises when the first typed key opens the
// editor refuses that key, and nothing is half-written: no editor is open,
// the cell and the record keep their text, the data set holds no change.
// The next key opens the editor as usual.
class DataSetEditRaisesTest : public SQLiteGridFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DataSetEditRaisesTest, TheKeyIsRefusedAndNothingIsHalfWritten) {
  OpenAndBind();
  Option(vgoEditing, true);
  plat::HeadlessHost::RunUntilIdle();
  int Calls = 0;
  plat::TDataSetNotifyEvent Raise = [&](plat::TDataSet*) {
    if (Calls++ == 0) throw plat::Exception(u"refused");
  };
  if (GetParam())
    Data->AfterEdit = Raise;
  else
    Data->BeforeEdit = Raise;
  ClickCell(2, 1);
  Advance(1000);
  try {
    plat::HeadlessHost::TypeText(u"q");
  } catch (const plat::Exception&) {
  }
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Grid->GetCellText(2, 1), u"c");
  EXPECT_EQ(Data->FieldByName(u"name")->GetAsString(), u"c");
  EXPECT_FALSE(Data->GetModified());
  plat::HeadlessHost::TypeText(u"rs");
  ClickCell(0, 1);
  plat::HeadlessHost::RunUntilIdle();
  Data->BeforeEdit = Data->AfterEdit = nullptr;
  const auto Rows = File.Rows("SELECT id, name FROM items ORDER BY id");
  ASSERT_EQ(Rows.size(), 3u);
  EXPECT_EQ(Rows[0][1], "a");
  EXPECT_EQ(Rows[1][1], "NULL");
  EXPECT_EQ(Rows[2][1], "rs");
}

INSTANTIATE_TEST_SUITE_P(DataSetEvents, DataSetEditRaisesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "AfterEdit" : "BeforeEdit"; });

// A whole operation of the grid asked for from the data set's AfterPost,
// while the grid's commit posts the record typed into: the workbook import,
// the document load or Clear either runs whole once the commit ended (a
// true answer: the grid is the result) or is refused at once with EGridBusy
// and the grid still shows the records. The file holds exactly the typed
// record either way.
enum class TWholeOp { Import, Load, Clear };

class DataSetAfterPostOperationTest : public SQLiteGridFixture, public ::testing::WithParamInterface<TWholeOp> {
 protected:
  void TearDown() override {
    for (const auto& F : {Book, Document}) std::remove(F.c_str());
    SQLiteGridFixture::TearDown();
  }
  std::string Book = "/tmp/velt_afterpost_" + std::to_string(getpid()) + ".xlsx";
  std::string Document = "/tmp/velt_afterpost_" + std::to_string(getpid()) + ".vgd";
};

std::u16string Made(char Source, int R, int C) {
  return plat::Utf8ToUnicode(std::string(1, Source) + std::to_string(R) + std::to_string(C));
}

TEST_P(DataSetAfterPostOperationTest, RunsWholeAfterTheCommitOrIsRefused) {
  {
    // The workbook and the document come from a grid of their own.
    TVeltGrid Other(Form);
    Other.SetParent(Form);
    Other.SetRows(3);
    Other.SetCols(2);
    for (int R = 0; R < 3; ++R)
      for (int C = 0; C < 2; ++C) Other.Cells(R, C)->SetText(Made('w', R, C));
    ASSERT_TRUE(Other.ExportToExcel(plat::Utf8ToUnicode(Book), nullptr));
    for (int R = 0; R < 3; ++R)
      for (int C = 0; C < 2; ++C) Other.Cells(R, C)->SetText(Made('d', R, C));
    Other.SaveToFile(plat::Utf8ToUnicode(Document), true);
  }
  OpenAndBind();
  Option(vgoEditing, true);
  plat::HeadlessHost::RunUntilIdle();
  bool Done = false, Refused = false, Answer = false;
  Data->AfterPost = [&](plat::TDataSet*) {
    if (Done) return;
    Done = true;
    try {
      switch (GetParam()) {
        case TWholeOp::Import: Answer = Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr); break;
        case TWholeOp::Load: Grid->LoadFromFile(plat::Utf8ToUnicode(Document)); break;
        case TWholeOp::Clear: Grid->Clear(); break;
      }
    } catch (const EGridBusy&) {
      Refused = true;
    }
  };
  ClickCell(1, 1);
  Advance(1000);
  plat::HeadlessHost::KeyPress(plat::VK_F2);
  plat::HeadlessHost::TypeText(u"zz");
  ClickCell(0, 1);
  plat::HeadlessHost::RunUntilIdle();
  Data->AfterPost = nullptr;
  ASSERT_TRUE(Done);
  const auto Rows = File.Rows("SELECT id, name FROM items ORDER BY id");
  ASSERT_EQ(Rows.size(), 3u);
  EXPECT_EQ(Rows[0][1], "a");
  EXPECT_EQ(Rows[1][1], "zz");
  EXPECT_EQ(Rows[2][1], "c");
  // A grid bound to records refuses any document (it tells the user so):
  // like a refusal, it still shows the records.
  if (Refused || GetParam() == TWholeOp::Load) {
    ASSERT_EQ(Grid->GetRows(), 3);
    EXPECT_EQ(Grid->GetCellText(0, 1), u"a");
    EXPECT_EQ(Grid->GetCellText(1, 1), u"zz");
    EXPECT_EQ(Grid->GetCellText(2, 1), u"c");
    return;
  }
  if (GetParam() == TWholeOp::Import) {
    EXPECT_TRUE(Answer) << "only a refusal says no";
  }
  const char Source = GetParam() == TWholeOp::Import ? 'w' : 'd';
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 2; ++C) {
      std::u16string T = Grid->PeekCell(R, C) ? Grid->PeekCell(R, C)->GetText() : std::u16string();
      while (!T.empty() && T.back() == u' ') T.pop_back();
      EXPECT_EQ(T, GetParam() == TWholeOp::Clear ? std::u16string() : Made(Source, R, C)) << R << ", " << C;
    }
}

INSTANTIATE_TEST_SUITE_P(DataSetEvents, DataSetAfterPostOperationTest,
                         ::testing::Values(TWholeOp::Import, TWholeOp::Load, TWholeOp::Clear),
                         [](const ::testing::TestParamInfo<TWholeOp>& I) {
                           return std::string(I.param == TWholeOp::Import ? "Import"
                                              : I.param == TWholeOp::Load ? "Load"
                                                                          : "Clear");
                         });

// At scale: 1,000 records, and a BeforeEdit or AfterEdit handler that sorts
// them all on every call while "zz" is typed into record 2. Read back
// through a second connection: record 2 holds exactly "zz", every other
// record its own name.
class DataSetEditSortAtScaleTest : public SQLiteGridFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DataSetEditSortAtScaleTest, TheTypedTextStaysInItsRecord) {
  File.Exec("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO items(id, name, qty, flag) SELECT i, printf('n%04d', i), i, 'Y' FROM n;");
  OpenAndBind();
  Option(vgoEditing, true);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->GetRows(), 1000);
  int Calls = 0;
  plat::TDataSetNotifyEvent Sort = [&](plat::TDataSet*) { Grid->Sort(1, ++Calls % 2 == 0); };
  if (GetParam())
    Data->AfterEdit = Sort;
  else
    Data->BeforeEdit = Sort;
  ClickCell(1, 1);
  Advance(1000);
  plat::HeadlessHost::KeyPress(plat::VK_F2);
  plat::HeadlessHost::TypeText(u"zz");
  ClickCell(0, 1);
  plat::HeadlessHost::RunUntilIdle();
  Data->BeforeEdit = Data->AfterEdit = nullptr;
  EXPECT_GE(Calls, 1);
  const auto Rows = File.Rows("SELECT id, name FROM items ORDER BY id");
  ASSERT_EQ(Rows.size(), 1000u);
  for (const auto& Row : Rows) {
    const int Id = std::stoi(Row[0]);
    char Want[16];
    std::snprintf(Want, sizeof Want, "n%04d", Id);
    const std::string Expected = Id == 1 ? "a" : Id == 2 ? "zz" : Id == 3 ? "c" : Want;
    EXPECT_EQ(Row[1], Expected) << "record " << Id;
  }
}

INSTANTIATE_TEST_SUITE_P(DataSetEvents, DataSetEditSortAtScaleTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "AfterEdit" : "BeforeEdit"; });

}  // namespace
}  // namespace velt::testing
