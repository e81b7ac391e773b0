#pragma once
// String lists: the abstract TStrings and the concrete TStringList.
//
// Each line carries a string and an object pointer that the list never owns.
// Lookups (IndexOf, IndexOfName, Find, Values) ignore letter case unless a
// TStringList is made CaseSensitive; case is folded for ASCII, Latin-1,
// Latin Extended-A, Greek, Cyrillic and full-width Latin letters; other
// characters (Chinese among them) compare by code unit. Sorting orders by the
// lower-cased code units; with CaseSensitive, strings that differ only in case
// put the lower-case letter first ("a" < "A" < "b"). The case table is fixed,
// independent of the process locale.
//
// Text: GetText joins the lines with CR LF after every line; SetText splits
// at CR LF, LF or CR (a final line break adds no empty line).
//
// Files and streams hold the text as ANSI (the system code page, no byte
// order mark), UTF-8 with its mark, or UTF-16 (little or big endian) with its
// mark. Loading without a given encoding recognises the mark and takes ANSI
// when there is none; the list remembers the encoding it loaded, and saving
// without a given encoding uses it again (ANSI for a list never loaded).

#include <functional>
#include <vector>

#include "platform/classes/Encoding.h"
#include "platform/classes/Events.h"
#include "platform/classes/Object.h"

namespace plat {

class TStream;
class TStringList;

enum TDuplicates { dupIgnore, dupAccept, dupError };

// Compares the items at two indexes of a list: negative, 0 or positive as the
// first sorts before, with or after the second.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStrings : public TPersistent {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // --- the operations a descendant provides
  virtual int GetCount() const = 0;
  virtual UnicodeString Get(int Index) const = 0;
  virtual TObject* GetObject(int Index) const;
  virtual void Put(int Index, const UnicodeString& S);
  virtual void PutObject(int Index, TObject* AObject);
  virtual void Clear() = 0;
  virtual void Delete(int Index) = 0;
  virtual void Insert(int Index, const UnicodeString& S) = 0;
  virtual void InsertObject(int Index, const UnicodeString& S, TObject* AObject);

  // --- adding, finding, moving
  virtual int Add(const UnicodeString& S);
  virtual int AddObject(const UnicodeString& S, TObject* AObject);
  void Append(const UnicodeString& S) { Add(S); }
  virtual void AddStrings(TStrings* Strings);
  void Assign(TPersistent* Source) override;
  // Form files store the lines as the list property "Strings".
  void DefineProperties(TFiler* Filer) override;
  virtual void Exchange(int Index1, int Index2);
  // Moves the line at CurIndex to NewIndex; both must be valid indexes.
  virtual void Move(int CurIndex, int NewIndex);
  virtual int IndexOf(const UnicodeString& S) const;
  int IndexOfName(const UnicodeString& Name) const;
  int IndexOfObject(TObject* AObject) const;
  // Same count and the same strings, letter case counting.
  bool Equals(const TStrings* Strings) const;

  UnicodeString Strings(int Index) const { return Get(Index); }

  // --- update blocks: OnChange-style notifications wait for the outermost
  // EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  int GetUpdateCount() const { return FUpdateCount; }

  // --- name=value lines. The name is the text before the first
  // NameValueSeparator (empty for a line without one).
  UnicodeString Names(int Index) const;
  UnicodeString GetName(int Index) const { return Names(Index); }
  UnicodeString Values(const UnicodeString& Name) const;
  UnicodeString GetValue(const UnicodeString& Name) const { return Values(Name); }
  // Sets the value of the line of that name, adding a line when there is
  // none; an empty value deletes the line.
  void SetValue(const UnicodeString& Name, const UnicodeString& Value);
  // The text after the separator; empty for a line without separator.
  UnicodeString ValueFromIndex(int Index) const;
  UnicodeString GetValueFromIndex(int Index) const { return ValueFromIndex(Index); }
  void SetValueFromIndex(int Index, const UnicodeString& Value);
  char16_t GetNameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(char16_t C) { FNameValueSeparator = C; }

  // --- whole text
  virtual UnicodeString GetText() const;
  virtual void SetText(const UnicodeString& Text);

