/*
 * Saves trees of test components to bytes, reads them back and compares values, ownership, links
 * and the calls to Loaded. The same bytes are also patched, cut short or built by hand to see
 * which errors the reader raises and what it leaves behind. Save and Load carry the data through
 * memory streams, and the fixture registers the published properties before each test, as both
 * directions depend on them. Expectations about what is stored rest on the gap between a
 * property's declared default and the value its constructor sets.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Filer.h"
#include "platform/classes/Strings.h"

using namespace plat;

namespace {

// The order of these enumerators has to match the name lists given in RegisterTestClasses, which
// pair names with values by position.
enum TKind { kA, kB, kC };
enum TOption { opOne, opTwo, opThree, opFour };
using TOptions = Set<TOption>;

// A persistent object that is no component, published as a property of TWidget. Its initial values
// equal its declared defaults, so an untouched font leaves nothing in the file.
class TTestFont : public TPersistent {
 public:
  UnicodeString GetName() const { return FName; }
  void SetName(const UnicodeString& v) { FName = v; }
  int GetSize() const { return FSize; }
  void SetSize(int v) { FSize = v; }
  UnicodeString FName = u"Tahoma";
  int FSize = 9;
};

// Set just around a Load whose order of Loaded calls matters, and null otherwise; the vector it
// points to must outlive that Load.
std::vector<std::string>* gLoadedLog = nullptr;

// A component with one property of every kind, a binary document, and the
// constructor values of a grid: Rows has the declared default 6 but starts
// at 4, Options starts at a set other than its declared default.
class TWidget : public TComponent {
 public:
  // Counts change events, not lines: three titles read within one update raise it by 1.
  explicit TWidget(TComponent* Owner) : TComponent(Owner) { FTitles.OnChange = [this](TObject*) { ++TitleChanges; }; }

  int GetRows() const { return FRows; }
  void SetRows(int v) {
    // Refuses before FRows changes. The reader test relies on this text appearing after the
    // property's name in the error.
    if (v < 0) throw EInvalidOperation(u"negative rows");
    FRows = v;
  }
  bool GetFlag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TKind GetKind() const { return FKind; }
  void SetKind(TKind v) { FKind = v; }
  TOptions GetOptions() const { return FOptions; }
  void SetOptions(TOptions v) { FOptions = v; }
  double GetRatio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  const UnicodeString& GetCaption() const { return FCaption; }
  void SetCaption(const UnicodeString& v) { FCaption = v; }
  TTestFont* GetFont() { return &FFont; }
  TStringList* GetTitles() { return &FTitles; }
  TWidget* GetLink() const { return FLink; }
  // The old link is unhooked before the new one is hooked, so a widget no longer referred to stops
  // notifying this one. Setting the same widget again removes and restores its notification.
  void SetLink(TWidget* v) {
    if (FLink) FLink->RemoveFreeNotification(this);
    FLink = v;
    if (FLink) FLink->FreeNotification(this);
  }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    // Clears the pointer when the linked widget is destroyed, so that GetLink does not return a
    // dangling pointer.
    if (op == opRemove && c == FLink) FLink = nullptr;
  }

  void DefineProperties(TFiler* Filer) override {
    TComponent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        u"Document", [this](TStream* s) { Document.resize(static_cast<std::size_t>(s->GetSize()));
                                          if (!Document.empty()) s->ReadBuffer(Document.data(), s->GetSize()); },
        [this](TStream* s) { s->WriteBuffer(Document.data(), static_cast<Int64>(Document.size())); },
        !Document.empty());
  }

  void Loaded() override {
    TComponent::Loaded();
    ++LoadedCalls;
    // Keeps the link as it stood at this moment. A reference resolved after Loaded would leave
    // null here even though GetLink is right later.
    LinkAtLoaded = FLink;
    if (gLoadedLog) gLoadedLog->push_back(UnicodeToUtf8(GetName()));
  }

  std::vector<BYTE> Document;
  int LoadedCalls = 0;
  int TitleChanges = 0;
  TWidget* LinkAtLoaded = nullptr;

 private:
  // Differs from the declared default 6 on purpose: an untouched widget stores Rows, and a widget
  // set to 6 does not.
  int FRows = 4;
  bool FFlag = true;
  TKind FKind = kA;
  TOptions FOptions{opOne, opTwo, opThree};
  double FRatio = 0;
  UnicodeString FCaption;
  TTestFont FFont;
  TStringList FTitles;
  TWidget* FLink = nullptr;
};

// A widget whose constructor makes a named part of its own.
class TFramedWidget : public TWidget {
 public:
  // The part is owned by this widget and named, which lets a reader match the file's Frame to the
  // existing one instead of adding a second.
  explicit TFramedWidget(TComponent* Owner) : TWidget(Owner) {
    Frame = new TWidget(this);
    Frame->SetName(u"Frame");
  }
  TWidget* Frame;
};

void RegisterTestClasses() {
  // The static local runs the registration once per process, although SetUp calls this function
  // before each test.
  static bool done = [] {
    TPublished<TTestFont>(u"TTestFont")
        .String(u"Name", &TTestFont::GetName, &TTestFont::SetName, u"Tahoma")
        .Integer(u"Size", &TTestFont::GetSize, &TTestFont::SetSize, 9);
    TPublished<TWidget>(u"TWidget")
        .Inherits<TComponent>()
        .Integer(u"Rows", &TWidget::GetRows, &TWidget::SetRows, 6)
        .Boolean(u"Flag", &TWidget::GetFlag, &TWidget::SetFlag, true)
        .Enum(u"Kind", &TWidget::GetKind, &TWidget::SetKind, {u"kA", u"kB", u"kC"}, kA)
        .SetOf(u"Options", &TWidget::GetOptions, &TWidget::SetOptions, {u"opOne", u"opTwo", u"opThree", u"opFour"},
               TOptions{opOne, opTwo})
        .Float(u"Ratio", &TWidget::GetRatio, &TWidget::SetRatio)
        .String(u"Caption", &TWidget::GetCaption, &TWidget::SetCaption)
        .Object(u"Font", &TWidget::GetFont)
        .Object(u"Titles", &TWidget::GetTitles)
        .Component(u"Link", &TWidget::GetLink, &TWidget::SetLink);
    // Adds no property of its own; what a framed widget stores comes from the TWidget listing.
    TPublished<TFramedWidget>(u"TFramedWidget").Inherits<TWidget>();
    return true;
  }();
  (void)done;
}

// Copies the bytes out, because the stream's memory goes away with the stream.
std::vector<BYTE> Save(TComponent* root) {
  TMemoryStream ms;
  WriteComponentToStream(&ms, root);
  auto* p = static_cast<const BYTE*>(ms.Memory());
  return std::vector<BYTE>(p, p + ms.GetSize());
}

// Returns an owner only for a component the reader created. With an instance given the result is
// null, since the caller still owns that object and a second owner would delete it twice.
// Exceptions from the reader pass through.
std::unique_ptr<TComponent> Load(const std::vector<BYTE>& bytes, TComponent* instance = nullptr) {
  TMemoryStream ms;
  ms.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  ms.SetPosition(0);
  TComponent* c = ReadComponentFromStream(&ms, instance);
  return std::unique_ptr<TComponent>(instance ? nullptr : c);
}

// Whether the UTF-16 text of a name occurs in the file.
bool Mentions(const std::vector<BYTE>& bytes, const std::u16string& name) {
  // Lays the name out low byte first, two bytes per character, as the file does. The match is a
  // plain substring search, so a name that is part of a longer one counts as found.
  std::vector<BYTE> needle;
  for (char16_t c : name) needle.push_back(static_cast<BYTE>(c)), needle.push_back(static_cast<BYTE>(c >> 8));
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

class FilerTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestClasses(); }
};

}  // namespace

TEST_F(FilerTest, NestedComponentsRoundTripWithEveryKindOfValue) {
  TWidget root(nullptr);
  root.SetName(u"Root");
  root.SetRows(12);
  root.SetFlag(false);
  root.SetKind(kC);
  root.SetOptions(TOptions{opFour});
  root.SetRatio(2.5);
  root.SetCaption(u"表格 caption");
  root.GetFont()->SetName(u"Arial");
  root.GetTitles()->Add(u"一");
  root.GetTitles()->Add(u"");
  root.GetTitles()->Add(u"three");
  // Zeros and 255 within the block show that it is stored by length and not ended by a special
  // byte.
  root.Document = {0, 1, 2, 255, 0};
  auto* panel = new TWidget(&root);
  panel->SetName(u"Panel");
  // Zero differs from both the declared 6 and the initial 4, so a reader that took it for "not
  // set" would be caught.
  panel->SetRows(0);
  auto* edit = new TWidget(panel);
  edit->SetName(u"Edit");
  edit->SetKind(kB);
  auto* label = new TWidget(&root);
  label->SetName(u"Label");
  // Edit comes before Label in the file, so this link names a component that does not exist yet
  // when it is read and must be resolved later.
  edit->SetLink(label);   // a reference across levels
  label->SetLink(edit);   // and one to a deeper component
  root.SetLink(&root);    // and one to the root itself
  new TWidget(&root);     // unnamed: a part, not stored

  std::vector<BYTE> file = Save(&root);
  std::vector<std::string> loaded;
  // The log is attached after Save and detached right after Load, so it records the copy's
  // components alone.
  gLoadedLog = &loaded;
  std::unique_ptr<TComponent> copy = Load(file);
  gLoadedLog = nullptr;
  auto* r = dynamic_cast<TWidget*>(copy.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetName(), u"Root");
  EXPECT_EQ(r->GetRows(), 12);
  EXPECT_FALSE(r->GetFlag());
  EXPECT_EQ(r->GetKind(), kC);
  EXPECT_TRUE(r->GetOptions() == TOptions{opFour});
  EXPECT_EQ(r->GetRatio(), 2.5);
  EXPECT_EQ(r->GetCaption(), u"表格 caption");
  EXPECT_EQ(r->GetFont()->GetName(), u"Arial");
  // The size was never changed and so is not in the file; 9 comes from the new font's constructor.
  EXPECT_EQ(r->GetFont()->GetSize(), 9);
  ASSERT_EQ(r->GetTitles()->GetCount(), 3);
  EXPECT_EQ(r->GetTitles()->Get(0), u"一");
  EXPECT_EQ(r->GetTitles()->Get(1), u"");
  EXPECT_EQ(r->GetTitles()->Get(2), u"three");
  EXPECT_EQ(r->TitleChanges, 1);  // filled inside one update
  EXPECT_EQ(r->Document, (std::vector<BYTE>{0, 1, 2, 255, 0}));
  // Panel and Label; the unnamed third child was left out of the file.
  ASSERT_EQ(r->GetComponentCount(), 2);
  auto* p = dynamic_cast<TWidget*>(r->FindComponent(u"Panel"));
  auto* l = dynamic_cast<TWidget*>(r->FindComponent(u"Label"));
  ASSERT_TRUE(p && l);
  EXPECT_EQ(p->GetRows(), 0);
  auto* e = dynamic_cast<TWidget*>(p->FindComponent(u"Edit"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetKind(), kB);
  // Links must point into the copy: l and r are the new objects, not the ones that were saved.
  EXPECT_EQ(e->GetLink(), l);
  EXPECT_EQ(l->GetLink(), e);
  EXPECT_EQ(r->GetLink(), r);
  // Loaded ran once for each, in file order, after references were resolved.
  EXPECT_EQ(loaded, (std::vector<std::string>{"Root", "Panel", "Edit", "Label"}));
  EXPECT_EQ(e->LoadedCalls, 1);
  EXPECT_EQ(e->LinkAtLoaded, l);
  EXPECT_FALSE(e->GetComponentState().Contains(csLoading));
  EXPECT_FALSE(e->GetComponentState().Contains(csReading));
  // Writing the copy gives the same file.
  EXPECT_EQ(Save(r), file);
}

TEST_F(FilerTest, OnlyValuesThatDifferFromTheirDefaultAreStored) {
  TWidget fresh(nullptr);
  std::vector<BYTE> file = Save(&fresh);
  // Rows starts at 4 against a declared 6, Options at a set other than its
  // declared default: both are stored; everything else sits at its default.
  EXPECT_TRUE(Mentions(file, u"Rows"));
  EXPECT_TRUE(Mentions(file, u"Options"));
  // "Font." carries the dot because the properties of an object are stored under a path such as
  // Font.Name.
  for (const char16_t* name : {u"Flag", u"Kind", u"Ratio", u"Caption", u"Font.", u"Titles", u"Link", u"Document",
                               u"Tag"})
    EXPECT_FALSE(Mentions(file, name)) << UnicodeToUtf8(name);

  // A value equal to the declared default is not written and reads back as
  // the constructor's value.
  TWidget six(nullptr);
  // 6 is the declared default, so nothing is written, and the copy keeps the 4 its constructor
  // gave it. A value equal to its declared default therefore does not survive the trip when the
  // constructor starts elsewhere.
  six.SetRows(6);
  six.SetOptions(TOptions{opOne, opTwo});
  six.SetTag(3);
  file = Save(&six);
  EXPECT_FALSE(Mentions(file, u"Rows"));
  EXPECT_FALSE(Mentions(file, u"Options"));
  EXPECT_TRUE(Mentions(file, u"Tag"));
  auto copy = Load(file);
  auto* w = static_cast<TWidget*>(copy.get());
  EXPECT_EQ(w->GetRows(), 4);
  EXPECT_TRUE(w->GetOptions() == (TOptions{opOne, opTwo, opThree}));
  EXPECT_EQ(w->GetTag(), 3);
}

TEST_F(FilerTest, ReadingIntoAnInstanceKeepsItsOwnPartsAndUnstoredValues) {
  TFramedWidget source(nullptr);
  source.Frame->SetCaption(u"framed");
  source.SetCaption(u"outer");
  std::vector<BYTE> file = Save(&source);

  TFramedWidget target(nullptr);
  target.SetRatio(7);  // stored as the default 0 in the file? no: not stored at all
  // The returned pointer is null here, so dropping it leaves target alone.
  Load(file, &target);
  EXPECT_EQ(target.GetComponentCount(), 1);  // the file's Frame was read into the existing one
  EXPECT_EQ(target.Frame->GetCaption(), u"framed");
  EXPECT_EQ(target.GetCaption(), u"outer");
  EXPECT_EQ(target.GetRatio(), 7);
  EXPECT_EQ(target.LoadedCalls, 1);
  // A part that existed before the read still gets its own Loaded call, once.
  EXPECT_EQ(target.Frame->LoadedCalls, 1);
}

TEST_F(FilerTest, UnknownPropertiesAndClassesFailOrAreSkippedOnRequest) {
  TWidget root(nullptr);
  root.SetCaption(u"kept");
  auto* child = new TWidget(&root);
  child->SetName(u"Child");
  child->SetCaption(u"child");
  std::vector<BYTE> file = Save(&root);
  // Rename the property "Caption" of the root to "Captio2" and the class of
  // the child to "TWidgeX": same lengths, so the file stays well-formed.
  auto patch = [&](const std::u16string& from, const std::u16string& to) {
    std::vector<BYTE> f = file;
    std::vector<BYTE> a, b;
    for (char16_t c : from) a.push_back(static_cast<BYTE>(c)), a.push_back(0);
    for (char16_t c : to) b.push_back(static_cast<BYTE>(c)), b.push_back(0);
    auto it = std::search(f.begin(), f.end(), a.begin(), a.end());
    EXPECT_NE(it, f.end());
    std::copy(b.begin(), b.end(), it);
    return f;
  };
  struct Case {
    std::vector<BYTE> bytes;
    std::u16string message;
  };
  // The second case starts as the intact file and gets its damage and its message in the block
  // below.
  std::vector<Case> cases{{patch(u"Caption", u"Captio2"), u"Property Captio2 does not exist"}, {file, u""}};
  {
    // the child's class: the second occurrence of "TWidget"
    std::vector<BYTE> a;
    for (char16_t c : std::u16string(u"TWidget")) a.push_back(static_cast<BYTE>(c)), a.push_back(0);
    auto first = std::search(cases[1].bytes.begin(), cases[1].bytes.end(), a.begin(), a.end());
    // Starting one byte past the first match keeps the search from finding the root's class name
    // again.
    auto second = std::search(first + 1, cases[1].bytes.end(), a.begin(), a.end());
    ASSERT_NE(second, cases[1].bytes.end());
    // The seventh letter has index 6 and two bytes per character, so its low byte is at 6 * 2 =
    // 12; "TWidget" becomes "TWidgeX".
    second[12] = 'X';
    cases[1].message = u"Class TWidgeX not found";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUtf8(c.message));
    try {
      // With no error handler the first problem ends the read as an exception.
      Load(c.bytes);
      ADD_FAILURE() << "no exception";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    TMemoryStream ms;
    ms.WriteBuffer(c.bytes.data(), static_cast<Int64>(c.bytes.size()));
    ms.SetPosition(0);
    TReader reader(&ms);
    std::vector<UnicodeString> errors;
    reader.OnError = [&](TReader*, const UnicodeString& m, bool& handled) {
      errors.push_back(m);
      // Marking the error handled tells the reader to skip the unknown item and carry on.
      handled = true;
    };
    std::unique_ptr<TComponent> loaded(reader.ReadRootComponent(nullptr));
    // Exactly one error: skipping a child of unknown class must not report the properties inside
    // it as well.
    EXPECT_EQ(errors, std::vector<UnicodeString>{c.message});
    // Ending at the last byte proves that the skipped part was consumed in full and reading did
    // not lose its place.
    EXPECT_EQ(ms.GetPosition(), ms.GetSize());
  }
}

TEST_F(FilerTest, BadValuesRaiseAndFreeWhatTheReaderMade) {
  TWidget source(nullptr);
  auto* a = new TWidget(&source);
  a->SetName(u"A");
  auto* b = new TWidget(&source);
  b->SetName(u"B");
  // The value must differ from the declared 6 to be stored, and be one the setter accepts until
  // the bytes are patched.
  b->SetRows(-1 + 2);  // 1, patched to -1 below
  std::vector<BYTE> file = Save(&source);
  // Rows of B: find the int64 value 1 after the name "Rows" (second occurrence).
  std::vector<BYTE> rows;
  for (char16_t c : std::u16string(u"Rows")) rows.push_back(static_cast<BYTE>(c)), rows.push_back(0);
  // Rows is stored by the source (4), by A (4) and by B (1), as none equals the declared 6. Three
  // searches, each starting one byte past the last match, therefore land on B's.
  auto it = std::search(file.begin(), file.end(), rows.begin(), rows.end());
  it = std::search(it + 1, file.end(), rows.begin(), rows.end());
  it = std::search(it + 1, file.end(), rows.begin(), rows.end());
  ASSERT_NE(it, file.end());
  // The name takes 4 * 2 = 8 bytes, so the value's type is at offset 8 and its eight bytes run
  // from 9 to 16. All bits set make -1 in a signed 64-bit integer.
  ASSERT_EQ(it[8], vaInt);
  std::memset(&it[9], 0xFF, 8);  // -1: the setter refuses it

  // A is read in full before B fails, so the reader has finished and unfinished components to
  // clean up, while the target itself is not the reader's to free.
  TWidget target(nullptr);
  try {
    Load(file, &target);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Error reading Rows: negative rows");
  }
  // The components made for A and B are gone; the target is usable.
  EXPECT_EQ(target.GetComponentCount(), 0);
  // Both flags have to be cleared on the failing path too, or the target would go on behaving as
  // if it were being read.
  EXPECT_FALSE(target.GetComponentState().Contains(csLoading));
  EXPECT_FALSE(target.GetComponentState().Contains(csReading));
}

TEST_F(FilerTest, DamagedFilesRaiseStreamErrorsAndNeverCrash) {
  TWidget root(nullptr);
  root.SetName(u"R");
  root.SetCaption(u"text");
  root.GetTitles()->Add(u"x");
  root.Document = {9, 8, 7};
  auto* child = new TWidget(&root);
  child->SetName(u"C");
  child->SetLink(&root);
  std::vector<BYTE> file = Save(&root);

  // Every truncation fails cleanly.
  for (std::size_t n = 0; n < file.size(); ++n) {
    std::vector<BYTE> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(Load(cut), EStreamError) << n;
  }
  // Every single damaged byte either loads or raises one of our exceptions.
  for (std::size_t i = 0; i < file.size(); ++i)
    for (BYTE v : {BYTE(0x00), BYTE(0x7F), BYTE(0xFF)}) {
      std::vector<BYTE> bad = file;
      bad[i] = v;
      try {
        // Whether the read succeeds is left open. An exception of another type is not caught here
        // and fails the test.
        Load(bad);
      } catch (const Exception&) {
      }
    }
  // A lying length is refused before anything is allocated.
  std::vector<BYTE> lying = {'V', 'F', 'R', 'M', 1, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  // The four bytes after the six of the header are a name's length, low byte first: 0x7FFFFFFF, or
  // 2,147,483,647 characters, with no text behind it.
  try {
    Load(lying);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Invalid stream format");
  }
  // Only the first letter differs from a valid header.
  EXPECT_THROW(Load({'X', 'F', 'R', 'M', 1, 0}), EReadError);
}

TEST_F(FilerTest, DeeplyNestedListsAndComponentsAreRefused) {
  // A defined list property nested far beyond any real use.
  std::vector<BYTE> file = {'V', 'F', 'R', 'M', 1, 0};
  // Appends a name as the format stores it: a 32-bit count of characters, low byte first, then two
  // bytes per character. The high byte is written as 0, so it suits plain ASCII names only.
  auto name = [&](const std::u16string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<BYTE>(n >> (8 * i)));
    for (char16_t c : s) file.push_back(static_cast<BYTE>(c)), file.push_back(0);
  };
  // A component begins with its class and its name, here empty, and then come its properties, each
  // a name followed by a value.
  name(u"TWidget");
  name(u"");
  name(u"Titles.Strings");
  // Each mark opens a list inside the one before and none is closed, so the depth reaches 10,000
  // unless the reader stops earlier.
  for (int i = 0; i < 10000; ++i) file.push_back(vaList);
  EXPECT_THROW(Load(file), EReadError);

  // Keeps the six header bytes and drops the rest, so the second file starts afresh.
  file.resize(6);
  // The empty third name stands where a property would, so the component has none and the next
  // round becomes its child. A level costs just 4 + 14 + 4 + 4 = 26 bytes, so a small file can ask
  // for very deep nesting.
  for (int i = 0; i < 10000; ++i) {
    name(u"TWidget");
    name(u"");
    name(u"");
  }
  EXPECT_THROW(Load(file), EReadError);
}
