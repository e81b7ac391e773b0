// Lookup fields over SQLite: the value is read from a second data set (a
// table or a query) through the key fields; the data fields around a lookup
// field keep their own columns when written (checked through a second
// connection); the lookup field survives closing and outlives its lookup
// data set; the finding members of a data set.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBCtrls.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

using namespace plat;
using testsupport::TSQLiteFile;

namespace {

class LookupFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    File.Exec(
        "CREATE TABLE city(id INTEGER PRIMARY KEY, country TEXT, name TEXT);"
        "INSERT INTO city VALUES (1, 'CN', 'Beijing'), (2, 'CN', 'Shanghai'), (3, 'FR', 'Paris');"
        "CREATE TABLE person(id INTEGER PRIMARY KEY, name TEXT, city_id INTEGER, country TEXT);"
        "INSERT INTO person VALUES (1, 'Li', 1, 'CN'), (2, 'Wang', NULL, NULL), (3, 'Zhang', 9, 'CN'),"
        " (4, 'Marie', 3, 'FR');");
  }
  TSQLiteDataSet* Make(const char16_t* Table, const char16_t* Sql = nullptr) {
    auto* D = new TSQLiteDataSet(&Owner);
    D->SetDatabaseName(Utf8ToUnicode(File.Path()));
    if (Sql)
      D->SetSQL(Sql);
    else
      D->SetTableName(Table);
    return D;
  }
  // A lookup field named Name, first in the field list of People.
  TField* AddLookup(TDataSet* People, TDataSet* Lookup, const char16_t* Name = u"City",
                    const char16_t* Keys = u"city_id", const char16_t* LookupKeys = u"id") {
    auto* F = new TWideStringField(People);
    F->SetFieldName(Name);
    F->SetFieldKind(fkLookup);
    F->SetKeyFields(Keys);
    F->SetLookupDataSet(Lookup);
    F->SetLookupKeyFields(LookupKeys);
    F->SetLookupResultField(u"name");
    F->SetDataSet(People);
    return F;
  }
  std::vector<std::string> Column(TDataSet* D, const char16_t* Field) {
    std::vector<std::string> Values;
    D->First();
    while (!D->Eof()) {
      TField* F = D->FieldByName(Field);
      Values.push_back(F->IsNull() ? "NULL" : UnicodeToUtf8(F->GetDisplayText()));
      D->Next();
    }
    return Values;
  }

  TSQLiteFile File;
  TComponent Owner{nullptr};
};

TEST_F(LookupFieldTest, TheValueComesFromTheLookupTableOrQueryThroughTheKey) {
  for (const char16_t* Sql : {static_cast<const char16_t*>(nullptr),
                              u"SELECT id, name FROM city WHERE country = 'CN' OR id = 3"}) {
    SCOPED_TRACE(Sql ? "a query" : "a table");
    TSQLiteDataSet* Cities = Make(u"city", Sql);
    Cities->Open();
    TSQLiteDataSet* People = Make(u"person");
    TField* City = AddLookup(People, Cities);
    People->Open();
    EXPECT_EQ(People->GetFieldCount(), 5);
    EXPECT_EQ(City->GetIndex(), 0);
    EXPECT_FALSE(City->CanModify());
    // Li's city, a null key, a key no city has, Marie's city.
    EXPECT_EQ(Column(People, u"City"), (std::vector<std::string>{"Beijing", "NULL", "NULL", "Paris"}));
    // The data fields read their own columns behind the lookup field.
    EXPECT_EQ(Column(People, u"name"), (std::vector<std::string>{"Li", "Wang", "Zhang", "Marie"}));
    EXPECT_EQ(Column(People, u"city_id"), (std::vector<std::string>{"1", "NULL", "9", "3"}));
    delete People;
    delete Cities;
  }
}

