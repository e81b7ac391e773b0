// The application, its workbooks, sheets and pictures.

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/spreadsheet/SheetModel.h"
#include "platform/spreadsheet/SpreadsheetObjects.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/SysUtils.h"

namespace plat {

// Turns the literals of a member table into strings. The callers keep the result in a function
// static, so each table is built once, on first use.
std::vector<UnicodeString> XlsMembers(std::initializer_list<const char16_t*> Names) {
  std::vector<UnicodeString> v;
  for (auto n : Names) v.emplace_back(n);
  return v;
}

// For tables whose positions are also numbers in an enum: the count must match the list, or the
// first call throws. It catches a name added on one side only, but not two names in the wrong
// order.
std::vector<UnicodeString> XlsMembers(int Count, std::initializer_list<const char16_t*> Names) {
  if (static_cast<std::size_t>(Count) != Names.size()) throw std::logic_error("member table and numbers differ");
  return XlsMembers(Names);
}

// The counter goes up before it is used and is not tied to how many books are open, so closing a
// book does not free its title for the next one. The new book becomes the active one, and the
// title serves as its name until it gets a file name.
std::shared_ptr<TXlsBookState> TXlsAppState::NewBook() {
  auto b = std::make_shared<TXlsBookState>();
  b->Book = std::make_unique<TXlsWorkbook>();
  b->Title = u"Book" + IntToStr(++BookCounter);
  Books.push_back(b);
  Active = b;
  return b;
}

namespace {

// Marked noreturn so that callers can end a branch with it and need no return value after it.
[[noreturn]] void Fail(const UnicodeString& Text) { throw EOleError(Text); }

// Checks a new name for the sheet self before anything is changed. The length counts UTF-16 units,
// so a character outside the basic plane takes two of the 31.
void CheckSheetName(const TXlsWorkbook& book, const TXlsSheet* self, const UnicodeString& name) {
  if (name.empty() || name.size() > 31) Fail(u"A sheet name has 1 to 31 characters");
  for (char16_t c : name)
    if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\')
      Fail(u"A sheet name cannot hold [ ] : * ? / \\");
  // A match on the sheet itself is no clash, so giving a sheet the name it already has passes.
  int i = book.SheetIndex(name);
  if (i >= 0 && book.Sheets[static_cast<size_t>(i)].get() != self) Fail(u"That sheet name is taken: " + name);
}

// Compares by identity, not by name. The answer is -1 for a sheet that is no longer in the book,
// which can happen because sheet objects keep a deleted sheet's model alive.
int IndexOfSheet(const TXlsWorkbook& book, const TXlsSheet* s) {
  for (size_t i = 0; i < book.Sheets.size(); ++i)
    if (book.Sheets[i].get() == s) return static_cast<int>(i);
  return -1;
}

// A sheet by a 1-based number or a name.
std::shared_ptr<TXlsSheet> SheetByArg(const TXlsWorkbook& book, const OleVariant& a) {
  // Text is always taken as a name: "2" looks for a sheet called 2, not for the second sheet.
  if (!a.IsObject() && VarIsStr(a.Value())) {
    int i = book.SheetIndex(a.Value().AsString());
    if (i < 0) Fail(u"No sheet named " + a.Value().AsString());
    return book.Sheets[static_cast<size_t>(i)];
  }
  if (a.IsObject() || a.IsEmpty()) Fail(u"A sheet number or name was expected");
  double d = a.Value().AsDouble();
  // Written as a negated range test so that NaN, for which each comparison is false, fails too.
  // The test comes before the cast, and the cast drops any fraction: with three sheets 2.9 gives
  // the second one, at index 1, while 3.5 is out of range.
  if (!(d >= 1 && d <= static_cast<double>(book.Sheets.size()))) Fail(u"Subscript out of range");
  return book.Sheets[static_cast<size_t>(d) - 1];
}

// Keeps three pieces of state in step: the book's active sheet, the application's active book and
// the selection. The lookup comes first, so a deleted sheet fails before any of them has changed.
// The selection restarts at a default area, with -1 for no picture.
void SelectSheet(const TXlsPlace& p) {
  int i = IndexOfSheet(p.Model(), p.Sheet.get());
  if (i < 0) Fail(u"The sheet has been deleted");
  p.Model().ActiveSheet = i;
  p.App->Active = p.Book;
  p.App->Selection = TXlsSelection{p.Book, p.Sheet, TXlsArea{}, -1};
}

// ---- Sheets collection ----

class TSheetsObject : public TAutoObject {
 public:
  explicit TSheetsObject(TXlsPlace Place) : P(std::move(Place)) {}
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"Count", u"Item", u"Add"});
    return m;
  }
  // Answers a member by its name. The last one, Add, has no test of its own: a name put into the
  // table without a branch above would run Add.
  OleVariant Member(const UnicodeString& Name, WORD, const TOleArgs& Args) override {
    auto& book = P.Model();
    if (IsName(Name, u"Count")) return static_cast<int>(book.Sheets.size());
    if (IsName(Name, u"Item")) return NewSheetObject({P.App, P.Book, SheetByArg(book, Arg(Args, 0))});
    // Add: a new sheet before the selected one, which it becomes. A book
    // holds no more sheets than it can be read back with.
    if (book.Sheets.size() >= XlsReadLimits().MaxSheets)
      Fail(u"Add method of Sheets class failed: a workbook holds at most " +
           IntToStr(static_cast<int>(XlsReadLimits().MaxSheets)) + u" sheets");
    auto s = std::make_shared<TXlsSheet>(book.NewSheetName());
    // The new sheet takes the index of the active one, which moves right with those after it. With
    // sheets A, B, C and B active, at is 1 and the order becomes A, new, B, C.
    int at = std::clamp(book.ActiveSheet, 0, static_cast<int>(book.Sheets.size()));
    book.Sheets.insert(book.Sheets.begin() + at, s);
    book.ActiveSheet = at;
    P.Changed();
    TXlsPlace np{P.App, P.Book, s};
    SelectSheet(np);
    return NewSheetObject(np);
  }

 private:
  TXlsPlace P;
};

