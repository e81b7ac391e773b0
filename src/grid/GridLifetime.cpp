// The grid's making and unmaking: the parts and services it owns, its
// columns, and the components it lets go of.

#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/AutoHeight.h"
#include "foundation/FatExp.h"
#include "grid/InnerPanel.h"
#include "grid/MergeIndex.h"
#include "grid/VeltColumn.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/KeyTable.h"
#include "grid/GridAxis.h"
#include "grid/GridRichPool.h"
#include "grid/GridSkins.h"
#include "grid/OperationQueue.h"
#include "grid/StructureEdits.h"

#include "controls/Package.h"
#include "grid/data/FormulaLists.h"
#include "grid/data/GridDataBinding.h"
#include "grid/data/Outline.h"
#include "grid/data/RowOrder.h"
#include "grid/data/GridEvaluate.h"
#include "grid/input/GridNavigation.h"
#include "grid/input/GridPointer.h"
#include "grid/input/GridScroll.h"
#include "grid/objects/AnchoredObjects.h"
#include "grid/panels/AutoFilter.h"

#include "controls/VeltDialogs.h"
#include "controls/VeltRichEdit.h"
#include "controls/WScroll.h"
#include "controls/ZodiHint.h"
#include "foundation/GridRoutines.h"
#include "grid/data/GridDocument.h"
#include "platform/graphics/Resources.h"
#include "platform/windows/Clipbrd.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "platform/windows/Forms.h"
#include "platform/windows/FreeAfterMessage.h"
#include "platform/windows/Ole2.h"
#include "platform/windows/ResourceCursors.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

TCustomVeltGrid::TCustomVeltGrid(plat::TComponent* AOwner) : plat::TCustomControl(AOwner) {
  StartLibrary();
  ConstructOwnedParts();
  FStructure->BuildInitialSheet();
}

// Steps in the order of the grid's construction; objects of later work
// (in-place editors, find dialog, rich-text pools, data links) are created
// by that work.
void TCustomVeltGrid::ConstructOwnedParts() {
  FGeometry = std::make_unique<TSheetGeometry>(*this);
  FPainter = std::make_unique<TGridPainter>(*this);
  FAutoHeight = std::make_unique<TAutoHeight>(*this);
  FPointer = std::make_unique<TGridPointer>(*this);
  FNavigation = std::make_unique<TGridNavigation>(*this);
  FScroll = std::make_unique<TGridScroll>(*this);
  FQueue = std::make_unique<TOperationQueue>(*this);
  FStructure = std::make_unique<TStructureEdits>(*this);
  FData = std::make_unique<TGridDataBinding>(*this);
  FRowOrder = std::make_unique<TRowOrder>(*this);
  FOutline = std::make_unique<TOutline>(*this);
  FPopups = std::make_unique<TCellPopups>(*this);
  FFilter = std::make_unique<TAutoFilter>(*this);
  FKeys = std::make_unique<TKeyTable>(*this);
  FFormulaUpdatedList = std::make_unique<TNameList>(1000, HashKey);
  FRefFormulaCell = std::make_unique<TNameList>(1000, HashKey);
  plat::OleInitialize(nullptr);
  FPasteReadOnly = true;
  FLeftPanel = new TInnerPanel(this, 1);
  FLeftPanel->SetParent(this);
  FLeftPanel->SetWidth(0);
  FTopPanel = new TInnerPanel(this, 0);
  FTopPanel->SetParent(this);
  FTopPanel->SetWidth(0);
  FGeometry->UnitType = utPixel;
  FVeltHint = new TZodiHint(this);
  FVeltHint->SetDirection(hdDownRight);
  FCellDataGet = std::make_unique<TCellData>();
  FCellData = std::make_unique<TCellData>();
  FTempCellData = std::make_unique<TCellData>();
  FColumnNameList = std::make_unique<TNameList>(100, HashKey, FreeColumnNameData);
  FFindDialog = new TVeltFindDialog(this);
  FFindDialog->OnFind = [this](plat::TObject* Sender) { FNavigation->DoFind(Sender); };
  GetFont()->SetName(u"Tahoma");
  FBackGround = std::make_unique<plat::TPicture>();
  FSkins = std::make_unique<TScrollSkins>(*this);
  FBackGround->OnChange = [this](plat::TObject* Sender) { BackGroundChange(Sender); };
  FSkins->MakeWScroll();
  FColumnTitleFont = std::make_unique<plat::TFont>();
  FColumnTitles = std::make_unique<TVeltStrings>();
  FRefList = std::make_unique<TObjList>();
  FFormulaList = std::make_unique<TObjList>();
  FFormulas = std::make_unique<TFormulaLists>(*this);
  FCellList = std::make_unique<TCellList>(TCellList::THolding::CellsFollow);
  FColumns = std::make_unique<TObjList>();
  FEditing = std::make_unique<TEditSession>(*this);
  FImageChangeLink = std::make_unique<plat::TChangeLink>();
  // A change of the image list's images repaints the grid.
  FImageChangeLink->OnChange = [this](plat::TObject*) {
    if (FUpdateCount == 0) Invalidate();
  };
  FFatExp = new TFatExpression(this);
  // A handler that frees the grid ends the evaluation: nothing of the grid
  // is read again (the evaluator outlives it, see HandOverEvaluator).
  FFatExp->OnEvaluate = [this, Alive = FAliveFlag.Alive](plat::TObject* Sender, const UnicodeString& Eval,
                                                         const std::vector<plat::Variant>& Args, int ArgCount,
                                                         plat::Variant& Value, bool& Done) {
    if (*Alive) {
      Done = false;
      if (OnEvaluate) OnEvaluate(Sender, Eval, Args, ArgCount, Value, Done);
    }
    if (!*Alive) throw EEvaluationGridGone();
  };
  FCreating = true;
  FMergeCells = std::make_unique<TMergeIndex>([](TCellInfo* Owner) {
    return TCellArea{Owner->GetRow(), Owner->GetCol(), Owner->GetRow() + Owner->GetRows() - 1,
                     Owner->GetCol() + Owner->GetCols() - 1};
  });
  FAutoHeightRows = std::make_unique<TObjList>();
  FObjects = std::make_unique<TAnchoredObjects>(*this);
  FNameList = std::make_unique<TNameList>(100, HashKey, FreeCellNameData);
  plat::TColor Focus = plat::ColorToRGB(FPainter->FocusColor);
  FPainter->SetTint(Focus);
  // The editors (FEdit, FMemoEdit, FRichEdit) are made when first opened.
  FRichPools = std::make_unique<TRichPools>(*this);
  plat::TControlStyle Style{plat::csAcceptsControls, plat::csCaptureMouse, plat::csOpaque, plat::csDoubleClicks,
                            plat::csReplicatable};
  if (!plat::NewStyleControls) Style.Include(plat::csFramed);
  SetControlStyle(Style);
  SetDoubleBuffered(true);
  SetTabStop(true);
  FOptions = InitialGridOptions;
  SetShowHint(true);
  SetColor(plat::clWhite);
}

