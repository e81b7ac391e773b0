/*
 * Hosts four inspectors, one on each tab page of a tool window, and keeps the window's place in
 * the registry. The constructor builds the pages and FormCreate puts the inspectors on them.
 * FormShow restores the stored place and sets FPlaced, without which SaveLayout writes nothing;
 * closing and destruction both save. Deactivation and wheel events go to the inspector that
 * ActiveInspector picks for the current page.
 */
#include "designer/InspForm.h"

#include <algorithm>

#include "foundation/Veltconsts.h"
#include "platform/classes/Registry.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

namespace {

const char16_t* const kLayoutKey = u"SOFTWARE\\VeltLib";

// The stored integer, or nothing for a value that is missing or not an
// integer.
std::optional<int> ReadStored(TRegistry& Registry, const UnicodeString& Name) {
  // The catch is around a single value, so one bad entry does not keep Localize from using the
  // others.
  try {
    return Registry.ReadInteger(Name);
  } catch (const ERegistryException&) {
    return std::nullopt;
  }
}

}  // namespace

TfrmInspForm::TfrmInspForm(TComponent* AOwner, HWND ParentHandle) : TForm(AOwner) {
  // The owner window must be known before the window is made.
  FParentHandle = ParentHandle;
  SetName(u"frmInspForm");
  SetBorderStyle(bsSizeToolWin);
  SetCaption(u"frmInspForm");
  SetColor(clBtnFace);
  GetFont()->SetName(u"MS Sans Serif");
  GetFont()->SetHeight(-11);
  SetClientWidth(223);
  SetClientHeight(390);

  pnlClient = new TPanel(this);
  pnlClient->SetName(u"pnlClient");
  pnlClient->SetBevelOuter(bvNone);
  pnlClient->SetCaption(UnicodeString());
  pnlClient->SetParent(this);
  pnlClient->SetAlign(alClient);

  PageControl1 = new TPageControl(this);
  PageControl1->SetName(u"PageControl1");
  PageControl1->SetParent(pnlClient);
  PageControl1->SetBounds(-3, 32, 221, 324);
  // There is no akBottom because FormResize works out the height from the panel.
  PageControl1->SetAnchors(TAnchors{akLeft, akTop, akRight});

  auto Sheet = [this](const UnicodeString& Name, const UnicodeString& Caption) {
    auto* S = new TTabSheet(this);
    S->SetName(Name);
    S->SetCaption(Caption);
    S->SetPageControl(PageControl1);
    return S;
  };
  TabCell = Sheet(u"TabCell", u"Cell");
  TabColumn = Sheet(u"TabColumn", u"Column");
  TabGrid = Sheet(u"TabGrid", u"Grid");

  cbbObject = new TComboBox(this);
  cbbObject->SetName(u"cbbObject");
  cbbObject->SetParent(pnlClient);
  cbbObject->SetStyle(csDropDownList);
  cbbObject->SetBounds(1, 7, 213, 21);
  cbbObject->SetItemHeight(13);
  cbbObject->SetAnchors(TAnchors{akLeft, akTop, akRight});

  TabReport = Sheet(u"TabReport", u"Report");

  OnCreate = [this](TObject* S) { FormCreate(S); };
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
  OnDeactivate = [this](TObject* S) { FormDeactivate(S); };
  OnShow = [this](TObject* S) { FormShow(S); };
  OnResize = [this](TObject* S) { FormResize(S); };
  // FormResize measures the panel, not the form, so a change in the panel's own size has to run it
  // too.
  pnlClient->OnResize = [this](TObject* S) { FormResize(S); };
  OnMouseWheelDown = [this](TObject*, TShiftState, TPoint, bool& Handled) { FormMouseWheel(true, Handled); };
  OnMouseWheelUp = [this](TObject*, TShiftState, TPoint, bool& Handled) { FormMouseWheel(false, Handled); };
  AfterConstruction();
}

TfrmInspForm::~TfrmInspForm() {
  // The destruction stores the place once more (the window still exists).
  try {
    SaveLayout();
  } catch (...) {
  }
  // These handlers call methods of this class and could still be raised while the base class tears
  // the window down, when its members are gone.
  OnDeactivate = nullptr;
  OnResize = nullptr;
  OnMouseWheelDown = nullptr;
  OnMouseWheelUp = nullptr;
  if (pnlClient) pnlClient->OnResize = nullptr;
}

void TfrmInspForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // This must follow the base call, which fills in Params and would overwrite it. For a top-level
  // window this is the owner, above which Windows keeps the form.
  Params.WndParent = FParentHandle;
}

TInspector* TfrmInspForm::MakeInspector(TTabSheet* Sheet, const UnicodeString& Name) {
  auto* I = new TInspector(this);
  I->SetName(Name);
  I->SetParent(Sheet);
  I->SetAlign(alClient);
  return I;
}