// ---- Worksheet ----

class TSheetObject : public TAutoObject {
 public:
  // P refers to the place that FPlace owns, so FPlace must stay declared before P: members are
  // initialised in the order of their declaration.
  explicit TSheetObject(TXlsPlace Place) : FPlace(std::make_shared<const TXlsPlace>(std::move(Place))), P(*FPlace) {}
  // The members in the order of their table.
  enum : int {
    // Dispatch compares its Id with these numbers, so a new member needs the same position here
    // and in MemberNames. sPictures must stay last, since the table's size is checked against
    // sPictures + 1, now 12.
    sName, sIndex, sSelect, sActivate, sDelete, sMove, sCells, sColumns, sRows, sRange, sUsedRange, sPictures
  };
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers(sPictures + 1, {u"Name", u"Index", u"Select", u"Activate", u"Delete", u"Move",
                                                     u"Cells", u"Columns", u"Rows", u"Range", u"UsedRange",
                                                     u"Pictures"});
    return m;
  }
  OleVariant Dispatch(int Id, WORD Flags, const TOleArgs& Args) override;
  const std::shared_ptr<TXlsSheet>& Sheet() const { return P.Sheet; }
  const TXlsPlace& Place() const { return P; }

 private:
  // Puts this sheet before the one passed as an argument.
  OleVariant Move(const TOleArgs& Args);
  TXlsPlaceRef FPlace;  // shared with the ranges it makes
  const TXlsPlace& P;
};

