// The Cell Designer's commands: files, clipboard and objects, structure,
// frames, formats, the inspector window, printing and fitting, and the
// grid's context menu.
#include <memory>

#include "controls/VeltDialogs.h"
#include "designer/DesignGrid.h"
#include "designer/EntityStyleForm.h"
#include "designer/InsertCountForm.h"
#include "designer/InspForm.h"
#include "designer/TableRCForm.h"
#include "foundation/Veltconsts.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "platform/classes/Streams.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"
#include "print/VeltPrint.h"

using namespace plat;

namespace velt {

namespace {

// Grids above this many cells are refused by New: the cell array would not
// fit in memory.
constexpr long long kMaxNewCells = 50'000'000;

bool FileExistsU(const UnicodeString& Name) { return FileExists(Name); }

}  // namespace

// The steps depend on each other: the sub-items must exist before WireHandlers, which copies their
// pointers into its table, and InitPopupMenu comes last because it copies captions, shortcuts and
// handlers as they stand at that moment.
void TfrmDesign::WireCommands() {
  // The form is passed as owner of the new item, and Add places it under Parent. The returned
  // pointer is kept in a member so that WireHandlers can reach the item.
  auto Sub = [this](TMenuItem* Parent, const UnicodeString& Caption) {
    auto* I = new TMenuItem(this);
    I->SetCaption(Caption);
    Parent->Add(I);
    return I;
  };
  menInsertOneRow = Sub(menInsertRow, SInsertOneRowMenu());
  menInsertMoreRow = Sub(menInsertRow, SInsertRowsMenu());
  menAddOneRow = Sub(menAppendRow, SAppendOneRowMenu());
  menAddMoreRow = Sub(menAppendRow, SAppendRowsMenu());
  menInsertOneCol = Sub(menInsertCol, SInsertOneColMenu());
  menInsertMoreCol = Sub(menInsertCol, SInsertColsMenu());
  menAddOneCol = Sub(menAppendCol, SAppendOneColMenu());
  menAddMoreCol = Sub(menAppendCol, SAppendColsMenu());

  OpenGrid = new TVeltOpenDialog(this);
  OpenGrid->SetFilter("Velt Library Data (*.vld)|*.vld|Any File (*.*)|*.*");
  OpenGrid->SetTitle(UnicodeToAnsi(u"打开"));
  OpenGrid->SetOptions(TOpenOptions{ofHideReadOnly, ofFileMustExist, ofEnableSizing});
  SaveGrid = new TVeltSaveDialog(this);
  SaveGrid->SetFilter("Velt Library Data (*.vld)|*.vld");
  SaveGrid->SetTitle(UnicodeToAnsi(u"保存"));
  ImportDialog = new TVeltOpenDialog(this);
  ImportDialog->SetFilter("Microsoft Excel WorkBook|*.xls");
  ImportDialog->SetTitle(UnicodeToAnsi(u"从Excel导入"));
  ImportDialog->SetOptions(TOpenOptions{ofHideReadOnly, ofFileMustExist, ofEnableSizing});
  ExportDialog = new TVeltSaveDialog(this);
  ExportDialog->SetFilter("Microsoft Excel WorkBook|*.xls");
  ExportDialog->SetTitle(UnicodeToAnsi(u"导出到Excel"));

  // Shared by Excel import and export, which reset it to 0 and show it for the length of their
  // run. It stays hidden otherwise.
  ProgressBar = new TProgressBar(this);
  ProgressBar->SetParent(ToolBar2);
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);
  ProgressBar->SetVisible(false);
  WireHandlers();
  InitPopupMenu();
}

