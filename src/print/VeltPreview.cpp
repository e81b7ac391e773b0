// The preview window: built in code, bound to one report or a composite,
// page layout and navigation, the two zooms, the wheel, closing.

#include "print/VeltPreview.h"

#include <algorithm>
#include <cmath>

#include "controls/VeltFlatCombo.h"
#include "controls/VeltFlatEdit.h"
#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ResourceCursors.h"
#include "print/PrintStand.h"
#include "print/PrintUnits.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using namespace plat;

namespace {
// Builds a print preview window in code and shows the pages of one bound report or of a composite,
// which displace each other. A change of page, screen scale or print zoom ends in SetPageNo, which
// resets the scroll offsets, sizes the sheet from the printer page and Scale, lets the paint panel
// draw and then updates label and buttons. Drawing and counting pages can run report handlers that
// delete the window, so callers take an alive token first and touch no member once it reads false.
// PageCount is a cached count, and Updating blocks navigation while a page is being laid out. The
// reports' print zooms are saved when they are bound and given back in the destructor.
bool EndsWithPercent(const UnicodeString& Text) { return !Text.empty() && Text.back() == u'%'; }
constexpr int kSmallChange = 10;
constexpr int kLargeChange = 200;
// Menu tags in menu order. 1 and 2 are not percentages: they fit the sheet to the panel's width
// and height, and every other tag is a percentage, so 150 gives a Scale of 1.5.
constexpr int kScaleTags[] = {200, 150, 100, 50, 10, 1, 2};
}  // namespace

TfrmVeltPreview::TfrmVeltPreview(TComponent* AOwner) : TForm(AOwner) {
  RegisterPreviewCursors();
  SetCaption(SPreviewFormCaption());
  const UnicodeString fontName = SPreviewFormFontName();
  GetFont()->SetName(fontName);
  GetFont()->SetSize(StrToIntDef(SPreviewFormFontSize(), 8));
  GetFont()->SetCharset(fontName == u"宋体" ? 134 : 1);
  SetBounds(0, 0, 640, 480);
  // The order matters: the tool bar takes ScaleMenu as its drop-down and the paint panel takes it
  // as its popup, while SetTexts needs the buttons, the combo and the side buttons to exist.
  BuildScaleMenu();
  BuildToolBar();
  BuildFrame();
  SetTexts();
  ZoomInHandle = LoadCursor(HInstance, u"ZoomIn");
  ZoomOutHandle = LoadCursor(HInstance, u"ZoomOut");
  Screen->SetCursors(crZoomIn, ZoomInHandle);
  Screen->SetCursors(crZoomOut, ZoomOutHandle);
  btnZoomFlag->SetDown(true);
  // Called directly to set the panel's cursor, which MagnifierClick reads as its state.
  // BuildScaleMenu has checked the 100% item, so the window starts with crZoomOut.
  ZoomFlagClick(btnZoomFlag);
  Scale = 1.0;
  Updating = false;
  ScaleMenu->SetAutoHotkeys(maManual);
  ScaleMenu->SetAutoLineReduction(maManual);
  SetActiveControl(FPaintBox);
}

TfrmVeltPreview::~TfrmVeltPreview() {
  Destroying();
  // Deleted by a page handler while it laid out a page: the screen gets
  // its cursor back here, since the layout that set it ends untouched.
  if (FCursorDepth > 0) {
    // Several nested waits may be open, for example 2 when DoShow is inside SetPageNo. Setting the
    // depth to 1 lets the single call below restore the saved cursor; the guards of those methods
    // find the token false and do nothing.
    FCursorDepth = 1;
    SetCursorAppStart(false);
  }
  if (ZoomInHandle) DestroyCursor(ZoomInHandle);
  if (ZoomOutHandle) DestroyCursor(ZoomOutHandle);
  // Every report gets its print zoom back and hears that the preview ended.
  // A handler may free its report or another one: each is taken by its token.
  // Closing stopped the preview's own work (Terminated); the reports go on
  // laying out and printing in full afterwards.
  std::vector<std::pair<TVeltPrint*, std::shared_ptr<const bool>>> reports;
  // All the tokens are taken before the first handler runs, because after that a pointer in the
  // list may already be dangling.
  for (TVeltPrint* r : Reports()) reports.emplace_back(r, r->AliveToken());
  TVeltCompositePrint* composite = FCompositeReport;
  const std::shared_ptr<const bool> compositeAlive = composite ? composite->AliveToken() : nullptr;
  for (auto& [r, alive] : reports) {
    if (!*alive || r->GetComponentState().Contains(csDestroying)) continue;
    // A report that is printing at this moment keeps its flag, so closing the preview does not
    // alter the state of a running print job.
    if (!r->Printing) r->Terminated = false;
    try {
      if (r->OnPrintFinish) r->OnPrintFinish(r);
      // The token is read again because OnPrintFinish itself may have freed the report. SaveZoom
      // is the zoom the report had when it was bound.
      if (*alive) r->SetPrintZoom(r->SaveZoom);
    } catch (...) {
      // Caught inside the loop so that an error in one report's handler neither leaves the
      // destructor nor keeps the remaining reports from getting their zoom back.
      Application->HandleException(this);
    }
  }
  if (compositeAlive && *compositeAlive && !composite->GetComponentState().Contains(csDestroying) &&
      !composite->GetPrintingReport())
    composite->SetTerminated(false);
}

