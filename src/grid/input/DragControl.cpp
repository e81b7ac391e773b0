#include "grid/input/DragControl.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/GridDrawing.h"
#include "platform/graphics/Resources.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {

constexpr std::array<plat::TArtColor, 3> kArrowColors{{
    {'.', 0xFFFFFF},  // white: cut away by the window region
    {'#', 0x000000},  // black outline
    {'r', 0x0000FF},  // red fill
}};

// The arrow that points down at the border where dragged columns land.
constexpr std::array<std::string_view, 11> kArrowDown{
    "....###....",
    "....#r#....",
    "....#r#....",
    "....#r#....",
    "....#r#....",
    "#####r#####",
    ".#rrrrrrr#.",
    "..#rrrrr#..",
    "...#rrr#...",
    "....#r#....",
    ".....#.....",
};

plat::TDibImage ArrowDown() { return plat::ImageFromArt(kArrowDown, kArrowColors); }

// The same arrow turned to point right, at the border where rows land.
plat::TDibImage ArrowRight() {
  std::vector<std::string> Rows(kArrowDown[0].size(), std::string(kArrowDown.size(), '.'));
  for (size_t Y = 0; Y < kArrowDown.size(); ++Y)
    for (size_t X = 0; X < kArrowDown[Y].size(); ++X) Rows[X][Y] = kArrowDown[Y][X];
  std::vector<std::string_view> Views(Rows.begin(), Rows.end());
  return plat::ImageFromArt(Views, kArrowColors);
}

// Reaches the protected mouse handler of the heading panel.
struct TAccessControl : plat::TControl {
  using plat::TControl::MouseUp;
};

}  // namespace

void RegisterDragImages() {
  static const bool Done = [] {
    plat::RegisterBitmapResource(u"ArrowDown", ArrowDown);
    plat::RegisterBitmapResource(u"ArrowRight", ArrowRight);
    return true;
  }();
  (void)Done;
}

TDragControl::TDragControl(plat::TComponent* AOwner, const plat::UnicodeString& ResName)
    : plat::TCustomControl(nullptr), FBackBmp(std::make_unique<plat::TBitmap>()) {
  RegisterDragImages();
  FBackBmp->LoadFromResourceName(plat::HInstance, ResName);
  if (auto* Parent = dynamic_cast<plat::TWinControl*>(AOwner)) SetParent(Parent);
  SetBounds(GetLeft(), -100, FBackBmp->GetWidth(), FBackBmp->GetHeight());
  SetVisible(false);
  if (GetParent()) {
    plat::HRGN Region = BitmapToRegion(FBackBmp.get(), plat::clWhite);
    if (plat::SetWindowRgn(GetHandle(), Region, plat::TRUE_) == 0 && Region) plat::DeleteObject(Region);
  }
}

TDragControl::~TDragControl() = default;

void TDragControl::CreateParams(plat::TCreateParams& Params) {
  plat::TCustomControl::CreateParams(Params);
  Params.Style = plat::WS_POPUP | plat::WS_CLIPCHILDREN;
  // A popup is a top-level window: its place is in screen coordinates.
  Params.WndParent = nullptr;
  Params.WindowClassStyle |= plat::CS_SAVEBITS;
}

void TDragControl::Paint() { GetCanvas()->Draw(0, 0, FBackBmp.get()); }

void TDragControl::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  plat::TCustomControl::MouseUp(Button, Shift, X, Y);
  plat::TWinControl* Panel = GetParent();
  if (!Panel) return;
  plat::TPoint P = Panel->ScreenToClient(ClientToScreen(plat::TPoint(X, Y)));
  void (plat::TControl::*Handler)(plat::TMouseButton, plat::TShiftState, int, int) = &TAccessControl::MouseUp;
  (Panel->*Handler)(Button, Shift, P.X, P.Y);
}

}  // namespace velt