// Runs the member whose table position is Id. Positions and sizes from callers count from 1, while
// the model and the areas count from 0, so each branch checks the range first and then takes one
// off.
OleVariant TSheetObject::Dispatch(int Id, WORD Flags, const TOleArgs& Args) {
  auto& book = P.Model();
  auto& s = *P.Sheet;
  if (Id == sName) {
    if (!IsPut(Flags)) return s.Name;
    UnicodeString n = TextArg(Args, 0);
    // Checked before the assignment, so a refused name leaves the old one in place.
    CheckSheetName(book, &s, n);
    s.Name = n;
    P.Changed();
    return {};
  }
  // A sheet that has been deleted answers 0, as its lookup gives -1.
  if (Id == sIndex) return IndexOfSheet(book, &s) + 1;
  if (Id == sSelect || Id == sActivate) {
    SelectSheet(P);
    return {};
  }
  if (Id == sDelete) {
    int i = IndexOfSheet(book, &s);
    if (i < 0) Fail(u"The sheet has been deleted");
    // Other code indexes Sheets with ActiveSheet without looking whether the list is empty, as the
    // ActiveSheet members do, so the last sheet has to stay.
    if (book.Sheets.size() < 2) Fail(u"A workbook must keep at least one sheet");
    book.Sheets.erase(book.Sheets.begin() + i);
    // Keeps the same sheet active when one before it goes: with three sheets and index 2 active,
    // deleting index 0 gives 1, the same sheet. If the active sheet itself goes, the next one
    // takes over its index, or the one before it when it was the last.
    if (book.ActiveSheet >= static_cast<int>(book.Sheets.size()) || book.ActiveSheet > i) --book.ActiveSheet;
    book.ActiveSheet = std::max(0, book.ActiveSheet);
    P.Changed();
    return {};
  }
  if (Id == sMove) return Move(Args);
  if (Id == sCells) {
    // Without arguments the range is the whole sheet. An area is given as top, left, bottom,
    // right, from 0 and with both ends included, so Cells(2, 3) becomes {1, 2, 1, 2}.
    if (Args.empty()) return NewRangeObject(FPlace, {0, 0, XlsMaxRows - 1, XlsMaxCols - 1});
    int r = IntArg(Args, 0), c = IntArg(Args, 1);
    if (r < 1 || r > XlsMaxRows || c < 1 || c > XlsMaxCols) Fail(u"Cell out of range");
    return NewRangeObject(FPlace, {r - 1, c - 1, r - 1, c - 1});
  }
  if (Id == sColumns) {
    // The area is the same as for Cells without arguments; the kind is what tells the range object
    // that it stands for columns.
    if (Args.empty()) return NewRangeObject(FPlace, {0, 0, XlsMaxRows - 1, XlsMaxCols - 1}, TRangeKind::Columns);
    int c = IntArg(Args, 0);
    if (c < 1 || c > XlsMaxCols) Fail(u"Column out of range");
    return NewRangeObject(FPlace, {0, c - 1, XlsMaxRows - 1, c - 1}, TRangeKind::Columns);
  }
  if (Id == sRows) {
    if (Args.empty()) return NewRangeObject(FPlace, {0, 0, XlsMaxRows - 1, XlsMaxCols - 1}, TRangeKind::Rows);
    int r = IntArg(Args, 0);
    if (r < 1 || r > XlsMaxRows) Fail(u"Row out of range");
    return NewRangeObject(FPlace, {r - 1, 0, r - 1, XlsMaxCols - 1}, TRangeKind::Rows);
  }
  if (Id == sRange) {
    TXlsArea a;
    UnicodeString t = TextArg(Args, 0);
    // Two corners are joined into one reference before parsing: "A1" and "C3" are read as "A1:C3".
    if (Args.size() > 1) t += u":" + TextArg(Args, 1);
    if (!XlsParseArea(t, a)) Fail(u"Method 'Range' of object 'Worksheet' failed: " + t);
    return NewRangeObject(FPlace, a);
  }
  // The area is worked out at the time of the call; the range object is handed that result.
  if (Id == sUsedRange) return NewRangeObject(FPlace, s.UsedArea());
  // Pictures: the collection.
  return NewPictureObject(P, -1);
}

// The target must be given as a sheet object. For anything else SheetOfObject gives null, which
// leaves to at -1 and fails, as does a sheet of another book.
OleVariant TSheetObject::Move(const TOleArgs& Args) {
  auto& book = P.Model();
  auto before = SheetOfObject(Arg(Args, 0));
  int from = IndexOfSheet(book, P.Sheet.get());
  int to = before ? IndexOfSheet(book, before.get()) : -1;
  if (from < 0 || to < 0) Fail(u"Move needs a sheet of the same workbook");
  auto keep = book.Sheets[static_cast<size_t>(from)];
  // The active sheet is remembered by pointer because its index may shift. With A, B, C and B
  // active, moving A before C gives B, A, C, and the active index goes from 1 to 0 while B stays
  // active.
  auto active = book.Sheets[static_cast<size_t>(book.ActiveSheet)];
  book.Sheets.erase(book.Sheets.begin() + from);
  to = IndexOfSheet(book, before.get());
  book.Sheets.insert(book.Sheets.begin() + to, keep);
  book.ActiveSheet = IndexOfSheet(book, active.get());
  P.Changed();
  return {};
}

// ---- Pictures ----