void TStructureEdits::BuildInitialSheet() {
  FGrid.FCols = 4;
  FGrid.FRows = 4;
  FGrid.FRowAxis = std::make_unique<TRowAxis>();
  FGrid.FRowAxis->Reset(FGrid.FRows, FGrid.FGeometry->DefaultRowHeight, TUnitConverter{utPixel});
  AppendColumns(FGrid.FCols);
  FGrid.SetBounds(FGrid.GetLeft(), FGrid.GetTop(),
                  FGrid.FCols * FGrid.FGeometry->DefaultColWidth + 4 + FGrid.FGeometry->LeftMargin +
                      FGrid.FGeometry->RightMargin + FGrid.GetShadowWidth() + FGrid.FGeometry->LeftSpace +
                      FGrid.FGeometry->RightSpace,
                  FGrid.FRows * FGrid.FGeometry->DefaultRowHeight + 20 + FGrid.FGeometry->TopMargin +
                      FGrid.FGeometry->BottomMargin + FGrid.GetShadowWidth() + FGrid.FGeometry->TopSpace +
                      FGrid.FGeometry->BottomSpace);
  FGrid.FGeometry->RecalcGridSize();
  FGrid.FCellList->SetSize(FGrid.FRows, FGrid.FCols);
  FGrid.UpdateTitlePanelSize();
  FGrid.ClipFormat = static_cast<plat::WORD>(plat::RegisterClipboardFormat(u"VeltGridFormat"));
  FGrid.CF_CSV = static_cast<plat::WORD>(plat::RegisterClipboardFormat(u"CSV"));
}

void TStructureEdits::AppendColumns(int Count) {
  FGrid.FGeometry->EnsureColTotals();
  FGrid.ColumnsAskingChanged();
  int Total = FGrid.FColumns->GetCount() > 0 ? FGrid.Columns(FGrid.FColumns->GetCount() - 1)->TotalWidth : 0;
  for (int I = 0; I < Count; ++I) {
    auto* Column = new TVeltColumn(&FGrid);
    Column->FIndex = FGrid.FColumns->GetCount();
    Column->FWidth = Column->CloneWidth = FGrid.FGeometry->DefaultColWidth;
    Column->FPhyWidth = FGrid.FGeometry->UnitType == utPixel ? FGrid.FGeometry->DefaultColWidth
                        : FGrid.FGeometry->UnitType == utMillimeter
                            ? FGrid.PixelToXmm(FGrid.FGeometry->DefaultColWidth)
                            : FGrid.PixelToXInch(FGrid.FGeometry->DefaultColWidth);
    Column->FPhyCloneWidth = Column->FPhyWidth;
    Column->FVisible = true;
    Total += Column->FWidth;
    Column->TotalWidth = Total;
    FGrid.FColumns->Add(Column);
  }
}

