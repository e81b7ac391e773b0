/*
 * Connects the grid and report components to the form designer. Register hands over factories that
 * make the editors on demand. The page-size editor reads the printer's papers once, in its
 * constructor, and showing, listing and setting a value then work on that snapshot. PaperSizes and
 * FPaperNames run in parallel, with PaperSizesNum as the number of entries valid in both.
 */
#include "designer/VeltGridReg.h"

#include <algorithm>

#include "designer/AboutForm.h"
#include "grid/VeltGrid.h"
#include "platform/printers/PaperList.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "print/VeltPrint.h"

namespace velt {

using namespace plat;

void TVeltGridEditor::ExecuteVerb(int Index) {
  if (Index == 0)
    DoDesign();
  else if (Index == 1)
    ShowAboutBox();
}

// The indexes must agree with those in ExecuteVerb and with the count from GetVerbCount.
UnicodeString TVeltGridEditor::GetVerb(int Index) {
  if (Index == 0) return u"Grid Designer";
  if (Index == 1) return u"About Veltlib";
  return UnicodeString();
}

void TVeltGridEditor::DoDesign() {
  // The cast gives null for a component of another class, and the verb then does nothing.
  auto* Grid = dynamic_cast<TCustomVeltGrid*>(GetComponent());
  if (!Grid) return;
  // Nothing of the grid is touched after the designer's loop: only the
  // form designer, which outlives the editor, is told.
  if (Grid->DesignCells(true, UnicodeString()) && GetDesigner()) GetDesigner()->Modified();
}

TVeltPageSizeProperty::TVeltPageSizeProperty(IDesigner* Designer, int PropCount)
    : TOrdinalProperty(Designer, PropCount), FPaperNames(std::make_unique<TStringList>()) {
  GetSettings();
}

void TVeltPageSizeProperty::GetSettings() {
  if (Printer()->GetPrinters()->GetCount() == 0) return;
  try {
    // At most MaxPapers of the printer's own, so "[Custom]" still fits.
    const std::vector<TPaperEntry> Papers = CurrentPrinterPapers(MaxPapers);
    // The papers are queried before this reset, so an error in the query leaves the tables as they
    // were.
    PaperSizes.fill(0);
    FPaperNames->Clear();
    PaperSizesNum = 0;
    for (const TPaperEntry& P : Papers) {
      PaperSizes[static_cast<std::size_t>(PaperSizesNum++)] = static_cast<WORD>(P.Code);
      FPaperNames->Add(P.Name);
    }
    // With 255 papers in slots 0 to 254, this entry takes slot 255, the last of the array.
    PaperSizes[static_cast<std::size_t>(PaperSizesNum++)] = CustomPaper;
    FPaperNames->Add(u"[Custom]");
  } catch (const Exception&) {
    // The tables keep what was filled before the error.
    PaperSizesNum = std::min(PaperSizesNum, FPaperNames->GetCount());
  }
}

UnicodeString TVeltPageSizeProperty::GetValue() {
  const Int64 Code = GetOrdValue();
  // Searched from the end, so among equal codes the last entry wins; a printer paper with code 256
  // would show as "[Custom]".
  for (int I = PaperSizesNum - 1; I >= 0; --I)
    if (PaperSizes[static_cast<std::size_t>(I)] == Code) return FPaperNames->Get(I);
  return IntToStr(Code);
}

void TVeltPageSizeProperty::GetValues(const TGetStrProc& Proc) {
  for (int I = 0; I < PaperSizesNum; ++I) Proc(FPaperNames->Get(I));
}

void TVeltPageSizeProperty::SetValue(const UnicodeString& Value) {
  int Index = FPaperNames->IndexOf(Value);
  if (Index < 0 || Index > PaperSizesNum - 1) {
    Index = -1;
    const UnicodeString Code = Trim(Value);
    // With the codes 1, 9 and 256, the text " 9 " is trimmed to "9" and gives index 1. The loop
    // stops at the first match from the end.
    for (int I = PaperSizesNum - 1; I >= 0 && Index < 0; --I)
      if (IntToStr(PaperSizes[static_cast<std::size_t>(I)]) == Code) Index = I;
  }
  // Thrown before SetOrdValue, so nothing has been written. With empty tables every text ends
  // here.
  if (Index < 0) throw EPropertyError(u"Invalid property value: no paper \"" + Value + u"\"");
  SetOrdValue(PaperSizes[static_cast<std::size_t>(Index)]);
}

void TVeltAboutProperty::Edit() { ShowAboutBox(); }

void VeltGridReg::Register() {
  const TComponentClass Grid = TComponentClass::Of<TVeltGrid>(u"TVeltGrid");
  const TComponentClass Print = TComponentClass::Of<TVeltPrint>(u"TVeltPrint");
  RegisterComponents(u"VeltLib", {Grid, Print});
  RegisterComponentEditor(Grid, [](TComponent* C, IDesigner* D) { return std::make_unique<TVeltGridEditor>(C, D); });
  // Bound to one class and one property name, so other integer properties keep their usual
  // editors.
  RegisterPropertyEditor(pkInteger, Print, u"PageSize",
                         [](IDesigner* D, int N) { return std::make_unique<TVeltPageSizeProperty>(D, N); });
  RegisterPropertyEditor(pkString, Grid, u"About",
                         [](IDesigner* D, int N) { return std::make_unique<TVeltAboutProperty>(D, N); });
}

}  // namespace velt