// Every menu item and tool button to its command.
void TfrmDesign::WireHandlers() {
  // One row ties a command to the menu items and tool buttons that start it. Either list may be
  // empty, as for Save As, which has no button here, or btnShowPro, which has no menu item.
  struct TWire {
    std::initializer_list<TMenuItem*> Items;
    std::initializer_list<TToolButton*> Buttons;
    void (TfrmDesign::*Handler)(TObject*);
  };
  const TWire Wires[] = {
      {{menFileNew}, {btnFileNew}, &TfrmDesign::menFileNewClick},
      {{menOpen}, {btnOpen}, &TfrmDesign::btnOpenClick},
      {{menImport}, {btnImport}, &TfrmDesign::btnImportClick},
      {{menSaveAS}, {}, &TfrmDesign::menSaveASClick},
      {{menExport}, {btnExport}, &TfrmDesign::btnExportClick},
      {{menPrint}, {}, &TfrmDesign::menPrintClick},
      {{menPrintSetting}, {}, &TfrmDesign::menPrintSettingClick},
      {{menPreview}, {btnPrint}, &TfrmDesign::btnPrintClick},
      {{menCopy}, {btnCopy}, &TfrmDesign::btnCopyClick},
      {{menCut}, {}, &TfrmDesign::menCutClick},
      {{menPaste}, {btnPaste}, &TfrmDesign::btnPasteClick},
      {{menDeleteOle}, {}, &TfrmDesign::menDeleteOleClick},
      {{menMerge}, {btnMerge}, &TfrmDesign::btnMergeClick},
      {{menUnMerge}, {}, &TfrmDesign::menUnMergeClick},
      {{menInsertOneRow}, {btnInsertRow}, &TfrmDesign::btnInsertRowClick},
      {{menInsertMoreRow}, {}, &TfrmDesign::menInsertRowsClick},
      {{menAddOneRow}, {btnAppendRow}, &TfrmDesign::btnAppendRowClick},
      {{menAddMoreRow}, {}, &TfrmDesign::menAddRowsClick},
      {{menInsertOneCol}, {btnInsertCol}, &TfrmDesign::btnInsertColClick},
      {{menInsertMoreCol}, {}, &TfrmDesign::menInsertColsClick},
      {{menAddOneCol}, {btnAppendCol}, &TfrmDesign::btnAppendColClick},
      {{menAddMoreCol}, {}, &TfrmDesign::menAddColsClick},
      {{menDeleteRow}, {btnDelRow}, &TfrmDesign::btnDelRowClick},
      {{menDeleteCol}, {btnDelCol}, &TfrmDesign::btnDelColClick},
      {{menAllFrame}, {btnAllFrame}, &TfrmDesign::btnAllFrameClick},
      {{menOutFrame}, {btnFrame}, &TfrmDesign::btnFrameClick},
      {{menNonFrame}, {btnNoFrame}, &TfrmDesign::btnNoFrameClick},
      {{menCellStyle}, {btnCellStyle}, &TfrmDesign::menCellStyleClick},
      {{menColumnStyle}, {btnColumnStyle}, &TfrmDesign::menColumnStyleClick},
      {{menGetSizeFromPrinter}, {}, &TfrmDesign::menGetSizeFromPrinterClick},
      {{menInspector}, {}, &TfrmDesign::menInspectorClick},
      {{}, {btnShowPro}, &TfrmDesign::btnShowProClick},
      {{menPageLine}, {}, &TfrmDesign::menPageLineClick},
      {{}, {btnPageLine}, &TfrmDesign::btnPageLineClick},
      {{menInsertGraphic}, {}, &TfrmDesign::menInsertGraphicClick},
      {{menInsertOle}, {}, &TfrmDesign::menInsertOleClick},
  };
  // Without its grid (freed while the window stays) every command does
  // nothing.
  for (const TWire& W : Wires) {
    // The member pointer is copied and captured by value, because Wires is a local table that no
    // longer exists when a click arrives. VeltGrid1 is tested at click time, not now, so a grid
    // freed later is noticed.
    auto H = W.Handler;
    for (TMenuItem* I : W.Items) I->OnClick = [this, H](TObject* S) { if (VeltGrid1) (this->*H)(S); };
    for (TToolButton* B : W.Buttons) B->OnClick = [this, H](TObject* S) { if (VeltGrid1) (this->*H)(S); };
  }
  // The drop-down menus of the four row and column buttons: the one and the
  // several item of each.
  auto DropDown = [this](TToolButton* Button, const UnicodeString& One, const UnicodeString& More,
                         void (TfrmDesign::*OneHandler)(TObject*), void (TfrmDesign::*MoreHandler)(TObject*)) {
    // Builds the two-item menu of one button. Clicking the button itself still runs the
    // single-line command wired in the table above, while the arrow opens this menu.
    auto* Menu = new TPopupMenu(this);
    for (auto [Caption, H] : {std::pair{One, OneHandler}, std::pair{More, MoreHandler}}) {
      auto* I = new TMenuItem(Menu);
      I->SetCaption(Caption);
      // H = H makes a real copy for the capture, since a structured binding cannot portably be
      // captured by its plain name. The loop variable is gone by the time the item is clicked.
      I->OnClick = [this, H = H](TObject* S) { if (VeltGrid1) (this->*H)(S); };
      Menu->GetItems()->Add(I);
    }
    Button->SetStyle(tbsDropDown);
    Button->SetDropdownMenu(Menu);
    return Menu;
  };
  ppmInsertRow = DropDown(btnInsertRow, SInsertOneRowMenu(), SInsertRowsMenu(), &TfrmDesign::btnInsertRowClick,
                          &TfrmDesign::menInsertRowsClick);
  ppmAppendRow = DropDown(btnAppendRow, SAppendOneRowMenu(), SAppendRowsMenu(), &TfrmDesign::btnAppendRowClick,
                          &TfrmDesign::menAddRowsClick);
  ppmInsertCol = DropDown(btnInsertCol, SInsertOneColMenu(), SInsertColsMenu(), &TfrmDesign::btnInsertColClick,
                          &TfrmDesign::menInsertColsClick);
  ppmAppendCol = DropDown(btnAppendCol, SAppendOneColMenu(), SAppendColsMenu(), &TfrmDesign::btnAppendColClick,
                          &TfrmDesign::menAddColsClick);
  // The tool window hiding itself unchecks the inspector's menu item.
  frmInspForm->OnHide = [this](TObject*) {
    if (menInspector) menInspector->SetChecked(false);
  };
  // Save stands outside the table because btnSaveClick gives back a result, which AskSaveFirst
  // needs, so it does not match the table's void handler type. The lambdas drop that result.
  menSave->OnClick = [this](TObject* S) { btnSaveClick(S); };
  btnSave->OnClick = [this](TObject* S) { btnSaveClick(S); };
  // The shortcuts have to be set before InitPopupMenu runs, or the context menu's copies would
  // lack them.
  menCopy->SetShortCut(scCtrl + 'C');
  menCut->SetShortCut(scCtrl + 'X');
  menPaste->SetShortCut(scCtrl + 'V');
  menMerge->SetShortCut(scCtrl + 'M');
  menImport->SetShortCut(scCtrl + 'I');
  menExport->SetShortCut(scCtrl + 'E');
  menInsertGraphic->SetShortCut(scCtrl + 'G');
  // A change of filter counts as a change of the design, so AskSaveFirst will ask about it.
  VeltGrid1->OnFiltered = [this](TObject*) { FContext.Modified = true; };
}