// ---- Building the window ----

TToolButton* TfrmVeltPreview::AddButton(TToolButtonStyle Style, const UnicodeString& Hint) {
  auto* b = new TToolButton(this);
  b->SetStyle(Style);
  b->SetHint(Hint);
  b->SetShowHint(true);
  b->SetParent(ToolBar1);
  return b;
}

void TfrmVeltPreview::BuildToolBar() {
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName(u"ToolBar1");
  ToolBar1->SetParent(this);
  ToolBar1->SetHeight(26);
  auto glyph = [](TToolButton* b, const char16_t* name) { b->GetGlyph()->LoadFromResourceName(HInstance, name); };
  btnZoom = AddButton(tbsDropDown, UnicodeString());
  btnZoom->SetDropdownMenu(ScaleMenu);
  btnZoomFlag = AddButton(tbsCheck, UnicodeString());
  glyph(btnZoomFlag, u"PreviewMagnifier");
  btnZoomFlag->SetAllowAllUp(true);
  btnZoomFlag->OnClick = [this](TObject* s) { ZoomFlagClick(s); };
  btnPrint = AddButton(tbsButton, UnicodeString());
  glyph(btnPrint, u"PreviewPrinter");
  btnPrint->OnClick = [this](TObject* s) { PrintClick(s); };
  btnPageSetup = AddButton(tbsButton, UnicodeString());
  glyph(btnPageSetup, u"PreviewPageSetup");
  btnPageSetup->OnClick = [this](TObject* s) { PageSetupClick(s); };
  Line1 = AddButton(tbsDivider, UnicodeString());
  ZoomPlace = AddButton(tbsSeparator, UnicodeString());
  // An empty gap that reserves room for the zoom combo, which SetTexts lays over it once the
  // positions are known.
  ZoomPlace->SetSeparatorWidth(70);
  Line2 = AddButton(tbsDivider, UnicodeString());
  btnFirst = AddButton(tbsButton, UnicodeString());
  btnPrior = AddButton(tbsButton, UnicodeString());
  btnNext = AddButton(tbsButton, UnicodeString());
  btnLast = AddButton(tbsButton, UnicodeString());
  glyph(btnFirst, u"PreviewFirst");
  glyph(btnPrior, u"PreviewPrior");
  glyph(btnNext, u"PreviewNext");
  glyph(btnLast, u"PreviewLast");
  for (TToolButton* b : {btnFirst, btnPrior, btnNext, btnLast}) b->OnClick = [this](TObject* s) { Navigate(s); };
  PagePlace = AddButton(tbsSeparator, UnicodeString());
  // 27 is the width SetTexts gives the page box, and the other 8 leave 4 pixels on either side of
  // it. Change both places together.
  PagePlace->SetSeparatorWidth(27 + 8);
  btnGo = AddButton(tbsButton, UnicodeString());
  btnGo->SetCaption(u"GO");
  btnGo->OnClick = [this](TObject*) { GoToTypedPage(); };
  Line3 = AddButton(tbsDivider, UnicodeString());
  btnExit = AddButton(tbsButton, UnicodeString());
  glyph(btnExit, u"PreviewExit");
  btnExit->OnClick = [this](TObject*) { Close(); };

  FZoomCombo = new TVeltFlatComboBox(this);
  FZoomCombo->SetParent(ToolBar1);
  for (const char16_t* z : {u"500%", u"200%", u"150%", u"100%", u"90%", u"80%", u"70%", u"60%", u"50%", u"25%", u"10%"})
    FZoomCombo->GetItems()->Add(z);
  FZoomCombo->OnKeyPress = [this](TObject*, WideChar& Key) {
    if (Key != u'\r') return;
    // Clearing the key marks Enter as used, so the control does not process it as typed input.
    Key = 0;
    ApplyPrintZoom();
  };
  FZoomCombo->OnSelect = [this](TObject*) { ApplyPrintZoom(); };
  FedtPage = new TVeltFlatEdit(this);
  FedtPage->SetParent(ToolBar1);
  FedtPage->SetText(u"1");
  FedtPage->OnKeyPress = [this](TObject*, WideChar& Key) {
    if (Key == u'\r') {
      Key = 0;
      GoToTypedPage();
      return;
    }
    MxFormatKeyPress(FedtPage->GetText(), FedtPage->GetSelStart(), FedtPage->GetSelLength(), Key, vtWord, 0, false);
  };
}

