// The inspector tool window: its pages, the wheel, deactivation, and the
// place it keeps in the registry stand-in.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "designer/InspForm.h"
#include "platform/classes/Registry.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::TRegistry;
using plat::UnicodeString;
using plat::Variant;

// Test base for the inspector window. It redirects the registry to a temporary folder and shows an
// owner form, but leaves creating the inspector window to the test. A test can so store a place
// first, then call Make and ShowWindow, and read back with Stored what closing wrote.
class InspForm : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    char Template[] = "/tmp/velt-inspform-XXXXXX";
    Folder = mkdtemp(Template);
    plat::SetRegistryFolder(plat::Utf8ToUnicode(Folder));
    plat::SetRegistryWritable(plat::HKEY_LOCAL_MACHINE, true);
    Owner = new plat::TForm(nullptr);
    Owner->SetBounds(50, 50, 400, 300);
    Owner->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    // The inspector window goes before the form whose handle it was given as owner. Deleting a
    // null pointer does nothing, so tests that delete the window themselves have to set Window to
    // null.
    delete Window;
    delete Owner;
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
    // Write permission is global state that a test may have switched off, so it is restored for
    // the next one.
    plat::SetRegistryWritable(plat::HKEY_LOCAL_MACHINE, true);
    plat::SetRegistryFolder(UnicodeString());
    std::system(("rm -rf " + Folder).c_str());
  }
  // Overwrites Window without deleting it. A test that needs a second window must delete the first
  // one beforehand.
  void Make() { Window = new TfrmInspForm(nullptr, Owner->GetHandle()); }
  void Store(int Left, int Top, int Width, int Height) {
    TRegistry R;
    R.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(R.OpenKey(u"SOFTWARE\\VeltLib", true));
    R.WriteInteger(u"Left", Left);
    R.WriteInteger(u"Top", Top);
    R.WriteInteger(u"Width", Width);
    R.WriteInteger(u"Height", Height);
  }
  // Returns -12345 when the key or the value is missing, a number that none of the tests store.
  int Stored(const UnicodeString& Name) {
    TRegistry R;
    R.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    if (!R.OpenKeyReadOnly(u"SOFTWARE\\VeltLib")) return -12345;
    return R.ValueExists(Name) ? R.ReadInteger(Name) : -12345;
  }
  // Adds the rows R0, R1 and so on, each holding its own index, with all the changes bracketed by
  // a single update.
  void Fill(TInspector* I, int Rows) {
    I->BeginUpdate();
    for (int K = 0; K < Rows; ++K)
      I->AddProperty(u"R" + plat::IntToStr(K), Variant(K), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr,
                     Variant(0), ssOpen, u"");
    I->SetItemIndex(0);
    I->EndUpdate();
  }
  void ShowWindow() {
    Window->Show();
    HeadlessHost::RunUntilIdle();
  }

  std::string Folder;
  plat::TForm* Owner = nullptr;
  TfrmInspForm* Window = nullptr;
};

TEST_F(InspForm, FourPagesInOrderEachWithItsInspector) {
  Make();
  ASSERT_EQ(Window->PageControl1->GetPageCount(), 4);
  const char16_t* Captions[] = {u"Cell", u"Column", u"Grid", u"Report"};
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Window->PageControl1->GetPage(I)->GetCaption(), Captions[I]);
  EXPECT_EQ(Window->PageControl1->GetActivePage(), Window->TabCell);
  EXPECT_EQ(Window->GetCellInspector()->GetParent(), Window->TabCell);
  EXPECT_EQ(Window->GetColumnInspector()->GetParent(), Window->TabColumn);
  EXPECT_EQ(Window->GetGridInspector()->GetParent(), Window->TabGrid);
  EXPECT_EQ(Window->GetReportInspector()->GetParent(), Window->TabReport);
  EXPECT_EQ(Window->GetFont()->GetName(), u"Tahoma");
  EXPECT_EQ(Window->GetFont()->GetSize(), 8);
  EXPECT_EQ(Window->GetBorderStyle(), plat::bsSizeToolWin);
  EXPECT_EQ(plat::GetWindow(Window->GetHandle(), plat::GW_OWNER), Owner->GetHandle());
  // The mask leaves only the tool window bit, so other extended styles do not affect the
  // comparison.
  EXPECT_EQ(plat::GetWindowLong(Window->GetHandle(), plat::GWL_EXSTYLE) & plat::WS_EX_TOOLWINDOW,
            static_cast<plat::LONG>(plat::WS_EX_TOOLWINDOW));
}

