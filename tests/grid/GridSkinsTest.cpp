// The grid's skin pictures attach and detach its skinned scroll bars.
#include "GridFixture.h"

#include "controls/VeltScroll.h"

namespace velt::testing {
namespace {

class GridSkinsTest : public GridFixture {};

TEST_F(GridSkinsTest, BothPicturesAttachTheGridAndEmptyingOneDetachesIt) {
  Show();
  plat::HWND h = Grid->GetHandle();
  plat::TBitmap bmp;
  bmp.SetSize(432, 18);
  bmp.GetCanvas()->GetBrush()->SetColor(plat::clRed);
  bmp.GetCanvas()->FillRect(plat::TRect(0, 0, 432, 18));
  Grid->GetScroll18Bitmap()->SetBitmap(&bmp);
  EXPECT_EQ(GetSkinSBInfo(h), nullptr);  // one picture is not enough
  EXPECT_EQ(Grid->GetWScroll()->GetScrollGlyph18()->GetCanvas()->GetPixel(5, 5), plat::clRed);
  plat::TBitmap small;
  small.SetSize(384, 16);
  Grid->GetScroll16Bitmap()->SetBitmap(&small);
  PSkinSBInfo info = GetSkinSBInfo(h);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->WndType, wtGrid);
  EXPECT_EQ(info->Scroll, Grid->GetWScroll());
  // Emptying a picture gives the grid its own procedure and bars back.
  Grid->GetScroll16Bitmap()->SetGraphic(nullptr);
  EXPECT_EQ(GetSkinSBInfo(h), nullptr);
  EXPECT_TRUE(Grid->GetWScroll()->GetWndList().empty());
  plat::HeadlessHost::RunUntilIdle();
  Grid->SetScroll16Bitmap(Grid->GetScroll18Bitmap());  // assigned, then attached again
  EXPECT_NE(GetSkinSBInfo(h), nullptr);
}

}  // namespace
}  // namespace velt::testing
