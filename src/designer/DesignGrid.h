#pragma once
// The Cell Designer window: a full-window modal editor of one grid. The
// calling grid's DesignCells copies itself into the window's own grid
// VeltGrid1 through an uncompressed grid document in a temporary file
// (created exclusively, readable by its owner only, removed on every
// path), runs the window's modal loop and, when the user confirms an
// internal design, writes the copy back the same way. Everything the user
// does acts on VeltGrid1: the four inspector pages of the tool window
// (Cell, Column, Grid, Report), the menus and the tool bars.
//
// Modes: internal design (InternalDesign true) edits a copy of the calling
// grid and shows "应用修改(&A)" and the OK button; file design edits the
// document FileName (a missing file starts from a copy of the calling
// grid) and writes nothing back.
//
// Closing: OK ends with 1. Cancel, the close box and the menu's exit ask
// "是否应用所做的修改？" (file design: "是否保存所做的修改？") when the design
// changed: Yes confirms (file design: only once the save wrote the
// document), No abandons, Cancel keeps the window open.
//
// Its own grid freed (by a handler, or by the window's user) while the
// window stays: the window forgets it at once (VeltGrid1 becomes nil), its
// commands, tool bars and pages do nothing from then on, and a modal window
// ends with Cancel, without a question and without writing back.
//
// The unit's start-up (DesignGridInitialize) installs the designer as the
// grid's DesignCells hook; its shutdown removes it.

#include <functional>
#include <memory>

#include "designer/DesignContext.h"
#include "designer/DesignPages.h"
#include "designer/PropertyCatalogues.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/stdctrls/ToolBar.h"
#include "platform/windows/Buttons.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

namespace velt {

class TCustomVeltGrid;
class TVeltGrid;
class TVeltPrint;
class TfrmInspForm;
class TVeltFontDialog;
class TVeltOpenDialog;
class TVeltFlatFontComboBox;
class TVeltFlatComboBox;
class TColorButton;
class TCellInfo;
class TVeltSaveDialog;

// The designer's own messages.
inline constexpr plat::UINT CM_DESIGNLOGIN = 1125;
inline constexpr plat::UINT CM_DESIGNPAGELINE = 1126;

class TfrmDesign : public plat::TForm {
 public:
  // Builds the window: its grid, printer, dialogs, menus, tool bars, lists,
  // the inspector tool window and its four pages.
  explicit TfrmDesign(plat::TComponent* AOwner);
  ~TfrmDesign() override;

  bool GetInternalDesign() const { return FInternalDesign; }
  // Shows the OK menu item and button (with their separators) in internal
  // design only.
  void SetInternalDesign(bool Value);
  const plat::UnicodeString& GetFileName() const { return FFileName; }
  void SetFileName(const plat::UnicodeString& Value) { FFileName = Value; }

  // Raises EInvalidOperation for a window that is visible, disabled,
  // already modal or an MDI child; otherwise the form's modal loop.
  plat::TModalResult ShowModal() override;

  // A message box owned by the window, caption "提示" when Caption is
  // empty; the button pressed. While it is open the application window
  // stands on the monitor of the active window.
  int MessageBox(const plat::UnicodeString& Text, const plat::UnicodeString& Caption, int Flags);

  // The calling grid: when it goes while the window is open, the window
  // ends without asking and without writing back.
  void WatchCaller(TCustomVeltGrid* Grid);
  bool CallerGone() const { return FCallerGone; }

  // In internal design, writes the design where it is to go before the
  // window closes on OK (or on Yes to the apply question): a raise keeps
  // the window open with the design and a message saying why.
  std::function<void()> OnApply;

  // Commands of the window.
  void btnOKClick(plat::TObject* Sender);
  void menAboutClick(plat::TObject* Sender);
  void btnCancelClick(plat::TObject* Sender);
  // The save command: true when the document was written (without a file
  // name through the save-as dialog).
  bool btnSaveClick(plat::TObject* Sender);

