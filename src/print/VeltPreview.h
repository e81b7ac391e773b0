#pragma once
// The print preview: a window that shows the pages of one report or of a
// composite report, one page at a time, as they print. The page panel
// (TPagePaint) draws its page afresh on every paint, through a recorded
// metafile and a bitmap; around it the window offers the screen scale (a
// menu), the report's print zoom (which paginates again), navigation by
// buttons, keys, page number and wheel, dragging the sheet, a magnifier,
// printing and page setup.
//
//   auto* preview = new TfrmVeltPreview(report);   // owned by the report
//   preview->SetReport(report);
//   preview->ShowModal();

#include <memory>
#include <vector>

#include "platform/stdctrls/ScrollBar.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolBar.h"
#include "platform/windows/Buttons.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

namespace velt {

class TVeltPrint;
class TVeltCompositePrint;
class TVeltFlatComboBox;
class TVeltFlatEdit;
class TfrmVeltPreview;

// The screen cursors the magnifier shows: "ZoomIn" and "ZoomOut".
constexpr plat::TCursor crZoomIn = 100;
constexpr plat::TCursor crZoomOut = 101;

class TPagePaint : public plat::TCustomPanel {
 public:
  explicit TPagePaint(plat::TComponent* AOwner);
  ~TPagePaint() override;

  // The sheet's scroll offset in pixels. A change scrolls what is shown by
  // the difference and repaints only what is uncovered.
  int GetOffx() const { return FOffx; }
  int GetOffy() const { return FOffy; }
  void SetOffX(int Value);
  void SetOffY(int Value);
  // The page shown (from 1); painted at once once the window has shown.
  int GetPageNo() const { return FPageNo; }
  void SetPageNo(int Value);
  // The sheet's size on screen at the current scale.
  int GetViewWidth() const { return FViewWidth; }
  int GetViewHeight() const { return FViewHeight; }
  // Where the sheet lies in the client area (offsets applied).
  plat::TRect SheetRect();
  // Records the page as the panel shows it: a metafile of the panel's size.
  void RecordPage(class TMetafileEn& Picture);
  // Draws the page as the panel shows it onto C, a canvas of the panel's
  // size; ClipToSheet keeps the page's drawing within the sheet, as the
  // panel's own paints do.
  void DrawView(plat::TCanvas& C, bool ClipToSheet = false);
  bool GetDragging() const { return FDown; }

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void Paint() override;
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  // A new size moves the sheet (it is centred in what the panel has): the
  // whole panel is painted again.
  void Resize() override;

 private:
  bool PaintWhole(plat::TMessage& Message);
  // The report's part of DrawView: the page inside the sheet.
  void DrawSheet(plat::TCanvas& C, const plat::TRect& Sheet);
  friend class TfrmVeltPreview;
  int FOffx = 0, FOffy = 0;
  TfrmVeltPreview* FPreview = nullptr;
  int FPageNo = 1;
  int FViewWidth = 0, FViewHeight = 0;
  bool FDown = false;
  plat::TPoint FDownPoint{0, 0};
  plat::TPoint FDownPos{0, 0};
  bool FCanPaint = true;
  bool FShowing = true;
  // Where the last whole paint put the sheet, in the client area it had;
  // empty when a paint was skipped or ended early.
  plat::TRect FPaintedSheet, FPaintedClient;
  // A paint's handlers moved or turned the sheet while it was drawn.
  bool FRepaintDue = false;
};

class TfrmVeltPreview : public plat::TForm {
 public:
  explicit TfrmVeltPreview(plat::TComponent* AOwner);
  ~TfrmVeltPreview() override;