class TPictureObject : public TAutoObject {
 public:
  // One class serves both the collection and a single picture. Index is -1 for the collection,
  // else the picture's position in the sheet's list, from 0.
  TPictureObject(TXlsPlace Place, int Index) : P(std::move(Place)), FIndex(Index) {}
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"Count", u"Insert", u"Item", u"Select", u"ShapeRange", u"IncrementTop",
                                      u"IncrementLeft", u"Top", u"Left", u"Delete"});
    return m;
  }
  OleVariant Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) override;

 private:
  // Looks the picture up by position on each call rather than keeping a reference, since the list
  // may grow or shrink between calls and move its elements.
  TXlsPicture& Picture() {
    if (FIndex < 0 || FIndex >= static_cast<int>(P.Sheet->Pictures.size())) Fail(u"The picture is gone");
    return P.Sheet->Pictures[static_cast<size_t>(FIndex)];
  }
  OleVariant Insert(const UnicodeString& File);
  TXlsPlace P;
  int FIndex;  // -1: the sheet's collection
};

// Reads the whole file, checks its size and its first bytes, and only then adds the picture to the
// sheet, so a refused file changes nothing. The answer is an object for the new picture, the last
// in the list.
OleVariant TPictureObject::Insert(const UnicodeString& File) {
  std::ifstream in(UnicodeToUtf8(File), std::ios::binary);
  if (!in) Fail(u"Unable to get the Insert property of the Pictures class: " + File);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > XlsReadLimits().MaxPictureBytes) Fail(u"The picture is too large");
  // The format is told from the leading bytes, not from the file's extension. Each size test comes
  // first, so a short or empty file is never indexed past its end.
  bool png = bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P';
  bool jpeg = bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  bool bmp = bytes.size() > 54 && bytes[0] == 'B' && bytes[1] == 'M';
  if (!png && !jpeg && !bmp) Fail(u"The picture's format is not supported: " + File);
  TXlsPicture pic;
  pic.Data = std::move(bytes);
  // At the top-left cell of the selection on this sheet.
  const auto& sel = P.App->Selection;
  // A selection on another sheet, one whose sheet is gone, or a selected picture does not count;
  // the picture then keeps its default position.
  if (sel.Sheet.lock() == P.Sheet && sel.Picture < 0) {
    pic.Row = sel.Area.Top;
    pic.Col = sel.Area.Left;
  }
  P.Sheet->Pictures.push_back(std::move(pic));
  P.Changed();
  return NewPictureObject(P, static_cast<int>(P.Sheet->Pictures.size()) - 1);
}

OleVariant TPictureObject::Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) {
  // A negative index marks the collection, and this block always returns or fails, so the code
  // below it deals with a single picture.
  if (FIndex < 0) {
    if (IsName(Name, u"Count")) return static_cast<int>(P.Sheet->Pictures.size());
    if (IsName(Name, u"Insert")) return Insert(TextArg(Args, 0));
    if (IsName(Name, u"Item")) {
      int i = IntArg(Args, 0);
      // Item counts from 1 and the object's index from 0.
      if (i < 1 || i > static_cast<int>(P.Sheet->Pictures.size())) Fail(u"Subscript out of range");
      return NewPictureObject(P, i - 1);
    }
    Fail(u"Method '" + Name + u"' not supported by the Pictures collection");
  }
  auto& pic = Picture();
  if (IsName(Name, u"Select")) {
    // The selection holds the cell the picture is anchored at and also its index. The index, being
    // 0 or more, makes the application's Selection answer the picture and not a range.
    P.App->Selection = TXlsSelection{P.Book, P.Sheet, TXlsArea{pic.Row, pic.Col, pic.Row, pic.Col}, FIndex};
    return {};
  }
  // The shape range is another object for the same picture, so the moves made through it act on
  // that picture.
  if (IsName(Name, u"ShapeRange")) return NewPictureObject(P, FIndex);
  if (IsName(Name, u"IncrementTop") || IsName(Name, u"IncrementLeft")) {
    double d = Arg(Args, 0).IsObject() ? 0 : Arg(Args, 0).Value().AsDouble();
    // This must come before the clamp, which would let NaN through into the stored offset.
    if (!std::isfinite(d)) Fail(u"A distance was expected");
    double& off = IsName(Name, u"IncrementTop") ? pic.OffsetY : pic.OffsetX;
    // Offsets add up from call to call but stop at the anchor cell's edge: an offset of 10 moved
    // by -25 becomes 0, not -15.
    off = std::clamp(off + d, 0.0, 1e6);
    P.Changed();
    return {};
  }
  // The position is the sum of the rows above or the columns to the left of the anchor cell, plus
  // the picture's offset within it.
  if (IsName(Name, u"Top") || IsName(Name, u"Left")) {
    bool top = IsName(Name, u"Top");
    double base = 0;
    if (top)
      for (int r = 0; r < pic.Row; ++r) base += P.Sheet->RowHeight(r);
    else
      for (int c = 0; c < pic.Col; ++c) {
        double w = P.Sheet->ColWidth(c);
        // A column width is turned into a distance in steps: a width of 8 gives floor(56.5) + 5 =
        // 61, times 0.75 is 45.75. A width of zero or less must be caught first, or the added 5
        // would still count 3.75 for it.
        base += w <= 0 ? 0 : (std::floor(w * 7 + 0.5) + 5) * 0.75;
      }
    return base + (top ? pic.OffsetY : pic.OffsetX);
  }
  // Delete
  (void)Flags;
  P.Sheet->Pictures.erase(P.Sheet->Pictures.begin() + FIndex);
  FIndex = -2;
  P.Changed();
  return {};
}

