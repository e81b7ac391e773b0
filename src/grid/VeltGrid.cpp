// The grid's unit start-up, its cells by position, and its window's own
// messages. Its making and unmaking are in GridLifetime.cpp.

#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"

#include "controls/Package.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

int GridStreamVersion = CurrentGridStreamVersion;
bool Win32PlatformIsXP = false;
bool Win32PlatformIs2003 = false;

namespace {
// Counts starts not yet matched by a stop. Only the step from 0 to 1 saves and replaces the host's
// date format, and only the step from 1 to 0 puts it back.
int UnitStartCount = 0;
// The host's date format before the unit set its own; back when it stops.
UnicodeString HostShortDateFormat;
char16_t HostDateSeparator = u'/';

}  // namespace

void RivaZarovInitialize() {
  if (UnitStartCount++ > 0) return;
  // The platform stands in for the NT family of version 5.2 or later.
  Win32PlatformIsXP = true;
  Win32PlatformIs2003 = true;
  // Both host values must be read before the two assignments below overwrite them, or the stop
  // would restore the unit's own format.
  HostShortDateFormat = plat::FormatSettings.ShortDateFormat;
  HostDateSeparator = plat::FormatSettings.DateSeparator;
  plat::FormatSettings.ShortDateFormat = u"yyyy-mm-dd";
  plat::FormatSettings.DateSeparator = u'-';
  RegisterVeltGridProperties();
}

void RivaZarovFinalize() {
  // The zero test comes first, so a stop without a start neither takes the count below 0 nor
  // writes back a format that was never saved. After two starts, the first stop goes from 2 to 1
  // and returns; the second reaches 0 and restores.
  if (UnitStartCount == 0 || --UnitStartCount > 0) return;
  plat::FormatSettings.ShortDateFormat = HostShortDateFormat;
  plat::FormatSettings.DateSeparator = HostDateSeparator;
}

// The grid's unit takes its row of the package's table while the program
// loads; the units start with the library.
const bool RivaZarovRegistered = RegisterUnit("RivaZarov", &RivaZarovInitialize, &RivaZarovFinalize);

void TSheetGeometry::RecalcGridSize() {
  GridWidth = FGrid.GetGridWidth();
  GridHeight = FGrid.GetGridHeight();
}

TCellInfo* TCustomVeltGrid::Cells(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return nullptr;
  // Slots run row by row: with 6 columns, row 2, column 3 is slot 2 * 6 + 3 = 15. The index
  // depends on FCols, so a changed column count gives the same position another slot.
  int Index = ARow * FCols + ACol;
  TCellInfo* Cell = FCellList->Get(Index);
  if (!Cell) {
    Cell = new TCellInfo(this, ARow, ACol);
    // Storing the new object makes later calls return the same one. A loop that only reads should
    // use PeekCell, since calling this for every position fills every empty slot.
    FCellList->Put(Index, Cell);
  }
  return Cell;
}

// A null result means either a bad position or an empty slot; callers that must tell them apart
// need ErrorRowCol.
TCellInfo* TCustomVeltGrid::PeekCell(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return nullptr;
  return FCellList->Get(ARow * FCols + ACol);
}

const std::vector<TPublishedDefault>& TCustomVeltGrid::PublishedDefaults() {
  // Built on the first call and shared by all grids, so the returned reference stays valid between
  // calls. The values are only listed here, not applied to a grid.
  static const std::vector<TPublishedDefault> Defaults = {
      {u"DefaultRowHeight", 18}, {u"DefaultColWidth", 60}, {u"FixRowCount", 0}, {u"FixColCount", 0},
      {u"LeftMargin", 30}, {u"TopMargin", 30}, {u"RightMargin", 30}, {u"BottomMargin", 30},
      {u"SortBeginRow", 0}, {u"SortEndRow", -1}, {u"FilterBeginRow", 0}, {u"FilterEndRow", -1},
      {u"Rows", 6}, {u"Cols", 6}, {u"BackColor", plat::clAppWorkSpace}, {u"LineColor", plat::clSilver},
      {u"LeftSpace", 10}, {u"TopSpace", 10}, {u"RightSpace", 10}, {u"BottomSpace", 10},
      {u"GridType", gtInvoice}, {u"ColumnTitleAlign", plat::taCenter}, {u"ShadowColor", plat::clBlack},
      {u"ResizeColOnRow", 0}, {u"ResizeRowOnCol", 0},
      {u"Options", static_cast<long long>(DeclaredGridOptions.Word(0))}, {u"TitleRows", 0},
      {u"FooterRows", 0}, {u"ShowGroupFooter", 1}, {u"AutoShowBlobField", 0}, {u"IncludeHiddenData", 0},
      {u"ExportHiddenRow", 1}, {u"ExportHiddenCol", 1}, {u"CurrencyDecimalSeparatorColor", plat::clRed},
      {u"CurrencyThousandSeparatorColor", plat::clGreen}, {u"CurrencyCellWidth", 12}, {u"CurrencyDigits", 2},
      {u"CurrencySeparatorColor", plat::clSilver}, {u"TitleHeight", 20}, {u"TitleWidth", 40},
      {u"TileBackGround", 0}, {u"FocusColor", plat::clHighlight}, {u"LockBackGround", 1},
      {u"HorzScrollTracking", 0}, {u"VertScrollTracking", 0}, {u"MoveDirEnter", mdBottom},
      {u"TitleLineColor", plat::clGray}, {u"UnitType", utPixel}};
  return Defaults;
}