// Fills the grid's context menu with a copy of the Edit menu's whole tree. It is a snapshot:
// nothing here carries a later change of a caption, a shortcut or the enabled state over to the
// copied items.
void TfrmDesign::InitPopupMenu() {
  GridPopupMenu = new TPopupMenu(this);
  // A std::function rather than an auto lambda, because the body calls itself by name for
  // submenus. Capturing by reference is enough, since it is not used after this method returns.
  std::function<void(TMenuItem*, TMenuItem*)> Copy = [&](TMenuItem* From, TMenuItem* To) {
    for (int K = 0; K < From->GetCount(); ++K) {
      TMenuItem* Src = From->GetItem(K);
      auto* Item = new TMenuItem(GridPopupMenu);
      Item->SetEnabled(Src->GetEnabled());
      Item->SetCaption(Src->GetCaption());
      Item->SetVisible(Src->GetVisible());
      Item->SetShortCut(Src->GetShortCut());
      // The handler itself is copied, so the copy runs the same command with the same grid test.
      // An item that had no handler yet would stay dead in the context menu.
      Item->OnClick = Src->OnClick;
      To->Add(Item);
      // Recurses into the source item's children. An item without children has a count of 0, which
      // ends the recursion.
      Copy(Src, Item);
    }
  };
  Copy(menEdit, GridPopupMenu->GetItems());
  VeltGrid1->SetPopupMenu(GridPopupMenu);
}

// Brings the Cols and Rows rows of the grid inspector in line with the grid after a structural
// change. Call it after the change, since it reads the current counts. The writes go through
// WithFlag with FContext.Updating, as in menPageLineClick, and without an inspector or a grid it
// does nothing.
void TfrmDesign::RefreshSizeRows() {
  TInspector* G = FContext.GridInspector;
  if (!G || !VeltGrid1) return;
  WithFlag(FContext.Updating, [&] {
    G->SetPropValueByName(u"Cols", Variant(VeltGrid1->GetCols()));
    G->SetPropValueByName(u"Rows", Variant(VeltGrid1->GetRows()));
    G->ItemsChanged();
  });
}

// ---------------------------------------------------------------------------
// Files

bool TfrmDesign::AskSaveFirst() {
  // A true result means the caller may go on and replace the design. New, Open and Import ask this
  // before they show their own dialog, so Cancel stops them early.
  if (!FContext.Modified) return true;
  const int Answer = MessageBox(SSaveWarning(), {}, MB_YESNOCANCEL | MB_ICONINFORMATION);
  if (Answer == IDCANCEL) return false;
  // The outcome of the save becomes the answer: if it reports failure, the caller stops and the
  // unsaved design stays in the grid.
  if (Answer == IDYES) return btnSaveClick(btnSave);
  return true;
}

