#pragma once
// The automation objects of the spreadsheet application (SpreadsheetApp.h
// lists their members). Internal: callers reach them by name only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/spreadsheet/Workbook.h"

namespace plat {

// A style made through the workbook's Styles.Add: the edits set on it, in
// their order. Applying it (Range.Style = name) makes the same edits on
// every position of the range, as setting the same members on the range
// would, the line across an edge set to none cleared too. The workbook
// file keeps the cells' formats it leaves, not the style's name.
struct TXlsNamedStyle {
  struct TEdit {
    std::uint32_t What;
    std::uint64_t Value;
    std::function<void(TXlsStyle&)> Apply;
  };
  UnicodeString Name;
  std::vector<TEdit> Edits;
  std::vector<int> Clears;  // edges (0 left, 1 top, 2 bottom, 3 right) set to no line
  TXlsStyle Style;          // the edits made on the default style: what its members read
  std::unordered_map<int, int> Results;  // a cell's style to the one applying this style gives
};

// One open workbook.
struct TXlsBookState {
  std::vector<std::shared_ptr<TXlsNamedStyle>> NamedStyles;
  // The same styles by their names in upper case (names match in any case):
  // an export makes thousands, and finds one for every cell.
  std::unordered_map<UnicodeString, std::shared_ptr<TXlsNamedStyle>> NamedStyleIndex;
  std::weak_ptr<TXlsNamedStyle> LastStyle;  // the one Range.Style gave last
  std::unique_ptr<TXlsWorkbook> Book;
  UnicodeString FileName;  // empty until saved or opened
  UnicodeString Title;     // "Book1" before it has a file
  bool Saved = true;
};

// What the application's Selection names: a range, or a picture.
struct TXlsSelection {
  std::weak_ptr<TXlsBookState> Book;
  std::weak_ptr<TXlsSheet> Sheet;
  TXlsArea Area;
  int Picture = -1;
};

struct TXlsAppState {
  std::vector<std::shared_ptr<TXlsBookState>> Books;
  std::shared_ptr<TXlsBookState> Active;
  TXlsSelection Selection;
  bool DisplayAlerts = true;
  bool Visible = false;
  int BookCounter = 0;
  std::shared_ptr<TXlsBookState> NewBook();
};

// Where an object lives: application, workbook, sheet.
struct TXlsPlace {
  std::shared_ptr<TXlsAppState> App;
  std::shared_ptr<TXlsBookState> Book;
  std::shared_ptr<TXlsSheet> Sheet;
  TXlsWorkbook& Model() const { return *Book->Book; }
  void Changed() const { Book->Saved = false; }
};

// A place shared by the objects made from one another (a range, its font,
// its borders).
using TXlsPlaceRef = std::shared_ptr<const TXlsPlace>;

enum class TRangeKind { Cells, Columns, Rows };

OleVariant NewWorkbookObject(const std::shared_ptr<TXlsAppState>& App, const std::shared_ptr<TXlsBookState>& Book);
OleVariant NewSheetObject(const TXlsPlace& Place);
OleVariant NewRangeObject(const TXlsPlace& Place, const TXlsArea& Area, TRangeKind Kind = TRangeKind::Cells);
OleVariant NewRangeObject(const TXlsPlaceRef& Place, const TXlsArea& Area, TRangeKind Kind = TRangeKind::Cells);
OleVariant NewPictureObject(const TXlsPlace& Place, int Index);
// A style object of the workbook's Styles collection.
OleVariant NewStyleObject(const TXlsPlace& Place, const std::shared_ptr<TXlsNamedStyle>& Style);
// The style of that name (any case), nil when none.
std::shared_ptr<TXlsNamedStyle> FindNamedStyle(const TXlsBookState& Book, const UnicodeString& Name);
// The sheet a sheet object stands for (nil for any other object).
std::shared_ptr<TXlsSheet> SheetOfObject(const OleVariant& v);

// A member table of names (for MemberNames).
std::vector<UnicodeString> XlsMembers(std::initializer_list<const char16_t*> Names);
// The same for an object that numbers its members (Dispatch): Count must
// be the number of names.
std::vector<UnicodeString> XlsMembers(int Count, std::initializer_list<const char16_t*> Names);

}  // namespace plat