// ---- Workbook ----

// The workbook's named styles: Count, Add(name), Item(name).
class TStylesObject : public TAutoObject {
 public:
  TStylesObject(std::shared_ptr<TXlsAppState> App, std::shared_ptr<TXlsBookState> Book)
      : FApp(std::move(App)), FBook(std::move(Book)) {}
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"Count", u"Add", u"Item"});
    return m;
  }
  // A numeric Item is settled first. What is left, Add and Item by name, shares one lookup, where
  // a hit is an error for Add and a miss is an error for Item.
  OleVariant Member(const UnicodeString& Name, WORD, const TOleArgs& Args) override {
    if (IsName(Name, u"Count")) return static_cast<int>(FBook->NamedStyles.size());
    // Item(n): the n-th named style, from 1.
    if (IsName(Name, u"Item") && !Arg(Args, 0).IsObject() && !Arg(Args, 0).IsEmpty() &&
        !VarIsStr(Arg(Args, 0).Value())) {
      const int i = IntArg(Args, 0);
      if (i < 1 || i > static_cast<int>(FBook->NamedStyles.size())) Fail(u"Subscript out of range");
      // The place has no sheet, because a named style belongs to the whole workbook.
      return NewStyleObject({FApp, FBook, nullptr}, FBook->NamedStyles[static_cast<size_t>(i - 1)]);
    }
    const UnicodeString name = TextArg(Args, 0);
    std::shared_ptr<TXlsNamedStyle> style = FindNamedStyle(*FBook, name);
    if (IsName(Name, u"Add")) {
      if (name.empty() || name.size() > 255 || style) Fail(u"Add method of Styles class failed");
      style = std::make_shared<TXlsNamedStyle>();
      style->Name = name;
      // A new style starts out from the first entry of the workbook's style table.
      style->Style = FBook->Book->Styles[0];
      FBook->NamedStyles.push_back(style);
      // The list keeps the order that Item(n) counts in, and the index finds a style by its
      // upper-case name. Both must be filled together, or a style could be counted but not found.
      FBook->NamedStyleIndex.emplace(UpperCase(name), style);
    } else if (!style) {
      Fail(u"Subscript out of range");
    }
    return NewStyleObject({FApp, FBook, nullptr}, style);
  }

 private:
  std::shared_ptr<TXlsAppState> FApp;
  std::shared_ptr<TXlsBookState> FBook;
};