void TfrmVeltPreview::BuildFrame() {
  pnlBottom = new TPanel(this);
  pnlBottom->SetParent(this);
  pnlBottom->SetBevelOuter(bvNone);
  pnlBottom->SetHeight(17);
  pnlBottom->SetAlign(alBottom);
  lblPage = new TLabel(this);
  lblPage->SetParent(pnlBottom);
  lblPage->SetBounds(6, 2, 100, 13);
  lblPage->SetCaption(UnicodeString());
  HScrollBar = new TScrollBar(this);
  HScrollBar->SetParent(pnlBottom);
  HScrollBar->SetBounds(120, 0, 100, 17);

  pnlRight = new TPanel(this);
  pnlRight->SetParent(this);
  pnlRight->SetBevelOuter(bvNone);
  pnlRight->SetWidth(17);
  pnlRight->SetAlign(alRight);
  VScrollBar = new TScrollBar(this);
  VScrollBar->SetKind(sbVertical);
  VScrollBar->SetParent(pnlRight);
  VScrollBar->SetBounds(0, 0, 17, 100);
  PgUp = new TSpeedButton(this);
  PgDown = new TSpeedButton(this);
  for (TSpeedButton* b : {PgUp, PgDown}) {
    b->SetParent(pnlRight);
    b->SetBounds(0, 0, 17, 16);
    b->SetFlat(true);
    b->SetShowHint(true);
    b->OnClick = [this](TObject* s) { Navigate(s); };
  }
  PgUp->GetGlyph()->LoadFromResourceName(HInstance, u"PreviewUp");
  PgDown->GetGlyph()->LoadFromResourceName(HInstance, u"PreviewDown");
  for (TScrollBar* bar : {VScrollBar, HScrollBar}) {
    bar->SetSmallChange(kSmallChange);
    bar->SetLargeChange(kLargeChange);
    bar->SetParams(0, 0, 0);
    bar->SetEnabled(false);
    bar->SetTabStop(false);
  }
  // The bars only report a position; the sheet moves through the panel's offsets. The handlers are
  // attached after the SetParams calls above, and FPaintBox is created further down, so nothing
  // before that point may move a bar.
  VScrollBar->OnChange = [this](TObject*) { FPaintBox->SetOffY(VScrollBar->GetPosition()); };
  HScrollBar->OnChange = [this](TObject*) { FPaintBox->SetOffX(HScrollBar->GetPosition()); };

  ScrollBox1 = new TScrollBox(this);
  ScrollBox1->SetParent(this);
  ScrollBox1->SetBorderStyle(bsNone);
  ScrollBox1->SetAutoScroll(false);
  ScrollBox1->SetAlign(alClient);
  // A resize may arrive before the paint panel exists; UpdateBarMaxima returns at once in that
  // case.
  ScrollBox1->OnResize = [this](TObject*) { UpdateBarMaxima(); };
  FPaintBox = new TPagePaint(this);
  FPaintBox->SetParent(ScrollBox1);
  FPaintBox->SetAlign(alClient);
  FPaintBox->SetPopupMenu(ScaleMenu);

  WheelTimer = new TTimer(this);
  WheelTimer->SetEnabled(false);
  WheelTimer->SetInterval(300);
  // Acts as a one-shot: it switches itself off after 300 ms and lets the wheel scroll down again.
  WheelTimer->OnTimer = [this](TObject*) {
    FWheeled = false;
    WheelTimer->SetEnabled(false);
  };
  PlaceSideControls();
}

void TfrmVeltPreview::BuildScaleMenu() {
  ScaleMenu = new TPopupMenu(this);
  for (int tag : kScaleTags) {
    auto* item = new TMenuItem(ScaleMenu);
    item->SetCaption(tag == 1 ? SPageWidth() : tag == 2 ? SPageHeight() : IntToStr(tag) + u"%");
    item->SetTag(tag);
    item->SetRadioItem(true);
    item->OnClick = [this](TObject* s) { ScaleItemClick(s); };
    ScaleMenu->GetItems()->Add(item);
  }
  // Must agree with the Scale of 1.0 set in the constructor, since Resize and ZoomFlagClick judge
  // the current scale by the checked item.
  ScaleItemOfTag(100)->SetChecked(true);
}

