#pragma once
// The automation objects of the spreadsheet application (SpreadsheetApp.h
// lists their members). Internal: callers reach them by name only.

#include <memory>

#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/spreadsheet/Workbook.h"

namespace plat {

// One open workbook.
struct TXlsBookState {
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
// The sheet a sheet object stands for (nil for any other object).
std::shared_ptr<TXlsSheet> SheetOfObject(const OleVariant& v);

// A member table of names (for MemberNames).
std::vector<UnicodeString> XlsMembers(std::initializer_list<const char16_t*> Names);
// The same for an object that numbers its members (Dispatch): Count must
// be the number of names.
std::vector<UnicodeString> XlsMembers(int Count, std::initializer_list<const char16_t*> Names);

}  // namespace plat
