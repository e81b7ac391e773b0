/*
 * Exercises the string list through its public interface: editing, lookup, sorting, name and value
 * pairs, delimited text, change events and stream encodings. A test usually fills a list from one
 * text, acts on it and compares the whole content with a literal vector, so a lost or misplaced
 * line shows at once. The encoding tests pass lists through memory streams, where the read
 * position matters, and compare raw bytes as well as text. The last test uses a minimal descendant
 * to check what the base class builds from a few required operations.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/system/AnsiStrings.h"

using namespace plat;

namespace {

std::vector<UnicodeString> Lines(const TStrings& s) {
  std::vector<UnicodeString> v;
  for (int i = 0; i < s.GetCount(); ++i) v.push_back(s.Strings(i));
  return v;
}

using L = std::vector<UnicodeString>;

// Takes the whole content whatever the stream's position. The explicit length matters because
// UTF-16 text holds zero bytes, at which a plain C string would stop.
std::string StreamBytes(TMemoryStream& m) { return std::string(static_cast<char*>(m.Memory()), static_cast<std::size_t>(m.GetSize())); }

}  // namespace

TEST(TStringListTest, AddInsertDeleteAndObjects) {
  TStringList s;
  TObject a, b;
  EXPECT_EQ(s.Add(u"one"), 0);
  EXPECT_EQ(s.AddObject(u"two", &a), 1);
  s.Insert(0, u"zero");
  s.InsertObject(3, u"three", &b);  // at the end is allowed
  EXPECT_EQ(Lines(s), (L{u"zero", u"one", u"two", u"three"}));
  EXPECT_EQ(s.GetObject(2), &a);
  EXPECT_EQ(s.IndexOfObject(&b), 3);
  // From here the object b is attached to both index 0 and index 3, and the string at index 0 is
  // still "zero".
  s.PutObject(0, &b);
  s.Put(0, u"ZERO");
  EXPECT_EQ(s.GetObject(0), &b);  // Put keeps the object
  s.Delete(1);
  EXPECT_EQ(Lines(s), (L{u"ZERO", u"two", u"three"}));
  s.Clear();
  EXPECT_EQ(s.GetCount(), 0);
}

TEST(TStringListTest, BadIndexesRaiseListIndexErrorAndChangeNothing) {
  TStringList s;
  s.SetText(u"a\nb\nc");
  struct Case {
    const char* what;
    std::function<void()> call;
    const char16_t* message;
  };
  // All calls share one list of three lines, so each case relies on the one before having changed
  // nothing. Index 3 is already out of range for reading, but Insert accepts it as an append, so
  // its first bad index is 4. Exchange has one good and one bad index, and the message must name
  // the bad one.
  std::vector<Case> cases = {
      {"Get", [&] { s.Get(3); }, u"List index out of bounds (3)"},
      {"Get -1", [&] { s.Strings(-1); }, u"List index out of bounds (-1)"},
      {"Put", [&] { s.Put(5, u"x"); }, u"List index out of bounds (5)"},
      {"Objects", [&] { s.GetObject(3); }, u"List index out of bounds (3)"},
      {"Delete", [&] { s.Delete(3); }, u"List index out of bounds (3)"},
      {"Insert", [&] { s.Insert(4, u"x"); }, u"List index out of bounds (4)"},
      {"Exchange", [&] { s.Exchange(0, 9); }, u"List index out of bounds (9)"},
      {"Move to", [&] { s.Move(0, 3); }, u"List index out of bounds (3)"},
      {"Move from", [&] { s.Move(-1, 0); }, u"List index out of bounds (-1)"},
  };
  for (auto& c : cases) {
    try {
      c.call();
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
    EXPECT_EQ(Lines(s), (L{u"a", u"b", u"c"})) << c.what;  // a failed Move loses nothing
  }
}

TEST(TStringListTest, IndexOfIgnoresCaseBeyondAscii) {
  TStringList s;
  s.SetText(U("Apple\nÉcole\nстрока\nΑλφα\nŁódź\n中文\nＡＢＣ"));
  struct Case {
    const char* probe;
    int index;
  };
  // The last two probes are mere beginnings of stored lines; they give -1 because only a whole
  // line matches.
  for (Case c : std::vector<Case>{{"APPLE", 0},
                                  {"école", 1},
                                  {"СТРОКА", 2},
                                  {"αλφα", 3},
                                  {"łÓDŹ", 4},
                                  {"中文", 5},
                                  {"ａｂｃ", 6},
                                  {"中", -1},
                                  {"appl", -1}}) {
    EXPECT_EQ(s.IndexOf(U(c.probe)), c.index) << c.probe;
  }
  s.SetCaseSensitive(true);
  EXPECT_EQ(s.IndexOf(u"APPLE"), -1);
  EXPECT_EQ(s.IndexOf(u"Apple"), 0);
}

TEST(TStringListTest, SortedListKeepsOrderAndHandlesDuplicates) {
  TStringList s;
  s.SetText(u"pear\nApple\nfig\napple");
  s.SetSorted(true);
  // Only the tail is compared, since "Apple" and "apple" are equal when case is ignored and either
  // may come first. Both survive the sort, which is why "fig" stands at index 2: the duplicates
  // setting acts on Add, not on lines already held.
  EXPECT_EQ(s.Strings(0).substr(1), u"pple");
  EXPECT_EQ(s.Strings(2), u"fig");
  EXPECT_EQ(s.Strings(3), u"pear");

  // dupIgnore (the default): the existing index comes back, nothing added.
  int before = s.GetCount();
  EXPECT_EQ(s.Add(u"FIG"), 2);
  EXPECT_EQ(s.GetCount(), before);
  s.SetDuplicates(dupError);
  try {
    s.Add(u"Pear");
    FAIL() << "no exception";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }
  s.SetDuplicates(dupAccept);
  s.Add(u"pear");
  EXPECT_EQ(s.GetCount(), before + 1);
  EXPECT_EQ(s.Add(u"banana"), 2);
  int last = s.Add(u"zz");
  EXPECT_EQ(last, s.GetCount() - 1);
  EXPECT_EQ(s.Add(u""), 0);

  int index = -1;
  // The list is now "", two apples, banana, fig, two pears and zz. So banana is at 3, cherry would
  // go in at 4 before fig, and zz is last at 7.
  EXPECT_TRUE(s.Find(u"BANANA", index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(s.Find(u"cherry", index));
  EXPECT_EQ(index, 4);  // where it would go
  EXPECT_EQ(s.IndexOf(u"Zz"), s.GetCount() - 1);

  // A sorted list refuses calls in which the caller picks the position, as they could break the
  // order that Find depends on.
  EXPECT_THROW(s.Insert(0, u"x"), EStringListError);
  EXPECT_THROW(s.Put(0, u"x"), EStringListError);
  EXPECT_THROW(s.Move(0, 1), EStringListError);
}

TEST(TStringListTest, CaseSensitiveSortPutsLowerCaseFirstAndResorts) {
  TStringList s;
  s.SetText(u"b\nB\na\nA");
  s.SetCaseSensitive(true);
  s.SetSorted(true);
  EXPECT_EQ(Lines(s), (L{u"a", u"A", u"b", u"B"}));
  // Switching case sensitivity on a sorted list sorts again, so Find works.
  TStringList t;
  // Must come before the Add calls: while case is ignored, "B" equals "b" and "A" equals "a", so
  // the default dupIgnore would drop them.
  t.SetDuplicates(dupAccept);
  t.SetSorted(true);
  for (const char16_t* w : {u"b", u"_", u"B", u"a", u"A"}) t.Add(w);
  t.SetCaseSensitive(true);
  // All five strings differ once case counts, so each must find itself. A list left in its old
  // order could miss some of them.
  for (int i = 0; i < t.GetCount(); ++i) {
    int index = -1;
    EXPECT_TRUE(t.Find(t.Strings(i), index)) << i;
    EXPECT_EQ(t.Strings(index), t.Strings(i));
  }
  EXPECT_EQ(t.Strings(0), u"_");
}

TEST(TStringListTest, SortCustomSortExchangeMove) {
  TStringList s;
  s.SetText(u"c\na\nb\nd");
  s.Exchange(0, 3);
  EXPECT_EQ(Lines(s), (L{u"d", u"a", u"b", u"c"}));
  // The target index counts after the item is taken out: removing d leaves a, b, c, and putting it
  // in at 2 gives a, b, d, c.
  s.Move(0, 2);
  EXPECT_EQ(Lines(s), (L{u"a", u"b", u"d", u"c"}));
  s.Sort();
  EXPECT_EQ(Lines(s), (L{u"a", u"b", u"c", u"d"}));
  // The callback gets indexes, not strings, and reads the lines through the list. Comparing j with
  // i instead of i with j reverses the order.
  s.CustomSort([](TStringList* list, int i, int j) { return list->Strings(j).compare(list->Strings(i)); });
  EXPECT_EQ(Lines(s), (L{u"d", u"c", u"b", u"a"}));

  // A comparison that is no order at all must not crash.
  TStringList big;
  for (int i = 0; i < 2000; ++i) big.Add(UnicodeString(1, static_cast<char16_t>(u'a' + i % 26)));
  int calls = 0;
  // The results cycle through 0, 1 and -1 whatever the arguments, so no order can be consistent.
  // Only the count is checked, as the resulting order has no meaning.
  big.CustomSort([&](TStringList*, int, int) { return (++calls % 3) - 1; });
  EXPECT_EQ(big.GetCount(), 2000);
  // Many equal items and a large list sort correctly.
  big.Sort();
  for (int i = 1; i < big.GetCount(); ++i) ASSERT_LE(big.Strings(i - 1), big.Strings(i));
}

TEST(TStringListTest, NamesAndValues) {
  TStringList s;
  s.SetText(u"Left=10\nTop=20=x\nplain\n=empty");
  EXPECT_EQ(s.Names(0), u"Left");
  EXPECT_EQ(s.Names(2), u"");
  // The name ends at the first separator, so "Top=20=x" has the value "20=x"; the name is matched
  // without regard to case.
  EXPECT_EQ(s.Values(u"TOP"), u"20=x");
  EXPECT_EQ(s.Values(u"missing"), u"");
  EXPECT_EQ(s.IndexOfName(u"left"), 0);
  EXPECT_EQ(s.IndexOfName(u"plain"), -1);  // no separator, no name
  EXPECT_EQ(s.ValueFromIndex(1), u"20=x");
  EXPECT_EQ(s.ValueFromIndex(2), u"");  // a line without separator has no value
  EXPECT_EQ(s.ValueFromIndex(3), u"empty");
  // A name not yet present is appended as a new line, here at index 4.
  s.SetValue(u"Width", u"5");
  EXPECT_EQ(s.Strings(4), u"Width=5");
  // The match ignores case, but the line is rewritten with the caller's spelling, so "Left"
  // becomes "left".
  s.SetValue(u"left", u"11");
  EXPECT_EQ(s.Strings(0), u"left=11");
  // Setting an empty value removes the whole line.
  s.SetValue(u"Top", u"");
  EXPECT_EQ(s.IndexOfName(u"Top"), -1);
  s.SetValueFromIndex(0, u"12");
  EXPECT_EQ(s.Strings(0), u"left=12");
  s.SetNameValueSeparator(u':');
  s.Add(u"k:v");
  EXPECT_EQ(s.Values(u"K"), u"v");
}

TEST(TStringListTest, TextSplitsOnAnyLineBreakAndJoinsWithCrLf) {
  struct Case {
    const char16_t* text;
    L lines;
  };
  // A break ends a line rather than starting one, so "a\r\n" is one line and only a second break
  // adds an empty one.
  for (const Case& c : std::vector<Case>{
           {u"", {}},
           {u"a", {u"a"}},
           {u"a\r\n", {u"a"}},
           {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
           {u"a\n\nb", {u"a", u"", u"b"}},
           {u"a\r\n\r\n", {u"a", u""}},
           {u"\n", {u""}},
           {u"a\n\r b", {u"a", u"", u" b"}},  // LF CR is two breaks
       }) {
    TStringList s;
    s.SetText(c.text);
    EXPECT_EQ(Lines(s), c.lines) << UnicodeToUtf8(c.text);
  }
  TStringList s;
  s.SetText(u"x\ny");
  EXPECT_EQ(s.GetText(), u"x\r\ny\r\n");
  TStringList empty;
  EXPECT_EQ(empty.GetText(), u"");
  // Built in pieces because a literal passed as a pointer would end at its first NUL.
  UnicodeString withNul = u"a";
  withNul += u'\0';
  withNul += u"b\nc";
  s.SetText(withNul);
  EXPECT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.Strings(0).size(), 3u);  // a NUL character is kept
}

TEST(TStringListTest, CommaAndDelimitedText) {
  TStringList s;
  // The blank after the first comma is skipped, two commas in a row give an empty item, a doubled
  // quote stands for one quote, the blank before d separates like a comma, and the trailing comma
  // adds a last empty item.
  s.SetCommaText(u"a, \"b c\",,\"say \"\"hi\"\"\" d,");
  EXPECT_EQ(Lines(s), (L{u"a", u"b c", u"", u"say \"hi\"", u"d", u""}));
  EXPECT_EQ(s.GetCommaText(), u"a,\"b c\",,\"say \"\"hi\"\"\",d,");

  TStringList one;
  one.Add(u"");
  // A lone empty string is written as a pair of quotes; without them the text would be empty and
  // show no item at all.
  EXPECT_EQ(one.GetCommaText(), u"\"\"");
  one.SetCommaText(u"\"unterminated");
  EXPECT_EQ(Lines(one), (L{u"unterminated"}));

  TStringList d;
  d.SetDelimiter(u';');
  d.SetQuoteChar(u'\'');
  d.SetDelimitedText(u"x y;'p;q';z");
  EXPECT_EQ(Lines(d), (L{u"x", u"y", u"p;q", u"z"}));  // a blank separates too
  EXPECT_EQ(d.GetDelimitedText(), u"x;y;'p;q';z");
  // In strict mode only the delimiter separates, so blanks stay part of the items and no longer
  // call for quotes on output.
  d.SetStrictDelimiter(true);
  d.SetDelimitedText(u"x y; z");
  EXPECT_EQ(Lines(d), (L{u"x y", u" z"}));
  EXPECT_EQ(d.GetDelimitedText(), u"x y; z");
  EXPECT_EQ(d.GetCommaText(), u"x y, z");  // its own delimiter and quote, the same strictness
  EXPECT_EQ(d.GetDelimiter(), u';');
}

TEST(TStringListTest, ChangeEventsFireOnceAfterTheOutermostUpdate) {
  TStringList s;
  std::vector<std::string> log;
  s.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &s);
    log.push_back("changing");
  };
  s.OnChange = [&](TObject*) { log.push_back("change"); };
  s.Add(u"a");
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change"}));
  log.clear();
  s.BeginUpdate();
  s.BeginUpdate();
  s.Add(u"b");
  s.Delete(0);
  s.EndUpdate();
  // The inner EndUpdate stays silent; the change event waits for the outer one.
  EXPECT_EQ(log, (std::vector<std::string>{"changing"}));
  s.EndUpdate();
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change"}));
  log.clear();
  s.EndUpdate();  // unbalanced: ignored
  s.SetText(u"x\ny\nz");  // one block, however many lines
  EXPECT_EQ(log, (std::vector<std::string>{"changing", "change"}));
  log.clear();
  s.Clear();
  s.Clear();  // nothing to clear: no event
  EXPECT_EQ(log.size(), 2u);
}

TEST(TStringListTest, AssignAndAddStrings) {
  TStringList src;
  TObject o;
  src.AddObject(u"one", &o);
  src.Add(u"two");
  src.SetDelimiter(u';');
  TStringList dst;
  dst.Add(u"old");
  int changes = 0;
  dst.OnChange = [&](TObject*) { ++changes; };
  dst.Assign(&src);
  EXPECT_EQ(Lines(dst), (L{u"one", u"two"}));
  EXPECT_EQ(dst.GetObject(0), &o);
  EXPECT_EQ(dst.GetDelimiter(), u';');
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(dst.Equals(&src));
  // Source and target are one list, so a loop that read the growing count anew each time would
  // never end.
  dst.AddStrings(&dst);  // adding a list to itself doubles it
  EXPECT_EQ(Lines(dst), (L{u"one", u"two", u"one", u"two"}));
  EXPECT_FALSE(dst.Equals(&src));

  // A persistent object that is no string list, which Assign has to refuse.
  struct TOther : TPersistent {};
  TOther other;
  EXPECT_THROW(dst.Assign(&other), EConvertError);
}

TEST(TStringListTest, StreamEncodingsRoundTripAndAreDetected) {
  const UnicodeString text = U("中文 ABC\nété\n");  // all of it has a GBK form
  struct Case {
    TEncoding encoding;
    std::string prefix;
  };
  // Each prefix is the encoding's byte order mark followed by the bytes of U+4E2D. The Default row
  // has no mark and expects the GBK bytes, so this test needs a GBK system code page.
  for (const Case& c : std::vector<Case>{{TEncoding::UTF8, "\xEF\xBB\xBF\xE4\xB8\xAD"},
                                         {TEncoding::Unicode, "\xFF\xFE\x2D\x4E"},
                                         {TEncoding::BigEndianUnicode, "\xFE\xFF\x4E\x2D"},
                                         {TEncoding::Default, "\xD6\xD0"}}) {  // 中 in GBK
    TStringList s;
    s.SetText(text);
    TMemoryStream m;
    s.SaveToStream(&m, c.encoding);
    EXPECT_EQ(StreamBytes(m).substr(0, c.prefix.size()), c.prefix) << static_cast<int>(c.encoding);
    // Saving leaves the position at the end and loading starts at the position, so the stream must
    // be rewound first.
    m.SetPosition(0);
    TStringList back;
    back.LoadFromStream(&m);
    EXPECT_EQ(Lines(back), Lines(s)) << static_cast<int>(c.encoding);
    EXPECT_EQ(back.GetEncoding(), c.encoding);
    // Saving without an encoding keeps the one loaded.
    TMemoryStream again;
    back.SaveToStream(&again);
    EXPECT_EQ(StreamBytes(again), StreamBytes(m));
  }
  // ANSI is the default and writes no mark.
  TStringList s;
  s.Add(u"ab");
  TMemoryStream m;
  s.SaveToStream(&m);
  EXPECT_EQ(StreamBytes(m), "ab\r\n");
}

TEST(TStringListTest, LoadFromStreamReadsFromThePositionAndSurvivesBadBytes) {
  TMemoryStream m;
  // The 13 bytes are 5 of "skip|", 3 of the mark, x, a byte that never occurs in UTF-8, y, a line
  // feed, and a lead byte with nothing after it. Each of the two bad bytes becomes one U+FFFD.
  m.WriteBuffer("skip|\xEF\xBB\xBFx\xFFy\n\xC3", 13);
  m.SetPosition(5);
  TStringList s;
  s.LoadFromStream(&m);
  ASSERT_EQ(s.GetCount(), 2);
  EXPECT_EQ(s.Strings(0), u"x\uFFFDy");
  EXPECT_EQ(s.Strings(1), u"\uFFFD");

  TMemoryStream odd;  // UTF-16 with an odd byte count
  // The literal is split because "a" is a hex digit and would otherwise join the escape before it.
  // After the mark come one full code unit for "a" and a single left-over byte, which is dropped.
  odd.WriteBuffer("\xFF\xFE" "a\0b", 5);
  odd.SetPosition(0);
  s.LoadFromStream(&odd);
  EXPECT_EQ(Lines(s), (L{u"a"}));

  TMemoryStream forced;  // a forced encoding skips its own mark
  forced.WriteBuffer("\xEF\xBB\xBFok", 5);
  forced.SetPosition(0);
  s.LoadFromStream(&forced, TEncoding::UTF8);
  EXPECT_EQ(Lines(s), (L{u"ok"}));
}

TEST(TStringListTest, FilesRoundTrip) {
  std::string dir = ::testing::TempDir();
  // The process id keeps test runs that share the temporary directory from using the same file.
  UnicodeString name = Utf8ToUnicode(dir + "/strings_" + std::to_string(::getpid()) + ".txt");
  TStringList s;
  s.SetText(U("第一行\nsecond"));
  s.SaveToFile(name, TEncoding::Unicode);
  TStringList back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(&s));
  EXPECT_EQ(back.GetEncoding(), TEncoding::Unicode);
  ::unlink(UnicodeToUtf8(name).c_str());
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
  EXPECT_TRUE(back.Equals(&s));
}

TEST(TStringListTest, AnsiFollowsTheSystemCodePage) {
  // The code page is shared by the whole process, so it is put back when the test ends, even after
  // a failed check.
  struct CodePageGuard {
    int saved = GetSystemCodePage();
    ~CodePageGuard() { SetSystemCodePage(saved); }
  } guard;
  SetSystemCodePage(1252);
  TStringList s;
  s.Add(U("Été"));
  TMemoryStream m;
  s.SaveToStream(&m);
  EXPECT_EQ(StreamBytes(m), "\xC9t\xE9\r\n");
  m.SetPosition(0);
  TStringList back;
  // Nothing in the bytes tells the encoding, so this load must happen while code page 1252 is
  // still set.
  back.LoadFromStream(&m);
  EXPECT_EQ(back.Strings(0), U("Été"));
  SetSystemCodePage(936);
  TStringList chinese;
  chinese.Add(U("Été中"));  // É has no GBK form
  TMemoryStream g;
  chinese.SaveToStream(&g);
  EXPECT_EQ(StreamBytes(g), "?t\xA8\xA6\xD6\xD0\r\n");
}

namespace {

// A descendant that supplies only the required operations, as a control's
// item list does; everything else comes from TStrings.
class TPlainStrings : public TStrings {
 public:
  int GetCount() const override { return static_cast<int>(Items.size()); }
  UnicodeString Get(int Index) const override {
    if (Index < 0 || Index >= GetCount()) IndexError(Index);
    return Items[static_cast<std::size_t>(Index)];
  }
  void Clear() override { Items.clear(); }
  void Delete(int Index) override {
    // Called only for its range check, which raises before erase could be given an invalid
    // iterator.
    Get(Index);
    Items.erase(Items.begin() + Index);
  }
  void Insert(int Index, const UnicodeString& S) override {
    // An index equal to the count is allowed and appends.
    if (Index < 0 || Index > GetCount()) IndexError(Index);
    Items.insert(Items.begin() + Index, S);
  }
  std::vector<UnicodeString> Items;
  std::vector<bool> Updates;

 protected:
  void SetUpdateState(bool Updating) override { Updates.push_back(Updating); }
};

}  // namespace

TEST(TStringsTest, DefaultOperationsWorkThroughTheRequiredOnes) {
  TPlainStrings s;
  s.SetCommaText(u"b,a,c");
  EXPECT_EQ(s.Items, (L{u"b", u"a", u"c"}));
  EXPECT_EQ(s.Updates, (std::vector<bool>{true, false}));  // one update block around the load
  s.Put(0, u"B");
  s.Exchange(0, 2);
  s.Move(0, 1);
  // Put gives B, a, c; Exchange turns that into c, a, B; Move takes c out and puts it back at 1.
  EXPECT_EQ(s.Items, (L{u"a", u"c", u"B"}));
  EXPECT_EQ(s.IndexOf(u"b"), 2);
  EXPECT_EQ(s.Add(u"k=v"), 3);
  EXPECT_EQ(s.Values(u"K"), u"v");
  EXPECT_EQ(s.GetObject(0), nullptr);
  // With four items the target 4 is out of range, and the count checked next shows that the item
  // was not lost on the way.
  EXPECT_THROW(s.Move(0, 4), EStringListError);
  EXPECT_EQ(s.Items.size(), 4u);

  TStringList copy;
  copy.Assign(&s);
  EXPECT_TRUE(copy.Equals(&s));
}