void TfrmVeltPreview::SetTexts() {
  btnZoom->SetCaption(SZoomCaption());
  btnZoom->SetHint(SZoomHint());
  btnZoomFlag->SetHint(SZoomFlagHint());
  btnPrint->SetHint(SPrintHint());
  btnPageSetup->SetHint(SPageSetupHint());
  FZoomCombo->SetHint(SPrintZoomHint());
  FZoomCombo->SetShowHint(true);
  btnFirst->SetHint(SFirstPageHint());
  btnPrior->SetHint(SPriorPageHint());
  btnNext->SetHint(SNextPageHint());
  btnLast->SetHint(SLastPageHint());
  btnExit->SetHint(SExitHint());
  PgUp->SetHint(SPriorPageHint());
  PgDown->SetHint(SNextPageHint());
  // With the captions in, the buttons have their places: the zoom box goes
  // between the two lines, the page box after btnLast.
  ToolBar1->Realign();
  const int zoomLeft = Line1->GetLeft() + Line1->GetWidth() + 4;
  // The combo keeps 4 pixels free after Line1 and 2 before Line2. If Line1 ends at 200 and Line2
  // starts at 270, it sits at 204 and is 270 - 2 - 204 = 64 wide.
  FZoomCombo->SetBounds(zoomLeft, 2, Line2->GetLeft() - 2 - zoomLeft, 20);
  FedtPage->SetBounds(btnLast->GetLeft() + btnLast->GetWidth() + 4, 2, 27, 20);
}

// ---- Reports ----

void TfrmVeltPreview::SetReport(TVeltPrint* Value) {
  if (Value == FReport) return;
  if (FReport) FReport->RemoveFreeNotification(this);
  FReport = Value;
  // Binding a report drops the composite, but passing null only unbinds the report and leaves a
  // composite in place. Terminated is cleared because an earlier preview may have set it on
  // closing.
  if (Value) {
    Value->FreeNotification(this);
    Value->Terminated = false;
    if (FCompositeReport) FCompositeReport->RemoveFreeNotification(this);
    FCompositeReport = nullptr;
    FZoomCombo->SetText(IntToStr(Value->GetPrintZoom()) + u"%");
    // The destructor hands this value back, so it has to be taken before ApplyPrintZoom can change
    // the zoom.
    Value->SaveZoom = Value->GetPrintZoom();
  }
  FPaintBox->FOffx = FPaintBox->FOffy = 0;
  FPaintBox->FPageNo = 1;
}

void TfrmVeltPreview::SetCompositeReport(TVeltCompositePrint* Value) {
  if (Value == FCompositeReport) return;
  if (FCompositeReport) FCompositeReport->RemoveFreeNotification(this);
  FCompositeReport = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->SetTerminated(false);
    if (FReport) FReport->RemoveFreeNotification(this);
    FReport = nullptr;
    // Reports() reads both FReport and FCompositeReport, so this loop comes after the two have
    // been switched; earlier it would also have returned the outgoing report.
    for (TVeltPrint* r : Reports()) r->SaveZoom = r->GetPrintZoom();
  }
  FPaintBox->FOffx = FPaintBox->FOffy = 0;
  FPaintBox->FPageNo = 1;
}

// Clears the pointer to a report that is being freed. From then on GetPrint returns null and
// GetPageCount returns 0, which the page methods treat as nothing to show.
void TfrmVeltPreview::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FReport) FReport = nullptr;
  if (AComponent == FCompositeReport) FCompositeReport = nullptr;
}

std::vector<TVeltPrint*> TfrmVeltPreview::Reports() const {
  std::vector<TVeltPrint*> list;
  if (FReport) list.push_back(FReport);
  if (FCompositeReport)
    for (int i = 0; i < FCompositeReport->GetReportCount(); ++i)
      if (TVeltPrint* r = FCompositeReport->GetPrint(i)) list.push_back(r);
  return list;
}

TVeltPrint* TfrmVeltPreview::GetPrint(int PageNo, int* LocalPageNo) {
  // For a single report the local number equals the window's page number. A composite receives the
  // pointer as well, so that it can give the number within the report it returns.
  if (LocalPageNo) *LocalPageNo = PageNo;
  if (FReport) return FReport;
  if (FCompositeReport) return FCompositeReport->GetVeltPrints(PageNo, LocalPageNo);
  return nullptr;
}

int TfrmVeltPreview::GetPageCount() {
  if (FReport) return FReport->GetPageCount();
  if (FCompositeReport) return FCompositeReport->GetPageCount();
  return 0;
}

// The count may paginate: its handlers may delete the preview.
void TfrmVeltPreview::RecountPages() {
  const std::shared_ptr<const bool> alive = AliveToken();
  // Held in a local first: assigning straight to PageCount would write into the window after a
  // handler had deleted it.
  const int count = GetPageCount();
  if (*alive) PageCount = count;
}

