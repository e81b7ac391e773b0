#pragma once
// What the Cell Designer's four inspector pages share with the designer
// window: the grid being designed, its report printer, the four
// inspectors, the enumeration lists, the window's re-entrancy flags and the
// few services of the window a page calls (its message box, its font
// dialog, the format tool bar's refresh). The window fills one context and
// hands it to the pages; tests fill one with a grid, a printer and
// inspectors of their own and drive the pages without the window.
//
// The flags are guards on the user-interface thread, not locks:
// - Updating: the designer itself writes into a page; every dispatcher and
//   change handler returns at once, so a value written into a page never
//   flows back into the grid.
// - Modifing: a page edit is being dispatched; the grid's update-data event
//   does not reload the pages.
// - TextChanging: the format tool bar's size edits are being written.
// - Modified: the design has changes; the closing questions read it.

#include <functional>

#include "designer/Inspector.h"
#include "designer/PropertyCatalogues.h"
#include "platform/system/Variant.h"

namespace velt {

class TCustomVeltGrid;
class TVeltPrint;

struct TDesignContext {
  TCustomVeltGrid* Grid = nullptr;
  TVeltPrint* Print = nullptr;
  TInspector* CellInspector = nullptr;
  TInspector* ColumnInspector = nullptr;
  TInspector* GridInspector = nullptr;
  TInspector* ReportInspector = nullptr;
  const TInspectorLists* Lists = nullptr;

  bool Updating = false;
  bool Modifing = false;
  bool TextChanging = false;
  bool Modified = false;

  // The designer's message box (caption "提示"): the button pressed (IDOK,
  // IDYES, IDNO, IDCANCEL). Without one a question answers IDNO and a
  // message IDOK.
  std::function<int(const plat::UnicodeString& Text, int Flags)> MessageBox;
  // Runs the designer's font dialog on a copy of Font; on OK the chosen
  // font is assigned into Font and the result is true. Without one, false.
  std::function<bool(plat::TFont* Font)> FontDialog;
  // After a font dialog, confirmed or not: the grid takes the focus back.
  std::function<void()> FocusGrid;
  // The format tool bar follows the current cell (UpdateToolBarControl).
  std::function<void()> RefreshToolBar;

  // The grid has a current cell: both its real row and column are valid.
  bool HasCurrentCell() const;
  // Marks the design changed while the grid has a current cell.
  void SetModifiedTrue();
  int Ask(const plat::UnicodeString& Text, int Flags) const;
};

// Runs Body with Flag set, clearing it on every path.
template <class F>
void WithFlag(bool& Flag, F&& Body) {
  const bool Old = Flag;
  Flag = true;
  try {
    Body();
  } catch (...) {
    Flag = Old;
    throw;
  }
  Flag = Old;
}

// How a row's Variant becomes a property's value. A value the property
// cannot take raises EConvertError before anything is written: an
// enumeration takes only the ordinals of its type, a margin 0..65535, an
// integer 32 bits.
enum class TRowConv { Flag, Int, Enum, Margin, Text, Float, Password, None };

struct TRowValue {
  bool B = false;
  int I = 0;
  double F = 0;
  plat::UnicodeString S;
  char C = 0;  // Password: the ANSI character (0: none)
};

// Converts V for a row of the given conversion; Lo..Hi bound an Enum.
TRowValue ConvertRowValue(const plat::Variant& V, TRowConv Conv, int Lo = 0, int Hi = 0);
// Refuses a value typed into a row: tells the user why in a short message,
// then raises EConvertError, on which the row gets its old text back.
[[noreturn]] void RefuseRowValue(const TDesignContext& C, const plat::UnicodeString& Text);
// Refuses an integer typed into a Cell or Column row that is beyond what
// the property keeps (a frame width keeps 8 bits, a combo item height 16):
// such a value is never wrapped.
void CheckCellIntRow(const TDesignContext& C, const plat::UnicodeString& Key, int Value);
// Why a grid of Rows x Cols could not be designed: the grid document
// reader refuses more rows, columns or cells than its limits, so such a
// design could neither be applied nor opened again once saved. Empty when
// the size is within them.
plat::UnicodeString GridSizeRefusal(long long Rows, long long Cols);
// The text that refuses Value typed beyond Lo..Hi.
plat::UnicodeString OutOfRangeText(const plat::UnicodeString& Value, const plat::UnicodeString& Lo,
                                   const plat::UnicodeString& Hi);
// A password row's text as the character it stands for: empty or "#0" is
// none (0), else the first character, which must be one byte of the ANSI
// code page (EConvertError otherwise).
char PasswordCharOf(const plat::UnicodeString& Text);
// The row text of a password character ("#0" for none).
plat::UnicodeString PasswordText(char C);

// A row's dispatch key: the name without surrounding blanks, in lower case.
plat::UnicodeString DispatchKey(const plat::UnicodeString& Name);

}  // namespace velt
