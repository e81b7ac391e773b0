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
// The running units were started by the host's Initialize (not by the
// library's first use): only then does the balancing Finalize stop them.
bool gStartedByInitialize = false;

// Starts the units in order. When one raises, the units already started
// stop in reverse and the error passes on: nothing stays half started.
void StartUnits() {
  if (gRunning) return;
  // Set first: a unit's start-up may make a component that asks for the
  // library's start.
  gRunning = true;
  auto& rows = Table();
  std::size_t started = 0;
  try {
    for (; started < rows.size(); ++started)
      if (rows[started].Init) rows[started].Init();
  } catch (...) {
    while (started-- > 0) {
      try {
        if (rows[started].Fini) rows[started].Fini();
      } catch (...) {
        // The first error is the one reported.
      }
    }
    gRunning = false;
    throw;
  }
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
  if (gInitializeCount++ > 0) return;
  // Units the first use already started stay its own: this pair of the
  // host only counts.
  if (gRunning) return;
  try {
    StartUnits();
  } catch (...) {
    gInitializeCount = 0;
    throw;
  }
  gStartedByInitialize = true;
}

void Finalize() {
  if (gInitializeCount == 0 || --gInitializeCount > 0) return;
  if (!gStartedByInitialize) return;
  gStartedByInitialize = false;
  StopUnits();
}

void StartLibrary() { StartUnits(); }

bool LibraryStarted() { return gRunning; }

int InitializeCount() { return gInitializeCount; }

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