// Calls nest and only the outermost pair saves and restores. DoShow raises the depth to 1 and
// saves the cursor, SetPageNo raises it to 2, and the saved cursor returns when the depth is back
// at 0. A surplus call with false is ignored. A saved crAppStart is replaced by crDefault, so the
// wait cursor cannot stay on.
void TfrmVeltPreview::SetCursorAppStart(bool On) {
  if (On) {
    if (FCursorDepth++ == 0) FSavedCursor = Screen->GetCursor();
    Screen->SetCursor(crAppStart);
  } else if (FCursorDepth > 0 && --FCursorDepth == 0) {
    Screen->SetCursor(FSavedCursor == crAppStart ? crDefault : FSavedCursor);
  }
}

// ---- Page layout ----

TSize TfrmVeltPreview::ScreenPageSize(TVeltPrint* Report) {
  // Must come before the measurements below, which are read from the printer this selects. They
  // are divided by the scale factors and rounded: a width of 4960 with sx 6.25 is 793.6, giving
  // 794. The minimum of 1 keeps ApplyScaleTag from dividing by zero.
  Report->SettingPrinter();
  HDC dc = ConvertDC();
  const double sx = ScalX(dc), sy = ScalY(dc);
  return TSize(std::max(1, RoundHalfAwayInt(PrinterWidth() / sx)), std::max(1, RoundHalfAwayInt(PrinterHeight() / sy)));
}

void TfrmVeltPreview::LayOutPage(TVeltPrint* Report) {
  const TSize page = ScreenPageSize(Report);
  // The size at scale 1 is multiplied by the screen scale, so 794 at 0.5 becomes 397. The bars are
  // updated afterwards because their range depends on these two fields.
  FPaintBox->FViewWidth = RoundHalfAwayInt(page.cx * Scale);
  FPaintBox->FViewHeight = RoundHalfAwayInt(page.cy * Scale);
  UpdateBarMaxima();
}

// Each bar's maximum is what the sheet (with a margin of 10 around it)
// reaches past the panel; a position beyond it is pulled back, and a bar is
// enabled exactly when it can move.
void TfrmVeltPreview::UpdateBarMaxima() {
  if (!FPaintBox) return;
  const TRect client = FPaintBox->GetClientRect();
  // A sheet 794 wide in a panel of 600 gives 794 + 20 - 600 = 214, and a position of 300 is pulled
  // back to 214. In a panel of 900 the result is negative, so the maximum is 0 and the bar is
  // disabled.
  const int hmax = std::max(0, FPaintBox->FViewWidth + 20 - client.Width());
  const int vmax = std::max(0, FPaintBox->FViewHeight + 20 - client.Height());
  HScrollBar->SetParams(std::min(HScrollBar->GetPosition(), hmax), 0, hmax);
  VScrollBar->SetParams(std::min(VScrollBar->GetPosition(), vmax), 0, vmax);
  HScrollBar->SetEnabled(hmax != 0);
  VScrollBar->SetEnabled(vmax != 0);
}

// Shows a page counted from 1; a number outside 1 to PageCount is ignored. Calling it with the
// page already shown is useful too, as this is how a new Scale takes effect.
void TfrmVeltPreview::SetPageNo(int PageNo) {
  if (PageNo < 1 || PageNo > PageCount) return;
  SetCursorAppStart(true);
  const std::shared_ptr<const bool> alive = AliveToken();
  // Undoes the waiting state on every way out, including an exception from a page handler, unless
  // the window has been deleted in the meantime.
  struct Done {
    TfrmVeltPreview* f;
    const std::shared_ptr<const bool>& Alive;
    ~Done() {
      if (!*Alive) return;
      f->FPaintBox->FCanPaint = true;
      f->Updating = false;
      f->SetCursorAppStart(false);
    }
  } done{this, alive};
  // Painting is held off while bars and offsets return to zero and the sheet gets its new size. It
  // is allowed only around the panel's SetPageNo, so the handlers do not run for a half-changed
  // page.
  FPaintBox->FCanPaint = false;
  VScrollBar->SetPosition(0);
  HScrollBar->SetPosition(0);
  FPaintBox->SetOffX(0);
  FPaintBox->SetOffY(0);
  if (!GetPrint(PageNo)) {
    lblPage->SetCaption(UnicodeString());
    return;
  }
  // While this is set, Navigate and GoToTypedPage return at once, so a click handled during the
  // repaint cannot start a second page change inside this one.
  Updating = true;
  LayOutPage(GetPrint(PageNo));
  FPaintBox->FCanPaint = true;
  // The page's handlers run in this repaint: they may delete the preview
  // (nothing of it is touched then) or lay the report out anew (the count
  // shown is the report's, and a page that no longer exists gives way to
  // the last).
  FPaintBox->SetPageNo(PageNo);
  if (!*alive) return;
  FPaintBox->FCanPaint = false;
  // If page 12 of 12 was requested and its handlers cut the report to 9 pages, the count becomes 9
  // and page 9 is painted instead.
  if (GetPageCount() != PageCount) {
    RecountPages();
    if (!*alive) return;
    if (PageNo > PageCount && PageCount >= 1) {
      PageNo = PageCount;
      FPaintBox->FCanPaint = true;
      FPaintBox->SetPageNo(PageNo);
      if (!*alive) return;
      FPaintBox->FCanPaint = false;
    }
  }
  lblPage->SetCaption(PageCount < 1 ? UnicodeString() : Format(SPageNo(), {PageNo, PageCount}));
  const int small = VScrollBar->GetSmallChange();
  // A page step is the visible height less one small step, which keeps a strip of the old view in
  // sight: 600 gives 590. A panel only 15 high would give 5 and is raised to the small step of 10.
  VScrollBar->SetLargeChange(std::clamp(FPaintBox->GetClientHeight() - small, small, 32767));
  const bool none = PageCount < 1;
  btnFirst->SetEnabled(!none && PageNo != 1);
  btnPrior->SetEnabled(!none && PageNo != 1);
  btnLast->SetEnabled(!none && PageNo != PageCount);
  btnNext->SetEnabled(!none && PageNo != PageCount);
  FedtPage->SetText(IntToStr(PageNo));
}