TEST_F(InspForm, ClickingATabShowsItsPage) {
  Make();
  ShowWindow();
  int Changes = 0;
  Window->PageControl1->OnChange = [&](plat::TObject*) { ++Changes; };
  plat::TRect Tab = Window->PageControl1->TabRect(3);
  HeadlessHost::Click(Window->PageControl1, Tab.Left + 4, Tab.Top + 4);
  EXPECT_EQ(Window->PageControl1->GetActivePage(), Window->TabReport);
  EXPECT_TRUE(Window->TabReport->GetVisible());
  EXPECT_FALSE(Window->TabCell->GetVisible());
  EXPECT_EQ(Window->ActiveInspector(), Window->GetReportInspector());
  EXPECT_EQ(Changes, 1);
  Window->PageControl1->SetActivePage(Window->TabGrid);  // by code: no event
  EXPECT_EQ(Changes, 1);
}

TEST_F(InspForm, TheWheelScrollsTheActivePageOnly) {
  Make();
  ShowWindow();
  Fill(Window->GetCellInspector(), 100);
  Fill(Window->GetReportInspector(), 100);
  Window->PageControl1->SetActivePage(Window->TabReport);
  HeadlessHost::RunUntilIdle();
  // The focus is inside the report inspector while the wheel event is sent to the window, so there
  // are two ways for it to arrive. It must scroll once, by the 16 pixels of one row.
  Window->GetReportInspector()->GetEditor()->SetFocus();
  HeadlessHost::Wheel(Window, 20, 100, -1);
  EXPECT_EQ(Window->GetReportInspector()->GetScrollPosition(), 16);  // one line, not two
  EXPECT_EQ(Window->GetCellInspector()->GetScrollPosition(), 0);
}

TEST_F(InspForm, LosingActivationCommitsATypedValue) {
  Make();
  ShowWindow();
  TInspector* Cell = Window->GetCellInspector();
  Fill(Cell, 3);
  std::vector<int> Modified;
  Cell->OnModify = [&](int Item) { Modified.push_back(Item); };
  // Rows are 16 pixels high, so y = 24 is the middle of the second row, index 1.
  HeadlessHost::Click(Cell, 30, 16 + 8);
  HeadlessHost::Click(Cell->GetEditor(), 4, 4);
  Cell->GetEditor()->SelectAll();
  HeadlessHost::TypeText(u"25");
  HeadlessHost::RunUntilIdle();
  // Typing alone commits nothing; without this check the test could not tell that the deactivation
  // below caused the change.
  ASSERT_TRUE(Modified.empty());
  plat::SetActiveWindow(Owner->GetHandle());
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Modified, std::vector<int>({1}));
  EXPECT_EQ(Cell->GetItemValue(1), u"25");
}

struct PlaceCase {
  int Left, Top, Width, Height;
  int WantLeft, WantTop, WantWidth, WantHeight;
};

TEST_F(InspForm, StoredPlacesAreCorrected) {
  const int W = plat::Screen->GetWidth(), H = plat::Screen->GetHeight();
  // Left and top are corrected separately. A left below 0 or at W - 5 becomes 10, while W - 10 is
  // kept. A top below 0 or at H - 19 becomes 30. Width and height are also judged one by one: with
  // INT_MAX and 380 the window keeps its own width and still takes the stored height.
  const PlaceCase Cases[] = {
      {-50, 40, 250, 380, 10, 40, 250, 380},
      {W - 5, 40, 250, 380, 10, 40, 250, 380},
      {W - 10, 40, 250, 380, W - 10, 40, 250, 380},
      {100, -1, 250, 380, 100, 30, 250, 380},
      {100, H - 19, 250, 380, 100, 30, 250, 380},
      {100, 60, 0, -5, 100, 60, -1, -1},  // -1: the window keeps its own size
      // Sizes no desktop holds: the window keeps its own rather than fail to
      // make its pages.
      {100, 60, 100000000, 100000000, 100, 60, -1, -1},
      {100, 60, INT_MAX, 380, 100, 60, -1, 380},
      {INT_MIN, INT_MAX, 250, 380, 10, 30, 250, 380},
  };
  // Exceptions caught by the application go to its handler and not to the test, so they are
  // counted and checked after each show.
  int Errors = 0;
  plat::Application->OnException = [&](plat::TObject*, const std::exception_ptr&) { ++Errors; };
  for (const PlaceCase& C : Cases) {
    Store(C.Left, C.Top, C.Width, C.Height);
    Make();
    // The window's own size has to be read before ShowWindow, because showing is what applies the
    // stored place.
    const int OwnW = Window->GetWidth(), OwnH = Window->GetHeight();
    ShowWindow();
    EXPECT_EQ(Errors, 0) << C.Width;
    EXPECT_EQ(Window->GetLeft(), C.WantLeft) << C.Left;
    EXPECT_EQ(Window->GetTop(), C.WantTop) << C.Top;
    EXPECT_EQ(Window->GetWidth(), C.WantWidth < 0 ? OwnW : C.WantWidth) << C.Width;
    EXPECT_EQ(Window->GetHeight(), C.WantHeight < 0 ? OwnH : C.WantHeight) << C.Height;
    delete Window;
    Window = nullptr;
  }
  // The handler refers to the local Errors, and Application lives on after the test, so it must be
  // removed before returning.
  plat::Application->OnException = nullptr;
}