// Resizes the existing grid instead of creating another one. Nothing is touched until the user has
// confirmed and both counts have passed.
void TfrmDesign::menFileNewClick(TObject*) {
  if (!AskSaveFirst()) return;
  auto Dialog = std::make_unique<TfrmTableRC>(this);
  // The grid is tested again because a modal dialog handles messages while it is open, and the
  // grid may have been freed in that time.
  if (Dialog->ShowModal() != mrOk || !VeltGrid1) return;
  // Both counts are checked before the grid changes.
  int Rows = 0, Cols = 0;
  // The product is taken in long long, since two valid int counts can overflow an int: 100,000 x
  // 100,000 is 10,000,000,000 and is refused. 10,000 x 5,000 gives exactly 50,000,000 and passes,
  // 10,001 x 5,000 does not. Text that is no number ends in the same message.
  if (!TryStrToInt(Trim(Dialog->edtRows->GetText()), Rows) || !TryStrToInt(Trim(Dialog->edtCols->GetText()), Cols) ||
      Rows < 1 || Cols < 1 || static_cast<long long>(Rows) * Cols > kMaxNewCells) {
    MessageBox(SInvalidDataType(), {}, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A second, separate limit: an empty text means the size is accepted, otherwise the text is the
  // message to show.
  if (const UnicodeString Refusal = GridSizeRefusal(Rows, Cols); !Refusal.empty()) {
    MessageBox(Refusal, {}, MB_OK | MB_ICONINFORMATION);
    return;
  }
  Dialog.reset();
  // Both counts change inside one update block. The catch closes the block before passing the
  // exception on, because BeginUpdate and EndUpdate must stay paired.
  VeltGrid1->BeginUpdate();
  try {
    VeltGrid1->SetRows(Rows);
    VeltGrid1->SetCols(Cols);
  } catch (...) {
    VeltGrid1->EndUpdate();
    throw;
  }
  VeltGrid1->EndUpdate();
  // A fresh grid counts as unmodified, except in an internal design, where the flag is set right
  // away. Open does the same.
  FContext.Modified = FInternalDesign;
  // The old name must go, or SaveAs would propose the previous file for the new grid.
  FFileName.clear();
  // Rows and columns count from 0, so this selects the top left cell. The grid and report pages
  // are then refreshed to show the new state.
  VeltGrid1->SetRow(0);
  VeltGrid1->SetCol(0);
  FPages->GridPage.UpdateGridProperty();
  FPages->Report.UpdateReportProperty();
}

void TfrmDesign::btnOpenClick(TObject*) {
  // The order matters: the open dialog appears only once the current design may be dropped, and
  // the grid is tested last because it can go away while the dialog is up.
  if (AskSaveFirst() && OpenGrid->Execute() && VeltGrid1) {
    const UnicodeString Name = OpenGrid->GetFileName();
    // A file the reader refuses (no grid document, damaged, unreadable)
    // leaves the grid and the file name as they were: the next Save must
    // not write the design over a file that was never opened.
    try {
      // fmShareDenyNone lets the file be opened while another program has it open as well.
      TFileStream File(Name, fmOpenRead | fmShareDenyNone);
      TGridDocumentReader Reader(*VeltGrid1);
      // With this set, a refusal arrives as an exception and so reaches the catch below. Without
      // it the code after the try could take a refused file for an opened one.
      Reader.RaiseRefusals = true;
      Reader.Read(&File);
    } catch (const Exception& E) {
      MessageBox(E.Message(), {}, MB_OK | MB_ICONINFORMATION);
      FocusGrid();
      return;
    }
    if (!VeltGrid1) return;
    // Reached only when the read raised nothing, so the name and the flag change together with the
    // content.
    FFileName = Name;
    FContext.Modified = FInternalDesign;
    FPages->GridPage.UpdateGridProperty();
    FPages->Report.UpdateReportProperty();
    VeltGrid1->SetRow(0);
    VeltGrid1->SetCol(0);
  }
  FocusGrid();
}

// Returns true only after the file has been written. Cancelling, declining to overwrite, a missing
// grid, a failed DesignFits and an exception while saving give false, and FFileName and the
// Modified flag then keep their values.
bool TfrmDesign::SaveAs() {
  SaveGrid->SetFileName(FFileName);
  if (!SaveGrid->Execute()) {
    FocusGrid();
    return false;
  }
  UnicodeString Name = SaveGrid->GetFileName();
  if (Name.empty()) {
    FocusGrid();
    return false;
  }
  if (Name.find(u'.') == UnicodeString::npos || Name.back() == u'.') Name += u".vld";
  // Asked after the extension has been added, so that the question concerns the file that will
  // really be written. Any answer but Yes ends the save.
  if (FileExistsU(Name) &&
      MessageBox(Format(SFileAlreadyExist(), {Name}), {}, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    FocusGrid();
    return false;
  }
  if (!VeltGrid1 || !DesignFits()) return false;
  try {
    // Stands inside the try so that an exception from this check is shown in the same way as a
    // failed write, and before SaveToFile so that nothing has been written by then.
    RefuseSaveOverNode(Name);
    VeltGrid1->SaveToFile(Name, true);
  } catch (const Exception& E) {
    MessageBox(E.Message(), {}, MB_OK | MB_ICONINFORMATION);
    FocusGrid();
    return false;
  }
  FFileName = Name;
  // Saving to a file does not clear the flag of an internal design, which stays marked as
  // modified.
  if (!FInternalDesign) FContext.Modified = false;
  FocusGrid();
  return true;
}

void TfrmDesign::menSaveASClick(TObject*) { SaveAs(); }

// Writes an Excel copy of the grid. FFileName and the Modified flag are left alone, so an export
// does not count as saving the design.
void TfrmDesign::btnExportClick(TObject*) {
  if (ExportDialog->Execute()) {
    ProgressBar->SetPosition(0);
    ProgressBar->SetVisible(true);
    UnicodeString Name = ExportDialog->GetFileName();
    // The comparison ignores case: "Book.XLS" stays as it is, "Book" becomes "Book.xls" and
    // "Book.txt" becomes "Book.txt.xls".
    if (AnsiCompareText(ExtractFileExt(Name), u".xls") != 0) Name += u".xls";
    // Two flags keep two outcomes apart: Ran is false when the user declined to overwrite or the
    // grid is gone, which needs no message, while Ok is false when the export itself reported
    // failure.
    bool Ran = true, Ok = true;
    if (FileExistsU(Name) &&
        MessageBox(Format(SFileAlreadyExist(), {Name}), {}, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
      Ran = false;
    if (Ran && !VeltGrid1) Ran = false;
    if (Ran) Ok = VeltGrid1->ExportToExcel(Name, ProgressBar);
    if (Ran && !Ok) MessageBox(Format(u"Cannot create file %s", {Name}), {}, MB_OK | MB_ICONINFORMATION);
    ProgressBar->SetVisible(false);
  }
  FocusGrid();
}

// Replaces the design, so unsaved work is asked about first. The grid and report pages are
// refreshed afterwards because the import can change what they show.
void TfrmDesign::btnImportClick(TObject*) {
  if (AskSaveFirst() && ImportDialog->Execute() && VeltGrid1) {
    ProgressBar->SetPosition(0);
    ProgressBar->SetVisible(true);
    VeltGrid1->ImportFromExcel(ImportDialog->GetFileName(), ProgressBar);
    FPages->GridPage.UpdateGridProperty();
    FPages->Report.UpdateReportProperty();
    ProgressBar->SetVisible(false);
    // Set whatever FInternalDesign says, unlike in Open: the imported content has not been saved
    // as a design yet.
    FContext.Modified = true;
  }
  FocusGrid();
}

// ---------------------------------------------------------------------------
// Clipboard and objects

void TfrmDesign::btnCopyClick(TObject*) { VeltGrid1->CopyToClipBoard(); }

void TfrmDesign::menCutClick(TObject*) {
  VeltGrid1->CutToClipBoard();
  SetModifiedTrue();
}

void TfrmDesign::btnPasteClick(TObject*) {
  VeltGrid1->PasteFromClipBoard(false);
  if (!VeltGrid1) return;
  // The selection may stay where it was while the content under it changes, so the pages are told
  // to load the current cell again.
  FPages->AfterSelectCell(VeltGrid1->GetRealRow(), VeltGrid1->GetRealCol());
  SetModifiedTrue();
}

void TfrmDesign::menInsertOleClick(TObject*) {
  // Inserting needs a target position, so without a current cell the user is told to select one
  // and nothing changes.
  if (!FContext.HasCurrentCell()) {
    MessageBox(SNeedSelectACell(), {}, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A covered position stands for its merged area's owner.
  int Row = VeltGrid1->GetRealRow(), Col = VeltGrid1->GetRealCol();
  VeltGrid1->GetRealRowCol(Row, Col);
  VeltGrid1->InsertOleObject(Row, Col, UnicodeString(), true);
  // Inserting an object can involve a dialog, so the grid is tested again before the design is
  // marked.
  if (!VeltGrid1) return;
  SetModifiedTrue();
}

void TfrmDesign::menDeleteOleClick(TObject*) {
  const int Index = VeltGrid1->ActivedOleObject2();
  // -1 means that no object is active. The design then stays unmodified.
  if (Index == -1) return;
  VeltGrid1->DeleteOleObject(Index);
  FContext.Modified = true;
}

void TfrmDesign::menInsertGraphicClick(TObject* Sender) { FPages->Cell.SelGraphic(Sender); }

// ---------------------------------------------------------------------------
// Structure

void TfrmDesign::btnMergeClick(TObject*) {
  // Row1 == -1 is how the grid says that no block is selected. The delete and frame commands below
  // rely on the same mark.
  if (VeltGrid1->GetSelectionArea().Row1 == -1) return;
  VeltGrid1->MergeSelection();
  SetModifiedTrue();
}

void TfrmDesign::menUnMergeClick(TObject*) {
  if (!FContext.HasCurrentCell()) return;
  // On a covered position the area's owner unmerges.
  int Row = VeltGrid1->GetRealRow(), Col = VeltGrid1->GetRealCol();
  // Row and Col are changed in place. With an owner at (1, 1) spanning 2 rows and 3 columns, a
  // current position of (2, 3) becomes (1, 1), and the spans below are read from that cell.
  VeltGrid1->GetRealRowCol(Row, Col);
  // PeekCell gives null for a position that has no cell object. Such a position has no span to
  // undo.
  TCellInfo* Cell = VeltGrid1->PeekCell(Row, Col);
  if (!Cell) return;
  // Each span is reset only if it is greater than 1, so the command on an unmerged cell leaves the
  // design unmodified.
  if (Cell->GetRows() > 1) {
    Cell->SetRows(1);
    SetModifiedTrue();
  }
  if (Cell->GetCols() > 1) {
    Cell->SetCols(1);
    SetModifiedTrue();
  }
}

// Counts that would not fit in memory are refused with a message; a count
// below 1 does nothing.
static bool CountFits(TfrmDesign& D, long long Lines, long long Other) {
  // Lines is the new total of rows or columns, Other the size in the other direction. Taking Other
  // as at least 1 keeps the limit working on an empty grid: with 0 columns, 60,000,000 rows are
  // still refused. The product cannot overflow, because the sum of two ints times another int
  // stays below 2^63.
  if (Lines * std::max<long long>(Other, 1) <= kMaxNewCells) return true;
  D.MessageBox(SInvalidDataType(), {}, MB_OK | MB_ICONINFORMATION);
  return false;
}

// A grid of Rows x Cols that the document reader would refuse is refused
// with a message saying the limits.
static bool SizeFits(TfrmDesign& D, long long Rows, long long Cols) {
  const UnicodeString Refusal = GridSizeRefusal(Rows, Cols);
  if (Refusal.empty()) return true;
  D.MessageBox(Refusal, {}, MB_OK | MB_ICONINFORMATION);
  return false;
}

// Inserts at the current row, so it needs one: a negative row means there is none and the command
// does nothing.
void TfrmDesign::btnInsertRowClick(TObject*) {
  if (VeltGrid1->GetRealRow() < 0) return;
  // 0LL makes the addition run in long long, so a count at the top of the int range cannot
  // overflow before it is checked. The check comes before the insert, and a refusal leaves the
  // grid as it was.
  if (!SizeFits(*this, 0LL + VeltGrid1->GetRows() + 1, VeltGrid1->GetCols())) return;
  VeltGrid1->InsertRow(VeltGrid1->GetRealRow(), 1, true);
  RefreshSizeRows();
  SetModifiedTrue();
}

// The column counterpart of btnInsertRowClick. SizeFits takes rows first and columns second, so
// here the raised count is the second argument.
void TfrmDesign::btnInsertColClick(TObject*) {
  if (VeltGrid1->GetRealCol() < 0) return;
  if (!SizeFits(*this, VeltGrid1->GetRows(), 0LL + VeltGrid1->GetCols() + 1)) return;
  VeltGrid1->InsertCol(VeltGrid1->GetRealCol(), 1);
  RefreshSizeRows();
  SetModifiedTrue();
}

// Appending works at the end of the grid, so unlike inserting it asks for no current row.
void TfrmDesign::btnAppendRowClick(TObject*) {
  if (!SizeFits(*this, 0LL + VeltGrid1->GetRows() + 1, VeltGrid1->GetCols())) return;
  VeltGrid1->AppendRow(1, true);
  RefreshSizeRows();
  FContext.Modified = true;
}

void TfrmDesign::btnAppendColClick(TObject*) {
  if (!SizeFits(*this, VeltGrid1->GetRows(), 0LL + VeltGrid1->GetCols() + 1)) return;
  VeltGrid1->AppendCol(1, true);
  RefreshSizeRows();
  FContext.Modified = true;
}

// Asks for a number of lines. Cancel gives 0, which the callers treat as nothing to do. A number
// is returned as typed, even a negative one, so each caller has to drop counts below 1 itself.
int TfrmDesign::AskCount(const UnicodeString& Caption, const UnicodeString& Label) {
  auto Dialog = std::make_unique<TdlgInsertCount>(this);
  Dialog->SetCaption(Caption);
  Dialog->Label1->SetCaption(Label);
  if (Dialog->ShowModal() != mrOk) return 0;
  int Count = 1;
  // Text that is not a number counts as 1, whatever the failed conversion left in Count.
  if (!TryStrToInt(Trim(Dialog->edtCount->GetText()), Count)) Count = 1;
  return Count;
}

void TfrmDesign::menInsertRowsClick(TObject*) {
  const int Count = AskCount(SInsertCountDlgCaption1(), SInsertCountDlgLabelCaption1());
  // The grid and its current row are looked at only after the dialog has closed, because both can
  // change while it is open.
  if (Count < 1 || !VeltGrid1 || VeltGrid1->GetRealRow() < 0) return;
  // The memory limit is tested first, then the document limits. The || stops at the first refusal,
  // so the user sees one message at most.
  if (!CountFits(*this, 0LL + VeltGrid1->GetRows() + Count, VeltGrid1->GetCols()) ||
      !SizeFits(*this, 0LL + VeltGrid1->GetRows() + Count, VeltGrid1->GetCols()))
    return;
  VeltGrid1->InsertRow(VeltGrid1->GetRealRow(), Count, true);
  RefreshSizeRows();
  SetModifiedTrue();
}

void TfrmDesign::menAddRowsClick(TObject*) {
  const int Count = AskCount(SInsertCountDlgCaption2(), SInsertCountDlgLabelCaption1());
  if (Count < 1 || !VeltGrid1) return;
  if (!CountFits(*this, 0LL + VeltGrid1->GetRows() + Count, VeltGrid1->GetCols()) ||
      !SizeFits(*this, 0LL + VeltGrid1->GetRows() + Count, VeltGrid1->GetCols()))
    return;
  VeltGrid1->AppendRow(Count, true);
  RefreshSizeRows();
  SetModifiedTrue();
}

void TfrmDesign::menInsertColsClick(TObject*) {
  const int Count = AskCount(SInsertCountDlgCaption3(), SInsertCountDlgLabelCaption2());
  if (Count < 1 || !VeltGrid1 || VeltGrid1->GetRealCol() < 0) return;
  // CountFits wants the growing direction first, so columns lead here, while SizeFits keeps its
  // fixed order of rows, then columns.
  if (!CountFits(*this, 0LL + VeltGrid1->GetCols() + Count, VeltGrid1->GetRows()) ||
      !SizeFits(*this, VeltGrid1->GetRows(), 0LL + VeltGrid1->GetCols() + Count))
    return;
  VeltGrid1->InsertCol(VeltGrid1->GetRealCol(), Count);
  RefreshSizeRows();
  SetModifiedTrue();
}

void TfrmDesign::menAddColsClick(TObject*) {
  const int Count = AskCount(SInsertCountDlgCaption4(), SInsertCountDlgLabelCaption2());
  if (Count < 1 || !VeltGrid1) return;
  if (!CountFits(*this, 0LL + VeltGrid1->GetCols() + Count, VeltGrid1->GetRows()) ||
      !SizeFits(*this, VeltGrid1->GetRows(), 0LL + VeltGrid1->GetCols() + Count))
    return;
  VeltGrid1->AppendCol(Count, true);
  RefreshSizeRows();
  SetModifiedTrue();
}

void TfrmDesign::btnDelRowClick(TObject*) {
  const TCellArea A = VeltGrid1->GetSelectionArea();
  if (A.Row1 != -1) {
    // One range delete: a grouped grid refuses it once.
    VeltGrid1->BeginUpdate();
    try {
      // Row1 and Row2 are both part of the block, hence the + 1: rows 3 to 5 give a count of 3.
      VeltGrid1->DeleteRows(A.Row1, A.Row2 - A.Row1 + 1);
    } catch (...) {
      VeltGrid1->EndUpdate();
      throw;
    }
    VeltGrid1->EndUpdate();
  } else if (FContext.HasCurrentCell()) {
    // Without a block the current row alone is deleted.
    VeltGrid1->DeleteRow(VeltGrid1->GetRealRow());
  }
  RefreshSizeRows();
  SetModifiedTrue();
}

void TfrmDesign::btnDelColClick(TObject*) {
  const TCellArea A = VeltGrid1->GetSelectionArea();
  // Row1 is tested for columns too, since it is the mark for a missing block.
  if (A.Row1 != -1) {
    VeltGrid1->BeginUpdate();
    try {
      // The index stays at Col1 because the columns to the right move left after each delete. For
      // columns 2 to 4, column 2 is deleted three times, which removes the old 2, 3 and 4.
      // Counting the index up would skip every second one. A is a copy, so the bounds hold while
      // the grid changes.
      for (int K = A.Col1; K <= A.Col2; ++K) VeltGrid1->DeleteCol(A.Col1);
    } catch (...) {
      VeltGrid1->EndUpdate();
      throw;
    }
    VeltGrid1->EndUpdate();
  } else if (FContext.HasCurrentCell()) {
    VeltGrid1->DeleteCol(VeltGrid1->GetRealCol());
  }
  RefreshSizeRows();
  SetModifiedTrue();
}

// ---------------------------------------------------------------------------
// Frames

namespace {

// Sets the four sides of one cell. Frames and Lines choose which of the two groups of flags to
// write, and a group not chosen keeps its values. A null cell is skipped, so callers can pass a
// lookup result directly.
void SetSides(TCellInfo* C, bool Frames, bool Lines, bool V) {
  if (!C) return;
  if (Frames) {
    C->SetLeftFrame(V);
    C->SetTopFrame(V);
    C->SetRightFrame(V);
    C->SetBottomFrame(V);
  }
  if (Lines) {
    C->SetLeftLine(V);
    C->SetTopLine(V);
    C->SetRightLine(V);
    C->SetBottomLine(V);
  }
}

}  // namespace

void TfrmDesign::SetFrames(bool Frames, bool Lines, bool Value) {
  if (!FContext.HasCurrentCell()) return;
  const TCellArea A = VeltGrid1->GetSelectionArea();
  if (A.Row1 == -1) {
    // Without a block only the current cell changes. If there is no cell object, nothing is
    // written and the design stays unmodified.
    if (TCellInfo* C = VeltGrid1->GetSelCell()) {
      SetSides(C, Frames, Lines, Value);
      FPages->AfterSelectCell(VeltGrid1->GetRealRow(), VeltGrid1->GetRealCol());
      SetModifiedTrue();
    }
    return;
  }
  VeltGrid1->BeginUpdate();
  try {
    // The current cell is written as well, even if it lies outside the block. Inside it, the loop
    // merely writes the same values again.
    SetSides(VeltGrid1->GetSelCell(), Frames, Lines, Value);
    for (int R = A.Row1; R <= A.Row2; ++R)
      for (int Col = A.Col1; Col <= A.Col2; ++Col) SetSides(VeltGrid1->Cells(R, Col), Frames, Lines, Value);
  } catch (...) {
    VeltGrid1->EndUpdate();
    throw;
  }
  VeltGrid1->EndUpdate();
  // The pages are reloaded after the update block has closed, so that the inspector shows the new
  // sides.
  FPages->AfterSelectCell(VeltGrid1->GetRealRow(), VeltGrid1->GetRealCol());
  SetModifiedTrue();
}

void TfrmDesign::btnAllFrameClick(TObject*) { SetFrames(true, true, true); }
// Only the frames are cleared. The lines are left as they are, so this is not the exact reverse of
// btnAllFrameClick.
void TfrmDesign::btnNoFrameClick(TObject*) { SetFrames(true, false, false); }

void TfrmDesign::btnFrameClick(TObject*) {
  if (!FContext.HasCurrentCell()) return;
  const TCellArea A = VeltGrid1->GetSelectionArea();
  // For a single cell the four sides are all outer ones, so the result is the same as framing
  // everything.
  if (A.Row1 == -1) {
    SetFrames(true, true, true);
    return;
  }
  SetModifiedTrue();
  VeltGrid1->BeginUpdate();
  try {
    // Only the block's outer sides: the left of its first column, the right
    // of its last, the top of its first row and the bottom of its last.
    for (int R = A.Row1; R <= A.Row2; ++R)
      for (int Col = A.Col1; Col <= A.Col2; ++Col) {
        // Skips cells that touch no edge of the block. In a block of rows 1 to 3 and columns 1 to
        // 3 that is just (2, 2).
        if (R != A.Row1 && R != A.Row2 && Col != A.Col1 && Col != A.Col2) continue;
        TCellInfo* C = VeltGrid1->Cells(R, Col);
        if (!C) continue;
        // Four separate tests, not an else chain, because one cell can lie on several edges: the
        // top left corner gets left and top, and in a block one row high each cell gets both top
        // and bottom.
        if (Col == A.Col1) {
          C->SetLeftFrame(true);
          C->SetLeftLine(true);
        }
        if (Col == A.Col2) {
          C->SetRightFrame(true);
          C->SetRightLine(true);
        }
        if (R == A.Row1) {
          C->SetTopFrame(true);
          C->SetTopLine(true);
        }
        if (R == A.Row2) {
          C->SetBottomFrame(true);
          C->SetBottomLine(true);
        }
      }
  } catch (...) {
    VeltGrid1->EndUpdate();
    throw;
  }
  VeltGrid1->EndUpdate();
}

// ---------------------------------------------------------------------------
// Formats

// Without a current cell (or column) the dialog shows the grid's defaults
// and its OK changes nothing: the design stays unmodified.
void TfrmDesign::menCellStyleClick(TObject*) {
  auto Dialog = std::make_unique<TfrmEntityStyle>(this);
  Dialog->SetCell(VeltGrid1->GetRealRow(), VeltGrid1->GetRealCol(), VeltGrid1);
  // Taken from the dialog before it is shown, so the decision below rests on the cell it was
  // opened for and not on the selection after it closes.
  const bool HasCell = Dialog->GetRow() >= 0 && Dialog->GetCol() >= 0;
  if (Dialog->ShowModal() != mrOk || !VeltGrid1) return;
  if (HasCell) FContext.Modified = true;
  FPages->AfterSelectCell(VeltGrid1->GetRealRow(), VeltGrid1->GetRealCol());
}

void TfrmDesign::menColumnStyleClick(TObject*) {
  auto Dialog = std::make_unique<TfrmEntityStyle>(this);
  TVeltColumn* Column = VeltGrid1->Columns(VeltGrid1->GetRealCol());
  Dialog->SetColumn(Column, VeltGrid1);
  if (Dialog->ShowModal() != mrOk || !VeltGrid1) return;
  // A null Column means there was none at the current position. After the dialog the pointer is
  // only compared with null, not followed.
  if (Column) FContext.Modified = true;
  FPages->AfterSelectCell(VeltGrid1->GetRealRow(), VeltGrid1->GetRealCol());
}

// ---------------------------------------------------------------------------
// The inspector window and page lines

void TfrmDesign::menInspectorClick(TObject*) {
  if (!frmInspForm) return;
  // Without its item (the menu freed) the window's visibility is the state.
  const bool Show = menInspector ? !menInspector->GetChecked() : !frmInspForm->GetVisible();
  // The check mark is set before the window changes. Hiding may also run the OnHide handler from
  // WireHandlers, which unchecks the item again with the same result.
  if (menInspector) menInspector->SetChecked(Show);
  if (!Show) {
    frmInspForm->Hide();
    return;
  }
  frmInspForm->Show();
  SetActiveWindow(frmInspForm->GetHandle());
}

// Unlike the menu item this does not toggle: it shows the window if needed and brings it to the
// front, so repeated clicks do not hide it.
void TfrmDesign::btnShowProClick(TObject*) {
  if (!frmInspForm) return;
  if (!frmInspForm->GetVisible()) frmInspForm->Show();
  if (menInspector) menInspector->SetChecked(true);
  SetActiveWindow(frmInspForm->GetHandle());
}

// Posting returns at once, and the message is handled only after this click has finished.
void TfrmDesign::btnPageLineClick(TObject*) { PostMessage(GetHandle(), CM_DESIGNPAGELINE, 0, 0); }

void TfrmDesign::menPageLineClick(TObject*) {
  // Without its item (the menu freed) the grid holds the state.
  const bool On = menPageLine ? !menPageLine->GetChecked() : !VeltGrid1->GetShowPagesLine();
  if (menPageLine) menPageLine->SetChecked(On);
  // The state is shown in several places: the menu item, the tool button, the grid and the
  // inspector's ShowPagesLine row. They are set together here so that they agree.
  btnPageLine->SetDown(On);
  VeltGrid1->SetShowPagesLine(On);
  if (TInspector* G = FContext.GridInspector)
    WithFlag(FContext.Updating, [&] {
      G->SetPropValueByName(u"ShowPagesLine", Variant(On));
      G->ItemsChanged();
    });
}

// ---------------------------------------------------------------------------
// Printing and fitting

void TfrmDesign::menPrintClick(TObject*) { FVeltPrint->PrintReport(); }

void TfrmDesign::btnPrintClick(TObject*) {
  FVeltPrint->ShowReport();
  if (VeltGrid1 && VeltGrid1->GetShowPagesLine()) {
    // Going through false makes both calls real changes of the value. The setting ends as it was
    // before.
    VeltGrid1->SetShowPagesLine(false);
    VeltGrid1->SetShowPagesLine(true);
  }
}

namespace {

// New sizes that fit Sizes into Room, taken from the last entry towards the
// first, none below 1 pixel; false when even all at 1 pixel do not fit.
// Only the entries that change are reported.
bool FitSizes(const std::vector<int>& Sizes, long long Room, std::vector<std::pair<int, int>>& Changes) {
  long long Total = 0;
  for (int S : Sizes) Total += S;
  // Every entry keeps at least 1 pixel, so Room must be at least the number of entries. This also
  // turns away a Room of 0 or less when there are entries.
  if (static_cast<long long>(Sizes.size()) > Room) return false;
  for (int K = int(Sizes.size()) - 1; K >= 0 && Total > Room; --K) {
    // Takes as much as is still needed, but leaves 1 pixel. Sizes 50, 40, 30 with Room 80 exceed
    // it by 40: the last gives 29 and becomes 1, the middle one gives the remaining 11 and becomes
    // 29, and the first stays 50, which adds up to 80.
    const long long Cut = std::min<long long>(Sizes[std::size_t(K)] - 1, Total - Room);
    // An entry already at 1 or 0 has nothing to give and is not reported as a change.
    if (Cut <= 0) continue;
    Changes.emplace_back(K, int(Sizes[std::size_t(K)] - Cut));
    Total -= Cut;
  }
  return Total <= Room;
}

}  // namespace

void TfrmDesign::menGetSizeFromPrinterClick(TObject*) {
  if (VeltGrid1->GetGridType() != gtInvoice) {
    MessageBox(u"The GridType property must be gtInvoice.", {}, MB_OK | MB_ICONINFORMATION);
    return;
  }
  TVeltPrint* P = FVeltPrint;
  if (!P) return;
  TPageMargins* M = P->GetPageMargins();
  const int L = XmmToPixel(M->GetLeft()), R = XmmToPixel(M->GetRight());
  const int T = YmmToPixel(M->GetTop()), B = YmmToPixel(M->GetBottom());
  const int W = P->GetPageScreenWidth(), H = P->GetPageScreenHeight();
  // At least one pixel must remain between opposite margins. This also guarantees that the room
  // passed to FitSizes below is positive.
  if (L + R >= W || T + B >= H) {
    MessageBox(SPrintableAreaSmall(), {}, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Both fits are computed before anything changes.
  std::vector<std::pair<int, int>> ColChanges, RowChanges;
  const int InnerW = VeltGrid1->GetInnerWidth(), InnerH = VeltGrid1->GetInnerHeight();
  // Decided separately for each direction, so the columns can be narrowed while the row heights
  // stay untouched, or the other way round.
  const bool WidthFits = InnerW + L + R <= W;
  const bool HeightFits = InnerH + T + B <= H;
  if (!WidthFits) {
    std::vector<int> Widths(std::size_t(VeltGrid1->GetCols()));
    for (int K = 0; K < VeltGrid1->GetCols(); ++K) Widths[std::size_t(K)] = VeltGrid1->GetColWidth(K);
    if (!FitSizes(Widths, W - L - R, ColChanges)) {
      MessageBox(SPrintableAreaSmall(), {}, MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
  if (!HeightFits) {
    std::vector<int> Heights(std::size_t(VeltGrid1->GetRows()));
    for (int K = 0; K < VeltGrid1->GetRows(); ++K) Heights[std::size_t(K)] = VeltGrid1->GetRowHeight(K);
    if (!FitSizes(Heights, H - T - B, RowChanges)) {
      MessageBox(SPrintableAreaSmall(), {}, MB_OK | MB_ICONINFORMATION);
      return;
    }
  }
  VeltGrid1->BeginUpdate();
  try {
    VeltGrid1->SetLeftMargin(L);
    VeltGrid1->SetTopMargin(T);
    // If the columns fit, the right margin takes up what is left: with a page width of 800, a left
    // margin of 40 and 600 of columns it becomes 160. If they had to be cut, they fill the room
    // and the printer's own right margin is used. The bottom margin follows the same rule.
    VeltGrid1->SetRightMargin(WidthFits ? W - InnerW - L : R);
    for (const auto& [Col, Width] : ColChanges) VeltGrid1->SetColWidth(Col, Width);
    VeltGrid1->SetBottomMargin(HeightFits ? H - InnerH - T : B);
    for (const auto& [Row, Height] : RowChanges) VeltGrid1->SetRowHeight(Row, Height);
  } catch (...) {
    VeltGrid1->EndUpdate();
    throw;
  }
  VeltGrid1->EndUpdate();
  FPages->GridPage.UpdateGridProperty();
}

}  // namespace velt
