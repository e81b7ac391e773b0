/*
 * Exercises the in-memory data set and its notifications to data links with GoogleTest. A fixture
 * wires five known records through a data source to a probe link, which writes each notice into a
 * log as text. The tests then move, edit, insert, delete or close and compare both the data set's
 * state and the log, so the order of notices counts as much as their content. Hooks in the probe
 * run code in the middle of a notice, which lets a test re-enter the data set while it is still
 * telling its links. Logs are cleared just before the steps under test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

// A link that logs its notifications and can run a hook in each.
class TProbeLink : public TDataLink {
 public:
  // Entries are added before the matching hook runs, so notices caused by a hook stand after the
  // one that triggered it.
  std::vector<std::string> Log;
  // An empty hook is skipped; assigning nullptr switches one off again.
  std::function<void()> OnScrolled, OnChanged, OnUpdateData, OnActive;
  std::function<void(TField*)> OnRecord;

 protected:
  void ActiveChanged() override {
    Log.push_back(GetActive() ? "active" : "inactive");
    if (OnActive) OnActive();
  }
  void DataSetChanged() override {
    Log.push_back("changed");
    if (OnChanged) OnChanged();
  }
  void DataSetScrolled(int Distance) override {
    // Distance is logged as received: negative when the data set moved forward, positive when it
    // moved back. Going from record 1 to record 2 gives "scrolled -1".
    Log.push_back("scrolled " + std::to_string(Distance));
    if (OnScrolled) OnScrolled();
  }
  void LayoutChanged() override { Log.push_back("layout"); }
  void EditingChanged() override { Log.push_back(GetEditing() ? "editing" : "browsing"); }
  void RecordChanged(TField* Field) override {
    // A null Field means the notice is about the whole record and not one field; it is logged as
    // "*".
    Log.push_back("record " + (Field ? UnicodeToUtf8(Field->GetFieldName()) : std::string("*")));
    if (OnRecord) OnRecord(Field);
  }
  void UpdateData() override {
    Log.push_back("updatedata");
    if (OnUpdateData) OnUpdateData();
  }
};

// Gives each test an open data set with records r0 to r4, Qty 0 to 40 in tens, Price 0.5 to 4.5,
// and Paid true for r0, r2 and r4. The record number is one more than the digit in the name, so r1
// is record 2.
class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Data.AddFieldDef(u"Name", ftString, 20);
    Data.AddFieldDef(u"Qty", ftInteger);
    Data.AddFieldDef(u"Price", ftCurrency);
    Data.AddFieldDef(u"Paid", ftBoolean);
    Data.Open();
    for (int i = 0; i < 5; ++i)
      Data.AppendRecord({Variant(UnicodeString(u"r") + IntToStr(i)), Variant(i * 10), Variant(i + 0.5), Variant(i % 2 == 0)});
    // Tests count their moves from r0, so the cursor has to be back on the first record after the
    // appends.
    Data.First();
    Source.SetDataSet(&Data);
    Link.SetDataSource(&Source);
    // Drops whatever was logged while attaching, so a test's expected log holds its own steps
    // only.
    Link.Log.clear();
  }
  // Reads through the field, so the result follows the link's active record when a test switches
  // it, not just the cursor.
  UnicodeString Name() { return Data.FieldByName(u"Name")->GetAsString(); }

  // Members are destroyed in reverse order: the link goes before its source, and the source before
  // the data set.
  TMemDataSet Data;
  TDataSource Source{nullptr};
  TProbeLink Link;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(DataSetTest, MovesAndReportsItsEnds) {
  EXPECT_EQ(Data.GetRecordCount(), 5);
  EXPECT_TRUE(Data.GetBOF());
  EXPECT_EQ(Data.GetRecNo(), 1);
  Data.Next();
  EXPECT_FALSE(Data.GetBOF());
  EXPECT_EQ(Name(), u"r1");
  // MoveBy returns the distance really covered. From record 2 only three records follow, so a
  // request for 10 yields 3 and sets EOF.
  EXPECT_EQ(Data.MoveBy(10), 3);
  EXPECT_TRUE(Data.GetEOF());
  EXPECT_EQ(Data.GetRecNo(), 5);
  Data.Next();  // at the end: no move, EOF stays
  EXPECT_EQ(Data.GetRecNo(), 5);
  EXPECT_EQ(Data.MoveBy(-2), -2);
  // Moving back clears EOF even though the earlier move had run into the end.
  EXPECT_FALSE(Data.GetEOF());
  Data.SetRecNo(2);
  EXPECT_EQ(Name(), u"r1");
  // Numbers outside 1 to 5 are ignored: no exception, no move and no entry in the log.
  Data.SetRecNo(0);
  Data.SetRecNo(6);
  EXPECT_EQ(Data.GetRecNo(), 2);
  // Last is reported as "changed" and not as a scroll, which is why one entry in the log below has
  // no distance.
  Data.Last();
  EXPECT_TRUE(Data.GetEOF());
  Data.Prior();
  EXPECT_EQ(Name(), u"r3");
  // A window of one record moves by the distance moved.
  EXPECT_EQ(Link.Log, (Log{"scrolled -1", "scrolled -3", "scrolled 2", "scrolled 1", "changed", "scrolled 1"}));

  TMemDataSet empty;
  empty.AddFieldDef(u"A", ftInteger);
  empty.Open();
  EXPECT_TRUE(empty.IsEmpty());
  // With no records both ends hold at once, the record number is 0 and fields read as null, while
  // Delete raises.
  EXPECT_TRUE(empty.GetBOF() && empty.GetEOF());
  EXPECT_EQ(empty.MoveBy(1), 0);
  EXPECT_EQ(empty.GetRecNo(), 0);
  EXPECT_TRUE(empty.FieldByName(u"a")->IsNull());
  EXPECT_THROW(empty.Delete(), EDatabaseError);
}

TEST_F(DataSetTest, FieldByNameAndClosedDataSets) {
  try {
    Data.FieldByName(u"Nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Nope' not found");
  }
  // FindField answers nullptr for an unknown name where FieldByName raises.
  EXPECT_EQ(Data.FindField(u"nope"), nullptr);
  // Layout changes of an open data set reach the links.
  Data.FieldByName(u"Qty")->SetDisplayLabel(u"数量");
  Data.FieldByName(u"Qty")->SetDisplayLabel(u"数量");  // unchanged: no notice
  Data.FieldByName(u"Paid")->SetVisible(false);
  EXPECT_EQ(Data.FieldByName(u"Qty")->GetDisplayLabel(), u"数量");
  EXPECT_EQ(Data.FieldByName(u"Name")->GetDisplayLabel(), u"Name");
  // Two entries for three calls: the first label change and the hidden field count, the repeated
  // label does not.
  EXPECT_EQ(Link.Log, (Log{"layout", "layout"}));
  Link.Log.clear();
  // Field names are matched without regard to case, and the index counts from 0.
  EXPECT_EQ(Data.FieldByName(u"qty")->GetIndex(), 1);
  Data.Close();
  EXPECT_EQ(Link.Log, Log{"inactive"});
  EXPECT_THROW(Data.Next(), EDatabaseError);
  EXPECT_THROW(Data.Edit(), EDatabaseError);
  // The fields outlive Close and can still be read; they give null, whereas moving or editing
  // raises.
  EXPECT_TRUE(Data.FieldByName(u"Qty")->IsNull());
  Data.Open();  // the records stay
  EXPECT_EQ(Data.GetRecordCount(), 5);
  EXPECT_EQ(Link.Log, (Log{"inactive", "active"}));
}

TEST_F(DataSetTest, FieldKindsConvertAndShowTheirValues) {
  TMemDataSet ds;
  ds.AddFieldDef(u"S", ftString);
  ds.AddFieldDef(u"I", ftInteger);
  ds.AddFieldDef(u"Small", ftSmallint);
  ds.AddFieldDef(u"F", ftFloat);
  ds.AddFieldDef(u"C", ftCurrency);
  ds.AddFieldDef(u"B", ftBoolean);
  ds.AddFieldDef(u"D", ftDate);
  ds.AddFieldDef(u"DT", ftDateTime);
  ds.AddFieldDef(u"M", ftMemo);
  ds.AddFieldDef(u"Blob", ftBlob);
  ds.AddFieldDef(u"G", ftGraphic);
  ds.Open();
  ds.Append();
  auto f = [&](const char16_t* n) { return ds.FieldByName(n); };
  // Null reads.
  EXPECT_EQ(f(u"I")->GetAsInteger(), 0);
  EXPECT_EQ(f(u"I")->GetDisplayText(), u"");
  EXPECT_EQ(f(u"S")->GetAsString(), u"");
  // Lower case marks a null blob, memo or graphic; once a value is stored the same text appears in
  // capitals, as checked further down.
  EXPECT_EQ(f(u"Blob")->GetDisplayText(), u"(blob)");
  EXPECT_EQ(f(u"M")->GetDisplayText(), u"(memo)");
  EXPECT_EQ(f(u"G")->GetDisplayText(), u"(graphic)");

  // One text to assign to a field and what must come of it.
  struct Case {
    const char16_t* field;
    const char16_t* text;
    const char16_t* display;  // nullptr: the set raises
  };
  const Case cases[] = {
      {u"S", u"中文", u"中文"},
      {u"I", u" 42 ", u"42"},
      {u"I", u"4.5", nullptr},
      {u"I", u"3000000000", nullptr},
      {u"Small", u"32767", u"32767"},
      {u"Small", u"32768", nullptr},
      {u"F", u"2.25", u"2.25"},
      {u"F", u"x", nullptr},
      {u"C", u"1234.5", nullptr},  // checked below: currency display
      {u"B", u"true", u"True"},
      {u"B", u"FALSE", u"False"},
      {u"B", u"maybe", nullptr},
      {u"D", u"2024-02-29", u"2024-02-29"},
      {u"D", u"2024-02-30", nullptr},
  };
  // The conversions read these shared settings, so they are fixed for the table of cases and put
  // back afterwards to keep other tests unaffected.
  TFormatSettings saved = FormatSettings;
  FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  FormatSettings.DateSeparator = u'-';
  FormatSettings.DecimalSeparator = u'.';
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUtf8(c.field) + " " + UnicodeToUtf8(c.text));
    TField* field = f(c.field);
    if (UnicodeString(c.field) == u"C") continue;
    const UnicodeString before = field->GetAsString();
    if (c.display) {
      field->SetAsString(c.text);
      EXPECT_EQ(field->GetDisplayText(), c.display);
    } else {
      EXPECT_ANY_THROW(field->SetAsString(c.text));
      EXPECT_EQ(field->GetAsString(), before);  // unchanged
    }
  }
  f(u"C")->SetAsFloat(1234.5);
  EXPECT_EQ(f(u"C")->GetText(), u"1234.5");
  // The expected text is built from the current settings, so the check does not depend on a
  // particular currency format. GetText, in contrast, gives the plain number.
  EXPECT_EQ(f(u"C")->GetDisplayText(), FloatToStrF(1234.5, ffCurrency, 15, FormatSettings.CurrencyDecimals));
  EXPECT_EQ(f(u"C")->GetAlignment(), taRightJustify);
  EXPECT_EQ(f(u"S")->GetAlignment(), taLeftJustify);

  // The whole part counts days and the fraction is the time of day, so .75 is 18:00. Only the
  // date-time field keeps it.
  f(u"DT")->SetAsDateTime(45000.75);
  f(u"D")->SetAsDateTime(45000.75);
  EXPECT_EQ(f(u"D")->GetAsDateTime(), 45000.0);  // a date field keeps the day
  EXPECT_EQ(f(u"DT")->GetAsDateTime(), 45000.75);
  FormatSettings = saved;

  // The text before the semicolon stands for true, the one after it for false; both reading and
  // writing use them.
  static_cast<TBooleanField*>(f(u"B"))->SetDisplayValues(u"是;否");
  f(u"B")->SetAsString(u"是");
  EXPECT_TRUE(f(u"B")->GetAsBoolean());
  EXPECT_EQ(f(u"B")->GetDisplayText(), u"是");

  f(u"M")->SetAsString(u"备注 text");
  EXPECT_EQ(f(u"M")->GetAsString(), u"备注 text");
  EXPECT_EQ(f(u"M")->GetDisplayText(), u"(MEMO)");
  auto* blob = static_cast<TBlobField*>(f(u"Blob"));
  blob->SetBytes({0, 0xFF, 0x10});
  EXPECT_EQ(blob->GetBlobSize(), 3);
  TMemoryStream out;
  blob->SaveToStream(&out);
  EXPECT_EQ(out.GetSize(), 3);
  // Loading starts at the stream's current position, so skipping one of the three bytes leaves
  // 0xFF and 0x10 as the new value.
  out.SetPosition(1);
  blob->LoadFromStream(&out);
  EXPECT_EQ(blob->GetBytes(), (std::vector<BYTE>{0xFF, 0x10}));
  EXPECT_TRUE(blob->IsBlob());
  EXPECT_FALSE(f(u"S")->IsBlob());

  // Text events.
  f(u"S")->OnGetText = [](TField* s, UnicodeString& t, bool display) {
    // The handler builds on GetAsString, which does not pass through OnGetText. The flag tells
    // display text from edit text, hence the two kinds of bracket.
    t = (display ? u"<" : u"[") + s->GetAsString() + (display ? u">" : u"]");
  };
  // SetText goes through this handler, SetAsString does not, so the handler can store its value
  // without calling itself: "ab" becomes "abab".
  f(u"S")->OnSetText = [](TField* s, const UnicodeString& t) { s->SetAsString(t + t); };
  f(u"S")->SetText(u"ab");
  EXPECT_EQ(f(u"S")->GetAsString(), u"abab");
  EXPECT_EQ(f(u"S")->GetDisplayText(), u"<abab>");
  EXPECT_EQ(f(u"S")->GetText(), u"[abab]");
  ds.Post();
  EXPECT_EQ(f(u"Blob")->GetDisplayText(), u"(BLOB)");
  EXPECT_EQ(f(u"I")->GetAsInteger(), 42);
}

TEST_F(DataSetTest, EditingTalksToTheLinksInOrder) {
  TField* name = Data.FieldByName(u"Name");
  EXPECT_THROW(name->SetAsString(u"x"), EDatabaseError);  // not editing
  Link.OnUpdateData = [&] { name->SetAsString(u"from link"); };  // the control writes its text
  Data.Next();
  Link.Log.clear();
  Data.Edit();
  name->SetAsString(u"typed");
  // The write marks the record as modified, and the link hears of it as "record Name".
  EXPECT_TRUE(Data.GetModified());
  Data.Post();
  // "updatedata" comes before "browsing" because links must hand over pending text while the
  // record can still be written. Their write replaces "typed", and it adds no second "record Name"
  // to the log.
  EXPECT_EQ(Link.Log,
            (Log{"editing", "record *", "record Name", "updatedata", "browsing", "changed"}));
  EXPECT_EQ(Name(), u"from link");
  EXPECT_EQ(Data.GetState(), dsBrowse);
  EXPECT_EQ(Data.GetRecNo(), 2);

  // Cancel restores the record.
  Link.OnUpdateData = nullptr;
  // The hook had to go first; left in place it would overwrite the value at each later post,
  // "kept" included.
  Data.Edit();
  name->SetAsString(u"discard");
  Data.Cancel();
  EXPECT_EQ(Name(), u"from link");

  // Moving posts a modified edit; an unmodified one is cancelled.
  Data.Edit();
  name->SetAsString(u"kept");
  Data.Next();
  Data.Prior();
  EXPECT_EQ(Name(), u"kept");

  // Read-only field and data set, required fields.
  Data.FieldByName(u"Qty")->SetReadOnly(true);
  // A read-only field does not stop the record from being edited, only the write to that field. A
  // read-only data set refuses Edit itself.
  Data.Edit();
  EXPECT_THROW(Data.FieldByName(u"Qty")->SetAsInteger(1), EDatabaseError);
  EXPECT_FALSE(Data.FieldByName(u"Qty")->CanModify());
  Data.Cancel();
  Data.SetReadOnly(true);
  EXPECT_THROW(Data.Edit(), EDatabaseError);
  EXPECT_FALSE(Data.FieldByName(u"Name")->CanModify());
  Data.SetReadOnly(false);
  Data.FieldByName(u"Name")->SetRequired(true);
  Data.Append();
  try {
    Data.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'Name' must have a value");
  }
  // A failed post leaves the insert open, so the user can fill in the field; here Cancel drops it
  // and the count returns to 5.
  EXPECT_EQ(Data.GetState(), dsInsert);
  Data.Cancel();
  EXPECT_EQ(Data.GetRecordCount(), 5);
}

TEST_F(DataSetTest, InsertAppendDeleteAndBookmarks) {
  Data.SetRecNo(3);
  // Taken on r2; the second bookmark is taken on r1. Both must keep pointing at their records when
  // numbers shift.
  TBookmark third = Data.GetBookmark();
  Data.SetRecNo(2);
  TBookmark second = Data.GetBookmark();
  Data.Insert();  // before record 2
  EXPECT_EQ(Data.GetRecNo(), 2);
  // A record being inserted has no bookmark before it is posted.
  EXPECT_TRUE(Data.GetBookmark().empty());
  Data.FieldByName(u"Name")->SetAsString(u"new");
  Data.Post();
  EXPECT_EQ(Data.GetRecordCount(), 6);
  EXPECT_EQ(Data.GetRecNo(), 2);
  Data.GotoBookmark(third);
  EXPECT_EQ(Name(), u"r2");
  // The order is now r0, new, r1, r2, r3, r4, so r2 went from number 3 to 4 and its bookmark
  // followed. Comparison goes by position: r1 comes before r2, giving -1.
  EXPECT_EQ(Data.GetRecNo(), 4);
  EXPECT_EQ(Data.CompareBookmarks(second, third), -1);
  EXPECT_EQ(Data.CompareBookmarks(third, second), 1);
  EXPECT_EQ(Data.CompareBookmarks(third, third), 0);

  Data.Delete();  // r2
  // The record after the deleted one becomes current.
  EXPECT_EQ(Name(), u"r3");
  EXPECT_FALSE(Data.BookmarkValid(third));
  try {
    Data.GotoBookmark(third);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Record not found");
  }
  // A bookmark this data set did not hand out raises too, and the failed jumps leave the cursor on
  // r3.
  EXPECT_THROW(Data.GotoBookmark(TBookmark{1, 2}), EDatabaseError);
  EXPECT_EQ(Name(), u"r3");

  // Delete the last record: the current record is the new last one.
  Data.Last();
  Data.Delete();
  EXPECT_EQ(Name(), u"r3");
  EXPECT_EQ(Data.GetRecordCount(), 4);

  // Insert and cancel at the end leave the position on the last record.
  Data.Append();
  // The pending record already counts as number 5, after the four that remain.
  EXPECT_EQ(Data.GetRecNo(), 5);
  Data.Cancel();
  EXPECT_EQ(Data.GetRecNo(), 4);
  // Deleting while inserting cancels the insert.
  Data.Insert();
  Data.Delete();
  EXPECT_EQ(Data.GetRecordCount(), 4);
}

TEST_F(DataSetTest, LinkWindowsFollowTheCurrentRecord) {
  Link.SetBufferCount(3);
  // The window covers records 1 to 3. The active record is an index into the window from 0, so
  // record 3 is index 2 and needs no scrolling.
  EXPECT_EQ(Link.GetRecordCount(), 3);
  EXPECT_EQ(Link.GetActiveRecord(), 0);
  Data.SetRecNo(3);
  EXPECT_EQ(Link.GetActiveRecord(), 2);
  Data.Next();  // the window moves by one
  // Record 4 lies past the window, which shifts to records 2 to 4; the cursor stays on its last
  // row.
  EXPECT_EQ(Link.GetActiveRecord(), 2);
  EXPECT_EQ(Link.Log.back(), "scrolled -1");
  Data.Last();
  EXPECT_EQ(Link.GetActiveRecord(), 2);
  Data.First();
  EXPECT_EQ(Link.GetActiveRecord(), 0);

  // Reading another record of the window by switching the active record.
  Data.SetRecNo(2);
  EXPECT_EQ(Link.GetActiveRecord(), 1);
  // Switching the active record redirects field reads without moving the cursor, so the index has
  // to be restored or later reads would come from the wrong row.
  const int saved = Link.GetActiveRecord();
  std::vector<UnicodeString> seen;
  for (int i = 0; i < Link.GetRecordCount(); ++i) {
    Link.SetActiveRecord(i);
    seen.push_back(Name());
  }
  Link.SetActiveRecord(saved);
  EXPECT_EQ(seen, (std::vector<UnicodeString>{u"r0", u"r1", u"r2"}));
  EXPECT_EQ(Name(), u"r1");

  // A window as big as the data set shows every record; while inserting it
  // holds one more.
  Link.SetBufferCount(10);
  EXPECT_EQ(Link.GetRecordCount(), 5);
  Data.Append();
  EXPECT_EQ(Link.GetRecordCount(), 6);
  // The appended record takes the extra row at the end, index 5; r4 stays readable at index 4
  // while the insert is open.
  EXPECT_EQ(Link.GetActiveRecord(), 5);
  Link.SetActiveRecord(4);
  EXPECT_EQ(Name(), u"r4");
  Link.SetActiveRecord(5);
  EXPECT_TRUE(Data.FieldByName(u"Name")->IsNull());
  Data.Cancel();
  EXPECT_EQ(Link.GetRecordCount(), 5);

  // Editing through a switched active record edits that record.
  Data.First();
  Link.SetActiveRecord(3);
  Data.Edit();
  // Edit moves the cursor to the row chosen through the link: index 3 in a window starting at
  // record 1 is record 4.
  EXPECT_EQ(Data.GetRecNo(), 4);
  Data.FieldByName(u"Name")->SetAsString(u"third");
  Link.SetActiveRecord(0);
  // Only the record under edit can be written. With row 0 active the write raises, so row 3 is
  // chosen again before the post.
  EXPECT_THROW(Data.FieldByName(u"Name")->SetAsString(u"elsewhere"), EDatabaseError);
  Link.SetActiveRecord(3);
  Data.Post();
  Data.SetRecNo(4);
  EXPECT_EQ(Name(), u"third");
}

TEST_F(DataSetTest, DisabledControlsHearOneChangeAtTheEnd) {
  TProbeLink other;
  other.SetDataSource(&Source);
  other.Log.clear();
  // The calls nest: notices stay held back until EnableControls has been called as often as
  // DisableControls.
  Data.DisableControls();
  Data.DisableControls();
  Data.Next();
  Data.Edit();
  Data.FieldByName(u"Qty")->SetAsInteger(7);
  Data.EnableControls();
  EXPECT_TRUE(Link.Log.empty());
  EXPECT_TRUE(Data.ControlsDisabled());
  Data.EnableControls();
  EXPECT_FALSE(Data.ControlsDisabled());
  // The move and the field write merge into a single "changed"; the switch to editing is still
  // reported, and before it.
  EXPECT_EQ(Link.Log, (Log{"editing", "changed"}));
  EXPECT_EQ(other.Log, Link.Log);
  Data.EnableControls();  // unbalanced: ignored
  Data.Post();
}

TEST_F(DataSetTest, AHandlerThatMovesTheDataSetLeavesEveryLinkConsistent) {
  // The first link skips records whose Paid flag is false, as a filter would.
  TProbeLink second;
  second.SetDataSource(&Source);
  second.SetBufferCount(2);
  // Counts how deeply the scroll handler is nested, to prove that it really was re-entered.
  int depth = 0, maxDepth = 0;
  Link.OnScrolled = [&] {
    maxDepth = std::max(maxDepth, ++depth);
    if (!Data.FieldByName(u"Paid")->GetAsBoolean() && !Data.GetEOF()) Data.Next();
    --depth;
  };
  Data.First();
  // Next lands on r1 and calls the handler, whose own Next lands on r2 and calls it again. r2 is
  // paid, so nesting ends at depth 2.
  Data.Next();  // r1 is unpaid: the handler moves on to r2
  EXPECT_EQ(Name(), u"r2");
  EXPECT_EQ(Data.GetRecNo(), 3);
  EXPECT_EQ(maxDepth, 2);
  // The second link was told about both moves and ends on the final record.
  EXPECT_EQ(second.GetActiveRecord(), 1);
  // The hook refers to the local counters and would redirect later scrolls.
  Link.OnScrolled = nullptr;

  // A handler that detaches another link: that link hears nothing more.
  Link.OnChanged = [&] { second.SetDataSource(nullptr); };
  second.Log.clear();
  Data.First();
  // The probe attached first hears "changed" first and detaches the other in its hook, so the
  // other logs the detaching but never the change.
  EXPECT_EQ(second.Log, Log{"inactive"});
  Link.OnChanged = nullptr;

  // A handler that closes the data set.
  Link.OnChanged = [&] { Data.Close(); };
  Data.Last();
  EXPECT_FALSE(Data.GetActive());
  // Closing inside the notice takes effect at once: after Last returns, both data set and link are
  // inactive.
  EXPECT_FALSE(Link.GetActive());
  Link.OnChanged = nullptr;

  // A handler that posts from RecordChanged while a field is written.
  Data.Open();
  Link.OnRecord = [&](TField* f) {
    // Edit itself sends a notice with a null field; without the first test the handler would post
    // before anything was written.
    if (f && Data.GetState() == dsEdit) Data.Post();
  };
  Data.Edit();
  Data.FieldByName(u"Qty")->SetAsInteger(99);
  // The write returns with the record already posted by the handler, and the new value has been
  // kept.
  EXPECT_EQ(Data.GetState(), dsBrowse);
  EXPECT_EQ(Data.FieldByName(u"Qty")->GetAsInteger(), 99);
}

TEST_F(DataSetTest, ActivityFollowsSourceAndDataSetLifetimes) {
  // Disabling the source makes the link inactive while the data set stays open.
  Source.SetEnabled(false);
  EXPECT_FALSE(Link.GetActive());
  Source.SetEnabled(true);
  EXPECT_TRUE(Link.GetActive());
  EXPECT_EQ(Link.GetDataSet(), &Data);
  int stateChanges = 0;
  Source.OnStateChange = [&](TObject*) { ++stateChanges; };
  Data.Edit();
  EXPECT_EQ(Source.GetState(), dsEdit);
  EXPECT_TRUE(Link.GetEditing());
  Link.SetReadOnly(true);
  // A read-only link does not count as editing, even while its data set is in dsEdit, and cannot
  // start an edit.
  EXPECT_FALSE(Link.GetEditing());
  EXPECT_FALSE(Link.Edit());
  Link.SetReadOnly(false);
  Data.Cancel();
  // One change for Edit and one for Cancel; switching the link's read-only flag adds none.
  EXPECT_EQ(stateChanges, 2);
  // The link can start editing when the source allows it.
  EXPECT_TRUE(Link.Edit());
  Data.Cancel();
  Source.SetAutoEdit(false);
  // Without AutoEdit the link's request is refused by returning false, not by raising.
  EXPECT_FALSE(Link.Edit());

  // A data set freed under its links leaves them inactive.
  auto temp = std::make_unique<TMemDataSet>();
  temp->AddFieldDef(u"A", ftInteger);
  temp->Open();
  TDataSource src(nullptr);
  src.SetDataSet(temp.get());
  TProbeLink l;
  l.SetDataSource(&src);
  EXPECT_TRUE(l.GetActive());
  // Destroying the data set must clear the source's pointer to it as well as deactivate the link,
  // or both would refer to freed memory.
  temp.reset();
  EXPECT_FALSE(l.GetActive());
  EXPECT_EQ(src.GetDataSet(), nullptr);
  // And a source freed under its link.
  {
    auto s2 = std::make_unique<TDataSource>(nullptr);
    s2->SetDataSet(&Data);
    l.SetDataSource(s2.get());
    EXPECT_TRUE(l.GetActive());
  }
  EXPECT_EQ(l.GetDataSource(), nullptr);
  EXPECT_FALSE(l.GetActive());
}

TEST_F(DataSetTest, PostErrorsFollowTheErrorHandlersAnswer) {
  // Makes the next Failures posts raise, then hands over to the normal post, so a test decides how
  // often storing fails.
  class TFlaky : public TMemDataSet {
   public:
    int Failures = 0;

   protected:
    int InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) override {
      if (Failures > 0) {
        --Failures;
        throw EDatabaseError(u"Key violation");
      }
      return TMemDataSet::InternalPost(Index, Insert, Values);
    }
  };
  TFlaky ds;
  ds.AddFieldDef(u"A", ftInteger);
  ds.Open();
  int calls = 0;
  // Captured by reference, so changing it later changes the handler's reply.
  TDataAction answer = daRetry;
  ds.OnPostError = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
    EXPECT_EQ(e.Message(), u"Key violation");
    ++calls;
    action = answer;
  };
  ds.Failures = 2;
  ds.AppendRecord({Variant(1)});
  // Two failures, each answered with a retry, mean three attempts; the third stores the record,
  // and only once.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ds.GetRecordCount(), 1);

  // daFail passes the original error on, daAbort raises EAbort in its place. The one failure is
  // used up by each Post, and Cancel restores the value 1 for the next round.
  for (TDataAction a : {daFail, daAbort}) {
    answer = a;
    ds.Failures = 1;
    ds.Edit();
    ds.FieldByName(u"A")->SetAsInteger(5);
    if (a == daFail)
      EXPECT_THROW(ds.Post(), EDatabaseError);
    else
      EXPECT_THROW(ds.Post(), EAbort);
    EXPECT_EQ(ds.GetState(), dsEdit);  // the edit is still there to retry
    EXPECT_EQ(ds.FieldByName(u"A")->GetAsInteger(), 5);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(u"A")->GetAsInteger(), 1);
  }
}