TEST_F(LookupFieldTest, WritesAroundALookupFieldLandInTheirOwnColumns) {
  TSQLiteDataSet* Cities = Make(u"city");
  Cities->Open();
  TSQLiteDataSet* People = Make(u"person");
  TField* City = AddLookup(People, Cities);
  People->Open();
  People->SetRecNo(2);
  People->Edit();
  People->FieldByName(u"city_id")->SetAsInteger(2);
  // The lookup follows the key before the post.
  EXPECT_EQ(UnicodeToUtf8(City->GetDisplayText()), "Shanghai");
  People->FieldByName(u"name")->SetAsString(u"Wang Wu");
  // A lookup field is not written.
  EXPECT_THROW(City->SetAsString(u"Paris"), EDatabaseError);
  People->Post();
  EXPECT_EQ(File.Value("SELECT name || '/' || city_id FROM person WHERE id = 2"), "Wang Wu/2");
  People->Append();
  People->FieldByName(u"name")->SetAsString(u"Chen");
  People->FieldByName(u"city_id")->SetAsInteger(3);
  EXPECT_EQ(UnicodeToUtf8(City->GetDisplayText()), "Paris");
  People->Post();
  EXPECT_EQ(File.Value("SELECT name || '/' || city_id || '/' || coalesce(country, 'NULL') FROM person WHERE id = 5"),
            "Chen/3/NULL");
  // Another writer's change to the lookup table shows once it is read again.
  File.Exec("UPDATE city SET name = 'Lutetia' WHERE id = 3");
  Cities->Refresh();
  EXPECT_EQ(UnicodeToUtf8(City->GetDisplayText()), "Lutetia");
  // Closing keeps the lookup field; the data fields follow the columns again.
  People->Close();
  ASSERT_EQ(People->GetFieldCount(), 1);
  People->Open();
  EXPECT_EQ(People->GetFieldCount(), 5);
  EXPECT_EQ(Column(People, u"City"), (std::vector<std::string>{"Beijing", "Shanghai", "NULL", "Lutetia", "Lutetia"}));
  EXPECT_THROW(City->SetFieldKind(fkData), EDatabaseError);
  // A lookup data set that goes leaves the field without one.
  delete Cities;
  EXPECT_EQ(City->GetLookupDataSet(), nullptr);
  People->First();
  EXPECT_TRUE(City->IsNull());
  delete People;
}

TEST_F(LookupFieldTest, TwoKeyFieldsAndTheFindingMembers) {
  File.Exec("CREATE TABLE place(country TEXT, city_id INTEGER, name TEXT, PRIMARY KEY(country, city_id));"
            "INSERT INTO place VALUES ('CN', 1, '北京'), ('FR', 3, 'Paris'), ('FR', 1, 'Lyon');");
  TSQLiteDataSet* Places = Make(u"place");
  Places->Open();
  TSQLiteDataSet* People = Make(u"person");
  AddLookup(People, Places, u"Place", u"country; city_id", u"country;city_id");
  People->Open();
  EXPECT_EQ(Column(People, u"Place"), (std::vector<std::string>{"北京", "NULL", "NULL", "Paris"}));
  // The finding members leave the cursor where it is.
  Places->SetRecNo(2);
  EXPECT_EQ(Places->LookupRecord(u"country;city_id", {Variant(u"FR"), Variant(1)}), 2);
  EXPECT_EQ(Places->Lookup(u"city_id", Variant(u"3"), u"name").AsString(), u"Paris");
  EXPECT_TRUE(Places->Lookup(u"city_id", Variant::MakeNull(), u"name").IsNull());
  EXPECT_TRUE(Places->Lookup(u"city_id", Variant(7), u"name").IsNull());
  EXPECT_EQ(Places->GetRecNo(), 2);
  struct TBad {
    const char16_t* Keys;
    std::vector<Variant> Values;
    const char16_t* Result;
    const char* Message;
  };
  const std::vector<TBad> Bad = {
      {u"nope", {Variant(1)}, u"name", "Field 'nope' not found"},
      {u"city_id", {Variant(1)}, u"nope", "Field 'nope' not found"},
      {u"country;city_id", {Variant(1)}, u"name", "does not match"},
  };
  for (const TBad& B : Bad) {
    try {
      Places->Lookup(B.Keys, B.Values, B.Result);
      ADD_FAILURE() << B.Message;
    } catch (const EDatabaseError& E) {
      EXPECT_NE(UnicodeToUtf8(E.Message()).find(B.Message), std::string::npos) << UnicodeToUtf8(E.Message());
    }
  }
  EXPECT_EQ(Places->GetRecNo(), 2);
  delete People;
  delete Places;
  // Two texts of one number stay apart, a number finds the first of them,
  // and a post is seen by the next lookup.
  File.Exec("CREATE TABLE code(k TEXT PRIMARY KEY, name TEXT) WITHOUT ROWID;"
            "INSERT INTO code VALUES ('3', 'three'), ('3.0', 'three point oh');");
  TSQLiteDataSet* Codes = Make(u"code");
  Codes->Open();
  EXPECT_EQ(Codes->Lookup(u"k", Variant(u"3.0"), u"name").AsString(), u"three point oh");
  EXPECT_EQ(Codes->Lookup(u"k", Variant(u"3"), u"name").AsString(), u"three");
  EXPECT_EQ(Codes->Lookup(u"k", Variant(3), u"name").AsString(), u"three");
  Codes->First();
  Codes->Edit();
  Codes->FieldByName(u"k")->SetAsString(u"4");
  // While the record is edited its new key is found already.
  EXPECT_EQ(Codes->Lookup(u"k", Variant(u"4"), u"name").AsString(), u"three");
  Codes->Post();
  EXPECT_TRUE(Codes->Lookup(u"k", Variant(u"3"), u"name").IsNull());
  EXPECT_EQ(Codes->Lookup(u"k", Variant(4), u"name").AsString(), u"three");
  delete Codes;
}

