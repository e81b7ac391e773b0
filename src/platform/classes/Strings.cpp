/*
 * Keeps lists of text lines, each with an object pointer beside it, in two layers. TStrings builds
 * assignment, name and value lookup, delimited text and loading and saving out of a few basic
 * operations such as Get, Insert and Delete; TStringList supplies those over FList and adds
 * sorting, binary search and change events. Text from a stream passes through LoadText, which
 * settles the encoding, to SetText, which splits it into lines; saving goes back through GetText.
 * Compound changes run between BeginUpdate and EndUpdate, whose nesting count lets the events fire
 * only at the outer edges. A sorted TStringList must stay in CompareStrings order, because Find
 * relies on it.
 */
#include "platform/classes/Strings.h"

#include <algorithm>
#include <string>

#include "platform/classes/Filer.h"
#include "platform/classes/Internal.h"
#include "platform/classes/Streams.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

using classes_detail::DecodeText;
using classes_detail::EncodeText;
using classes_detail::EncodingPreamble;
using classes_detail::WithValue;

// ---- letter case

// Letter case is folded by the runtime library's rules: a string list
// ignores case exactly as AnsiCompareText does.

// Letters first compare without case; of two strings that differ only in
// case, the one with the lower-case letter at the first difference sorts
// first ("abc" < "Abc" < "abd").
int CompareWithCase(const UnicodeString& a, const UnicodeString& b) {
  int r = AnsiCompareText(a, b);
  if (r != 0) return r;
  // Reached only when the strings are equal apart from case. For "abc" and "Abc" the first
  // difference is at 0, where 'a' is its own lower-case form, so the result is -1; with the
  // arguments swapped it is 1.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] == AnsiLowerChar(a[i]) ? -1 : 1;
  }
  return 0;
}

// Opens an update block for the lifetime of the guard.
class UpdateBlock {
 public:
  explicit UpdateBlock(TStrings& s) : FStrings(s) { FStrings.BeginUpdate(); }
  // Runs on an exception too, so a failed change cannot leave the update count raised and the
  // events silenced.
  ~UpdateBlock() { FStrings.EndUpdate(); }
  UpdateBlock(const UpdateBlock&) = delete;
  UpdateBlock& operator=(const UpdateBlock&) = delete;

 private:
  TStrings& FStrings;
};

// Doubles each quote inside the text, the form SplitDelimited undoes: a"b becomes "a""b".
UnicodeString QuotedStr(const UnicodeString& s, char16_t quote) {
  UnicodeString r(1, quote);
  for (char16_t c : s) {
    r += c;
    if (c == quote) r += quote;
  }
  r += quote;
  return r;
}

}  // namespace

// ================================================================ TStrings

void TStrings::Error(const char16_t* Msg, int Data) { throw EStringListError(WithValue(Msg, Data)); }

// Does not return: Error throws, so code after a failed index check is not reached.
void TStrings::IndexError(int Index) { Error(u"List index out of bounds", Index); }

// The base class stores no objects. GetObject answers nil and PutObject ignores its argument, so
// the methods that carry objects along also work for a descendant that holds text only.
TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

void TStrings::Put(int Index, const UnicodeString& S) {
  // Fetched first, because Delete takes the object away together with the line.
  TObject* object = GetObject(Index);
  UpdateBlock block(*this);
  Delete(Index);
  InsertObject(Index, S, object);
}

void TStrings::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

int TStrings::Add(const UnicodeString& S) {
  int index = GetCount();
  Insert(index, S);
  return index;
}

int TStrings::AddObject(const UnicodeString& S, TObject* AObject) {
  int index = Add(S);
  // Uses the index Add returned instead of assuming the end, since a descendant may choose another
  // place for the line.
  PutObject(index, AObject);
  return index;
}

