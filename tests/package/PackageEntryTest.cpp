// The package's entry points in the shared library, which this program
// links alone: the units start in the package's order on the first
// Initialize and their effects appear; later calls only count; the last
// Finalize stops them in reverse and the effects go; a start-up that raises
// leaves nothing started. The library is also loaded by dlopen, which
// gives the same library and the same tables.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "controls/Package.h"
#include "controls/RichEdit.h"
#include "controls/VeltDialogs.h"
#include "controls/VeltScroll.h"
#include "designer/DesignGrid.h"
#include "gif/GIFImage.h"
#include "grid/VeltGrid.h"
#include "package/VeltLibPackage.h"
#include "platform/design/DesignHost.h"
#include "platform/graphics/Graphic.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ScrollHooks.h"
#include "support/RegistryOfItsOwn.h"

using namespace plat;

namespace {

// What the units' start-up leaves in the process, read at one moment.
struct TEffects {
  bool DialogAtom, Gif, ScrollHooks, ShortDate;
  bool operator==(const TEffects&) const = default;
};
TEffects Effects() {
  return {velt::WndProcPtrAtom() != 0, TPicture::FindFileFormat(u"gif") != nullptr,
          TableEntry(trGetScrollInfo) != TableImplementation(trGetScrollInfo),
          FormatSettings.ShortDateFormat == u"yyyy-mm-dd" && FormatSettings.DateSeparator == u'-'};
}
const TEffects None{false, false, false, false};
const TEffects All{true, true, true, true};

// Whether a grid's DesignCells reaches the designer (which is cancelled at
// once) rather than raising for want of one.
bool DesignerInstalled() {
  velt::TVeltGrid Grid(nullptr);
  TScriptedSession S;
  S.Answer([](TCustomForm* F) {
    auto* D = dynamic_cast<velt::TfrmDesign*>(F);
    if (!D && F) D = dynamic_cast<velt::TfrmDesign*>(F->GetOwner());
    ASSERT_NE(D, nullptr);
    D->btnCancelClick(nullptr);
  });
  try {
    Grid.DesignCells(true, u"");
    return true;
  } catch (const EInvalidOperation&) {
    return false;
  }
}

class PackageEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
    FormatSettings.ShortDateFormat = u"d/m/yy";
    FormatSettings.DateSeparator = u'/';
  }
  void TearDown() override {
    while (velt::InitializeCount() > 0) ::Finalize();
  }
};

std::vector<std::string> gTrace;

TEST_F(PackageEntry, UnitsStartInThePackagesOrderAndStopInReverse) {
  ASSERT_EQ(Effects(), None);
  ::Finalize();  // without Initialize: nothing
  EXPECT_EQ(velt::InitializeCount(), 0);
  EXPECT_FALSE(velt::LibraryStarted());
  // Two rows without work of their own, the table's second and last, see
  // what has started when their turn comes.
  velt::RegisterUnit(
      "ReportObj", [] { gTrace.push_back(Effects() == None ? "first: none" : "first: some"); },
      [] { gTrace.push_back(Effects() == None ? "last stop: none" : "last stop: some"); });
  velt::RegisterUnit(
      "VeltGridReg", [] { gTrace.push_back(Effects() == All ? "last: all" : "last: some"); },
      [] { gTrace.push_back(Effects() == All ? "first stop: all" : "first stop: some"); });
  ::Initialize();
  EXPECT_EQ(velt::UnitNames(),
            (std::vector<std::string>{"ReportObj", "VeltDialogs", "EntityStyleForm", "VeltRichEdit", "DesignGrid",
                                      "VeltOleCtnrs", "GIFImage_Veltlib", "VeltScroll", "RivaZarov", "VeltGridReg"}));
  EXPECT_EQ(Effects(), All);
  EXPECT_TRUE(DesignerInstalled());
  EXPECT_EQ(velt::RichEditVersion, 3);
  // Made while the units run: a grid made later would start them again.
  auto Grid = std::make_unique<velt::TVeltGrid>(nullptr);
  ::Initialize();  // counted only
  EXPECT_EQ(velt::InitializeCount(), 2);
  ::Finalize();
  EXPECT_EQ(Effects(), All);
  EXPECT_TRUE(velt::LibraryStarted());
  ::Finalize();
  EXPECT_EQ(Effects(), None);
  EXPECT_THROW(Grid->DesignCells(true, u""), EInvalidOperation) << "the designer's hook went with its unit";
  Grid.reset();
  EXPECT_EQ(FormatSettings.ShortDateFormat, u"d/m/yy") << "the date format the host had is back";
  ::Finalize();  // one too many: nothing
  EXPECT_EQ(gTrace, (std::vector<std::string>{"first: none", "last: all", "first stop: all", "last stop: none"}));
  velt::RegisterUnit("ReportObj", nullptr, nullptr);
  velt::RegisterUnit("VeltGridReg", nullptr, nullptr);
}

