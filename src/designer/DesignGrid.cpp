// The Cell Designer window: construction, start-up, closing questions and
// its message box. The round trip of the grid copy is in DesignCopy.cpp.
#include "designer/DesignGrid.h"

#include <utility>

#include "controls/VeltDialogs.h"
#include "designer/AboutForm.h"
#include "designer/DesignButtonArt.h"
#include "designer/InspForm.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Messages.h"
#include "platform/windows/ModalState.h"
#include "platform/windows/WinApi.h"
#include "print/VeltPrint.h"

using namespace plat;

namespace velt {

// Sets up the designer window around its own grid, finishes start-up once the window is on screen
// and decides how it closes. FormCreate makes the controls first, then records them in FContext,
// the state shared with the pages, and only then builds the pages and wires the commands. Showing
// the form posts a message whose handler, CMLogin, opens the inspector and selects the first cell.
// OK, cancel and the window's own close end in a modal result, with FmanualClose telling FormClose
// that the question has been dealt with. Notification clears pointers to components that go away,
// which is why the methods test VeltGrid1 and FCallerGone again after running messages or
// handlers.
TfrmDesign::TfrmDesign(TComponent* AOwner) : TForm(AOwner) { FormCreate(); }

TfrmDesign::~TfrmDesign() {
  // Focus leaving the tool bar's edits while the window goes must not
  // reach the half-destroyed window.
  UnwireFormatBar();
  // The grid's window goes after this window's members: an editor it then
  // commits reaches none of them.
  if (VeltGrid1) {
    // Both handlers go through FPages, which is reset further down while the grid still exists.
    VeltGrid1->OnAfterEnterCell = nullptr;
    VeltGrid1->OnUpdateData = nullptr;
  }
  if (FCaller && !FCallerGone) FCaller->RemoveFreeNotification(this);
  // The pages hold the inspectors the tool window owns: they go first.
  FPages.reset();
}

void TfrmDesign::FormCreate() {
  FFileName.clear();
  FmanualClose = false;
  SetBounds(0, 0, 967, 486);
  SetWindowState(wsMaximized);
  // The form sees keys before the control that has the focus.
  SetKeyPreview(true);
  // Window font from the string table.
  const UnicodeString FontName = SDesignFormFontName();
  GetFont()->SetName(FontName);
  // A string table entry that is no number gives size 8.
  GetFont()->SetSize(StrToIntDef(SDesignFormFontSize(), 8));
  GetFont()->SetCharset(FontName == u"宋体" ? 134 : 1);

  BuildMenus();
  BuildToolBars();

  VeltGrid1 = new TVeltGrid(this);
  VeltGrid1->SetParent(this);
  VeltGrid1->SetAlign(alClient);
  // FPages is still null here and is looked up when the event fires. Nothing between this line and
  // the creation of the pages may therefore make the grid enter a cell or update its data.
  VeltGrid1->OnAfterEnterCell = [this](TObject*, int Row, int Col) { FPages->AfterSelectCell(Row, Col); };
  VeltGrid1->OnUpdateData = [this](TObject*, int Row, int Col) { FPages->UpdateData(Row, Col); };
  VeltGrid1->OnKeyDown = [](TObject*, WORD&, TShiftState) {};

  FVeltPrint = new TVeltPrint(this);
  FVeltPrint->SetVeltGrid(VeltGrid1);
  FontDialog = new TVeltFontDialog(this);

  // Localize needs the menus and tool bars to exist, and it must run before BuildFormatBar: it
  // sets the width of Panel2 from the translated labels, and the font box is placed to the right
  // of that panel.
  Localize();

  FLists = std::make_unique<TInspectorLists>();
  TReportPage::GetSettings(*FLists);

  frmInspForm = new TfrmInspForm(this, GetHandle());
  frmInspForm->SetWidth(235);
  frmInspForm->SetHeight(370);
  // Leaves 50 pixels between the inspector and the right edge: in a client area 1200 wide it
  // starts at 915 and ends at 1150.
  frmInspForm->SetLeft(GetClientWidth() - 235 - 50);
  frmInspForm->SetTop(CoolBar1->GetHeight() + 50);
  frmInspForm->SetCaption(SInspectorCaption());
  frmInspForm->PageControl1->OnChange = [this](TObject*) { FPages->UpdateObject(); };

  // The context holds plain pointers and owns none of these objects. It is filled before the pages
  // are created from it, and Notification sets the grid and inspector entries to null when those
  // go.
  FContext.Grid = VeltGrid1;
  FContext.Print = FVeltPrint;
  FContext.CellInspector = frmInspForm->GetCellInspector();
  FContext.ColumnInspector = frmInspForm->GetColumnInspector();
  FContext.GridInspector = frmInspForm->GetGridInspector();
  FContext.ReportInspector = frmInspForm->GetReportInspector();
  FContext.Lists = FLists.get();
  FContext.MessageBox = [this](const UnicodeString& Text, int Flags) { return MessageBox(Text, {}, Flags); };
  // Font changes only when the user confirms the dialog; on cancel it keeps its values and the
  // caller gets false.
  FContext.FontDialog = [this](TFont* Font) {
    FontDialog->SetFont(Font);
    if (!FontDialog->Execute()) return false;
    Font->Assign(FontDialog->GetFont());
    return true;
  };
  FContext.FocusGrid = [this] { FocusGrid(); };
  FPages = std::make_unique<TDesignPages>(FContext);
  FPages->InspForm = frmInspForm;
  FPages->RowHeightEdit = edtRowHeight;
  FPages->ColWidthEdit = edtColWidth;
  FPages->FillPages();

  WireCommands();
  BuildFormatBar();
  // Set last, so that showing or closing the form meets a completely built window.
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

// The menu bar; the commands behind the items come with the designer's
// commands, except OK, exit and the inspector.
void TfrmDesign::BuildMenus() {
  MainMenu2 = new TMainMenu(this);
  // An item without a parent goes on the menu bar itself. The form owns the items, so it is
  // notified when one is freed and ForgetMenuItem can clear the pointer. Captions are left to
  // Localize.
  auto Item = [this](TMenuItem* Parent, TShortCut Key = 0) {
    auto* I = new TMenuItem(this);
    (Parent ? Parent : MainMenu2->GetItems())->Add(I);
    I->SetShortCut(Key);
    return I;
  };
  auto Line = [&](TMenuItem* Parent) {
    TMenuItem* L = Item(Parent);
    L->SetCaption(u"-");
    return L;
  };
  menFile = Item(nullptr);
  menFileNew = Item(menFile);
  menOpen = Item(menFile, scCtrl + 'O');
  menImport = Item(menFile);
  Line(menFile);
  menSave = Item(menFile, scCtrl + 'S');
  menSaveAS = Item(menFile);
  menExport = Item(menFile);
  Line(menFile);
  menPrintSetting = Item(menFile);
  menPrint = Item(menFile);
  menPreview = Item(menFile);
  Line(menFile);
  menOK = Item(menFile);
  // This separator is kept, unlike the other lines, because SetInternalDesign hides and shows it
  // together with OK.
  menLineOK = Line(menFile);
  menCancel = Item(menFile);
  menEdit = Item(nullptr);
  menCopy = Item(menEdit);
  menCut = Item(menEdit);
  menPaste = Item(menEdit);
  menDeleteOle = Item(menEdit);
  Line(menEdit);
  menMerge = Item(menEdit);
  menUnMerge = Item(menEdit);
  Line(menEdit);
  menInsertRow = Item(menEdit);
  menAppendRow = Item(menEdit);
  menInsertCol = Item(menEdit);
  menAppendCol = Item(menEdit);
  Line(menEdit);
  menDeleteRow = Item(menEdit);
  menDeleteCol = Item(menEdit);
  Line(menEdit);
  menAllFrame = Item(menEdit);
  menOutFrame = Item(menEdit);
  menNonFrame = Item(menEdit);
  Line(menEdit);
  menCellStyle = Item(menEdit);
  Line(menEdit);
  menColumnStyle = Item(menEdit);
  Line(menEdit);
  menGetSizeFromPrinter = Item(menEdit);
  menView = Item(nullptr);
  menInspector = Item(menView, VK_F11);
  Line(menView);
  menPageLine = Item(menView);
  menInsert = Item(nullptr);
  menInsertGraphic = Item(menInsert);
  menInsertOle = Item(menInsert);
  menHelp = Item(nullptr);
  menAbout = Item(menHelp);
  SetMenu(MainMenu2);

  menOK->OnClick = [this](TObject* S) { btnOKClick(S); };
  menCancel->OnClick = [this](TObject* S) { btnCancelClick(S); };
  menAbout->OnClick = [this](TObject* S) { menAboutClick(S); };
}

void TfrmDesign::menAboutClick(TObject*) { ShowAboutBox(); }

void TfrmDesign::BuildToolBars() {
  CoolBar1 = new TCoolBar(this);
  CoolBar1->SetParent(this);
  ToolBar2 = new TToolBar(this);
  ToolBar2->SetParent(CoolBar1);
  ToolBar1 = new TToolBar(this);
  ToolBar1->SetParent(CoolBar1);
  // The form owns the buttons, so the separators whose result is dropped below are still freed
  // with it.
  auto Button = [this](TToolBar* Bar, TToolButtonStyle Style = tbsButton) {
    auto* B = new TToolButton(this);
    B->SetStyle(Style);
    B->SetParent(Bar);
    return B;
  };
  btnFileNew = Button(ToolBar2);
  btnOpen = Button(ToolBar2);
  btnSave = Button(ToolBar2);
  Button(ToolBar2, tbsSeparator);
  btnExport = Button(ToolBar2);
  btnImport = Button(ToolBar2);
  Button(ToolBar2, tbsSeparator);
  btnPrint = Button(ToolBar2);
  btnPageLine = Button(ToolBar2, tbsCheck);
  btnShowPro = Button(ToolBar2, tbsCheck);
  Button(ToolBar2, tbsSeparator);
  btnInsertRow = Button(ToolBar2);
  btnAppendRow = Button(ToolBar2);
  btnDelRow = Button(ToolBar2);
  btnInsertCol = Button(ToolBar2);
  btnAppendCol = Button(ToolBar2);
  btnDelCol = Button(ToolBar2);
  Button(ToolBar2, tbsSeparator);
  btnMerge = Button(ToolBar2);
  btnAllFrame = Button(ToolBar2);
  btnFrame = Button(ToolBar2);
  btnNoFrame = Button(ToolBar2);
  btnCopy = Button(ToolBar2);
  btnPaste = Button(ToolBar2);
  btnCellStyle = Button(ToolBar2);
  btnColumnStyle = Button(ToolBar2);
  Button(ToolBar2, tbsSeparator);
  btnOK = Button(ToolBar2);
  btnOK->SetCaption(SOK());
  // Kept in a member so that it can be hidden together with btnOK.
  btnLineOK = Button(ToolBar2, tbsSeparator);
  btnCancel = Button(ToolBar2);
  btnCancel->SetCaption(SCancel());
  btnOK->OnClick = [this](TObject* S) { btnOKClick(S); };
  btnCancel->OnClick = [this](TObject* S) { btnCancelClick(S); };
  // Each command button shows its picture.
  const std::pair<TToolButton*, TButtonArt> Arts[] = {
      {btnFileNew, TButtonArt::FileNew},     {btnOpen, TButtonArt::Open},
      {btnSave, TButtonArt::Save},           {btnExport, TButtonArt::Export},
      {btnImport, TButtonArt::Import},       {btnPrint, TButtonArt::Print},
      {btnPageLine, TButtonArt::PageLine},   {btnShowPro, TButtonArt::ShowPro},
      {btnInsertRow, TButtonArt::InsertRow}, {btnAppendRow, TButtonArt::AppendRow},
      {btnDelRow, TButtonArt::DelRow},       {btnInsertCol, TButtonArt::InsertCol},
      {btnAppendCol, TButtonArt::AppendCol}, {btnDelCol, TButtonArt::DelCol},
      {btnMerge, TButtonArt::Merge},         {btnAllFrame, TButtonArt::AllFrame},
      {btnFrame, TButtonArt::Frame},         {btnNoFrame, TButtonArt::NoFrame},
      {btnCopy, TButtonArt::Copy},           {btnPaste, TButtonArt::Paste},
      {btnCellStyle, TButtonArt::CellStyle}, {btnColumnStyle, TButtonArt::ColumnStyle},
  };
  // Assign copies the picture, so the temporary that MakeButtonArt returns may go at the end of
  // the statement.
  for (const auto& [B, Art] : Arts) B->GetGlyph()->Assign(MakeButtonArt(Art).get());

  // These positions are provisional: Localize moves the edits and the second label once the
  // captions have their real widths.
  Panel2 = new TPanel(this);
  Panel2->SetParent(ToolBar1);
  Panel2->SetBounds(0, 0, 216, 23);
  lblRowHeight = new TLabel(this);
  lblRowHeight->SetParent(Panel2);
  lblRowHeight->SetBounds(2, 6, 40, 13);
  edtRowHeight = new TEdit(this);
  edtRowHeight->SetParent(Panel2);
  edtRowHeight->SetBounds(48, 4, 50, 18);
  lblColWidth = new TLabel(this);
  lblColWidth->SetParent(Panel2);
  lblColWidth->SetBounds(105, 6, 40, 13);
  edtColWidth = new TEdit(this);
  edtColWidth->SetParent(Panel2);
  edtColWidth->SetBounds(123, 4, 50, 18);
}

void TfrmDesign::Localize() {
  SetCaption(SDesignFormCaption());
  struct THint {
    TToolButton* Button;
    UnicodeString Text;
  } Hints[] = {{btnShowPro, SShowInspectorHint()}, {btnExport, SExportHint()},       {btnImport, SImportHint()},
               {btnOpen, SOpenHint()},             {btnSave, SSaveHint()},           {btnFileNew, SFileNewHint()},
               {btnOK, SOkHint()},                 {btnCancel, SCancelHint()},       {btnInsertRow, SInsertRowHint()},
               {btnAppendRow, SAppendRowHint()},   {btnDelRow, SDeleteRowHint()},    {btnInsertCol, SInsertColHint()},
               {btnAppendCol, SAppendColHint()},   {btnDelCol, SDeleteColHint()},    {btnMerge, SMergeHint()},
               {btnAllFrame, SAllFrameHint()},     {btnFrame, SOuterFrameHint()},    {btnNoFrame, SNoFrameHint()},
               {btnCopy, SCopyHint()},             {btnPaste, SPasteHint()},         {btnPrint, SPreviewHint()},
               {btnPageLine, SShowPageLineHint()},
               {btnCellStyle, SCellStyleHint()},   {btnColumnStyle, SColumnStyleHint()}};
  for (auto& H : Hints) H.Button->SetHint(H.Text);

  // The size edits follow their labels.
  lblRowHeight->SetCaption(SRowHeightLabel());
  // Each position builds on the one before, so the order matters, and a caption is set before its
  // label is measured. With both labels 40 wide, the height edit starts at 45 and ends at 95, the
  // width label starts at 105, its edit at 148, and the panel becomes 198 wide inside.
  edtRowHeight->SetLeft(lblRowHeight->GetLeft() + lblRowHeight->GetWidth() + 3);
  lblColWidth->SetCaption(SColWidthLabel());
  lblColWidth->SetLeft(edtRowHeight->GetLeft() + edtRowHeight->GetWidth() + 10);
  edtColWidth->SetLeft(lblColWidth->GetLeft() + lblColWidth->GetWidth() + 3);
  Panel2->SetClientWidth(edtColWidth->GetLeft() + edtColWidth->GetWidth());

  struct TCaption {
    TMenuItem* Item;
    UnicodeString Text;
  } Captions[] = {{menFileNew, SFileNew()},         {menFile, SFileMenu()},
                  {menOpen, SOpenMenu()},           {menSave, SSaveMenu()},
                  {menSaveAS, SSaveASMenu()},       {menImport, SImportMenu()},
                  {menExport, SExportMenu()},       {menPrintSetting, SPrintSetting()},
                  {menPrint, SPrintMenu()},         {menPreview, SPreviewMenu()},
                  {menOK, SApplyMenu()},            {menCancel, SExitMenu()},
                  {menEdit, SEditMenu()},           {menCopy, SCopyMenu()},
                  {menCut, SCutMenu()},             {menDeleteOle, SDeleteOleMenu()},
                  {menPaste, SPasteMenu()},         {menMerge, SMergeMenu()},
                  {menUnMerge, SUndoMergeMenu()},   {menInsertRow, SInsertRowMenu()},
                  {menAppendRow, SAppendRowMenu()}, {menInsertCol, SInsertColMenu()},
                  {menAppendCol, SAppendColMenu()}, {menDeleteRow, SDeleteRowMenu()},
                  {menDeleteCol, SDeleteColMenu()}, {menAllFrame, SAllFrameMenu()},
                  {menOutFrame, SOutFrameMenu()},   {menNonFrame, SNoFrameMenu()},
                  {menView, SViewMenu()},           {menInspector, SViewInspectorMenu()},
                  {menInsert, SInsertMenu()},       {menInsertGraphic, SInsertGraphicMenu()},
                  {menInsertOle, SInsertOleMenu()}, {menPageLine, SPageLineMenu()},
                  {menHelp, SHelpMenu()},           {menAbout, SAboutMenu()},
                  {menCellStyle, SCellStyleMenu()}, {menColumnStyle, SColumnStyleMenu()},
                  {menGetSizeFromPrinter, SGetGridSizeFromPrinterMenu()}};
  // The items are used without a null test, so this must run while the whole menu still exists, as
  // it does in FormCreate.
  for (auto& C : Captions) C.Item->SetCaption(C.Text);
}

// An internal design is handed over through OnApply and shows OK; otherwise the design is saved to
// a file and OK is hidden. Apply, btnSaveClick and AskToClose choose their path by this flag. The
// menu items are tested because ForgetMenuItem may have cleared them.
void TfrmDesign::SetInternalDesign(bool Value) {
  FInternalDesign = Value;
  if (menOK) menOK->SetVisible(Value);
  if (menLineOK) menLineOK->SetVisible(Value);
  btnOK->SetVisible(Value);
  btnLineOK->SetVisible(Value);
}

TModalResult TfrmDesign::ShowModal() { return TForm::ShowModal(); }

void TfrmDesign::FocusGrid() {
  if (!VeltGrid1) return;
  // SetFocus fails on a control that cannot take the focus, for instance while the window is
  // hidden or disabled, so CanFocus is asked first.
  if (VeltGrid1->CanFocus()) VeltGrid1->SetFocus();
  if (VeltGrid1->HandleAllocated()) SendMessage(VeltGrid1->GetHandle(), CM_UIACTIVATE, 0, 0);
}

void TfrmDesign::FormShow(TObject*) {
  FocusGrid();
  if (VeltGrid1) FPages->GridPage.UpdateGridProperty();
  // Cleared after the grid page has been filled, so that filling it does not count as a change by
  // the user.
  FContext.Modified = false;
  Invalidate();
  Application->ProcessMessages();
  // Posted and not called, so that the rest of the start-up runs after the show has finished.
  PostMessage(GetHandle(), CM_DESIGNLOGIN, 0, 0);
}

// ProcessMessages can run handlers that free the calling grid, this window's grid or the
// inspector, so the same test follows both calls. It covers the inspector too, because
// Notification sets VeltGrid1 to null when frmInspForm goes.
void TfrmDesign::CMLogin() {
  Application->ProcessMessages();
  if (FCallerGone || !VeltGrid1) return;
  frmInspForm->Show();
  SetForegroundWindow(GetHandle());
  if (menInspector) menInspector->SetChecked(true);
  frmInspForm->Invalidate();
  Application->ProcessMessages();
  if (FCallerGone || !VeltGrid1) return;
  FVeltPrint->SettingPrinter();
  FPages->Report.UpdateReportProperty();
  VeltGrid1->SetRow(0);
  VeltGrid1->SetCol(0);
  // Called directly so that the pages are filled for the first cell even if the grid stood there
  // already and reports no move.
  FPages->AfterSelectCell(0, 0);
}

// Takes the window's two own messages and leaves the rest to the form. The grid is tested because
// it may have gone between the posting of a message and its arrival.
void TfrmDesign::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DESIGNLOGIN) {
    CMLogin();
    return;
  }
  if (Message.Msg == CM_DESIGNPAGELINE) {
    if (VeltGrid1) menPageLineClick(this);
    return;
  }
  TForm::Dispatch(Message);
}

