// The package's unit table and its start-up and shutdown.

#include "controls/Package.h"

#include <array>
#include <cstring>

#include "controls/OleStream.h"
#include "controls/RichEditStrings.h"
#include "controls/VeltDialogs.h"
#include "controls/VeltScroll.h"
#include "gif/GIFImage.h"

namespace velt {

namespace {

struct TUnitRow {
  const char* Name;
  TUnitProc Init;
  TUnitProc Fini;
};

// The package's units in their order; those without start-up work here
// keep empty routines (the table keeps their place).
std::array<TUnitRow, 43>& Table() {
  static std::array<TUnitRow, 43> rows = {{
      {"VeltGridPackage", nullptr, nullptr},
      {"ReportObj", nullptr, nullptr},
      {"Veltconsts", nullptr, nullptr},
      {"Veltcommdlg", nullptr, nullptr},
      {"VeltDialogs", &InitializeVeltDialogs, &FinalizeVeltDialogs},
      {"EntityStyleForm", nullptr, nullptr},
      {"TableRCForm", nullptr, nullptr},
      {"dlgFieldNames", nullptr, nullptr},
      {"InsertCountForm", nullptr, nullptr},
      {"ItemsEdit", nullptr, nullptr},
      {"MaskEdt", nullptr, nullptr},
      {"popuplb", nullptr, nullptr},
      {"Inspector", nullptr, nullptr},
      {"VeltRichEdit", &VeltRichEditInitialize, &VeltRichEditFinalize},
      {"PrnProgressForm", nullptr, nullptr},
      {"PrintSetting", nullptr, nullptr},
      {"VeltFlatEdit", nullptr, nullptr},
      {"VeltFlatCombo", nullptr, nullptr},
      {"VeltMetafile", nullptr, nullptr},
      {"VeltPreview", nullptr, nullptr},
      {"NameList", nullptr, nullptr},
      {"ObjList", nullptr, nullptr},
      {"VeltChart", nullptr, nullptr},
      {"VeltPrint", nullptr, nullptr},
      {"ColorForm", nullptr, nullptr},
      {"DropDownButton", nullptr, nullptr},
      {"GraphiEdit", nullptr, nullptr},
      {"InspForm", nullptr, nullptr},
      {"DesignGrid", nullptr, nullptr},
      {"Zlibconst_Veltlib", nullptr, nullptr},
      {"zlib_Veltlib", nullptr, nullptr},
      {"VeltOleCtnrs", &InitVeltOleCtnrs, &FinalizeVeltOleCtnrs},
      {"Velt_Hint", nullptr, nullptr},
      {"GIFImage_Veltlib", &GIFImageInitialize, &GIFImageFinalize},
      {"ViewBlobForm", nullptr, nullptr},
      {"VeltHook", nullptr, nullptr},
      {"VeltScroll", &InitializeVeltScroll, &FinalizeVeltScroll},
      {"CustomFilter", nullptr, nullptr},
      {"FilterTop10", nullptr, nullptr},
      {"FatExp", nullptr, nullptr},
      {"RivaZarov", nullptr, nullptr},
      {"AboutForm", nullptr, nullptr},
      {"VeltGridReg", nullptr, nullptr},
  }};
  return rows;
}

int gInitializeCount = 0;
bool gRunning = false;

void StartUnits() {
  if (gRunning) return;
  gRunning = true;
  for (const TUnitRow& row : Table())
    if (row.Init) row.Init();
}

void StopUnits() {
  if (!gRunning) return;
  gRunning = false;
  auto& rows = Table();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (it->Fini) it->Fini();
}

}  // namespace

void Initialize() {
  if (gInitializeCount++ == 0) StartUnits();
}

void Finalize() {
  if (gInitializeCount == 0 || --gInitializeCount > 0) return;
  StopUnits();
}

void StartLibrary() { StartUnits(); }

bool LibraryStarted() { return gRunning; }

bool RegisterUnit(const char* Name, TUnitProc Init, TUnitProc Fini) {
  for (TUnitRow& row : Table())
    if (std::strcmp(row.Name, Name) == 0) {
      row.Init = Init;
      row.Fini = Fini;
      return true;
    }
  return false;
}

std::vector<std::string> UnitNames() {
  std::vector<std::string> names;
  for (const TUnitRow& row : Table())
    if (row.Init) names.emplace_back(row.Name);
  return names;
}

}  // namespace velt