  // ---- Commands of the menus and tool bars (DesignCommands.cpp) ----
  void menFileNewClick(plat::TObject* Sender);
  void btnOpenClick(plat::TObject* Sender);
  void menSaveASClick(plat::TObject* Sender);
  void btnExportClick(plat::TObject* Sender);
  void btnImportClick(plat::TObject* Sender);
  void btnCopyClick(plat::TObject* Sender);
  void menCutClick(plat::TObject* Sender);
  void btnPasteClick(plat::TObject* Sender);
  void menInsertOleClick(plat::TObject* Sender);
  void menDeleteOleClick(plat::TObject* Sender);
  void menInsertGraphicClick(plat::TObject* Sender);
  void btnMergeClick(plat::TObject* Sender);
  void menUnMergeClick(plat::TObject* Sender);
  void btnInsertRowClick(plat::TObject* Sender);
  void btnInsertColClick(plat::TObject* Sender);
  void btnAppendRowClick(plat::TObject* Sender);
  void btnAppendColClick(plat::TObject* Sender);
  void menInsertRowsClick(plat::TObject* Sender);
  void menAddRowsClick(plat::TObject* Sender);
  void menInsertColsClick(plat::TObject* Sender);
  void menAddColsClick(plat::TObject* Sender);
  void btnDelRowClick(plat::TObject* Sender);
  void btnDelColClick(plat::TObject* Sender);
  void btnAllFrameClick(plat::TObject* Sender);
  void btnFrameClick(plat::TObject* Sender);
  void btnNoFrameClick(plat::TObject* Sender);
  void menCellStyleClick(plat::TObject* Sender);
  void menColumnStyleClick(plat::TObject* Sender);
  void menInspectorClick(plat::TObject* Sender);
  void btnShowProClick(plat::TObject* Sender);
  void menPrintClick(plat::TObject* Sender);
  void menPrintSettingClick(plat::TObject* Sender);
  void btnPrintClick(plat::TObject* Sender);
  void btnPageLineClick(plat::TObject* Sender);
  void menPageLineClick(plat::TObject* Sender);
  void menGetSizeFromPrinterClick(plat::TObject* Sender);
  // Fills the grid's context menu with copies of the Edit menu's items.
  void InitPopupMenu();

  // ---- The format tool bar (DesignFormatBar.cpp) ----
  // Shows Cell's format (or, while the rich-text editor is open, its
  // selection's font); nil does nothing.
  void UpdateToolBarControl(TCellInfo* Cell);
  void edtRowHeightChange(plat::TObject* Sender);
  void edtColWidthChange(plat::TObject* Sender);
  void edtFontChange(plat::TObject* Sender);
  void cbbFontSizeChange(plat::TObject* Sender);
  void SetBackColorChange(plat::TObject* Sender);
  void SetFontColorChange(plat::TObject* Sender);
  void btnBoldClick(plat::TObject* Sender);
  void btnItalicClick(plat::TObject* Sender);
  void btnUnderLineClick(plat::TObject* Sender);
  void btnLeftJustifyClick(plat::TObject* Sender);
  void OnChangeEvent(plat::TObject* Sender, int Index);

  TVeltFlatFontComboBox* edtFont = nullptr;
  TVeltFlatComboBox* cbbFontSize = nullptr;
  TColorButton* btnBackColor = nullptr;
  TColorButton* btnFontColor = nullptr;
  plat::TSpeedButton *btnBold = nullptr, *btnItalic = nullptr, *btnUnderLine = nullptr;
  plat::TSpeedButton *btnLeftJustify = nullptr, *btnCenter = nullptr, *btnRightJustify = nullptr;

  plat::TMenuItem *menInsertOneRow = nullptr, *menInsertMoreRow = nullptr, *menAddOneRow = nullptr,
                  *menAddMoreRow = nullptr, *menInsertOneCol = nullptr, *menInsertMoreCol = nullptr,
                  *menAddOneCol = nullptr, *menAddMoreCol = nullptr;
  TVeltOpenDialog* OpenGrid = nullptr;
  TVeltSaveDialog* SaveGrid = nullptr;
  TVeltOpenDialog* ImportDialog = nullptr;
  TVeltSaveDialog* ExportDialog = nullptr;
  plat::TProgressBar* ProgressBar = nullptr;
  plat::TPopupMenu* GridPopupMenu = nullptr;
  plat::TPopupMenu *ppmInsertRow = nullptr, *ppmAppendRow = nullptr, *ppmInsertCol = nullptr,
                   *ppmAppendCol = nullptr;

  TVeltGrid* VeltGrid1 = nullptr;
  TVeltPrint* GetPrint() const { return FVeltPrint; }
  TfrmInspForm* GetInspForm() const { return frmInspForm; }
  TDesignContext& Context() { return FContext; }
  TDesignPages& Pages() { return *FPages; }
  bool GetModified() const { return FContext.Modified; }