void TfrmDesign::WatchCaller(TCustomVeltGrid* Grid) {
  FCaller = Grid;
  FCallerGone = false;
  // The request makes the grid report its own destruction to Notification, although this form does
  // not own it. The destructor withdraws it while the caller still lives. With a null grid nothing
  // is watched and FCallerGone stays false.
  if (Grid) Grid->FreeNotification(this);
}

void TfrmDesign::ForgetMenuItem(TComponent* AComponent) {
  if (AComponent == MainMenu2) {
    MainMenu2 = nullptr;
    return;
  }
  // The table lists the menu item members through pointers to members, so one loop can find the
  // item that went. An item missing from it would keep a dangling pointer after being freed, so a
  // new menu member has to be added here as well.
  static constexpr TMenuItem* TfrmDesign::* Items[] = {
      &TfrmDesign::menFile,       &TfrmDesign::menFileNew,       &TfrmDesign::menOpen,
      &TfrmDesign::menSave,       &TfrmDesign::menSaveAS,        &TfrmDesign::menImport,
      &TfrmDesign::menExport,     &TfrmDesign::menPrintSetting,  &TfrmDesign::menPrint,
      &TfrmDesign::menPreview,    &TfrmDesign::menOK,            &TfrmDesign::menLineOK,
      &TfrmDesign::menCancel,     &TfrmDesign::menEdit,          &TfrmDesign::menCopy,
      &TfrmDesign::menCut,        &TfrmDesign::menPaste,         &TfrmDesign::menDeleteOle,
      &TfrmDesign::menMerge,      &TfrmDesign::menUnMerge,       &TfrmDesign::menInsertRow,
      &TfrmDesign::menAppendRow,  &TfrmDesign::menInsertCol,     &TfrmDesign::menAppendCol,
      &TfrmDesign::menDeleteRow,  &TfrmDesign::menDeleteCol,     &TfrmDesign::menAllFrame,
      &TfrmDesign::menOutFrame,   &TfrmDesign::menNonFrame,      &TfrmDesign::menCellStyle,
      &TfrmDesign::menColumnStyle, &TfrmDesign::menView,         &TfrmDesign::menInspector,
      &TfrmDesign::menPageLine,   &TfrmDesign::menInsert,        &TfrmDesign::menInsertGraphic,
      &TfrmDesign::menInsertOle,  &TfrmDesign::menGetSizeFromPrinter, &TfrmDesign::menHelp,
      &TfrmDesign::menAbout};
  for (TMenuItem* TfrmDesign::* Item : Items)
    if (this->*Item && static_cast<TComponent*>(this->*Item) == AComponent) this->*Item = nullptr;
}