void TCustomVeltGrid::CreateParams(plat::TCreateParams& Params) {
  plat::TCustomControl::CreateParams(Params);
  Params.Style |= plat::WS_TABSTOP;
  // Both bars are cleared first so that FScrollBars alone decides: ssVertical ends with just
  // WS_VSCROLL, whatever the base class had set.
  Params.Style &= ~(plat::WS_VSCROLL | plat::WS_HSCROLL);
  // Assigned rather than added, which drops the inherited class style bits. Windows sends
  // double-click messages only to classes with CS_DBLCLKS.
  Params.WindowClassStyle = plat::CS_DBLCLKS;
  if (FScrollBars == plat::ssVertical || FScrollBars == plat::ssBoth) Params.Style |= plat::WS_VSCROLL;
  if (FScrollBars == plat::ssHorizontal || FScrollBars == plat::ssBoth) Params.Style |= plat::WS_HSCROLL;
  if (FBorderStyle == plat::bsSingle) {
    if (plat::NewStyleControls && GetCtl3D()) {
      // The sunken client edge replaces the flat border; keeping WS_BORDER would draw both.
      Params.Style &= ~plat::WS_BORDER;
      Params.ExStyle |= plat::WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= plat::WS_BORDER;
    }
  }
}

void TCustomVeltGrid::CMShowingChanged(plat::TMessage& Message) {
  // The qualified call runs the base class's handling and bypasses the grid's own Dispatch
  // override.
  plat::TCustomControl::Dispatch(Message);
  if (FDestroying) return;
  FCreating = false;
  if (GetShowing() && UpdateScrollRange()) CalViewRegion();  // unless OnLeftTopChange freed the grid
}

void TCustomVeltGrid::CMCtl3DChanged(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  // CreateParams chooses the border from the Ctl3D setting, so an existing window has to be
  // rebuilt to show the change. Without a handle, the next creation picks it up.
  if (HandleAllocated()) RecreateWnd();
}

plat::TCustomForm* GetTopParentForm(plat::TControl* Control) {
  if (!Control) return nullptr;
  plat::TControl* Top = Control;
  while (Top->GetParent()) Top = Top->GetParent();
  // A control without a parent is its own top, so a parentless form yields itself.
  return dynamic_cast<plat::TCustomForm*>(Top);
}

bool ControlCanFocus(plat::TWinControl* Control) {
  plat::TCustomForm* Form = GetTopParentForm(Control);
  // A null Control also ends here, because GetTopParentForm returns null for it, before anything
  // below dereferences it.
  if (!Form || Form == Control) return false;
  bool Loading = Form->GetComponentState().Contains(plat::csLoading);
  if (!Loading && !Control->CanFocus()) return false;
  return Form->GetVisible() && Form->GetEnabled() && Control->GetVisible() && Control->GetEnabled();
}

void TCustomVeltGrid::SetImages(plat::TImageList* Value) {
  if (Value == FImages) return;
  // The one change link moves from list to list; left registered, the old list would go on
  // notifying this grid.
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    // Asks for a Notification call when the list is freed, so that FImages can be dropped instead
    // of dangling.
    FImages->FreeNotification(this);
  }
  // Skipped only while the grid is being created and has no window yet.
  if (!FCreating || HandleAllocated()) Invalidate();
}

}  // namespace velt