namespace {
// An in-place editor lets go of its grid.
void LetGoOfGrid(plat::TComponent* C) {
  if (auto* E = dynamic_cast<TInplaceEditor*>(C)) E->SetGrid(nullptr);
  if (auto* M = dynamic_cast<TBaseMemo*>(C)) M->SetGrid(nullptr);
  if (auto* R = dynamic_cast<TBaseRichEdit*>(C)) R->SetGrid(nullptr);
}

bool IsInplaceEditor(plat::TComponent* C) {
  return dynamic_cast<TInplaceEditor*>(C) || dynamic_cast<TBaseMemo*>(C) || dynamic_cast<TBaseRichEdit*>(C);
}

// An editor whose own message (a key, a click) ran the handler that frees
// the grid is still on the stack: it lets go of the grid and leaves it, and
// goes once that message has ended.
void HandOverBusyEditors(TCustomVeltGrid& Grid) {
  for (int I = Grid.GetComponentCount() - 1; I >= 0; --I) {
    auto* W = dynamic_cast<plat::TWinControl*>(Grid.GetComponent(I));
    if (!W || !IsInplaceEditor(W) || !plat::FreeAfterItsMessage(W)) continue;
    LetGoOfGrid(W);
    Grid.RemoveComponent(W);
    W->SetParent(nullptr);
    I = std::min(I, Grid.GetComponentCount());
  }
}
}  // namespace

TCustomVeltGrid::~TCustomVeltGrid() {
  FDestroying = true;
  *FAliveFlag.Alive = false;  // handlers raised from here on find the grid gone
  // The data links go first: no notice reaches a grid being destroyed.
  if (FData) FData->Detach();
  FPainter->FreeResources();
  FCellDataGet.reset();
  FCellData.reset();
  FTempCellData.reset();
  FBackGround.reset();
  FSkins.reset();
  FColumnTitleFont.reset();
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FImageChangeLink.reset();
  FObjects->Clear();
  FObjects.reset();
  FStructure->ClearItem();
  FRefList.reset();
  FRowAxis->Clear();
  FCellList.reset();
  FMergeCells.reset();
  FFormulaList.reset();
  FAutoHeightRows.reset();
  FNameList.reset();
  FColumnTitles.reset();
  ClearColumnObj();
  FColumns.reset();
  FColumnNameList.reset();
  plat::OleUninitialize();
  FRefFormulaCell.reset();
  FFormulaUpdatedList.reset();
  // The owned components (timer, panels, hint, scroll skins, evaluator)
  // reach back into the grid, so they go while it is still whole. The
  // panels leave the grid's children first: a windowed control must not be
  // taken out of its parent once its own window part is gone.
  for (TInnerPanel* Panel : {FLeftPanel, FTopPanel})
    if (Panel) Panel->SetParent(nullptr);
  HandOverBusyEditors(*this);
  // A handler of a running evaluation freed the grid: the evaluation frees
  // its evaluator once it has unwound.
  if (FFatExp && TCellFormula::HandOverEvaluator(FFatExp)) RemoveComponent(FFatExp);
  if (FRichPools) FRichPools->LeaveGrid();
  DestroyComponents();
  FLeftPanel = FTopPanel = nullptr;
  FVeltHint = nullptr;
  FFatExp = nullptr;
  FFindDialog = nullptr;
  FRichPools.reset();
}

TVeltColumn* TCustomVeltGrid::Columns(int Index) const {
  if (!FColumns || Index < 0 || Index >= FCols || Index >= FColumns->GetCount()) return nullptr;
  return static_cast<TVeltColumn*>(FColumns->Get(Index));
}

void TCustomVeltGrid::ClearColumnObj() {
  if (!FColumns) return;
  ColumnsAskingChanged();
  for (int I = FColumns->GetCount() - 1; I >= 0; --I) {
    auto* Column = static_cast<TVeltColumn*>(FColumns->Get(I));
    FColumns->Delete(I);
    delete Column;
  }
}

TVeltStrings* TCustomVeltGrid::GetColumnTitles() {
  ++FUpdateCount;
  try {
    FColumnTitles->Clear();
    bool AllEmpty = true;
    for (int I = 0; I < FCols; ++I) {
      const UnicodeString& Caption = Columns(I)->GetTitle()->GetCaption();
      if (!Caption.empty()) AllEmpty = false;
      FColumnTitles->Add(Caption);
    }
    if (AllEmpty) FColumnTitles->Clear();
  } catch (...) {
    --FUpdateCount;
    throw;
  }
  --FUpdateCount;
  return FColumnTitles.get();
}

void TCustomVeltGrid::Notification(plat::TComponent* AComponent, plat::TOperation Operation) {
  plat::TCustomControl::Notification(AComponent, Operation);
  if (Operation != plat::opRemove) return;
  if (FObjects) FObjects->ObjectRemoved(AComponent);
  if (AComponent == FImages) FImages = nullptr;
  if (FPointer) FPointer->HintPanelGone(AComponent);
  if (FData) FData->SourceGone(AComponent);
  // A field tells of its end from the component's destructor, when it is no
  // longer a field to a cast: the columns compare the component itself.
  for (int C = 0; C < FCols; ++C)
    if (TVeltColumn* Column = Columns(C); Column && Column->FField &&
                                          static_cast<plat::TComponent*>(Column->FField) == AComponent)
      Column->FField = nullptr;
}

}  // namespace velt
