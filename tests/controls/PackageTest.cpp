// The package's start-up: one table of units in the package's order, run
// once by the library's first use or by the host's Initialize.
#include <gtest/gtest.h>

#include "controls/Package.h"
#include "controls/RichEdit.h"
#include "controls/RichEditStrings.h"
#include "controls/VeltDialogs.h"
#include "controls/VeltScroll.h"
#include "gif/GIFImage.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ScrollHooks.h"

using namespace plat;

namespace {

TEST(Package, UnitsStartInThePackagesOrder) {
  const std::vector<std::string> names = velt::UnitNames();
  const std::vector<std::string> expected = {"VeltDialogs", "VeltRichEdit", "VeltOleCtnrs", "GIFImage_Veltlib",
                                             "VeltScroll"};
  EXPECT_EQ(names, expected) << "the grid's unit joins them only where the grid is linked";
  EXPECT_FALSE(velt::RegisterUnit("NoSuchUnit", nullptr, nullptr));
}

// A process of its own (each test runs alone): nothing has started the
// library; the first component that needs it does, with every unit.
TEST(Package, TheFirstUseStartsEveryUnitAndInitializeAddsNoSecondStart) {
  HeadlessHost::Use();
  if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
  EXPECT_EQ(velt::FindMsg(), 0u);
  EXPECT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
  {
    velt::TVeltRichEdit edit(nullptr);  // the first use
  }
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_NE(velt::FindMsg(), 0u) << "the dialogs' unit started too";
  EXPECT_EQ(velt::RichEditVersion, 3);
  EXPECT_NE(velt::CF_GIF, 0);
  EXPECT_NE(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo)) << "the routines are intercepted";
  EXPECT_NE(velt::ProcessWScroll(), nullptr);
  // The host's Initialize and Finalize around it only count: the units
  // the first use started keep running under the components made since.
  velt::Initialize();
  velt::Initialize();
  EXPECT_EQ(velt::InitializeCount(), 2);
  velt::Finalize();
  EXPECT_TRUE(velt::LibraryStarted());
  velt::Finalize();
  EXPECT_EQ(velt::InitializeCount(), 0);
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_NE(velt::FindMsg(), 0u);
  EXPECT_NE(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
  EXPECT_NE(velt::ProcessWScroll(), nullptr);
  velt::Finalize();  // one too many does nothing
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_NE(velt::ProcessWScroll(), nullptr);
  velt::StartLibrary();
  EXPECT_TRUE(velt::LibraryStarted());
}

// The host's Initialize started the units: its balancing Finalize stops
// them even when components were made in between; a component made later
// starts them again as its first use, and those the host's next pair
// leaves running.
TEST(Package, TheFinalizeThatBalancesTheStartingInitializeStopsTheUnits) {
  HeadlessHost::Use();
  if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
  velt::Initialize();
  EXPECT_TRUE(velt::LibraryStarted());
  {
    velt::TVeltRichEdit edit(nullptr);  // no second start
  }
  velt::Initialize();
  velt::Finalize();
  EXPECT_TRUE(velt::LibraryStarted());
  velt::Finalize();
  EXPECT_FALSE(velt::LibraryStarted());
  EXPECT_EQ(velt::ProcessWScroll(), nullptr);
  {
    velt::TVeltRichEdit edit(nullptr);  // the first use starts them again
  }
  EXPECT_TRUE(velt::LibraryStarted());
  velt::Initialize();
  velt::Finalize();
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_NE(velt::ProcessWScroll(), nullptr);
}

// A unit whose start-up raises: the units started before it stop in
// reverse, the count stays 0 and the error reaches the caller; once mended,
// Initialize starts everything.
TEST(Package, AStartUpThatRaisesStopsTheUnitsStartedBeforeIt) {
  HeadlessHost::Use();
  if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
  static std::vector<std::string> Stops;
  Stops.clear();
  // ReportObj stands before every unit with work, FatExp after the
  // scroll-bar unit, AboutForm after FatExp.
  velt::RegisterUnit("ReportObj", nullptr, [] { Stops.push_back("ReportObj"); });
  velt::RegisterUnit("FatExp", [] { throw Exception(u"FatExp failed"); }, [] { Stops.push_back("FatExp"); });
  velt::RegisterUnit("AboutForm", [] { Stops.push_back("AboutForm started"); }, nullptr);
  try {
    velt::Initialize();
    ADD_FAILURE() << "the error did not reach the caller";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), u"FatExp failed");
  }
  EXPECT_EQ(Stops, std::vector<std::string>{"ReportObj"}) << "only the units started before it stop";
  EXPECT_FALSE(velt::LibraryStarted());
  EXPECT_EQ(velt::InitializeCount(), 0);
  EXPECT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo)) << "the scroll-bar unit stopped";
  EXPECT_EQ(velt::ProcessWScroll(), nullptr);
  velt::Finalize();  // nothing to stop
  EXPECT_EQ(Stops.size(), 1u);

  velt::RegisterUnit("FatExp", nullptr, nullptr);
  velt::Initialize();
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_NE(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
  velt::Finalize();
  EXPECT_EQ(Stops, (std::vector<std::string>{"ReportObj", "AboutForm started", "ReportObj"}));
  EXPECT_EQ(TableEntry(trGetScrollInfo), TableImplementation(trGetScrollInfo));
  velt::RegisterUnit("ReportObj", nullptr, nullptr);
  velt::RegisterUnit("AboutForm", nullptr, nullptr);
}

}  // namespace