void TfrmDesign::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  // Owned components are reported here as well as watched ones, so a freed menu item arrives on
  // its own.
  if (Operation == opRemove && AComponent) ForgetMenuItem(AComponent);
  if (Operation == opRemove && FCaller && AComponent == FCaller) {
    // The calling grid went: end without a question and without a write.
    FCaller = nullptr;
    FCallerGone = true;
    // With this set, FormClose skips the question about unsaved changes.
    FmanualClose = true;
    SetModalResult(mrCancel);
  }
  if (Operation == opRemove && frmInspForm && AComponent == frmInspForm) {
    // The inspector window went (freed by a handler): its pages went with
    // it, so the window edits nothing any more. The grid stays the
    // window's (freed with it) but is no longer worked on; a modal window
    // ends without a question and without a write, as when the grid goes.
    frmInspForm = nullptr;
    if (FPages) FPages->InspForm = nullptr;
    FContext.CellInspector = FContext.ColumnInspector = nullptr;
    FContext.GridInspector = FContext.ReportInspector = nullptr;
    VeltGrid1 = nullptr;
    FContext.Grid = nullptr;
    FContext.RefreshToolBar = nullptr;
    // A window that is not modal has no modal loop to end. It stays open, and commands that test
    // VeltGrid1 do nothing from then on.
    if (GetFormState().Contains(fsModal)) {
      FmanualClose = true;
      SetModalResult(mrCancel);
    }
  }
  if (Operation == opRemove && VeltGrid1 && AComponent == VeltGrid1) {
    // The window's own grid went (freed by a handler or by its user): the
    // window edits nothing any more. Nothing of the grid is touched from
    // here on; a modal window ends without a question.
    VeltGrid1 = nullptr;
    FContext.Grid = nullptr;
    FContext.RefreshToolBar = nullptr;
    if (GetFormState().Contains(fsModal)) {
      FmanualClose = true;
      SetModalResult(mrCancel);
    }
  }
}