TEST_F(PackageEntry, AStartUpThatRaisesStopsTheUnitsBeforeIt) {
  int Stopped = 0;
  static int* StoppedAt = nullptr;
  StoppedAt = &Stopped;
  // FatExp's row stands after the scroll-bar unit's and before the grid's.
  velt::RegisterUnit("FatExp", [] { throw Exception(u"start-up failed"); }, nullptr);
  velt::RegisterUnit("ReportObj", nullptr, [] { ++*StoppedAt; });
  EXPECT_THROW(::Initialize(), Exception);
  EXPECT_EQ(velt::InitializeCount(), 0);
  EXPECT_FALSE(velt::LibraryStarted());
  EXPECT_EQ(Stopped, 1) << "the units started before it were stopped";
  EXPECT_EQ(Effects().ScrollHooks, false);
  EXPECT_EQ(Effects().DialogAtom, false);
  EXPECT_EQ(Effects().ShortDate, false) << "the grid's unit after it never started";
  ::Finalize();
  EXPECT_EQ(Stopped, 1);
  // Mended, the next Initialize starts everything.
  velt::RegisterUnit("FatExp", nullptr, nullptr);
  ::Initialize();
  EXPECT_EQ(Effects(), All);
  ::Finalize();
  EXPECT_EQ(Stopped, 2);
  EXPECT_EQ(Effects(), None);
  velt::RegisterUnit("ReportObj", nullptr, nullptr);
}

// The library's first use starts every unit, the designer's among them;
// a host's Initialize and Finalize after it only count, and the units keep
// running under the grid made before.
TEST_F(PackageEntry, AHostsPairAfterTheFirstUseLeavesEveryUnitRunning) {
  auto Grid = std::make_unique<velt::TVeltGrid>(nullptr);  // the first use
  Grid->Cells(0, 0)->SetText(u"kept");
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_EQ(Effects(), All);
  EXPECT_TRUE(DesignerInstalled());
  ::Initialize();
  ::Initialize();
  EXPECT_EQ(velt::InitializeCount(), 2);
  ::Finalize();
  ::Finalize();
  ::Finalize();  // one too many: nothing
  EXPECT_EQ(velt::InitializeCount(), 0);
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_EQ(Effects(), All);
  EXPECT_TRUE(DesignerInstalled());
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"kept");
}

// dlopen gives the library this program links: its entry points are the
// same routines over the same tables.
TEST_F(PackageEntry, ALoadedLibraryRunsItsEntryPointsOverTheSameTables) {
  void* Lib = dlopen(VELT_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(Lib, nullptr) << dlerror();
  auto* Init = reinterpret_cast<void (*)()>(dlsym(Lib, "Initialize"));
  auto* Fini = reinterpret_cast<void (*)()>(dlsym(Lib, "Finalize"));
  auto* Reg = reinterpret_cast<void (*)()>(dlsym(Lib, "Register"));
  ASSERT_TRUE(Init && Fini && Reg);
  EXPECT_EQ(Init, &::Initialize);
  Init();
  EXPECT_EQ(Effects(), All);
  {
    TDesignHost Host;
    Host.LoadPackage(u"veltlib", Reg);
    EXPECT_EQ(Host.GetPageClasses(u"VeltLib"), (std::vector<UnicodeString>{u"TVeltGrid", u"TVeltPrint"}));
    TComponent* Grid = Host.DropComponent(u"TVeltGrid");
    EXPECT_EQ(Host.GetVerbs(Grid), (std::vector<UnicodeString>{u"Grid Designer", u"About Veltlib"}));
  }
  EXPECT_TRUE(PalettePages().empty()) << "the host's package left with it";
  Fini();
  EXPECT_EQ(Effects(), None);
  EXPECT_EQ(dlclose(Lib), 0);
}

}  // namespace