// ---- Screen scale ----

TMenuItem* TfrmVeltPreview::ScaleItemOfTag(int Tag) const {
  TMenuItem* items = ScaleMenu->GetItems();
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetTag() == Tag) return items->GetItem(i);
  return nullptr;
}

TMenuItem* TfrmVeltPreview::CheckedScaleItem() const {
  TMenuItem* items = ScaleMenu->GetItems();
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetItem(i)->GetChecked()) return items->GetItem(i);
  return nullptr;
}

void TfrmVeltPreview::ScaleItemClick(TObject* Sender) {
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) ApplyScaleTag(static_cast<int>(item->GetTag()));
}

// Sets Scale from a menu tag and lays the current page out again. A tag without a menu item
// changes nothing, and without a report only the page label is cleared.
void TfrmVeltPreview::ApplyScaleTag(int Tag) {
  TMenuItem* item = ScaleItemOfTag(Tag);
  if (!item) return;
  const int page = FPaintBox->GetPageNo();
  TVeltPrint* report = GetPrint(page);
  if (!report) {
    lblPage->SetCaption(UnicodeString());
    return;
  }
  const TSize size = ScreenPageSize(report);
  // A panel too small for the margin around the sheet still shows it, at
  // the smallest scale rather than a negative one.
  constexpr double kMinScale = 0.01;
  // The 20 is the same margin UpdateBarMaxima adds. A panel 1014 wide and a sheet of 794 give 994
  // / 794, about 1.25; the sheet becomes 994 wide, and 994 + 20 - 1014 = 0 leaves the horizontal
  // bar off.
  if (Tag == 1)
    Scale = std::max(kMinScale, (FPaintBox->GetClientWidth() - 20) / double(size.cx));
  else if (Tag == 2)
    Scale = std::max(kMinScale, (FPaintBox->GetClientHeight() - 20) / double(size.cy));
  else
    Scale = Tag / 100.0;
  item->SetChecked(true);
  SetPageNo(page);
}

// The cursor tells what the next magnifier click will do: zoom out if the 100% item is checked,
// zoom in otherwise. With the button up it is crDefault, and MagnifierClick then does nothing.
void TfrmVeltPreview::ZoomFlagClick(TObject*) {
  if (btnZoomFlag->GetDown()) {
    TMenuItem* full = ScaleItemOfTag(100);
    FPaintBox->SetCursor(full && full->GetChecked() ? crZoomOut : crZoomIn);
  } else {
    FPaintBox->SetCursor(crDefault);
  }
}

// Toggles between 100% and whole page height. The cursor is changed first because ApplyScaleTag
// repaints and its handlers may delete the window; nothing is touched after it.
void TfrmVeltPreview::MagnifierClick() {
  if (FPaintBox->GetCursor() == crZoomIn) {
    FPaintBox->SetCursor(crZoomOut);
    ApplyScaleTag(100);
  } else if (FPaintBox->GetCursor() == crZoomOut) {
    FPaintBox->SetCursor(crZoomIn);
    ApplyScaleTag(2);
  }
}

// ---- Print zoom ----