void TStrings::AddStrings(TStrings* Strings) {
  if (Strings == nullptr) return;
  UpdateBlock block(*this);
  // Count read once: adding a list to itself doubles it.
  int n = Strings->GetCount();
  for (int i = 0; i < n; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

// Only the strings are streamed, not their objects. The last argument is false for an empty list,
// which has nothing to store.
void TStrings::DefineProperties(TFiler* Filer) {
  Filer->DefineProperty(
      u"Strings",
      [this](TReader* Reader) {
        BeginUpdate();
        try {
          Clear();
          Reader->ReadListBegin();
          while (!Reader->EndOfList()) Add(Reader->ReadString());
          Reader->ReadListEnd();
        } catch (...) {
          // The update block is closed once on either way out: here before the exception passes
          // on, or after the try block when reading succeeded.
          EndUpdate();
          throw;
        }
        EndUpdate();
      },
      [this](TWriter* Writer) {
        Writer->WriteListBegin();
        for (int i = 0; i < GetCount(); ++i) Writer->WriteString(Get(i));
        Writer->WriteListEnd();
      },
      GetCount() > 0);
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TStrings*>(Source)) {
    // Without this test, Clear would empty the source before its lines were copied.
    if (source == this) return;
    UpdateBlock block(*this);
    Clear();
    FNameValueSeparator = source->FNameValueSeparator;
    FQuoteChar = source->FQuoteChar;
    FDelimiter = source->FDelimiter;
    FStrictDelimiter = source->FStrictDelimiter;
    AddStrings(source);
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::Exchange(int Index1, int Index2) {
  UpdateBlock block(*this);
  // Both lines are fetched before the first write, so a bad index raises while the list is
  // unchanged. Index2 is written last; until then its object can still be read from the list.
  UnicodeString s = Get(Index1);
  TObject* o = GetObject(Index1);
  UnicodeString s2 = Get(Index2);
  Put(Index1, s2);
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  // Both indexes are checked before the line is taken out, so a bad target
  // never loses it.
  int count = GetCount();
  if (CurIndex < 0 || CurIndex >= count) IndexError(CurIndex);
  if (NewIndex < 0 || NewIndex >= count) IndexError(NewIndex);
  UpdateBlock block(*this);
  UnicodeString s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  Delete(CurIndex);
  // NewIndex counts in the list without the moved line, which makes it the line's final index.
  // Moving 0 to 2 in A, B, C, D leaves B, C, D after the deletion and gives B, C, A, D.
  InsertObject(NewIndex, s, o);
}

int TStrings::IndexOf(const UnicodeString& S) const {
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

// Finds the first line whose text before the first separator matches Name by the list's own
// comparison. Lines without a separator are passed over, even when their whole text equals Name.
int TStrings::IndexOfName(const UnicodeString& Name) const {
  for (int i = 0, n = GetCount(); i < n; ++i) {
    UnicodeString s = Get(i);
    std::size_t p = s.find(FNameValueSeparator);
    if (p != UnicodeString::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0, n = GetCount(); i < n; ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

// Compares the text exactly, case included, whatever rule CompareStrings follows; the objects are
// not compared.
bool TStrings::Equals(const TStrings* Strings) const {
  if (Strings == nullptr) return false;
  int n = GetCount();
  if (n != Strings->GetCount()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::BeginUpdate() {
  // The state changes while the count is still 0, and EndUpdate lowers the count before its own
  // call. TStringList needs this order: Changing and Changed stay silent at any other count.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count never drops below 0.
  if (FUpdateCount == 0) return;
  --FUpdateCount;
  if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  return AnsiCompareText(S1, S2);
}

UnicodeString TStrings::Names(int Index) const {
  UnicodeString s = Get(Index);
  std::size_t p = s.find(FNameValueSeparator);
  return p == UnicodeString::npos ? UnicodeString() : s.substr(0, p);
}

UnicodeString TStrings::Values(const UnicodeString& Name) const {
  int i = IndexOfName(Name);
  if (i < 0) return UnicodeString();
  UnicodeString s = Get(i);
  // The separator is sure to be found, as IndexOfName returns only lines that have one. The value
  // starts after the first: "a=b=c" gives "b=c" for "a".
  return s.substr(s.find(FNameValueSeparator) + 1);
}

// An empty Value removes the line, so a name is not kept with nothing after it. For an unknown
// name an empty line is added first, and Put then fills it.
void TStrings::SetValue(const UnicodeString& Name, const UnicodeString& Value) {
  int i = IndexOfName(Name);
  if (!Value.empty()) {
    if (i < 0) i = Add(UnicodeString());
    Put(i, Name + FNameValueSeparator + Value);
  } else if (i >= 0) {
    Delete(i);
  }
}

UnicodeString TStrings::ValueFromIndex(int Index) const {
  if (Index < 0) return UnicodeString();
  UnicodeString s = Get(Index);
  std::size_t p = s.find(FNameValueSeparator);
  return p == UnicodeString::npos ? UnicodeString() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const UnicodeString& Value) {
  if (!Value.empty()) {
    // A negative index appends a line. Its name is empty, so the value "x" is stored as "=x".
    if (Index < 0) Index = Add(UnicodeString());
    Put(Index, Names(Index) + FNameValueSeparator + Value);
  } else if (Index >= 0) {
    Delete(Index);
  }
}

// The last line gets a line break too. One empty line therefore gives "\r\n" and differs from an
// empty list, which gives an empty text.
UnicodeString TStrings::GetText() const {
  UnicodeString result;
  for (int i = 0, n = GetCount(); i < n; ++i) {
    result += Get(i);
    result += u"\r\n";
  }
  return result;
}

void TStrings::SetText(const UnicodeString& Text) {
  UpdateBlock block(*this);
  Clear();
  std::size_t p = 0, n = Text.size();
  while (p < n) {
    std::size_t start = p;
    while (p < n && Text[p] != u'\r' && Text[p] != u'\n') ++p;
    Add(Text.substr(start, p - start));
    // CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", "" and "b". A break at the very
    // end adds no empty line, so the output of GetText reads back with the same number of lines.
    if (p < n && Text[p] == u'\r') ++p;
    if (p < n && Text[p] == u'\n') ++p;
  }
}

UnicodeString TStrings::GetDelimitedText() const { return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter); }

void TStrings::SetDelimitedText(const UnicodeString& Value) { SplitDelimited(Value, FDelimiter, FQuoteChar, FStrictDelimiter); }

// The comma and the double quote are fixed here, but FStrictDelimiter still decides whether blanks
// separate items.
UnicodeString TStrings::GetCommaText() const { return JoinDelimited(u',', u'"', FStrictDelimiter); }

void TStrings::SetCommaText(const UnicodeString& Value) { SplitDelimited(Value, u',', u'"', FStrictDelimiter); }

UnicodeString TStrings::JoinDelimited(char16_t Delimiter, char16_t Quote, bool Strict) const {
  int n = GetCount();
  // An empty result would read back as no lines at all; a pair of quotes reads back as one empty
  // line.
  if (n == 1 && Get(0).empty()) return UnicodeString(2, Quote);
  UnicodeString result;
  for (int i = 0; i < n; ++i) {
    UnicodeString s = Get(i);
    // Quotes an item that SplitDelimited would otherwise break up or misread. Unless Strict is
    // set, blanks and control characters separate items too, so "a b" is quoted then and left bare
    // in strict mode.
    bool quote = std::any_of(s.begin(), s.end(), [&](char16_t c) {
      return c == Quote || c == Delimiter || c == 0 || (!Strict && c <= u' ');
    });
    if (i > 0) result += Delimiter;
    result += quote ? QuotedStr(s, Quote) : s;
  }
  return result;
}

void TStrings::SplitDelimited(const UnicodeString& Value, char16_t Delimiter, char16_t Quote, bool Strict) {
  UpdateBlock block(*this);
  Clear();
  const std::size_t n = Value.size();
  // Outside strict mode, characters up to the space separate items, and blanks around a delimiter
  // belong to it: both "a b" and "a , b" give two items.
  auto isBlank = [Strict](char16_t c) { return !Strict && c <= u' '; };
  std::size_t p = 0;
  while (p < n && isBlank(Value[p])) ++p;
  while (p < n) {
    UnicodeString s;
    if (Value[p] == Quote) {
      // A quoted item: doubled quotes stand for one; an unterminated item
      // runs to the end of the text.
      ++p;
      while (p < n) {
        if (Value[p] == Quote) {
          if (p + 1 < n && Value[p + 1] == Quote) {
            s += Quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += Value[p++];
      }
    } else {
      std::size_t start = p;
      while (p < n && Value[p] != Delimiter && (Strict || Value[p] > u' ')) ++p;
      s = Value.substr(start, p - start);
    }
    Add(s);
    while (p < n && isBlank(Value[p])) ++p;
    if (p < n && Value[p] == Delimiter) {
      // The loop ends with the text, so this last item has to be added here: "a," gives "a" and
      // "". The text "," gives two empty items, one from the loop and one from this line.
      if (p + 1 == n) Add(UnicodeString());  // a delimiter at the very end adds an empty item
      do ++p;
      while (p < n && isBlank(Value[p]));
    }
  }
}

void TStrings::LoadText(TStream* Stream, const TEncoding* Forced) {
  // Loading starts at the stream's position, not at its beginning. Sizes above what an int can
  // count are refused, because Read takes its count as an int.
  Int64 size = Stream->GetSize() - Stream->GetPosition();
  if (size < 0) size = 0;
  if (size > 0x7FFFFFFF) throw EReadError(u"Stream read error");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  int got = Stream->Read(bytes.data(), static_cast<int>(size));
  // A short read is not an error; the text is made from the bytes that arrived.
  bytes.resize(static_cast<std::size_t>(std::max(got, 0)));

  TEncoding encoding = TEncoding::Default;
  std::size_t skip = 0;
  if (Forced != nullptr) {
    encoding = *Forced;
    std::string pre = EncodingPreamble(encoding);
    // The mark of a forced encoding is skipped if present, so it does not become part of the first
    // line. Marks of other encodings are not looked for.
    if (!pre.empty() && bytes.compare(0, pre.size(), pre) == 0) skip = pre.size();
  } else {
    for (TEncoding e : {TEncoding::UTF8, TEncoding::Unicode, TEncoding::BigEndianUnicode}) {
      std::string pre = EncodingPreamble(e);
      if (bytes.compare(0, pre.size(), pre) == 0) {
        encoding = e;
        skip = pre.size();
        break;
      }
    }
  }
  // Decoding comes before the list is touched, so an exception raised by it leaves the old lines
  // in place.
  UnicodeString text = DecodeText(std::string_view(bytes).substr(skip), encoding);
  UpdateBlock block(*this);
  SetText(text);
  // Remembered for SaveToStream without an encoding, which then writes the form that was loaded.
  // It is set before the update block closes, so an OnChange handler already sees it.
  FEncoding = encoding;
}

void TStrings::LoadFromStream(TStream* Stream) { LoadText(Stream, nullptr); }

void TStrings::LoadFromStream(TStream* Stream, TEncoding Encoding) { LoadText(Stream, &Encoding); }

void TStrings::SaveToStream(TStream* Stream) const { SaveToStream(Stream, FEncoding); }

void TStrings::SaveToStream(TStream* Stream, TEncoding Encoding) const {
  std::string bytes = EncodingPreamble(Encoding) + EncodeText(GetText(), Encoding);
  Stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TStrings::LoadFromFile(const UnicodeString& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TStrings::LoadFromFile(const UnicodeString& FileName, TEncoding Encoding) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file, Encoding);
}

void TStrings::SaveToFile(const UnicodeString& FileName) const {
  TFileStream file(FileName, fmCreate);
  SaveToStream(&file);
}

void TStrings::SaveToFile(const UnicodeString& FileName, TEncoding Encoding) const {
  TFileStream file(FileName, fmCreate);
  SaveToStream(&file, Encoding);
}

// ============================================================= TStringList

TStringList::~TStringList() {
  // With both handlers empty, Changing and Changed call nothing while the rest of the object is
  // taken down.
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
}

void TStringList::Changed() {
  if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  return FCaseSensitive ? CompareWithCase(S1, S2) : AnsiCompareText(S1, S2);
}

UnicodeString TStringList::Get(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FString;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return FList[static_cast<std::size_t>(Index)].FObject;
}

void TStringList::Put(int Index, const UnicodeString& S) {
  // New text could break the sort order. PutObject has no such test, as objects play no part in
  // the order.
  if (FSorted) throw EStringListError(u"Operation not allowed on sorted list");
  CheckIndex(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FString = S;
  Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].FObject = AObject;
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list changes nothing and fires no events.
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Insert(int Index, const UnicodeString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  if (FSorted) throw EStringListError(u"Operation not allowed on sorted list");
  // Index may equal the count, which appends; CheckIndex would refuse that.
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  InsertItem(Index, S, AObject);
}

// Does not test FSorted or the index: InsertObject has checked both, and AddObject passes the
// place Find gave or the end.
void TStringList::InsertItem(int Index, const UnicodeString& S, TObject* AObject) {
  Changing();
  FList.insert(FList.begin() + Index, TStringItem{S, AObject});
  Changed();
}

int TStringList::AddObject(const UnicodeString& S, TObject* AObject) {
  int index;
  if (!FSorted) {
    index = GetCount();
  } else if (Find(S, index)) {
    // The existing line's index is returned and AObject is not stored. With dupAccept neither test
    // applies, and the new line goes in front of its equals. An unsorted list takes duplicates
    // whatever FDuplicates says.
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EStringListError(u"String list does not allow duplicates");
  }
  InsertItem(index, S, AObject);
  return index;
}

// Neither checks the indexes nor fires events, since sorting calls it many times within one
// Changing and Changed pair.
void TStringList::ExchangeItems(int Index1, int Index2) {
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  Changing();
  ExchangeItems(Index1, Index2);
  Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
  // The inherited Move deletes the line before InsertObject would refuse it on a sorted list;
  // raising here keeps the line.
  if (CurIndex != NewIndex && FSorted) throw EStringListError(u"Operation not allowed on sorted list");
  TStrings::Move(CurIndex, NewIndex);
}

int TStringList::IndexOf(const UnicodeString& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int index;
  return Find(S, index) ? index : -1;
}

// Binary search, valid only while the list is in CompareStrings order. When S is missing, Index is
// where it belongs: "b" in "a", "c" gives 1.
bool TStringList::Find(const UnicodeString& S, int& Index) const {
  bool found = false;
  int L = 0, H = GetCount() - 1;
  while (L <= H) {
    int I = L + (H - L) / 2;
    int c = CompareStrings(FList[static_cast<std::size_t>(I)].FString, S);
    if (c < 0) {
      L = I + 1;
    } else {
      H = I - 1;
      if (c == 0) {
        found = true;
        // Setting L above H ends the search at any match. With dupAccept it goes on to the left
        // until Index is the first equal line: in "b", "b", "b" it gives 0, where the other modes
        // stop at 1.
        if (FDuplicates != dupAccept) L = I;
      }
    }
  }
  Index = L;
  return found;
}

void TStringList::SortItems(const TStringListSortCompare& Compare) {
  if (GetCount() < 2) return;
  Changing();
  // Compare receives positions, not lines, and so reads the list as it stands at that moment of
  // the sort.
  classes_detail::QuickSortIndexes(
      0, GetCount() - 1, [&](int i, int j) { return Compare(this, i, j); },
      [&](int i, int j) { ExchangeItems(i, j); });
  Changed();
}

void TStringList::CustomSort(TStringListSortCompare Compare) {
  // Ignored on a sorted list, since another order would make Find miss lines.
  if (!FSorted && Compare) SortItems(Compare);
}

void TStringList::Sort() {
  CustomSort([](TStringList* list, int i, int j) {
    return list->CompareStrings(list->FList[static_cast<std::size_t>(i)].FString,
                                list->FList[static_cast<std::size_t>(j)].FString);
  });
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Must come before FSorted is set, because CustomSort does nothing on a sorted list. Turning the
  // flag off leaves the lines in their present order.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  // A sorted list is sorted again by the new rule, so that Find keeps working.
  if (FSorted) {
    // Lowered for the sort, which CustomSort would otherwise skip. FCaseSensitive already has its
    // new value, so CompareStrings orders the lines by the new rule.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

}  // namespace plat