TEST_F(LookupFieldTest, ALookupListShowsTheRecordsAndAnswersTheChosenKey) {
  TSQLiteDataSet* Cities = Make(u"city");
  Cities->Open();
  TDataSource Source(nullptr);
  Source.SetDataSet(Cities);
  TDBLookupListBox List(nullptr);
  List.SetKeyField(u"id");
  List.SetListField(u"name");
  // Each row's text is read once as the list takes its source.
  int Texts = 0;
  Cities->FieldByName(u"name")->OnGetText = [&Texts](TField* F, UnicodeString& Text, bool) {
    ++Texts;
    Text = F->GetAsString();
  };
  List.SetListSource(&Source);
  Cities->FieldByName(u"name")->OnGetText = nullptr;
  EXPECT_EQ(Texts, 3);
  ASSERT_TRUE(List.GetListActive());
  ASSERT_EQ(List.GetCount(), 3);
  EXPECT_EQ(List.GetItems()->Get(2), u"Paris");
  List.SetKeyValue(Variant(u"2"));
  EXPECT_EQ(List.GetItemIndex(), 1);
  List.SetItemIndex(2);
  EXPECT_EQ(List.GetKeyValue().AsInteger(), 3);
  // A key no record has selects nothing and is kept; Null chooses nothing.
  List.SetKeyValue(Variant(42));
  EXPECT_EQ(List.GetItemIndex(), -1);
  EXPECT_EQ(List.GetKeyValue().AsInteger(), 42);
  List.SetKeyValue(Variant::MakeNull());
  EXPECT_TRUE(List.GetKeyValue().IsNull());
  // The rows follow the data set: a new record, then no data set at all.
  Cities->AppendRecord({Variant(), Variant(u"JP"), Variant(u"Tokyo")});
  EXPECT_EQ(List.GetCount(), 4);
  Cities->Close();
  EXPECT_EQ(List.GetCount(), 0);
  EXPECT_FALSE(List.GetListActive());
  Source.SetDataSet(nullptr);
  delete Cities;
}

// A list keyed by two fields answers both values of the chosen record, and
// selects the record whose two values match (not one sharing only one).
TEST_F(LookupFieldTest, ALookupListKeyedByTwoFieldsAnswersBothValues) {
  File.Exec("CREATE TABLE place(country TEXT, city_id INTEGER, name TEXT, PRIMARY KEY(country, city_id));"
            "INSERT INTO place VALUES ('CN', 1, 'Beijing'), ('FR', 3, 'Paris'), ('FR', 1, 'Lyon');");
  TSQLiteDataSet* Places = Make(u"place");
  Places->Open();
  TDataSource Source(nullptr);
  Source.SetDataSet(Places);
  TDBLookupListBox List(nullptr);
  List.SetKeyField(u"country; city_id");
  List.SetListField(u"name");
  List.SetListSource(&Source);
  ASSERT_TRUE(List.GetListActive());
  ASSERT_EQ(List.GetCount(), 3);
  List.SetKeyValues({Variant(u"FR"), Variant(1)});
  EXPECT_EQ(List.GetItemIndex(), 2);
  List.SetKeyValues({Variant(u"CN"), Variant(u"1")});
  EXPECT_EQ(List.GetItemIndex(), 0);
  List.SetItemIndex(1);
  const std::vector<Variant> Chosen = List.GetKeyValues();
  ASSERT_EQ(Chosen.size(), 2u);
  EXPECT_EQ(Chosen[0].AsString(), u"FR");
  EXPECT_EQ(Chosen[1].AsInteger(), 3);
  EXPECT_EQ(List.GetKeyValue().AsString(), u"FR");
  // A key with a Null part, or of one value, chooses nothing.
  for (const std::vector<Variant>& Key :
       {std::vector<Variant>{Variant(u"FR"), Variant::MakeNull()}, std::vector<Variant>{Variant(u"FR")}}) {
    List.SetKeyValues(Key);
    EXPECT_EQ(List.GetItemIndex(), -1);
  }
  List.SetKeyValues({});
  EXPECT_TRUE(List.GetKeyValues().empty());
  EXPECT_TRUE(List.GetKeyValue().IsNull());
  // A key field the data set lacks empties the list.
  List.SetKeyField(u"country;nope");
  EXPECT_FALSE(List.GetListActive());
  EXPECT_EQ(List.GetCount(), 0);
  List.SetListSource(nullptr);
  delete Places;
}

}  // namespace