void TfrmVeltPreview::ApplyPrintZoom() {
  // The pagination's and the page's handlers may delete the preview.
  const std::shared_ptr<const bool> alive = AliveToken();
  TVeltPrint* current = GetPrint(FPaintBox->GetPageNo());
  auto restore = [&] {
    if (current) FZoomCombo->SetText(IntToStr(current->GetPrintZoom()) + u"%");
  };
  UnicodeString text = Trim(FZoomCombo->GetText());
  // A bare number gets its percent sign here, so "120" becomes "120%". For text such as "abc" the
  // combo goes back to the current report's zoom, and that text is read again below.
  if (!EndsWithPercent(text)) {
    int typed = 0;
    if (TryStrToInt(text, typed) && typed >= 1) {
      text += u"%";
      FZoomCombo->SetText(text);
    } else {
      restore();
      text = FZoomCombo->GetText();
    }
  }
  if (EndsWithPercent(text)) {
    // A text such as "abc%" raises the conversion error and changes nothing.
    const int zoom = StrToInt(Trim(text.substr(0, text.size() - 1)));
    // Print zooms run from 1 to 1000: others are refused like a text that
    // is no number.
    if (zoom < 1 || zoom > 1000) {
      restore();
    } else {
      // What is needed to undo the change: the old zoom, and a token because pagination may free
      // the report.
      struct TBefore {
        TVeltPrint* Report;
        std::shared_ptr<const bool> Alive;
        int Zoom;
      };
      std::vector<TBefore> before;
      for (TVeltPrint* r : Reports()) {
        // Reports already at this zoom are left alone. If that is true of all of them, the list
        // stays empty and neither pagination nor the return to page 1 takes place.
        if (r->GetPrintZoom() == zoom) continue;
        before.push_back(TBefore{r, r->AliveToken(), r->GetPrintZoom()});
        r->SetPrintZoom(zoom);
        r->Init();
      }
      if (!before.empty()) {
        try {
          RecountPages();
        } catch (const EPrintObjectGone&) {
          // A handler of the pagination freed a report: the page count is
          // taken again of those that stand.
          if (!*alive) return;
          RecountPages();
        } catch (...) {
          // With the window gone the error is passed on without touching any member, so the
          // reports are not rolled back either.
          if (!*alive) throw;
          // A zoom the layout cannot be paginated at (title rows higher
          // than a page): the reports keep the zoom they had, and the
          // error is raised.
          for (const TBefore& b : before) {
            if (!*b.Alive) continue;
            b.Report->SetPrintZoom(b.Zoom);
            b.Report->Init();
          }
          // Fetched again because handlers have run since it was first read. The lambda captures
          // it by reference, so restore shows the zoom just put back.
          current = GetPrint(FPaintBox->GetPageNo());
          restore();
          RecountPages();
          throw;
        }
        if (!*alive) return;
        // A different zoom divides the pages differently, so the old page number no longer points
        // to the same content.
        SetPageNo(1);
        if (!*alive) return;
      }
    }
  }
  if (FPaintBox->CanFocus()) FPaintBox->SetFocus();
}

// ---- Navigation ----

void TfrmVeltPreview::Navigate(TObject* Sender) {
  if (Updating || PageCount < 1) return;
  const int page = FPaintBox->GetPageNo();
  auto alive = AliveToken();
  if (Sender == btnFirst) {
    if (page != 1) SetPageNo(1);
  } else if (Sender == btnPrior || Sender == PgUp) {
    if (page > 1) SetPageNo(page - 1);
  } else if (Sender == btnNext || Sender == PgDown) {
    if (page < PageCount) SetPageNo(page + 1);
  } else if (Sender == btnLast) {
    if (page != PageCount) SetPageNo(PageCount);
  }
  // The sender is one of the window's own controls and would have gone with it, so it is touched
  // only while the window lives.
  if (*alive)
    if (auto* c = dynamic_cast<TControl*>(Sender)) c->Invalidate();
}

void TfrmVeltPreview::GoToTypedPage() {
  const UnicodeString text = Trim(FedtPage->GetText());
  if (text.empty() || Updating) return;
  int page = 0;
  // Text that is no number falls back to the current page, and SetPageNo then writes that page's
  // number into the box. Numbers out of range are left to SetPageNo, which ignores them.
  if (!TryStrToInt(text, page)) page = FPaintBox->GetPageNo();
  SetPageNo(page);
}

// ---- Window events ----

void TfrmVeltPreview::DoShow() {
  SetCursorAppStart(true);
  // The first page's handlers may delete the preview: its destructor gives
  // the cursor back then.
  const std::shared_ptr<const bool> alive = AliveToken();
  struct Done {
    TfrmVeltPreview* f;
    const std::shared_ptr<const bool>& Alive;
    ~Done() {
      if (*Alive) f->SetCursorAppStart(false);
    }
  } done{this, alive};
  // Resize applies the fit scales only once this is set, so sizing the window before it is shown
  // does not lay out pages.
  FPaintBox->FPreview = this;
  RecountPages();
  if (!*alive) return;
  // This can lead to Resize, which at a fit scale lays out and paints a page, so the token is
  // checked again afterwards.
  SetBounds(0, 0, Screen->GetWidth(), Screen->GetHeight());
  if (!*alive) return;
  if (FReport) FReport->Terminated = false;
  if (FCompositeReport) FCompositeReport->SetTerminated(false);
  SetPageNo(1);
  if (!*alive) return;
  FPaintBox->FShowing = false;
  TForm::DoShow();
}

