// The drag image window: its picture, its popup shape, and the release it
// hands back to its heading panel.

#include "grid/GridFixture.h"
#include "grid/input/DragControl.h"
#include "platform/graphics/Resources.h"
#include "platform/windows/ExtCtrls.h"

using namespace velt;
using plat::TPoint;
using velt::testing::GridFixture;

namespace {

// A panel that notes the releases it is given.
class TRecordingPanel : public plat::TPanel {
 public:
  using plat::TPanel::TPanel;
  std::vector<TPoint> Ups;

 protected:
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override {
    plat::TPanel::MouseUp(Button, Shift, X, Y);
    Ups.push_back(TPoint(X, Y));
  }
};

class DragControlTest : public GridFixture {};

TEST_F(DragControlTest, TheLibraryDrawsItsDragImages) {
  RegisterDragImages();
  for (const char16_t* Name : {u"ArrowDown", u"ArrowRight", u"arrowdown"}) {
    auto Image = plat::FindBitmapResource(Name);
    ASSERT_TRUE(Image.has_value());
    EXPECT_EQ(Image->Width, 11);
    EXPECT_EQ(Image->Height, 11);
  }
}

TEST_F(DragControlTest, ThePopupTakesThePictureShapeAndHandsTheReleaseToItsPanel) {
  Show();
  auto* Panel = new TRecordingPanel(Form);
  Panel->SetParent(Form);
  Panel->SetBounds(20, 30, 300, 24);
  auto* Drag = new TDragControl(Panel, u"ArrowDown");
  EXPECT_EQ(Drag->GetOwner(), nullptr) << "the panel is its parent, not its owner";
  EXPECT_EQ(Drag->GetParent(), Panel);
  EXPECT_EQ(Drag->GetWidth(), 11);
  EXPECT_EQ(Drag->GetHeight(), 11);
  EXPECT_EQ(Drag->GetTop(), -100);
  EXPECT_FALSE(Drag->GetVisible());
  plat::HWND H = Drag->GetHandle();
  EXPECT_EQ(plat::GetWindowLong(H, plat::GWL_STYLE) & ~plat::WS_VISIBLE, plat::WS_POPUP | plat::WS_CLIPCHILDREN);
  EXPECT_NE(plat::GetClassStyle(H) & plat::CS_SAVEBITS, 0u);

  // Shown over the form in screen coordinates: only the arrow's pixels show.
  TPoint Screen = Form->ClientToScreen(TPoint(100, 100));
  Drag->SetBounds(Screen.X, Screen.Y, 11, 11);
  Drag->Show();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(plat::HeadlessHost::PixelAt(Drag, 5, 3), 0x0000FF) << "red fill (0x00BBGGRR)";
  EXPECT_EQ(plat::HeadlessHost::PixelAt(Drag, 4, 3), 0) << "black outline";
  plat::HRGN Shape = plat::CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(plat::GetWindowRgn(H, Shape), plat::ERROR_REGION);
  EXPECT_TRUE(plat::PtInRegion(Shape, 5, 3));
  EXPECT_TRUE(plat::PtInRegion(Shape, 5, 10)) << "the tip";
  EXPECT_FALSE(plat::PtInRegion(Shape, 0, 0)) << "white is cut away";
  EXPECT_FALSE(plat::PtInRegion(Shape, 10, 10));
  plat::DeleteObject(Shape);
  EXPECT_EQ(plat::WindowFromPoint(TPoint(Screen.X + 5, Screen.Y + 3)), H);
  EXPECT_NE(plat::WindowFromPoint(TPoint(Screen.X + 0, Screen.Y + 0)), H) << "the mouse passes the cut parts";

  // A release on the arrow reaches the panel in the panel's coordinates.
  // (While a heading panel drags, it holds the capture; the image sees a
  // release only when the capture was lost.)
  Drag->Perform(plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(5, 3));
  ASSERT_EQ(Panel->Ups.size(), 1u);
  EXPECT_EQ(Panel->Ups[0], Panel->ScreenToClient(TPoint(Screen.X + 5, Screen.Y + 3)));
  EXPECT_THROW(TDragControl(Panel, u"NoSuchPicture"), plat::Exception);
}

}  // namespace