  // Controls built here (named as the form resource names them).
  plat::TMainMenu* MainMenu2 = nullptr;
  plat::TMenuItem *menFile = nullptr, *menFileNew = nullptr, *menOpen = nullptr, *menSave = nullptr,
                  *menSaveAS = nullptr, *menImport = nullptr, *menExport = nullptr, *menPrintSetting = nullptr,
                  *menPrint = nullptr, *menPreview = nullptr, *menOK = nullptr, *menLineOK = nullptr,
                  *menCancel = nullptr, *menEdit = nullptr, *menCopy = nullptr, *menCut = nullptr,
                  *menPaste = nullptr, *menDeleteOle = nullptr, *menMerge = nullptr, *menUnMerge = nullptr,
                  *menInsertRow = nullptr, *menAppendRow = nullptr, *menInsertCol = nullptr,
                  *menAppendCol = nullptr, *menDeleteRow = nullptr, *menDeleteCol = nullptr,
                  *menAllFrame = nullptr, *menOutFrame = nullptr, *menNonFrame = nullptr, *menCellStyle = nullptr,
                  *menColumnStyle = nullptr, *menView = nullptr, *menInspector = nullptr, *menPageLine = nullptr,
                  *menInsert = nullptr, *menInsertGraphic = nullptr, *menInsertOle = nullptr,
                  *menGetSizeFromPrinter = nullptr, *menHelp = nullptr, *menAbout = nullptr;
  plat::TCoolBar* CoolBar1 = nullptr;
  plat::TToolBar* ToolBar2 = nullptr;  // commands
  plat::TToolBar* ToolBar1 = nullptr;  // format
  plat::TToolButton *btnFileNew = nullptr, *btnOpen = nullptr, *btnSave = nullptr, *btnExport = nullptr,
                    *btnImport = nullptr, *btnOK = nullptr, *btnLineOK = nullptr, *btnCancel = nullptr,
                    *btnInsertRow = nullptr, *btnAppendRow = nullptr, *btnDelRow = nullptr,
                    *btnInsertCol = nullptr, *btnAppendCol = nullptr, *btnDelCol = nullptr, *btnMerge = nullptr,
                    *btnAllFrame = nullptr, *btnFrame = nullptr, *btnNoFrame = nullptr, *btnCopy = nullptr,
                    *btnPaste = nullptr, *btnCellStyle = nullptr, *btnColumnStyle = nullptr,
                    *btnPrint = nullptr, *btnPageLine = nullptr, *btnShowPro = nullptr;
  plat::TPanel* Panel2 = nullptr;  // row height and column width
  plat::TLabel* lblRowHeight = nullptr;
  plat::TLabel* lblColWidth = nullptr;
  plat::TEdit* edtRowHeight = nullptr;
  plat::TEdit* edtColWidth = nullptr;

 protected:
  void Dispatch(plat::TMessage& Message) override;
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;
  // A menu item or the menu bar that went (freed by a handler, or with its
  // menu) is forgotten: the fields never point at a freed one.
  void ForgetMenuItem(plat::TComponent* AComponent);

 private:
  void FormCreate();
  void BuildMenus();
  void BuildToolBars();
  void Localize();
  void FormShow(plat::TObject* Sender);
  void FormClose(plat::TObject* Sender, plat::TCloseAction& Action);
  void CMLogin();
  // The closing question; false when the user chose to stay.
  bool AskToClose();
  // Whether the design's document would load again; if not, says why.
  bool DesignFits();
  // Runs OnApply; false (after saying why) when it raised.
  bool Apply();
  void FocusGrid();
  // Construction of the commands' dialogs, menu items and wiring.
  void WireCommands();
  void WireHandlers();
  // The Grid inspector's "Cols" and "Rows" rows follow the grid.
  void RefreshSizeRows();
  // Opens the count dialog of a several-rows or -columns command; the count
  // typed (1 for a text that is no integer), or 0 when the dialog was left
  // another way.
  int AskCount(const plat::UnicodeString& Caption, const plat::UnicodeString& Label);
  // The save question of New, Open and Import: false when the command
  // must stop (Cancel, or a Yes whose save did not happen).
  bool AskSaveFirst();
  // The save-as dialog and the save: true when the document was written.
  bool SaveAs();
  void SetModifiedTrue() { FContext.SetModifiedTrue(); }
  void SetFrames(bool Frames, bool Lines, bool Value);
  void BuildFormatBar();
  void FitFontList();
  void UnwireFormatBar();
  // Runs Apply on the current cell and every cell of the selected block
  // (inside one update block), or the current cell alone; nothing without
  // a current cell. Marks the design changed.
  void ApplyToSelection(const std::function<void(TCellInfo*)>& Apply);
  // A size edit's key filter; Enter runs its change handler.
  void SizeEditKeyPress(plat::TEdit* Edit, bool Rows, plat::WideChar& Key);
  void SizeEditChange(plat::TEdit* Edit, bool Rows);

  TVeltPrint* FVeltPrint = nullptr;
  TfrmInspForm* frmInspForm = nullptr;
  TVeltFontDialog* FontDialog = nullptr;
  std::unique_ptr<TInspectorLists> FLists;
  TDesignContext FContext;
  std::unique_ptr<TDesignPages> FPages;
  bool FInternalDesign = false;
  plat::UnicodeString FFileName;
  bool FmanualClose = false;
  TCustomVeltGrid* FCaller = nullptr;
  bool FCallerGone = false;
};

// Raises EFCreateError when FileName, its links followed, names something
// other than a regular file (a folder, a FIFO, a device): a design is
// never saved over such a node.
void RefuseSaveOverNode(const plat::UnicodeString& FileName);

// The round trip behind TCustomVeltGrid::DesignCells.
bool DesignCellsOf(TCustomVeltGrid* Grid, bool InternalDesign, const plat::UnicodeString& FileName);

// The unit's start-up and shutdown: install and remove the grid's hook.
void DesignGridInitialize();
void DesignGridFinalize();

}  // namespace velt