  // The report shown. Taking one clears its Terminated flag, forgets a
  // composite, shows its print zoom in the zoom box and saves it (given
  // back when the window goes); page 1, no offsets.
  TVeltPrint* GetReport() const { return FReport; }
  void SetReport(TVeltPrint* Value);
  // The composite shown; every report's print zoom is saved.
  TVeltCompositePrint* GetCompositeReport() const { return FCompositeReport; }
  void SetCompositeReport(TVeltCompositePrint* Value);
  // The report that holds page PageNo (the single report whatever PageNo
  // is), and that page's own number within it in LocalPageNo; nil for none.
  TVeltPrint* GetPrint(int PageNo, int* LocalPageNo = nullptr);
  int GetPageCount();
  // Shows page PageNo (1..PageCount; others change nothing).
  void SetPageNo(int PageNo);
  TPagePaint* GetPaintBox() const { return FPaintBox; }
  TVeltFlatComboBox* GetZoomCombo() const { return FZoomCombo; }
  TVeltFlatEdit* GetPageEdit() const { return FedtPage; }
  // Applies the scale menu's item with this tag (200, 150, 100, 50, 10;
  // 1 page width, 2 whole page), as choosing it does.
  void ApplyScaleTag(int Tag);

  // The screen scale (1.0 at start), the page count, and whether a page
  // change is being laid out.
  double Scale = 1.0;
  int PageCount = 0;
  bool Updating = false;
  plat::HCURSOR ZoomInHandle = nullptr, ZoomOutHandle = nullptr;

  // The controls, by their names.
  plat::TToolBar* ToolBar1 = nullptr;
  plat::TToolButton *btnZoom = nullptr, *btnZoomFlag = nullptr, *btnPrint = nullptr, *btnPageSetup = nullptr;
  plat::TToolButton *Line1 = nullptr, *ZoomPlace = nullptr, *Line2 = nullptr;
  plat::TToolButton *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr;
  plat::TToolButton *PagePlace = nullptr, *btnGo = nullptr, *Line3 = nullptr, *btnExit = nullptr;
  plat::TPanel *pnlBottom = nullptr, *pnlRight = nullptr;
  plat::TScrollBox* ScrollBox1 = nullptr;
  plat::TScrollBar *VScrollBar = nullptr, *HScrollBar = nullptr;
  plat::TSpeedButton *PgUp = nullptr, *PgDown = nullptr;
  plat::TLabel* lblPage = nullptr;
  plat::TPopupMenu* ScaleMenu = nullptr;
  plat::TTimer* WheelTimer = nullptr;
  bool GetWheeled() const { return FWheeled; }

  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;

 protected:
  void DoShow() override;
  void DoClose(plat::TCloseAction& Action) override;
  void Activate() override;
  void Resize() override;
  bool DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) override;

 private:
  friend class TPagePaint;
  void BuildToolBar();
  void BuildFrame();
  void BuildScaleMenu();
  void SetTexts();
  plat::TToolButton* AddButton(plat::TToolButtonStyle Style, const plat::UnicodeString& Hint);
  // Page geometry of the report that holds PageNo: sizes and bar maxima.
  void LayOutPage(TVeltPrint* Report);
  // The page's size at screen resolution, after the report's paper is
  // pushed to the printer.
  plat::TSize ScreenPageSize(TVeltPrint* Report);
  void UpdateBarMaxima();
  void PlaceSideControls();
  void ScaleItemClick(plat::TObject* Sender);
  plat::TMenuItem* CheckedScaleItem() const;
  plat::TMenuItem* ScaleItemOfTag(int Tag) const;
  void ZoomFlagClick(plat::TObject* Sender);
  void ApplyPrintZoom();
  void GoToTypedPage();
  void Navigate(plat::TObject* Sender);
  void PrintClick(plat::TObject* Sender);
  void PageSetupClick(plat::TObject* Sender);
  void MagnifierClick();
  // Each report shown: the single one, or every report of the composite.
  std::vector<TVeltPrint*> Reports() const;
  void RecountPages();
  void SetCursorAppStart(bool On);

  TPagePaint* FPaintBox = nullptr;
  TVeltPrint* FReport = nullptr;
  TVeltCompositePrint* FCompositeReport = nullptr;
  TVeltFlatComboBox* FZoomCombo = nullptr;
  TVeltFlatEdit* FedtPage = nullptr;
  bool FWheeled = false;
  bool FClosing = false;
  plat::TCursor FSavedCursor = plat::crDefault;
  int FCursorDepth = 0;
};

// Registers the preview's cursors "ZoomIn" and "ZoomOut" (once).
void RegisterPreviewCursors();

}  // namespace velt