// Each call for a workbook makes a new object of this class. The objects hold the shared state and
// no data of their own, so two objects for one book see each other's changes.
class TWorkbookObject : public TAutoObject {
 public:
  TWorkbookObject(std::shared_ptr<TXlsAppState> App, std::shared_ptr<TXlsBookState> Book)
      : FApp(std::move(App)), FBook(std::move(Book)) {}
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"Sheets", u"Worksheets", u"ActiveSheet", u"Name", u"FullName", u"Save",
                                      u"SaveAs", u"Saved", u"Close", u"Styles"});
    return m;
  }
  OleVariant Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) override {
    auto& book = *FBook->Book;
    if (IsName(Name, u"Sheets") || IsName(Name, u"Worksheets")) {
      if (Args.empty()) return OleVariant(new TSheetsObject({FApp, FBook, nullptr}));
      // Sheets(x) is a shortcut for the collection's Item(x) and takes the same number or name.
      return NewSheetObject({FApp, FBook, SheetByArg(book, Args[0])});
    }
    if (IsName(Name, u"ActiveSheet"))
      return NewSheetObject({FApp, FBook, book.Sheets[static_cast<size_t>(book.ActiveSheet)]});
    if (IsName(Name, u"Styles")) {
      if (Args.empty()) return OleVariant(new TStylesObject(FApp, FBook));
      std::shared_ptr<TXlsNamedStyle> style = FindNamedStyle(*FBook, TextArg(Args, 0));
      if (!style) Fail(u"Subscript out of range");
      return NewStyleObject({FApp, FBook, nullptr}, style);
    }
    // A book that has not been saved or loaded has no file name and answers its title instead.
    if (IsName(Name, u"Name")) return FBook->FileName.empty() ? FBook->Title : ExtractFileName(FBook->FileName);
    if (IsName(Name, u"FullName")) return FBook->FileName.empty() ? FBook->Title : FBook->FileName;
    if (IsName(Name, u"Save")) {
      if (FBook->FileName.empty()) Fail(u"The workbook has no file yet: use SaveAs");
      SaveXlsx(book, FBook->FileName);
      // Set after the write, so a write that throws leaves the flag as it was.
      FBook->Saved = true;
      return {};
    }
    if (IsName(Name, u"SaveAs")) {
      UnicodeString f = TextArg(Args, 0);
      if (f.empty()) Fail(u"SaveAs needs a file name");
      // The file is written before the name is taken over: if writing throws, the book keeps its
      // former name and a later Save still goes there.
      SaveXlsx(book, f);
      FBook->FileName = f;
      FBook->Saved = true;
      return {};
    }
    if (IsName(Name, u"Saved")) {
      // Saved can also be set by the caller; the flag is then changed without writing a file.
      if (!IsPut(Flags)) return FBook->Saved;
      FBook->Saved = Arg(Args, 0).Value().AsBoolean();
      return {};
    }
    // Close: unsaved changes are dropped.
    std::erase(FApp->Books, FBook);
    // If the closed book was the active one, the last in the list takes over, or none when the
    // list is empty. This object still holds the closed book's state, so its members go on
    // working.
    if (FApp->Active == FBook) FApp->Active = FApp->Books.empty() ? nullptr : FApp->Books.back();
    return {};
  }

 private:
  std::shared_ptr<TXlsAppState> FApp;
  std::shared_ptr<TXlsBookState> FBook;
};

// The open workbooks of one application, numbered from 1 in the order they were added to the list.
class TWorkbooksObject : public TAutoObject {
 public:
  explicit TWorkbooksObject(std::shared_ptr<TXlsAppState> App) : FApp(std::move(App)) {}
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"Count", u"Add", u"Open", u"Item", u"Close"});
    return m;
  }
  OleVariant Member(const UnicodeString& Name, WORD, const TOleArgs& Args) override {
    if (IsName(Name, u"Count")) return static_cast<int>(FApp->Books.size());
    if (IsName(Name, u"Add")) return NewWorkbookObject(FApp, FApp->NewBook());
    if (IsName(Name, u"Open")) {
      UnicodeString f = TextArg(Args, 0);
      // Loading comes before any change to the application, so a file that fails to load leaves
      // the list and the active book as they were.
      auto model = LoadXlsx(f);
      auto b = std::make_shared<TXlsBookState>();
      b->Book = std::move(model);
      // The file's named styles are the workbook's: a new one cannot take
      // their names.
      for (const UnicodeString& name : b->Book->StyleNames)
        if (!FindNamedStyle(*b, name)) {
          auto style = std::make_shared<TXlsNamedStyle>();
          style->Name = name;
          style->Style = b->Book->Styles[0];
          b->NamedStyles.push_back(style);
          b->NamedStyleIndex.emplace(UpperCase(name), style);
        }
      b->FileName = f;
      FApp->Books.push_back(b);
      FApp->Active = b;
      return NewWorkbookObject(FApp, b);
    }
    if (IsName(Name, u"Item")) {
      int i = IntArg(Args, 0);
      if (i < 1 || i > static_cast<int>(FApp->Books.size())) Fail(u"Subscript out of range");
      return NewWorkbookObject(FApp, FApp->Books[static_cast<size_t>(i - 1)]);
    }
    // Close on the collection closes each book without looking at its Saved flag.
    FApp->Books.clear();
    FApp->Active.reset();
    return {};
  }

 private:
  std::shared_ptr<TXlsAppState> FApp;
};