void TfrmVeltPreview::Activate() {
  HScrollBar->SetEnabled(HScrollBar->GetMax() != 0);
  VScrollBar->SetEnabled(VScrollBar->GetMax() != 0);
  TForm::Activate();
}

void TfrmVeltPreview::DoClose(TCloseAction& Action) {
  // Stops the preview's own work on the reports before the base class handles the close. The
  // destructor clears the flag again.
  if (FReport) FReport->Terminated = true;
  if (FCompositeReport) FCompositeReport->SetTerminated(true);
  TForm::DoClose(Action);
  // Set after the base call, so the window is freed whatever action was left there.
  Action = caFree;
  // A modal window is freed once its loop has ended.
  if (GetFormState().Contains(fsModal)) Release();
}

// Stacks the two page buttons at the bottom of the right panel and gives the bar the rest. For a
// height of 400, PgDown is at 384, PgUp at 368 and the bar is 367 high. It returns early while the
// controls are not yet built.
void TfrmVeltPreview::PlaceSideControls() {
  if (!pnlRight || !PgDown) return;
  PgDown->SetTop(pnlRight->GetHeight() - 16);
  PgUp->SetTop(PgDown->GetTop() - 16);
  VScrollBar->SetHeight(std::max(0, PgUp->GetTop() - 1));
  const int across = pnlRight->GetVisible() ? VScrollBar->GetWidth() : 0;
  HScrollBar->SetWidth(std::max(0, pnlBottom->GetWidth() - HScrollBar->GetLeft() - across));
}

void TfrmVeltPreview::Resize() {
  TForm::Resize();
  if (!FPaintBox) return;
  PlaceSideControls();
  TMenuItem* item = CheckedScaleItem();
  const int tag = item ? static_cast<int>(item->GetTag()) : 0;
  // The two fit scales depend on the panel size and must be computed anew; a fixed percentage only
  // needs new bar ranges.
  if ((tag == 1 || tag == 2) && FPaintBox->FPreview) {
    const std::shared_ptr<const bool> alive = AliveToken();
    FPaintBox->FCanPaint = false;
    ApplyScaleTag(tag);
    if (!*alive) return;
    // Needed here as well because ApplyScaleTag may return before SetPageNo, for instance without
    // a report, and painting would then stay off.
    FPaintBox->FCanPaint = true;
    FPaintBox->Invalidate();
  } else {
    UpdateBarMaxima();
  }
}

// The wheel over the page panel scrolls the sheet, and at its ends turns
// the page; a turn holds further scrolling back until the wheel timer fires.
bool TfrmVeltPreview::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  auto alive = AliveToken();
  TForm::DoMouseWheel(Shift, WheelDelta, MousePos);
  if (!*alive) return true;
  const TPoint p = FPaintBox->ScreenToClient(MousePos);
  const TRect client = FPaintBox->GetClientRect();
  if (p.X < client.Left || p.X >= client.Right || p.Y < client.Top || p.Y >= client.Bottom) return true;
  // Three small changes per event, which is 30 with the constant above, whatever the size of
  // WheelDelta.
  const int step = 3 * VScrollBar->GetSmallChange();
  if (WheelDelta > 0) {
    // From position 20 a step up stops at 0, and only the next one turns the page back. SetPageNo
    // opens the earlier page at its top, so a further step turns again.
    if (VScrollBar->GetPosition() > 0)
      VScrollBar->SetPosition(std::max(0, VScrollBar->GetPosition() - step));
    else if (btnPrior->GetEnabled())
      Navigate(btnPrior);
  } else if (WheelDelta < 0) {
    // A sheet that fits the panel has position and maximum both 0, so every step down turns a page
    // at once.
    if (VScrollBar->GetPosition() == VScrollBar->GetMax()) {
      if (btnNext->GetEnabled()) {
        Navigate(btnNext);
        if (!*alive) return true;
        // The new page starts at 0, and the rest of the same spin would scroll it away from its
        // top. Switching the timer off and on restarts its 300 ms with each turn.
        FWheeled = true;
        WheelTimer->SetEnabled(false);
        WheelTimer->SetEnabled(true);
      }
    } else if (!FWheeled) {
      VScrollBar->SetPosition(std::min(VScrollBar->GetMax(), VScrollBar->GetPosition() + step));
    }
  }
  return true;
}

}  // namespace velt