void TfrmDesign::btnOKClick(TObject*) {
  if (!VeltGrid1) {
    FmanualClose = true;
    SetModalResult(mrCancel);
    return;
  }
  // Closing the editor can commit its text, which belongs to the design checked next. It can also
  // run handlers that free the grid, hence the second test of VeltGrid1.
  if (VeltGrid1->GetEditorMode()) VeltGrid1->HideEditor();
  if (!VeltGrid1 || !DesignFits() || !Apply()) return;
  FmanualClose = true;
  SetModalResult(mrOk);
}

// Returns true when there is nothing to hand over: the design is not internal or no OnApply is
// set. If OnApply throws an Exception, its message is shown and false keeps the window open;
// anything else thrown passes on to the caller.
bool TfrmDesign::Apply() {
  if (!FInternalDesign || !OnApply) return true;
  try {
    OnApply();
  } catch (const Exception& E) {
    MessageBox(Format(SApplyFailed(), {E.Message()}), {}, MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

// A design whose document would not load again is neither applied nor
// saved: the window stays open with the design and says which row is out
// of range.
bool TfrmDesign::DesignFits() {
  const UnicodeString Bad = TGridPage::Unfit(*VeltGrid1);
  if (Bad.empty()) return true;
  MessageBox(Bad, {}, MB_OK | MB_ICONINFORMATION);
  return false;
}

// Returns true only when the design was saved, which AskToClose relies on before it lets the
// window go. A design that has no file name yet goes to SaveAs.
bool TfrmDesign::btnSaveClick(TObject*) {
  if (!VeltGrid1) return false;
  if (FFileName.empty()) return SaveAs();
  if (!DesignFits()) return false;
  try {
    // A failure here or in SaveToFile arrives as an exception and leaves Modified as it was, so
    // closing asks again.
    RefuseSaveOverNode(FFileName);
    VeltGrid1->SaveToFile(FFileName, true);
  } catch (const Exception& E) {
    MessageBox(E.Message(), {}, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // An internal design stays modified until it is applied.
  if (!FInternalDesign) FContext.Modified = false;
  return true;
}

// Returns whether the window may close. Yes saves or applies first and gives mrOk, No gives
// mrCancel, and Cancel returns false without touching the modal result.
bool TfrmDesign::AskToClose() {
  const int Answer =
      MessageBox(FInternalDesign ? SApplyWarning() : SSaveWarning(), {}, MB_YESNOCANCEL | MB_ICONINFORMATION);
  if (Answer == IDCANCEL) return false;
  if (Answer == IDYES) {
    // A save that did not happen keeps the window open.
    if (!FInternalDesign && !btnSaveClick(btnSave)) return false;
    // The grid is tested again because it may have gone while the question was on screen. The
    // order also means that a design that does not fit is never applied.
    if (FInternalDesign && (!VeltGrid1 || !DesignFits() || !Apply())) return false;
    SetModalResult(mrOk);
    return true;
  }
  SetModalResult(mrCancel);
  return true;
}

void TfrmDesign::btnCancelClick(TObject*) {
  if (VeltGrid1 && VeltGrid1->GetEditorMode()) VeltGrid1->HideEditor();
  // Set before asking so that FormClose does not put the same question again. If the user decides
  // to stay, it is taken back below, and a later close from the title bar asks as usual.
  FmanualClose = true;
  if (!FContext.Modified || !VeltGrid1) {
    SetModalResult(mrCancel);
    return;
  }
  if (!AskToClose()) FmanualClose = false;
}

// OK and cancel arrive with FmanualClose set and pass straight through; a close from elsewhere,
// such as the title bar, is asked about here if the design is modified.
void TfrmDesign::FormClose(TObject*, TCloseAction& Action) {
  if (!FCallerGone && VeltGrid1 && VeltGrid1->GetEditorMode()) VeltGrid1->HideEditor();
  if (!FmanualClose && FContext.Modified && VeltGrid1) {
    // Read before AskToClose, which overwrites the modal result. If the answer is Yes, the result
    // is mrOk and stays.
    const TModalResult Requested = GetModalResult();
    if (!AskToClose()) {
      // caNone keeps the window open, and the return leaves the inspector open with it.
      Action = caNone;
      return;
    }
    // No keeps the result the closing request set.
    if (GetModalResult() == mrCancel) SetModalResult(Requested);
  }
  // Reset so that the next time the form is shown, closing it asks again.
  FmanualClose = false;
  if (frmInspForm) frmInspForm->Close();
}

int TfrmDesign::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, int Flags) {
  // While the box is up the application window stands on the monitor of
  // the active window, so that the box shows where the user looks.
  const std::shared_ptr<const bool> Alive = AliveToken();
  const HWND Active = GetActiveWindow();
  const HWND AppWnd = Application->GetHandle();
  const HMONITOR M1 = MonitorFromWindow(Active, MONITOR_DEFAULTTONEAREST);
  const HMONITOR M2 = MonitorFromWindow(AppWnd, MONITOR_DEFAULTTONEAREST);
  // Nothing is moved when both windows are on the same monitor or the application has no window.
  const bool Move = AppWnd && M1 != M2;
  constexpr UINT MoveFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
  TRect AppRect;
  if (Move) {
    MONITORINFO Info;
    GetMonitorInfo(M1, &Info);
    GetWindowRect(AppWnd, &AppRect);
    const TRect& R = Info.rcMonitor;
    // The window goes to the centre of the active monitor: for one from 1920 to 3840 across and 0
    // to 1080 down, that is 2880, 540. The two zeros for the size are ignored because of
    // SWP_NOSIZE.
    SetWindowPos(AppWnd, nullptr, R.Left + (R.Right - R.Left) / 2, R.Top + (R.Bottom - R.Top) / 2, 0, 0, MoveFlags);
  }
  // Disables the other windows of the thread while the box is up. The list must go back to
  // EnableTaskWindows, so Restore runs on the normal path and on an exception.
  TTaskWindowList TaskWindows = DisableTaskWindows(nullptr);
  // The application window goes back exactly where it stood (for the
  // window of no size that is the centre of its rectangle).
  auto Restore = [&] {
    // The box runs a message loop in which windows can be destroyed, so both handles are checked
    // before use. Restore reads local variables and no members, so it works even if this form has
    // gone. Windows are enabled again before the earlier one is made active.
    if (Move && IsWindow(AppWnd)) SetWindowPos(AppWnd, nullptr, AppRect.Left, AppRect.Top, 0, 0, MoveFlags);
    EnableTaskWindows(TaskWindows);
    if (IsWindow(Active)) SetActiveWindow(Active);
  };
  int Result = IDCANCEL;
  try {
    Result = MessageBoxW(GetHandle(), Text, Caption.empty() ? SErrorCaption() : Caption, UINT(Flags));
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
  // Alive is a local share of the flag, so it can be read after the form has been destroyed. It
  // has to be tested first, since FCallerGone is a member of that form.
  if (*Alive && !FCallerGone) FocusGrid();
  return Result;
}

}  // namespace velt