void TfrmInspForm::FormCreate(TObject*) {
  FGridInspector = MakeInspector(TabGrid, u"GridInspector");
  FCellInspector = MakeInspector(TabCell, u"CellInspector");
  FColumnInspector = MakeInspector(TabColumn, u"ColumnInspector");
  FReportInspector = MakeInspector(TabReport, u"ReportInspector");
  PageControl1->SetActivePage(TabCell);
  // The font named here takes the place of the one set in the constructor. A size text that is not
  // a number gives 8.
  const UnicodeString FontName = SInspectorFormFontName();
  GetFont()->SetName(FontName);
  GetFont()->SetSize(StrToIntDef(SInspectorFormFontSize(), 8));
  GetFont()->SetCharset(FontName == u"宋体" ? 134 : 1);
}

// The report page has no test of its own: it is what remains after the other three, so a newly
// added page would get the report inspector until it has a test here.
TInspector* TfrmInspForm::ActiveInspector() const {
  TTabSheet* Page = PageControl1 ? PageControl1->GetActivePage() : nullptr;
  if (Page == TabCell) return FCellInspector;
  if (Page == TabGrid) return FGridInspector;
  if (Page == TabColumn) return FColumnInspector;
  return FReportInspector;
}

// Restores the window's place. It starts from the current bounds and replaces them value by value,
// so whatever is missing or refused keeps its present setting. If the key cannot be opened, the
// window stays where it is.
void TfrmInspForm::Localize() {
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!Registry.OpenKeyReadOnly(kLayoutKey)) return;
  int L = GetLeft(), T = GetTop(), W = GetWidth(), H = GetHeight();
  // A size no desktop holds is no size the window had: its pages could not
  // be made at it.
  const int MaxW = std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), Screen->GetWidth());
  const int MaxH = std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), Screen->GetHeight());
  if (auto V = ReadStored(Registry, u"Left")) L = *V;
  if (auto V = ReadStored(Registry, u"Top")) T = *V;
  if (auto V = ReadStored(Registry, u"Width"); V && *V >= 1 && *V <= MaxW) W = *V;
  if (auto V = ReadStored(Registry, u"Height"); V && *V >= 1 && *V <= MaxH) H = *V;
  Registry.CloseKey();
  // Keeps a corner of the window within reach when the screen has become smaller. On a 1920 by
  // 1080 screen a Left of 1915 is past 1910 and becomes 10, and a Top of 1065 is past 1060 and
  // becomes 30.
  if (L < 0 || L > Screen->GetWidth() - 10) L = 10;
  if (T < 0 || T > Screen->GetHeight() - 20) T = 30;
  SetBounds(L, T, W, H);
}

void TfrmInspForm::SaveLayout() {
  // A window never shown has only the place it was made with: the place
  // stored from the user's last session stays.
  if (!FPlaced) return;
  TRegistry Registry;
  Registry.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!Registry.OpenKey(kLayoutKey, true)) return;
  try {
    Registry.WriteInteger(u"Left", GetLeft());
    Registry.WriteInteger(u"Top", GetTop());
    Registry.WriteInteger(u"Width", GetWidth());
    Registry.WriteInteger(u"Height", GetHeight());
  } catch (const ERegistryException&) {
    // A store that refuses the write keeps what it had; nothing is shown.
  }
  Registry.CloseKey();
}

void TfrmInspForm::FormClose(TObject*, TCloseAction& Action) {
  SaveLayout();
  // Hiding keeps the form and its inspectors alive for the next show, which reads back the place
  // just saved.
  Action = caHide;
}

void TfrmInspForm::FormShow(TObject*) {
  Localize();
  FPlaced = true;
}

void TfrmInspForm::FormDeactivate(TObject*) {
  if (TInspector* I = ActiveInspector()) I->Deactivate();
}

void TfrmInspForm::FormResize(TObject*) {
  if (!PageControl1 || !pnlClient) return;
  // The pages end 2 pixels below the panel, so their bottom edge is cut off. With a panel 390 high
  // and a top of 32 the height is 360, and the bottom falls at 392.
  PageControl1->SetHeight(pnlClient->GetHeight() + 2 - PageControl1->GetTop());
}

// Each wheel event moves the active inspector by one line, wherever the pointer is. Handled is set
// even when there is no inspector, so the event goes no further.
void TfrmInspForm::FormMouseWheel(bool Down, bool& Handled) {
  if (TInspector* I = ActiveInspector()) I->ScrollMessage(Down ? SB_LINEDOWN : SB_LINEUP, 0);
  Handled = true;
}

}  // namespace velt
