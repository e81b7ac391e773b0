// A lookup field's cell in a grid bound to SQLite: the lookup list drops
// from the editor's button (clicked at its point, or Alt+Down) and from the
// grid's own in-cell button, a record is chosen by keys or by the mouse or
// the list is left with Escape, and the chosen key lands in the bound
// record's key field: the file, read through a second connection, holds
// exactly that, and the other records keep theirs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "grid/VeltColumn.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/PopupDataList.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace {

// What the lookup tests share: the SQLite file and the people's data set
// shown in the grid with a lookup column, and how its list is dropped,
// clicked and left.
class LookupFixture : public EditFixture {
 protected:
  enum TOpen { ByAltDown, ByEditorButton, ByCellButton };
  explicit LookupFixture(int Col) : LookupCol(Col) {}
  void TearDown() override {
    if (Grid) plat::PostMessage(Grid->GetHandle(), plat::WM_NULL, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    if (People->GetActive() && People->GetState() != plat::dsBrowse) People->Cancel();
    EditFixture::TearDown();
    Data.reset();
  }
  std::string Db(const std::string& Sql) { return File.Value(Sql); }
  std::string Names() { return Db("SELECT group_concat(name, ',') FROM (SELECT name FROM person ORDER BY id)"); }
  std::string Shown(int Row, int Col = -1) {
    return plat::UnicodeToUtf8(Grid->GetCellText(Row, Col < 0 ? LookupCol : Col));
  }
  TInplaceEditorList* ListEditor() { return dynamic_cast<TInplaceEditorList*>(Editor()); }
  // The point of the drop-down button at the lookup cell's right edge.
  plat::TPoint ButtonPoint(int Row) {
    plat::TRect R = CellRect(Row, LookupCol);
    const int W = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
    return plat::TPoint(R.Right - W / 2, (R.Top + R.Bottom) / 2);
  }
  // Another record's row is clicked: the record the list wrote is posted.
  void LeaveRow(int Row) {
    ClickCell(Row == 1 ? 2 : 1, 1);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Whether the list How opens is dropped.
  bool Dropped(TOpen How) {
    if (!Grid) return false;
    return How == ByCellButton ? Grid->Popups().ListVisible() : ListEditor() && ListEditor()->GetListVisible();
  }
  // Drops the lookup list of Row: the editor's (F2, then Alt+Down or a
  // click on the editor's button), or the grid's own by a click on the
  // cell's drop-down button (the column a combo column whose button always
  // shows). Nil when none dropped.
  TPopupDataList* DropList(int Row, TOpen How) {
    TVeltColumn* Column = Grid->Columns(LookupCol);
    const bool CellButton = How == ByCellButton;
    if ((Column->GetCellType() == ctCombo) != CellButton) Column->SetCellType(CellButton ? ctCombo : ctEdit);
    if (Grid->GetOptions().Contains(vgoAlwaysShowButton) != CellButton) Option(vgoAlwaysShowButton, CellButton);
    plat::HeadlessHost::RunUntilIdle();
    if (CellButton) {
      Focus(Row, 1);
      const plat::TPoint P = ButtonPoint(Row);
      plat::HeadlessHost::Click(Grid, P.X, P.Y);
      return Dropped(How) ? Grid->Popups().DataList() : nullptr;
    }
    Focus(Row, LookupCol);
    Key(plat::VK_F2);
    if (!ListEditor()) return nullptr;
    if (How == ByAltDown) {
      plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
    } else {
      const plat::TPoint P = ButtonPoint(Row);
      plat::HeadlessHost::Click(Grid, P.X, P.Y);
    }
    return Dropped(How) ? ListEditor()->GetDataList() : nullptr;
  }
  // What a handler that frees the grid does (nothing of the handler's
  // closure is read after).
  void FreeGrid() {
    TVeltGrid* Doomed = Grid;
    Grid = nullptr;
    delete Doomed;
  }
  // A click in the middle of a row of a dropped list.
  static void ClickListRow(plat::TDBLookupListBox* List, int Row) {
    const plat::TRect R = List->ItemRect(Row);
    plat::HeadlessHost::Click(List, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }
  enum TChoose { DownEnter, MouseOnRow, Escape, EnterUnmoved };
  // Chooses in the list How dropped for Row (Down then Enter, a click on
  // list row MouseRow, Escape, or Enter with nothing moved), then leaves
  // the row: the list has closed, the cell shows ShownAfter before and
  // after its record is posted.
  void ChooseAndPost(TPopupDataList* List, TOpen How, TChoose Choose, int MouseRow, int Row,
                     const char* ShownAfter) {
    switch (Choose) {
      case DownEnter:
        Key(plat::VK_DOWN);
        EXPECT_TRUE(Dropped(How));
        Key(plat::VK_RETURN);
        break;
      case MouseOnRow: ClickListRow(List, MouseRow); break;
      case Escape: Key(plat::VK_ESCAPE); break;
      case EnterUnmoved: Key(plat::VK_RETURN); break;
    }
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Dropped(How));
    EXPECT_EQ(Shown(Row), ShownAfter);
    if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
    LeaveRow(Row);
    EXPECT_EQ(People->GetState(), plat::dsBrowse);
    EXPECT_EQ(Shown(Row), ShownAfter);
  }

  const int LookupCol;
  testsupport::TSQLiteFile File;
  // The data sets outlive the form: handlers free it.
  std::unique_ptr<plat::TComponent> Data = std::make_unique<plat::TComponent>(nullptr);
  plat::TSQLiteDataSet* People = nullptr;
  plat::TDataSource* Source = nullptr;
};

// Record rows 1 to 3 (a title row above): Li in Beijing, Wang without a
// city, Zhang in Guangzhou. Columns: id, name, city_id, City (the lookup).
constexpr int CityCol = 3;

class LookupListTest : public LookupFixture {
 protected:
  LookupListTest() : LookupFixture(CityCol) {}
  void SetUp() override {
    EditFixture::SetUp();
    File.Exec(
        "CREATE TABLE city(id INTEGER PRIMARY KEY, name TEXT);"
        "INSERT INTO city VALUES (1, 'Beijing'), (2, 'Shanghai'), (3, 'Guangzhou'), (4, 'Shenzhen');"
        "CREATE TABLE person(id INTEGER PRIMARY KEY, name TEXT, city_id INTEGER);"
        "INSERT INTO person VALUES (1, 'Li', 1), (2, 'Wang', NULL), (3, 'Zhang', 3);");
    const plat::UnicodeString Path = plat::Utf8ToUnicode(File.Path());
    Cities = new plat::TSQLiteDataSet(Data.get());
    Cities->SetDatabaseName(Path);
    Cities->SetTableName(u"city");
    Cities->Open();
    People = new plat::TSQLiteDataSet(Data.get());
    People->SetDatabaseName(Path);
    People->SetTableName(u"person");
    auto* City = new plat::TWideStringField(People);
    City->SetFieldName(u"City");
    City->SetFieldKind(plat::fkLookup);
    City->SetKeyFields(u"city_id");
    City->SetLookupDataSet(Cities);
    City->SetLookupKeyFields(u"id");
    City->SetLookupResultField(u"name");
    City->SetDataSet(People);
    People->Open();
    Source = new plat::TDataSource(Data.get());
    Source->SetDataSet(People);
    Bind();
  }
  // Shows the people in the grid: a title row, then one row per person.
  void Bind() {
    Grid->SetTitleRows(1);
    Grid->SetFooterRows(0);
    Grid->SetCols(4);
    const char16_t* Names[] = {u"id", u"name", u"city_id", u"City"};
    for (int C = 0; C < 4; ++C) Grid->Columns(C)->SetFieldName(Names[C]);
    Grid->SetDataSource(Source);
    plat::HeadlessHost::RunUntilIdle();
  }
  std::string Keys() { return Db("SELECT group_concat(coalesce(city_id, 'NULL'), ',') FROM (SELECT city_id FROM person ORDER BY id)"); }
  // The keys every case starts from: Li in Beijing, Wang without a city,
  // Zhang in Guangzhou.
  void ResetKeys() {
    File.Exec("UPDATE person SET city_id = CASE id WHEN 1 THEN 1 WHEN 2 THEN NULL ELSE 3 END");
    People->Refresh();
  }
  // After a pick a handler ended: the record left as the handler found it,
  // the file holds the keys every case starts from.
  void ExpectKeysKept() {
    if (People->GetActive() && People->GetState() != plat::dsBrowse) People->Cancel();
    EXPECT_EQ(Keys(), "1,NULL,3");
  }
  // The people's data set still edits and posts: Li moves to Shenzhen, and
  // the file holds it.
  void ExpectPeoplePostAgain() {
    if (!People->GetActive()) People->Open();
    People->First();
    People->Edit();
    People->FieldByName(u"city_id")->SetAsInteger(4);
    People->Post();
    EXPECT_EQ(Keys(), "4,NULL,3");
  }
  // The people's own handlers, raised as a pick or a typed text puts the
  // record into edit state, free the grid or close the people (the key
  // field's OnChange too); each call counts.
  enum TPeopleAttack { FreeGridAfterEdit, CloseAfterEdit, CloseBeforeEdit, CloseInKeyChange };
  void ArmPeople(TPeopleAttack Do, int& Calls) {
    auto Close = [this, &Calls](plat::TDataSet*) {
      ++Calls;
      People->Close();
    };
    switch (Do) {
      case FreeGridAfterEdit:
        People->AfterEdit = [this, &Calls](plat::TDataSet*) {
          ++Calls;
          FreeGrid();
        };
        break;
      case CloseAfterEdit: People->AfterEdit = Close; break;
      case CloseBeforeEdit: People->BeforeEdit = Close; break;
      case CloseInKeyChange:
        People->FieldByName(u"city_id")->OnChange = [Close, this](plat::TField*) { Close(People); };
        break;
    }
  }
  void DisarmPeople() {
    People->AfterEdit = nullptr;
    People->BeforeEdit = nullptr;
    if (People->GetActive()) People->FieldByName(u"city_id")->OnChange = nullptr;
  }
  // A handler freed the form or the grid: a new one, bound, shown and
  // focused, takes its place.
  void RenewGrid() {
    if (!Form) {
      Form = new plat::TForm(nullptr);
      Form->SetBounds(0, 0, 640, 480);
    }
    if (Grid) return;
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetRows(6);
    Bind();
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }

  plat::TSQLiteDataSet* Cities = nullptr;
};

TEST_F(LookupListTest, ALookupCellShowsTheResultAndOpensAnEditorWithADropDownButton) {
  EXPECT_EQ(Shown(1), "Beijing");
  EXPECT_EQ(Shown(2), "");
  EXPECT_EQ(Shown(3), "Guangzhou");
  Focus(1, CityCol);
  Key(plat::VK_F2);
  TInplaceEditorList* E = ListEditor();
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(E->GetEditStyle(), esPickList);
  EXPECT_NE(E->GetDataList(), nullptr);
  EXPECT_EQ(E->GetActiveList(), E->GetDataList());
  EXPECT_EQ(plat::UnicodeToUtf8(E->GetText()), "Beijing");
  // A field that is no lookup keeps the cell's own kind.
  Key(plat::VK_ESCAPE);
  Focus(1, 1);
  Key(plat::VK_F2);
  ASSERT_NE(ListEditor(), nullptr);
  EXPECT_EQ(ListEditor()->GetEditStyle(), esSimple);
}

// How the list drops, what is done in it, and what the file holds after.
TEST_F(LookupListTest, TheChosenKeyLandsInTheKeyFieldAndNothingElseChanges) {
  struct TCase {
    const char* What;
    int Row;
    TOpen Open;
    TChoose Choose;
    int MouseRow;          // the list row clicked for MouseOnRow
    const char* KeysAfter;  // city_id of Li, Wang, Zhang in the file
    const char* ShownAfter;
  };
  const std::vector<TCase> Cases = {
      {"Alt+Down, Down, Enter moves Beijing to Shanghai", 1, ByAltDown, DownEnter, 0, "2,NULL,3", "Shanghai"},
      {"the editor's button, then a click on Shenzhen", 3, ByEditorButton, MouseOnRow, 3, "1,NULL,4", "Shenzhen"},
      {"Escape keeps the key", 1, ByAltDown, Escape, 0, "1,NULL,3", "Beijing"},
      {"a null key: Down chooses the first city", 2, ByAltDown, DownEnter, 0, "1,1,3", "Beijing"},
      {"a null key: Enter without a choice keeps it null", 2, ByEditorButton, EnterUnmoved, 0, "1,NULL,3", ""},
      {"the grid's own button, Down, Enter", 3, ByCellButton, DownEnter, 0, "1,NULL,4", "Shenzhen"},
      {"the grid's own button, a click on Beijing", 2, ByCellButton, MouseOnRow, 0, "1,1,3", "Beijing"},
      {"the grid's own button, Escape", 3, ByCellButton, Escape, 0, "1,NULL,3", "Guangzhou"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    ResetKeys();
    TPopupDataList* Data = DropList(C.Row, C.Open);
    ASSERT_NE(Data, nullptr);
    // The grid's own list drops without an editor.
    EXPECT_EQ(Grid->GetEditorMode(), C.Open != ByCellButton);
    ASSERT_EQ(Data->GetCount(), 4);
    EXPECT_EQ(plat::UnicodeToUtf8(Data->GetItems()->Get(3)), "Shenzhen");
    // The list opens on the record's key (none for a null key).
    EXPECT_EQ(Data->GetItemIndex(), C.Row == 1 ? 0 : C.Row == 2 ? -1 : 2);
    ChooseAndPost(Data, C.Open, C.Choose, C.MouseRow, C.Row, C.ShownAfter);
    EXPECT_EQ(Keys(), C.KeysAfter);
    // The people's names never move.
    EXPECT_EQ(Names(), "Li,Wang,Zhang");
    if (HasFailure()) return;
  }
}

// A cell bound to the master data source's lookup field: the chosen key
// goes into the master record's key field.
TEST_F(LookupListTest, AMasterBoundLookupCellWritesTheMasterRecordsKey) {
  Grid->SetDataSource(nullptr);
  People->SetRecNo(3);
  Grid->SetMasterDataSource(Source);
  Grid->Cells(1, 1)->SetFieldName(u"City");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(plat::UnicodeToUtf8(Text(1, 1)), "Guangzhou");
  Focus(1, 1);
  Key(plat::VK_F2);
  ASSERT_NE(ListEditor(), nullptr);
  EXPECT_EQ(ListEditor()->GetEditStyle(), esPickList);
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
  ASSERT_TRUE(ListEditor()->GetListVisible());
  EXPECT_EQ(ListEditor()->GetDataList()->GetItemIndex(), 2);
  Key(plat::VK_UP);
  Key(plat::VK_RETURN);
  EXPECT_FALSE(ListEditor()->GetListVisible());
  EXPECT_EQ(plat::UnicodeToUtf8(Text(1, 1)), "Shanghai");
  if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
  ASSERT_EQ(People->GetState(), plat::dsEdit);
  People->Post();
  EXPECT_EQ(Keys(), "1,NULL,2");
  // The master record's other fields and the other records are untouched.
  EXPECT_EQ(Names(), "Li,Wang,Zhang");
}

// A handler that frees the grid while a chosen key is being stored ends the
// pick there: nothing of the grid is touched, the record is left as the
// handler found it and the data set goes on working.
TEST_F(LookupListTest, AHandlerThatFreesTheGridEndsThePick) {
  enum TWhen { InChange, InSetText, InUpdateData };
  for (TWhen When : {InChange, InSetText, InUpdateData}) {
    SCOPED_TRACE(static_cast<int>(When));
    RenewGrid();
    auto Free = [this](plat::TObject*, int, int) { FreeGrid(); };
    ASSERT_NE(DropList(1, ByAltDown), nullptr);
    if (When == InChange) Grid->OnChange = Free;
    if (When == InSetText) Grid->OnSetText = [Free](plat::TObject* S, int R, int C, plat::UnicodeString&) { Free(S, R, C); };
    if (When == InUpdateData) Grid->OnUpdateData = Free;
    Key(plat::VK_DOWN);
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid, nullptr);
    ExpectKeysKept();
    ExpectPeoplePostAgain();
    File.Exec("UPDATE person SET city_id = 1 WHERE id = 1");
    People->Refresh();
    if (HasFailure()) return;
  }
}

// The people's own data set handlers, raised as the pick from the grid's
// own list (no editor: the record is in browse state) puts the record into
// edit state and writes its key, free the grid or close the people (which
// frees the key field they had): the pick ends there, touching neither,
// the file keeps every key, and the people open and post again.
TEST_F(LookupListTest, DataSetHandlersThatFreeTheGridOrCloseThePeopleDuringThePick) {
  struct TCase {
    const char* What;
    TPeopleAttack Do;
  };
  const std::vector<TCase> Cases = {
      {"AfterEdit frees the grid", FreeGridAfterEdit},
      {"AfterEdit closes the people", CloseAfterEdit},
      {"BeforeEdit closes the people", CloseBeforeEdit},
      {"the key field's OnChange closes the people", CloseInKeyChange},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    RenewGrid();
    if (!People->GetActive()) People->Open();
    ResetKeys();
    TPopupDataList* List = DropList(1, ByCellButton);
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(People->GetState(), plat::dsBrowse);
    int Calls = 0;
    ArmPeople(C.Do, Calls);
    Key(plat::VK_DOWN);
    try {
      Key(plat::VK_RETURN);
    } catch (const plat::Exception&) {
      // A data set closed under its own edit may refuse it.
    }
    plat::HeadlessHost::RunUntilIdle();
    DisarmPeople();
    EXPECT_EQ(Calls, 1);
    ExpectKeysKept();
    EXPECT_EQ(Names(), "Li,Wang,Zhang");
    ExpectPeoplePostAgain();
    if (Grid) {
      // The grid shows the people again.
      Grid->SetDataSource(nullptr);
      Grid->SetDataSource(Source);
      plat::HeadlessHost::RunUntilIdle();
      EXPECT_EQ(Shown(1), "Shenzhen");
    }
    if (HasFailure()) return;
  }
}

// The same handlers for cells bound to the master data source's fields: a
// pick in the lookup list and a name typed over the name cell, whichever
// of the editor's opening, the pick or the store puts the record into edit
// state: nothing of a freed grid or a closed record's fields is touched, and
// the file keeps every name and key.
TEST_F(LookupListTest, MasterBoundCellsOutliveHandlersThatFreeTheGridOrCloseTheRecord) {
  enum TEdit { Pick, TypeName };
  for (TEdit Edit : {Pick, TypeName})
    for (TPeopleAttack Do : {FreeGridAfterEdit, CloseAfterEdit, CloseBeforeEdit}) {
      SCOPED_TRACE(std::string(Edit == Pick ? "pick" : "typed name") + " / " + std::to_string(static_cast<int>(Do)));
      RenewGrid();
      if (!People->GetActive()) People->Open();
      ResetKeys();
      Grid->SetDataSource(nullptr);
      People->SetRecNo(1);
      Grid->SetMasterDataSource(Source);
      Grid->Cells(1, 1)->SetFieldName(u"City");
      Grid->Cells(2, 1)->SetFieldName(u"name");
      plat::HeadlessHost::RunUntilIdle();
      ASSERT_EQ(plat::UnicodeToUtf8(Text(1, 1)), "Beijing");
      int Calls = 0;
      ArmPeople(Do, Calls);
      try {
        if (Edit == Pick) {
          Focus(1, 1);
          Key(plat::VK_F2);
          if (Grid) plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
          if (Grid) Key(plat::VK_DOWN);
          if (Grid) Key(plat::VK_RETURN);
        } else {
          Focus(2, 1);
          Type(u"Wu");
        }
        if (Grid && Grid->GetEditorMode()) Key(plat::VK_RETURN);
      } catch (const plat::Exception&) {
        // A data set closed under its own edit may refuse it.
      }
      plat::HeadlessHost::RunUntilIdle();
      DisarmPeople();
      EXPECT_GE(Calls, 1);
      if (Grid && Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
      ExpectKeysKept();
      EXPECT_EQ(Names(), "Li,Wang,Zhang");
      if (Grid) {
        Grid->SetMasterDataSource(nullptr);
        Grid->Cells(1, 1)->SetFieldName(u"");
        Grid->Cells(2, 1)->SetFieldName(u"");
        Bind();
      }
      if (HasFailure()) return;
    }
}

// A text typed over the cell names a lookup record: its key is stored; an
// emptied cell clears the key; a text no record shows is refused with the
// field's message and the key stays.
TEST_F(LookupListTest, ATypedResultTextStoresItsRecordsKey) {
  struct TCase {
    const char* What;
    int Row;
    const char16_t* Typed;  // empty: a character typed and taken back
    const char* KeysAfter;
    const char* ShownAfter;
    const char* Error;  // the message shown, nullptr for none
  };
  const std::vector<TCase> Cases = {
      {"a city's name", 1, u"Shenzhen", "4,NULL,3", "Shenzhen", nullptr},
      {"a name for a null key", 2, u"Shanghai", "1,2,3", "Shanghai", nullptr},
      {"an emptied cell", 3, u"", "1,NULL,NULL", "", nullptr},
      {"no such city", 1, u"Nowhere", "1,NULL,3", "Beijing", "'Nowhere' is not a valid value for field 'City'"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    ResetKeys();
    plat::ClearMessageBoxCalls();
    Focus(C.Row, CityCol);
    if (*C.Typed) {
      Type(C.Typed);
    } else {
      Type(u"x");
      Key(plat::VK_BACK);
    }
    ASSERT_TRUE(Grid->GetEditorMode());
    Key(plat::VK_RETURN);
    if (C.Error) {
      ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
      EXPECT_NE(plat::UnicodeToUtf8(plat::MessageBoxCalls()[0].text).find(C.Error), std::string::npos);
      if (Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
      if (People->GetState() != plat::dsBrowse) People->Cancel();
    } else {
      EXPECT_TRUE(plat::MessageBoxCalls().empty());
    }
    LeaveRow(C.Row);
    EXPECT_EQ(People->GetState(), plat::dsBrowse);
    EXPECT_EQ(Keys(), C.KeysAfter);
    EXPECT_EQ(Shown(C.Row), C.ShownAfter);
    if (HasFailure()) return;
  }
}


// The lookup data set is closed, freed, or read again after another
// connection replaced the records while the list shows: the list follows
// it, nothing is freed twice, and what Enter then stores is a key the list
// showed (or the key the record had).
TEST_F(LookupListTest, TheLookupDataSetChangingUnderTheOpenListIsFollowed) {
  enum TWhat { Close, Free, ReplacedAndRefreshed, ReplacedUnread };
  struct TCase {
    const char* What;
    TWhat Do;
    bool CellButton;
    const char* KeysAfter;
  };
  const std::vector<TCase> Cases = {
      {"closed under the editor's list", Close, false, "1,NULL,3"},
      {"closed under the grid's list", Close, true, "1,NULL,3"},
      {"replaced by another connection, refreshed", ReplacedAndRefreshed, false, "1,NULL,3"},
      {"replaced by another connection, not read again", ReplacedUnread, false, "1,NULL,3"},
      {"freed under the grid's list", Free, true, "1,NULL,3"},
      {"freed under the editor's list", Free, false, "1,NULL,3"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    if (!Cities) {
      Cities = new plat::TSQLiteDataSet(Data.get());
      Cities->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
      Cities->SetTableName(u"city");
      Cities->Open();
      People->FieldByName(u"City")->SetLookupDataSet(Cities);
    }
    if (!Cities->GetActive()) Cities->Open();
    File.Exec("DELETE FROM city; INSERT INTO city VALUES (1, 'Beijing'), (2, 'Shanghai'), (3, 'Guangzhou'), (4, 'Shenzhen');"
              "UPDATE person SET city_id = CASE id WHEN 1 THEN 1 WHEN 2 THEN NULL ELSE 3 END");
    Cities->Refresh();
    People->Refresh();
    const TOpen Open = C.CellButton ? ByCellButton : ByAltDown;
    TPopupDataList* List = DropList(1, Open);
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(List->GetCount(), 4);
    switch (C.Do) {
      case Close: Cities->Close(); break;
      case Free:
        delete Cities;
        Cities = nullptr;
        break;
      case ReplacedAndRefreshed:
      case ReplacedUnread: {
        File.Exec("DELETE FROM city WHERE id = 1; INSERT INTO city VALUES (1, 'Tianjin');"
                   "DELETE FROM city WHERE id = 2;");
        if (C.Do == ReplacedAndRefreshed) Cities->Refresh();
        break;
      }
    }
    plat::HeadlessHost::RunUntilIdle();
    Key(plat::VK_DOWN);
    Key(plat::VK_ESCAPE);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Dropped(Open));
    if (Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
    if (People->GetState() != plat::dsBrowse) People->Cancel();
    EXPECT_EQ(Keys(), C.KeysAfter);
    // The grid goes on painting its lookup cells and the list drops again.
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Shown(3), Cities && Cities->GetActive() ? "Guangzhou" : "");
    if (HasFailure()) return;
  }
}


// Handlers of the pick that release the form holding the grid (on every
// call), free the grid from the data set's own events,
// or pump the queue while the keys after the pick are already typed: the
// pick ends without touching what was freed, and the file holds a key the
// list offered.
TEST_F(LookupListTest, HandlersThatFreeTheFormOrPumpDuringThePick) {
  enum TDo { FreeFormInChange, FreeFormInSetText, FreeGridInKeyChange, FreeGridOnDataChange, PumpInEveryHandler };
  struct TCase {
    const char* What;
    TDo Do;
  };
  const std::vector<TCase> Cases = {
      {"OnChange releases the form", FreeFormInChange},
      {"OnSetText releases the form", FreeFormInSetText},
      {"the key field's OnChange frees the grid", FreeGridInKeyChange},
      {"the data source's OnDataChange frees the grid", FreeGridOnDataChange},
      {"every handler pumps with keys typed ahead", PumpInEveryHandler},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    RenewGrid();
    ResetKeys();
    ASSERT_NE(DropList(1, ByAltDown), nullptr);
    int Calls = 0;
    // The form is released (freed once the handlers are done); every later
    // call finds it gone.
    auto FreeForm = [this, &Calls] {
      ++Calls;
      if (!Form) return;
      Form->Release();
      Form = nullptr;
      Grid = nullptr;
    };
    auto FreeGrid = [this, &Calls](plat::TDataSet*) {
      ++Calls;
      delete Grid;
      Grid = nullptr;
    };
    auto Pump = [&Calls] {
      ++Calls;
      plat::Application->ProcessMessages();
    };
    switch (C.Do) {
      case FreeFormInChange: Grid->OnChange = [FreeForm](plat::TObject*, int, int) { FreeForm(); }; break;
      case FreeFormInSetText:
        Grid->OnSetText = [FreeForm](plat::TObject*, int, int, plat::UnicodeString&) { FreeForm(); };
        break;
      case FreeGridInKeyChange:
        People->FieldByName(u"city_id")->OnChange = [FreeGrid, this](plat::TField*) { FreeGrid(People); };
        break;
      case FreeGridOnDataChange:
        Source->OnDataChange = [FreeGrid, this](plat::TObject*, plat::TField*) {
          if (People->GetState() == plat::dsEdit) FreeGrid(People);
        };
        break;
      case PumpInEveryHandler:
        Grid->OnChange = [Pump](plat::TObject*, int, int) { Pump(); };
        Grid->OnSetText = [Pump](plat::TObject*, int, int, plat::UnicodeString&) { Pump(); };
        Grid->OnUpdateData = [Pump](plat::TObject*, int, int) { Pump(); };
        People->AfterEdit = [Pump](plat::TDataSet*) { Pump(); };
        break;
    }
    // Down, Enter picks Shanghai; the keys after it are typed ahead.
    const plat::HWND Target = plat::GetFocus();
    for (plat::WORD K : {plat::VK_DOWN, plat::VK_RETURN, plat::VK_DOWN, plat::VK_DOWN, plat::VK_RETURN, plat::VK_ESCAPE}) {
      plat::PostMessage(Target, plat::WM_KEYDOWN, K, 0);
      plat::PostMessage(Target, plat::WM_KEYUP, K, 0);
    }
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_GT(Calls, 0);
    People->AfterEdit = nullptr;
    People->FieldByName(u"city_id")->OnChange = nullptr;
    Source->OnDataChange = nullptr;
    if (Grid) {
      Grid->OnChange = nullptr;
      Grid->OnSetText = nullptr;
      Grid->OnUpdateData = nullptr;
      if (Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
    }
    if (People->GetState() == plat::dsEdit) People->Post();
    const std::string K = Keys();
    EXPECT_TRUE(K == "1,NULL,3" || K == "2,NULL,3") << K;
    ExpectPeoplePostAgain();
    if (HasFailure()) return;
  }
}

// 100,000 lookup records: the list holds them all, a typed letter and End
// reach the last, and its key is the one stored.
TEST_F(LookupListTest, AHundredThousandLookupRecords) {
  File.Exec("WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 100004)"
            " INSERT INTO city SELECT i, 'Town ' || i FROM n;");
  Cities->Refresh();
  Focus(1, CityCol);
  Key(plat::VK_F2);
  ASSERT_NE(ListEditor(), nullptr);
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
  ASSERT_TRUE(ListEditor()->GetListVisible());
  EXPECT_EQ(ListEditor()->GetDataList()->GetCount(), 100004);
  Key(plat::VK_END);
  Key(plat::VK_RETURN);
  EXPECT_EQ(Shown(1), "Town 100004");
  if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
  LeaveRow(1);
  EXPECT_EQ(Keys(), "100004,NULL,3");
}

// Keys that do not survive a trip through text: a real number with all its
// digits, an empty text that is not Null, a text with spaces about it. The
// record chosen is the one whose key the key field then holds.
TEST_F(LookupListTest, TheChosenKeyIsStoredExactlyAsTheLookupRecordHoldsIt) {
  File.Exec("CREATE TABLE rate(k REAL, label TEXT);"
            "INSERT INTO rate VALUES (0.1 + 0.2, 'a third'), (1e-300, 'tiny'), (123456789.12345679, 'big');"
            "CREATE TABLE code(k TEXT, label TEXT);"
            "INSERT INTO code VALUES ('', 'blank'), (' 7 ', 'spaced'), ('x', 'plain');"
            "CREATE TABLE pair(c TEXT, r REAL, label TEXT);"
            "INSERT INTO pair VALUES (' 7 ', 0.1 + 0.2, 'pair one'), ('', 1e-300, 'pair two');"
            "ALTER TABLE person ADD COLUMN rate_k REAL; ALTER TABLE person ADD COLUMN code_k TEXT;");
  Grid->SetDataSource(nullptr);
  People->Close();
  const plat::UnicodeString Path = plat::Utf8ToUnicode(File.Path());
  auto* Rates = new plat::TSQLiteDataSet(Data.get());
  Rates->SetDatabaseName(Path);
  Rates->SetSQL(u"SELECT rowid, k, label FROM rate");
  Rates->Open();
  auto* Codes = new plat::TSQLiteDataSet(Data.get());
  Codes->SetDatabaseName(Path);
  Codes->SetSQL(u"SELECT rowid, k, label FROM code");
  Codes->Open();
  auto* Pairs = new plat::TSQLiteDataSet(Data.get());
  Pairs->SetDatabaseName(Path);
  Pairs->SetSQL(u"SELECT rowid, c AS k, r, label FROM pair");
  Pairs->Open();
  auto AddLookup = [&](const char16_t* Name, const char16_t* Key, plat::TDataSet* From,
                       const char16_t* LookupKey = u"k") {
    auto* F = new plat::TWideStringField(People);
    F->SetFieldName(Name);
    F->SetFieldKind(plat::fkLookup);
    F->SetKeyFields(Key);
    F->SetLookupDataSet(From);
    F->SetLookupKeyFields(LookupKey);
    F->SetLookupResultField(u"label");
    F->SetDataSet(People);
  };
  AddLookup(u"Rate", u"rate_k", Rates);
  AddLookup(u"Code", u"code_k", Codes);
  AddLookup(u"Pair", u"code_k;rate_k", Pairs, u"k;r");  // a key of two fields
  for (plat::TField* F : std::vector<plat::TField*>{People->FieldByName(u"City")}) (void)F;
  People->Open();
  Grid->SetCols(8);
  const char16_t* Names[] = {u"id", u"name", u"city_id", u"City", u"Rate", u"Code", u"Pair", u"rate_k"};
  for (int Col = 0; Col < 8; ++Col) Grid->Columns(Col)->SetFieldName(Names[Col]);
  Grid->SetDataSource(Source);
  plat::HeadlessHost::RunUntilIdle();
  struct TCase {
    const char* What;
    int Col;
    int Downs;  // from no choice
    const char* Check;  // true when the file holds the chosen key
  };
  const std::vector<TCase> Cases = {
      {"0.1 + 0.2", 4, 1, "SELECT rate_k = (SELECT k FROM rate WHERE label = 'a third') FROM person WHERE id = 2"},
      {"1e-300", 4, 2, "SELECT rate_k = (SELECT k FROM rate WHERE label = 'tiny') FROM person WHERE id = 2"},
      {"a long real", 4, 3, "SELECT rate_k = (SELECT k FROM rate WHERE label = 'big') FROM person WHERE id = 2"},
      {"an empty text", 5, 1, "SELECT code_k IS '' FROM person WHERE id = 2"},
      {"a spaced text", 5, 2, "SELECT code_k IS ' 7 ' FROM person WHERE id = 2"},
      {"two keys: a spaced text and 0.1 + 0.2", 6, 1,
       "SELECT code_k IS ' 7 ' AND rate_k = (SELECT r FROM pair WHERE label = 'pair one') FROM person WHERE id = 2"},
      {"two keys: an empty text and 1e-300", 6, 2,
       "SELECT code_k IS '' AND rate_k = (SELECT r FROM pair WHERE label = 'pair two') FROM person WHERE id = 2"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    File.Exec("UPDATE person SET rate_k = NULL, code_k = NULL");
    People->Refresh();
    Focus(2, C.Col);
    Key(plat::VK_F2);
    ASSERT_NE(ListEditor(), nullptr);
    plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
    ASSERT_TRUE(ListEditor()->GetListVisible());
    for (int I = 0; I < C.Downs; ++I) Key(plat::VK_DOWN);
    const std::string Label = plat::UnicodeToUtf8(ListEditor()->GetDataList()->GetItems()->Get(C.Downs - 1));
    Key(plat::VK_RETURN);
    EXPECT_EQ(Shown(2, C.Col), Label);
    if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
    LeaveRow(2);
    EXPECT_EQ(Db(C.Check), "1");
    EXPECT_EQ(Shown(2, C.Col), Label);
    if (HasFailure()) return;
  }
}


// A lookup into the bound data set itself (a person's boss is a person):
// the list reads the records of the data set being edited, and the pick
// writes the key of the record the cell shows.
TEST_F(LookupListTest, ALookupIntoTheBoundDataSetItself) {
  File.Exec("ALTER TABLE person ADD COLUMN boss_id INTEGER; UPDATE person SET boss_id = 1 WHERE id = 3;");
  Grid->SetDataSource(nullptr);
  People->Close();
  auto* Boss = new plat::TWideStringField(People);
  Boss->SetFieldName(u"Boss");
  Boss->SetFieldKind(plat::fkLookup);
  Boss->SetKeyFields(u"boss_id");
  Boss->SetLookupDataSet(People);
  Boss->SetLookupKeyFields(u"id");
  Boss->SetLookupResultField(u"name");
  Boss->SetDataSet(People);
  People->Open();
  Grid->SetCols(5);
  const char16_t* Names[] = {u"id", u"name", u"city_id", u"City", u"Boss"};
  for (int Col = 0; Col < 5; ++Col) Grid->Columns(Col)->SetFieldName(Names[Col]);
  Grid->SetDataSource(Source);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Shown(3, 4), "Li");
  for (int Pass = 0; Pass < 2; ++Pass) {
    SCOPED_TRACE(Pass);
    Focus(2, Pass == 0 ? 4 : 1);
    if (Pass == 0) {
      Key(plat::VK_F2);
      ASSERT_NE(ListEditor(), nullptr);
      plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
      ASSERT_TRUE(ListEditor()->GetListVisible());
      EXPECT_EQ(ListEditor()->GetDataList()->GetCount(), 3);
    } else {
      // The name typed first puts the record in edit state under the list.
      Type(u"Wu");
      Key(plat::VK_RETURN);
      Focus(2, 4);
      Key(plat::VK_F2);
      ASSERT_NE(ListEditor(), nullptr);
      plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
      ASSERT_TRUE(ListEditor()->GetListVisible());
    }
    Key(plat::VK_END);
    Key(plat::VK_RETURN);
    if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
    LeaveRow(2);
    EXPECT_EQ(People->GetState(), plat::dsBrowse);
    EXPECT_EQ(Db("SELECT group_concat(coalesce(boss_id, 'NULL'), ',') FROM (SELECT boss_id FROM person ORDER BY id)"),
              "NULL,3,1");
    EXPECT_EQ(Shown(2, 4), "Zhang");
    EXPECT_EQ(Db("SELECT name FROM person WHERE id = 2"), Pass == 0 ? "Wang" : "Wu");
    File.Exec("UPDATE person SET boss_id = NULL WHERE id = 2");
    People->Refresh();
    if (HasFailure()) return;
  }
}


// A record picked in the editor's list and then left with Escape: no error
// is shown, the record's edit is undone as for typed text, and a post the
// program makes afterwards (a Save button) stores the key the record had,
// never an emptied one.
TEST_F(LookupListTest, EscapeAfterAPickUndoesItAndAPostKeepsTheKey) {
  for (bool ProgramPosts : {false, true}) {
    SCOPED_TRACE(ProgramPosts ? "the program posts" : "the row is left");
    ResetKeys();
    plat::ClearMessageBoxCalls();
    TPopupDataList* Data = DropList(1, ByAltDown);
    ASSERT_NE(Data, nullptr);
    ClickListRow(Data, 3);
    ASSERT_TRUE(Grid->GetEditorMode());
    EXPECT_EQ(plat::UnicodeToUtf8(ListEditor()->GetText()), "Shenzhen");
    Key(plat::VK_ESCAPE);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    if (ProgramPosts) {
      if (People->GetState() != plat::dsBrowse) People->Post();
    } else {
      LeaveRow(1);
    }
    EXPECT_EQ(People->GetState(), plat::dsBrowse);
    EXPECT_EQ(Keys(), "1,NULL,3");
    EXPECT_EQ(Shown(1), "Beijing");
    if (HasFailure()) return;
  }
}

// A lookup whose key is two fields: a person's place is the place whose
// country and city number are the person's. The list shows the places'
// names; choosing one writes both key fields of the record, which the file
// holds, read through a second connection.
class TwoKeyLookupListTest : public LookupFixture {
 protected:
  static constexpr int PlaceCol = 4;
  TwoKeyLookupListTest() : LookupFixture(PlaceCol) {}
  void SetUp() override {
    EditFixture::SetUp();
    File.Exec(
        "CREATE TABLE place(country TEXT, city_no INTEGER, name TEXT, PRIMARY KEY(country, city_no));"
        "INSERT INTO place VALUES ('CN', 1, 'Beijing'), ('CN', 2, 'Shanghai'), ('FR', 1, 'Lyon'), ('FR', 3, 'Paris');"
        "CREATE TABLE person(id INTEGER PRIMARY KEY, name TEXT, country TEXT, city INTEGER);"
        "INSERT INTO person VALUES (1, 'Li', 'CN', 1), (2, 'Wang', NULL, NULL), (3, 'Marie', 'FR', 3);");
    const plat::UnicodeString Path = plat::Utf8ToUnicode(File.Path());
    Places = new plat::TSQLiteDataSet(Form);
    Places->SetDatabaseName(Path);
    Places->SetTableName(u"place");
    Places->Open();
    People = new plat::TSQLiteDataSet(Form);
    People->SetDatabaseName(Path);
    People->SetTableName(u"person");
    auto* Place = new plat::TWideStringField(People);
    Place->SetFieldName(u"Place");
    Place->SetFieldKind(plat::fkLookup);
    Place->SetKeyFields(u"country;city");
    Place->SetLookupDataSet(Places);
    Place->SetLookupKeyFields(u"country; city_no");
    Place->SetLookupResultField(u"name");
    Place->SetDataSet(People);
    People->Open();
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(People);
    Grid->SetTitleRows(1);
    Grid->SetFooterRows(0);
    Grid->SetCols(5);
    const char16_t* Names[] = {u"id", u"name", u"country", u"city", u"Place"};
    for (int C = 0; C < 5; ++C) Grid->Columns(C)->SetFieldName(Names[C]);
    Grid->SetDataSource(Source);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Each person's country and city number, from the file.
  std::string Keys() {
    return File.Value(
        "SELECT group_concat(coalesce(country, 'NULL') || ':' || coalesce(city, 'NULL'), ',') "
        "FROM (SELECT country, city FROM person ORDER BY id)");
  }
  // The keys every case starts from: Li in Beijing, Wang without a place,
  // Marie in Paris.
  void ResetKeys() {
    File.Exec(
        "UPDATE person SET country = CASE id WHEN 1 THEN 'CN' WHEN 3 THEN 'FR' END,"
        " city = CASE id WHEN 1 THEN 1 WHEN 3 THEN 3 END");
    People->Refresh();
  }

  plat::TSQLiteDataSet* Places = nullptr;
};

TEST_F(TwoKeyLookupListTest, TheChosenPlaceWritesBothKeyFields) {
  ASSERT_EQ(Shown(1), "Beijing");
  ASSERT_EQ(Shown(2), "");
  ASSERT_EQ(Shown(3), "Paris");
  struct TCase {
    const char* What;
    int Row;
    TOpen Open;
    TChoose Choose;
    int OpenIndex;  // the list row the record's key selects
    int MouseRow;   // the list row clicked for MouseOnRow
    const char* KeysAfter;
    const char* ShownAfter;
  };
  const std::vector<TCase> Cases = {
      {"Alt+Down, Down, Enter: Beijing to Shanghai", 1, ByAltDown, DownEnter, 0, 0, "CN:2,NULL:NULL,FR:3", "Shanghai"},
      {"the editor's button, a click on Lyon: both fields change", 3, ByEditorButton, MouseOnRow, 3, 2,
       "CN:1,NULL:NULL,FR:1", "Lyon"},
      {"Lyon after Beijing: only the country changes", 1, ByAltDown, MouseOnRow, 0, 2, "FR:1,NULL:NULL,FR:3", "Lyon"},
      {"a null key: Down chooses Beijing", 2, ByAltDown, DownEnter, -1, 0, "CN:1,CN:1,FR:3", "Beijing"},
      {"Escape keeps the key", 3, ByEditorButton, Escape, 3, 0, "CN:1,NULL:NULL,FR:3", "Paris"},
      {"the grid's own button, Down, Enter", 1, ByCellButton, DownEnter, 0, 0, "CN:2,NULL:NULL,FR:3", "Shanghai"},
      {"the grid's own button, a click on Paris", 2, ByCellButton, MouseOnRow, -1, 3, "CN:1,FR:3,FR:3", "Paris"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    ResetKeys();
    TPopupDataList* Data = DropList(C.Row, C.Open);
    ASSERT_NE(Data, nullptr);
    if (C.Open != ByCellButton) {
      EXPECT_EQ(ListEditor()->GetEditStyle(), esPickList);
    }
    ASSERT_EQ(Data->GetCount(), 4);
    EXPECT_EQ(plat::UnicodeToUtf8(Data->GetItems()->Get(2)), "Lyon");
    EXPECT_EQ(Data->GetItemIndex(), C.OpenIndex);
    ChooseAndPost(Data, C.Open, C.Choose, C.MouseRow, C.Row, C.ShownAfter);
    EXPECT_EQ(Keys(), C.KeysAfter);
    EXPECT_EQ(Names(), "Li,Wang,Marie");
    if (HasFailure()) return;
  }
}

// The first key field's OnChange closes the people as the pick writes the
// two key fields one after the other: the close frees both, and the pick
// stops before the second; the file keeps every place.
TEST_F(TwoKeyLookupListTest, ClosingThePeopleBetweenTheTwoKeyFieldsEndsThePick) {
  for (TOpen Open : {ByAltDown, ByCellButton}) {
    SCOPED_TRACE(Open == ByAltDown ? "the editor's list" : "the grid's own list");
    if (!People->GetActive()) {
      People->Open();
      Grid->SetDataSource(nullptr);
      Grid->SetDataSource(Source);
    }
    ResetKeys();
    TPopupDataList* List = DropList(1, Open);
    ASSERT_NE(List, nullptr);
    int Calls = 0;
    People->FieldByName(u"country")->OnChange = [this, &Calls](plat::TField*) {
      ++Calls;
      People->Close();
    };
    ClickListRow(List, 2);  // Lyon: both fields change
    plat::HeadlessHost::RunUntilIdle();
    if (People->GetActive()) People->FieldByName(u"country")->OnChange = nullptr;
    EXPECT_EQ(Calls, 1);
    if (Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
    if (People->GetActive() && People->GetState() != plat::dsBrowse) People->Cancel();
    EXPECT_EQ(Keys(), "CN:1,NULL:NULL,FR:3");
    EXPECT_EQ(Names(), "Li,Wang,Marie");
    if (HasFailure()) return;
  }
}

// A place typed over the cell by its name writes both key fields.
TEST_F(TwoKeyLookupListTest, ATypedPlaceNameWritesBothKeyFields) {
  Focus(1, PlaceCol);
  Type(u"Lyon");
  Key(plat::VK_RETURN);
  ClickCell(2, 1);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Keys(), "FR:1,NULL:NULL,FR:3");
  EXPECT_EQ(Shown(1), "Lyon");
}

// The chosen place deleted by another connection between the list's opening
// and the pick. Read again, the list follows the lookup data set and the pick
// stores a key the table still holds; not read again, the data set still
// holds the place as the list shows it, and the pick stores that key.
TEST_F(TwoKeyLookupListTest, APlaceDeletedByAnotherConnectionBeforeThePick) {
  for (bool Refreshed : {false, true}) {
    SCOPED_TRACE(Refreshed ? "read again" : "not read again");
    File.Exec(
        "DELETE FROM place; INSERT INTO place VALUES ('CN', 1, 'Beijing'), ('CN', 2, 'Shanghai'), ('FR', 1, 'Lyon'),"
        " ('FR', 3, 'Paris');"
        "UPDATE person SET country = CASE id WHEN 1 THEN 'CN' WHEN 3 THEN 'FR' END,"
        " city = CASE id WHEN 1 THEN 1 WHEN 3 THEN 3 END");
    Places->Refresh();
    People->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_NE(DropList(1, ByAltDown), nullptr);
    File.Exec("DELETE FROM place WHERE country = 'CN' AND city_no = 2");
    if (Refreshed) Places->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    Key(plat::VK_DOWN);
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
    LeaveRow(1);
    if (People->GetState() != plat::dsBrowse) People->Cancel();
    const std::string Li = File.Value("SELECT coalesce(country, 'NULL') || ':' || coalesce(city, 'NULL') FROM person WHERE id = 1");
    const std::string Held = File.Value(
        "SELECT count(*) FROM place, person WHERE person.id = 1 AND place.country = person.country"
        " AND place.city_no = person.city");
    if (Refreshed)
      EXPECT_TRUE(Held == "1" || Li == "CN:1") << Li;
    else
      EXPECT_EQ(Li, "CN:2");
    EXPECT_EQ(Names(), "Li,Wang,Marie");
    EXPECT_EQ(Shown(3), "Paris");
    if (HasFailure()) return;
  }
}

// Key lists that do not pair up (counts, unknown names, empty parts) and a
// key with a null part: the cells show nothing for what names no place, a
// pick or a typed name writes only keys the lists pair, and the file keeps
// everything else.
TEST_F(TwoKeyLookupListTest, KeyListsThatDoNotPairUp) {
  struct TCase {
    const char* Keys;
    const char* LookupKeys;
    const char* ShownLi;
    const char* KeysAfter;  // after Lyon is typed over Li's place
  };
  const TCase Cases[] = {
      {"country;city", "country", "", "CN:1,NULL:NULL,FR:3"},
      {"country", "country;city_no", "", "CN:1,NULL:NULL,FR:3"},
      {"country;town", "country;city_no", "", "CN:1,NULL:NULL,FR:3"},
      {"country;city", "country;town", "", "CN:1,NULL:NULL,FR:3"},
      {"country;;city", " country ;; city_no ", "Beijing", "FR:1,NULL:NULL,FR:3"},
      {";", ";", "", "CN:1,NULL:NULL,FR:3"},
      {"country;Place", "country;city_no", "", "CN:1,NULL:NULL,FR:3"},
  };
  plat::TField* Place = People->FieldByName(u"Place");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Keys) + " / " + C.LookupKeys);
    ResetKeys();
    Place->SetKeyFields(plat::Utf8ToUnicode(C.Keys));
    Place->SetLookupKeyFields(plat::Utf8ToUnicode(C.LookupKeys));
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Shown(1), C.ShownLi);
    Focus(1, PlaceCol);
    Key(plat::VK_F2);
    plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
    Key(plat::VK_ESCAPE);
    if (Grid->GetEditorMode()) Key(plat::VK_ESCAPE);
    Focus(1, PlaceCol);
    Type(u"Lyon");
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    ClickCell(2, 1);
    plat::HeadlessHost::RunUntilIdle();
    if (People->GetState() != plat::dsBrowse) People->Cancel();
    EXPECT_EQ(Keys(), C.KeysAfter);
    EXPECT_EQ(Names(), "Li,Wang,Marie");
  }
  // A key with a null part names no place; a pick fills both parts.
  Place->SetKeyFields(u"country;city");
  Place->SetLookupKeyFields(u"country;city_no");
  File.Exec("UPDATE person SET country = 'CN', city = NULL WHERE id = 1");
  People->Refresh();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Shown(1), "");
  TPopupDataList* List = DropList(1, ByAltDown);
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->GetItemIndex(), -1);
  Key(plat::VK_DOWN);
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
  ClickCell(2, 1);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Keys(), "CN:1,NULL:NULL,FR:3");
  EXPECT_EQ(Shown(1), "Beijing");
}

// The whole pick typed at once (F2, Alt+Down, Down, Down, Enter, Enter: every
// key queued before the first is handled) while the handlers of the editor,
// the list and the store pump messages on every call: the keys arrive in
// order, the list opens on Beijing and two Downs choose Guangzhou, whose key
// alone the file holds for Li.
TEST_F(LookupListTest, APickTypedAheadThroughPumpingHandlersChoosesTheRecordTyped) {
  int Calls = 0;
  auto Pump = [&Calls] {
    ++Calls;
    plat::Application->ProcessMessages();
  };
  Grid->OnGetReadOnly = [&](plat::TObject*, int, int, bool&) { Pump(); };
  Grid->OnShowEditor = [&](plat::TObject*, int, int) { Pump(); };
  Grid->OnChange = [&](plat::TObject*, int, int) { Pump(); };
  Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { Pump(); };
  Grid->OnKeyDown = [&](plat::TObject*, plat::WORD&, plat::TShiftState) { Pump(); };
  Focus(1, CityCol);
  plat::HeadlessHost::RunUntilIdle();
  auto Press = [](plat::WORD Vk) {
    plat::InjectKey(Vk, true);
    plat::InjectKey(Vk, false);
  };
  Press(plat::VK_F2);
  plat::InjectKey(plat::VK_MENU, true);
  Press(plat::VK_DOWN);
  plat::InjectKey(plat::VK_MENU, false);
  Press(plat::VK_DOWN);
  Press(plat::VK_DOWN);
  Press(plat::VK_RETURN);
  Press(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetReadOnly = nullptr;
  Grid->OnShowEditor = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnSetText = nullptr;
  Grid->OnKeyDown = nullptr;
  EXPECT_GT(Calls, 0);
  if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
  EXPECT_EQ(Shown(1), "Guangzhou");
  LeaveRow(1);
  EXPECT_EQ(Keys(), "3,NULL,3");
  EXPECT_EQ(Names(), "Li,Wang,Zhang");
}

// The lookup records' result field has a text handler, which the list runs
// for every row it reads as it drops and the pick runs when it reads the
// text of the record chosen; the handler frees the grid. Whether that comes
// as the list drops, or at a pick by Enter or by a click on a row, from the
// editor's list or the grid's own, it ends there: nothing of the freed
// grid, its editor or its list is touched, the record keeps its key and
// the data set goes on working.
TEST_F(LookupListTest, AResultFieldTextHandlerThatFreesTheGridEndsThePick) {
  enum TWhen { Dropping, Enter, Click };
  struct TCase {
    const char* What;
    bool CellButton;
    TWhen When;
  };
  const std::vector<TCase> Cases = {
      {"the editor's list, as it drops", false, Dropping},
      {"the editor's list, Enter", false, Enter},
      {"the editor's list, a click on a row", false, Click},
      {"the grid's own list, as it drops", true, Dropping},
      {"the grid's own list, Enter", true, Enter},
      {"the grid's own list, a click on a row", true, Click},
  };
  plat::TField* Result = Cities->FieldByName(u"name");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    RenewGrid();
    ResetKeys();
    bool Armed = false;
    Result->OnGetText = [this, &Armed](plat::TField* F, plat::UnicodeString& Text, bool) {
      Text = F->GetAsString();
      if (!Armed || !Grid) return;
      Armed = false;
      FreeGrid();
    };
    Armed = C.When == Dropping;
    TPopupDataList* List = DropList(1, C.CellButton ? ByCellButton : ByAltDown);
    if (C.When == Dropping) {
      EXPECT_EQ(List, nullptr);
    } else {
      ASSERT_NE(List, nullptr);
      if (C.When == Enter) Key(plat::VK_DOWN);
      Armed = true;
      if (C.When == Click)
        ClickListRow(List, 1);
      else
        Key(plat::VK_RETURN);
    }
    plat::HeadlessHost::RunUntilIdle();
    Result->OnGetText = nullptr;
    EXPECT_EQ(Grid, nullptr);
    ExpectKeysKept();
    ExpectPeoplePostAgain();
    EXPECT_EQ(Names(), "Li,Wang,Zhang");
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace velt::testing
