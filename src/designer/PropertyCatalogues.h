#pragma once
// The catalogues of the Cell Designer's four inspector pages (Cell,
// Column, Grid, Report): the fixed top-level rows each page shows, as data
// tables, the enumeration lists they pick from, and one fill routine per
// page. The routines take everything the rows act on from their caller:
// the page's dispatcher, the editor handlers by name, the inspector's
// drawing and set-row events and the lists (the designer window's, or a
// test's recording ones). Nothing here knows the grid: the pages' own code
// reads and writes it by row name.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "designer/Inspector.h"

namespace velt {

// The enumeration lists. Each list's entries are in display order; the
// values they stand for come with the list (BorderStyle and GridType are
// not in ordinal order; in the cursor list crSize carries -22 as crSizeAll
// does and no entry carries -5).
enum class TCatalogueList {
  None, Align, VerAlign, ValueType, EditType, LineStyle, BiasDirection, BrushStyle, CharCase, FormulaType,
  BorderStyle, GridType, MoveDir, UnitType, Orientation, Cursor, PageSize
};

struct TEnumListEntry {
  const char16_t* Name;
  int Value;
};
// The fixed entries of a list (none for None and PageSize, whose paper
// names come from the current printer).
std::span<const TEnumListEntry> CatalogueListEntries(TCatalogueList List);

// The lists as string lists with their values, owned together. The
// designer window keeps one set for its four pages.
class TInspectorLists {
 public:
  // Fills every list but PageSizeList (empty until SetPageSizes).
  TInspectorLists();
  ~TInspectorLists();
  TInspectorLists(const TInspectorLists&) = delete;
  TInspectorLists& operator=(const TInspectorLists&) = delete;

  plat::TStringList* List(TCatalogueList Which) const;
  // The values of a list's entries, in its order (nullopt for None).
  TEnumValues Values(TCatalogueList Which) const;
  // The paper names and their codes for the page-size list; the shorter
  // of the two decides how many are used.
  void SetPageSizes(const std::vector<plat::UnicodeString>& Names, const std::vector<int>& Codes);

  std::unique_ptr<plat::TStringList> AlignList, VerAlignList, ValueTypeList, EditTypeList, LineStyleList,
      BiasDirection, BrushStyleList, CharCaseList, FormulaTypeList, BorderStyleList, GridTypeList, FMoveDirList,
      UnitTypeList, OrientationList, CursorList, PageSizeList;
  // Made with the others and left empty: no row uses it.
  std::unique_ptr<plat::TStringList> ItemsList;
  std::vector<int> PageSizeValues;
};

// A row's initial or default value in a table.
struct TCatalogueValue {
  enum TKind { vkEmpty, vkBool, vkInt, vkText, vkGridColor } Kind = vkEmpty;
  int Int = 0;
  const char16_t* Text = nullptr;
};

// One catalogue row: name, kinds, initial value, default, the list of an
// enumeration row and the editor handler's name of an editor row. Set rows
// start closed and show "(" + name + ")"; every other row starts open.
struct TCatalogueRow {
  const char16_t* Name;
  TDataTypes Types;
  TCatalogueValue Initial;
  TCatalogueValue Default;
  TCatalogueList List = TCatalogueList::None;
  const char16_t* Editor = nullptr;
};

// The four tables, in the order the pages show the rows (67, 56, 55 and
// 27 rows).
const std::vector<TCatalogueRow>& CellCatalogue();
const std::vector<TCatalogueRow>& ColumnCatalogue();
const std::vector<TCatalogueRow>& GridCatalogue();
const std::vector<TCatalogueRow>& ReportCatalogue();

// What a page's rows and inspector are wired to.
struct TPageHandlers {
  TModifyEvent Dispatcher;                           // the page's OnModify
  std::map<plat::UnicodeString, plat::TNotifyEvent> Editors;  // by handler name ("SelFont")
  TClickSetsPropEvent OnClickSetsProp;               // opens and closes set rows
  TGetItemHeightWidth OnGetItemHeight;               // the drop-down's item size
  TDrawEnumItemEvent OnDrawItem;                     // pictures in the drop-down
  TGetObjectsEvent OnGetObj;
};

// Fills a page's inspector with its catalogue: assigns the set-row and
// drop-down events, clears the rows inside an update block, assigns the
// dispatcher and OnGetObjects, puts the splitter at 110, adds the rows in
// the table's order, selects row 0, ends the block and lets the inspector
// grow back to its height. GridColor is the designer grid's Color, the
// initial and default value of the BackColor rows. An editor row whose
// handler the caller does not give gets none (its ellipsis does nothing).
void FillCellPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists,
                  plat::TColor GridColor);
void FillColumnPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists,
                    plat::TColor GridColor);
void FillGridPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists);
void FillReportPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists);
// The same for any table (the four above call it).
void FillPage(TInspector* Inspector, const std::vector<TCatalogueRow>& Rows, const TPageHandlers& Handlers,
              const TInspectorLists& Lists, plat::TColor GridColor);

}  // namespace velt