// The root object: it creates the state that the objects reached from it share. They hold it by
// shared pointer, so a workbook object can outlive this one.
class TApplicationObject : public TAutoObject {
 public:
  TApplicationObject() : FApp(std::make_shared<TXlsAppState>()) {}
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"WorkBooks", u"ActiveWorkBook", u"ActiveSheet", u"Selection",
                                      u"DisplayAlerts", u"Visible", u"ScreenUpdating", u"Quit", u"Name"});
    return m;
  }
  OleVariant Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) override {
    if (IsName(Name, u"WorkBooks")) return OleVariant(new TWorkbooksObject(FApp));
    // Without an active book the answer is an empty variant, not an error; ActiveSheet does the
    // same.
    if (IsName(Name, u"ActiveWorkBook")) return FApp->Active ? NewWorkbookObject(FApp, FApp->Active) : OleVariant();
    if (IsName(Name, u"ActiveSheet")) {
      if (!FApp->Active) return {};
      auto& b = *FApp->Active->Book;
      return NewSheetObject({FApp, FApp->Active, b.Sheets[static_cast<size_t>(b.ActiveSheet)]});
    }
    if (IsName(Name, u"Selection")) {
      const auto& s = FApp->Selection;
      // The selection does not keep its book or sheet alive. Both are locked here, and if either
      // is gone the answer is empty.
      auto book = s.Book.lock();
      auto sheet = s.Sheet.lock();
      if (!book || !sheet) return {};
      if (s.Picture >= 0) return NewPictureObject({FApp, book, sheet}, s.Picture);
      return NewRangeObject({FApp, book, sheet}, s.Area);
    }
    if (IsName(Name, u"DisplayAlerts") || IsName(Name, u"Visible") || IsName(Name, u"ScreenUpdating")) {
      bool& flag = IsName(Name, u"DisplayAlerts") ? FApp->DisplayAlerts : FApp->Visible;
      if (!IsPut(Flags)) return flag;
      flag = Arg(Args, 0).Value().AsBoolean();
      return {};
    }
    if (IsName(Name, u"Name")) return UnicodeString(u"Spreadsheet");
    // Quit: every workbook is closed unsaved.
    FApp->Books.clear();
    FApp->Active.reset();
    // Cleared as well, because a book or sheet still held by some object would otherwise go on
    // being answered as the selection.
    FApp->Selection = {};
    return {};
  }

 private:
  std::shared_ptr<TXlsAppState> FApp;
};

}  // namespace

OleVariant NewWorkbookObject(const std::shared_ptr<TXlsAppState>& App, const std::shared_ptr<TXlsBookState>& Book) {
  return OleVariant(new TWorkbookObject(App, Book));
}

OleVariant NewSheetObject(const TXlsPlace& Place) {
  return OleVariant(new TSheetObject(Place));
}

// Index is a position in the sheet's picture list, from 0, or -1 for the collection.
OleVariant NewPictureObject(const TXlsPlace& Place, int Index) {
  return OleVariant(new TPictureObject(Place, Index));
}

// Null for any object that is not one of this application's sheet objects, so callers can use it
// as a test too.
std::shared_ptr<TXlsSheet> SheetOfObject(const OleVariant& v) {
  auto* s = AutoObjectOf<TSheetObject>(v);
  return s ? s->Sheet() : nullptr;
}

TXlsSheetModel SheetModelOfObject(const OleVariant& v) {
  auto* s = AutoObjectOf<TSheetObject>(v);
  // Checks each link from the object to its models, so the result has both references or neither.
  if (!s || !s->Place().Book || !s->Place().Book->Book || !s->Place().Sheet) return {};
  const TXlsPlace& p = s->Place();
  // The book's state holds the workbook: the reference keeps that state.
  return {std::shared_ptr<const TXlsWorkbook>(p.Book, p.Book->Book.get()), p.Sheet};
}

// Each call starts an application with a state of its own: no books, selection or settings are
// shared between two of them.
TInterfaceRef<IDispatch> NewSpreadsheetApplication() { return TInterfaceRef<IDispatch>(new TApplicationObject()); }

// Gives a new workbook without an application object. The workbook object holds the local state by
// shared pointer, which keeps it alive after the return.
TInterfaceRef<IDispatch> NewSpreadsheetWorkbookObject() {
  auto app = std::make_shared<TXlsAppState>();
  return NewWorkbookObject(app, app->NewBook()).Object();
}

}  // namespace plat