  // --- delimited text: items joined by Delimiter; an item holding the
  // delimiter, the quote character or (unless StrictDelimiter) a blank or
  // control character is quoted, with inner quotes doubled. Reading splits at
  // the delimiter and, unless StrictDelimiter, at blanks too. CommaText is
  // the same with ',' and '"' whatever Delimiter and QuoteChar say.
  UnicodeString GetDelimitedText() const;
  void SetDelimitedText(const UnicodeString& Value);
  UnicodeString GetCommaText() const;
  void SetCommaText(const UnicodeString& Value);
  char16_t GetDelimiter() const { return FDelimiter; }
  void SetDelimiter(char16_t C) { FDelimiter = C; }
  char16_t GetQuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char16_t C) { FQuoteChar = C; }
  bool GetStrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }

  // --- streams and files
  virtual void LoadFromStream(TStream* Stream);
  virtual void LoadFromStream(TStream* Stream, TEncoding Encoding);
  virtual void SaveToStream(TStream* Stream) const;
  virtual void SaveToStream(TStream* Stream, TEncoding Encoding) const;
  void LoadFromFile(const UnicodeString& FileName);
  void LoadFromFile(const UnicodeString& FileName, TEncoding Encoding);
  void SaveToFile(const UnicodeString& FileName) const;
  void SaveToFile(const UnicodeString& FileName, TEncoding Encoding) const;
  // The encoding of the last load (Default before any).
  TEncoding GetEncoding() const { return FEncoding; }

 protected:
  // Called when the update count leaves or returns to 0.
  virtual void SetUpdateState(bool Updating);
  // The comparison of IndexOf, IndexOfName and Values: letter case ignored.
  virtual int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const;
  // Raises EStringListError with "<Msg> (<Data>)".
  [[noreturn]] static void Error(const char16_t* Msg, int Data);
  [[noreturn]] static void IndexError(int Index);

 private:
  void LoadText(TStream* Stream, const TEncoding* Forced);
  UnicodeString JoinDelimited(char16_t Delimiter, char16_t Quote, bool Strict) const;
  void SplitDelimited(const UnicodeString& Value, char16_t Delimiter, char16_t Quote, bool Strict);

  int FUpdateCount = 0;
  char16_t FDelimiter = u',';
  char16_t FQuoteChar = u'"';
  char16_t FNameValueSeparator = u'=';
  bool FStrictDelimiter = false;
  TEncoding FEncoding = TEncoding::Default;
};

class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;

  int GetCount() const override { return static_cast<int>(FList.size()); }
  UnicodeString Get(int Index) const override;
  TObject* GetObject(int Index) const override;
  // Raises EStringListError "Operation not allowed on sorted list" on a
  // sorted list.
  void Put(int Index, const UnicodeString& S) override;
  void PutObject(int Index, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const UnicodeString& S) override;
  void InsertObject(int Index, const UnicodeString& S, TObject* AObject) override;
  // On a sorted list the line goes to its sorted place; a duplicate is then
  // ignored (dupIgnore, returning the existing index), added (dupAccept) or
  // refused with EStringListError "String list does not allow duplicates"
  // (dupError).
  int AddObject(const UnicodeString& S, TObject* AObject) override;
  int Add(const UnicodeString& S) override { return AddObject(S, nullptr); }
  void Exchange(int Index1, int Index2) override;
  void Move(int CurIndex, int NewIndex) override;
  int IndexOf(const UnicodeString& S) const override;

  // Binary search; true when found. Index receives the position of the match
  // (the first of equal strings unless duplicates are accepted) or where S
  // would be inserted.
  virtual bool Find(const UnicodeString& S, int& Index) const;
  // Sorts an unsorted list (a sorted one already is).
  virtual void Sort();
  virtual void CustomSort(TStringListSortCompare Compare);

  bool GetSorted() const { return FSorted; }
  void SetSorted(bool Value);
  TDuplicates GetDuplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  // Fired before and after every change, or once around an update block.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const override;
  void InsertItem(int Index, const UnicodeString& S, TObject* AObject);
  void ExchangeItems(int Index1, int Index2);

 private:
  struct TStringItem {
    UnicodeString FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(int Index) const;
  void SortItems(const TStringListSortCompare& Compare);

  std::vector<TStringItem> FList;
  bool FSorted = false;
  bool FCaseSensitive = false;
  TDuplicates FDuplicates = dupIgnore;
};

}  // namespace plat