TEST_F(InspForm, CloseAndReopenKeepsThePlace) {
  Make();
  ShowWindow();
  Window->SetBounds(120, 140, 260, 400);
  // Closing hides the window and writes its place; the object stays alive and can be shown again.
  Window->Close();
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Window->GetVisible());
  EXPECT_EQ(Stored(u"Left"), 120);
  EXPECT_EQ(Stored(u"Height"), 400);
  Window->SetBounds(0, 0, 100, 100);  // moved while hidden
  ShowWindow();
  // The place is read again on every show: 120 + 260 = 380 and 140 + 400 = 540, whatever was set
  // while the window was hidden.
  EXPECT_EQ(Window->GetBoundsRect(), plat::TRect(120, 140, 380, 540));
  delete Window;
  Window = nullptr;
  Make();
  ShowWindow();
  EXPECT_EQ(Window->GetBoundsRect(), plat::TRect(120, 140, 380, 540));
}

// A window made and destroyed without being shown (a designer that never
// came up) leaves the place the user's last session stored.
TEST_F(InspForm, AWindowNeverShownKeepsTheStoredPlace) {
  Store(300, 200, 250, 420);
  Make();
  Window->SetBounds(0, 0, 223, 390);
  // Close on a window that was never shown must not write the 223 x 390 set above.
  Window->Close();
  HeadlessHost::RunUntilIdle();
  delete Window;
  Window = nullptr;
  EXPECT_EQ(Stored(u"Left"), 300);
  EXPECT_EQ(Stored(u"Top"), 200);
  EXPECT_EQ(Stored(u"Width"), 250);
  EXPECT_EQ(Stored(u"Height"), 420);
  Make();
  ShowWindow();
  EXPECT_EQ(Window->GetBoundsRect(), plat::TRect(300, 200, 550, 620));
}

TEST_F(InspForm, MissingOrWronglyTypedValuesKeepTheWindowsOwn) {
  {
    // The block ends the registry object's life, and with it the open key, before the window reads
    // the values.
    TRegistry R;
    R.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(R.OpenKey(u"SOFTWARE\\VeltLib", true));
    R.WriteInteger(u"Left", 200);
    R.WriteString(u"Top", u"not a number");
    R.WriteInteger(u"Height", 333);
  }
  Make();
  Window->SetBounds(15, 25, 240, 300);
  ShowWindow();
  // Each value falls back by itself. Left 200 and height 333 come from the store, while the top
  // stays 25 because a string is stored there and the width stays 240 because none is. That gives
  // a right edge of 440 and a bottom of 358.
  EXPECT_EQ(Window->GetBoundsRect(), plat::TRect(200, 25, 440, 358));
}

TEST_F(InspForm, AStoreThatCannotBeWrittenGetsNothing) {
  Make();
  ShowWindow();
  Window->SetBounds(70, 80, 250, 350);
  // Writing is blocked just for the close and allowed again before the store is examined.
  plat::SetRegistryWritable(plat::HKEY_LOCAL_MACHINE, false);
  Window->Close();
  HeadlessHost::RunUntilIdle();
  plat::SetRegistryWritable(plat::HKEY_LOCAL_MACHINE, true);
  EXPECT_EQ(Stored(u"Left"), -12345);
  // The user's store was not used instead.
  TRegistry R;
  EXPECT_FALSE(R.OpenKeyReadOnly(u"SOFTWARE\\VeltLib"));
}

TEST_F(InspForm, ResizingKeepsThePagesToTheBottomAndStretchesThemAcross) {
  Make();
  ShowWindow();
  Window->SetBounds(10, 10, 300, 500);
  HeadlessHost::RunUntilIdle();
  // The page control reaches two pixels below the bottom of its panel, and this has to hold after
  // resizing.
  EXPECT_EQ(Window->PageControl1->GetTop() + Window->PageControl1->GetHeight(), Window->pnlClient->GetHeight() + 2);
  const int Before = Window->PageControl1->GetWidth();
  Window->SetBounds(10, 10, 350, 500);
  HeadlessHost::RunUntilIdle();
  // Only the difference is compared: the 50 pixels added to the window must go to the pages in
  // full, whatever the borders take.
  EXPECT_EQ(Window->PageControl1->GetWidth(), Before + 50);
  EXPECT_EQ(Window->cbbObject->GetLeft(), 1);
}

}  // namespace
}  // namespace velt::testing
