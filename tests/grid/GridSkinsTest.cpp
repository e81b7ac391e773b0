// The grid's skin pictures attach and detach its skinned scroll bars.
#include "GridFixture.h"

#include "controls/VeltScroll.h"
#include "grid/GridSkins.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/PopupListbox.h"

namespace velt::testing {
namespace {

class GridSkinsTest : public GridFixture {};

// Most of the pictures are changed in place through their getters, so the grid has to learn of the
// change from the picture itself. A window counts as attached when GetSkinSBInfo() returns a
// record for its handle.
TEST_F(GridSkinsTest, BothPicturesAttachTheGridAndEmptyingOneDetachesIt) {
  Show();
  plat::HWND h = Grid->GetHandle();
  plat::TBitmap bmp;
  bmp.SetSize(432, 18);
  bmp.GetCanvas()->GetBrush()->SetColor(plat::clRed);
  bmp.GetCanvas()->FillRect(plat::TRect(0, 0, 432, 18));
  Grid->GetScroll18Bitmap()->SetBitmap(&bmp);
  EXPECT_EQ(GetSkinSBInfo(h), nullptr);  // one picture is not enough
  // The bitmap has already reached the skin object, although the grid is not attached before the
  // second picture arrives.
  EXPECT_EQ(Grid->Skins()->WScroll()->GetScrollGlyph18()->GetCanvas()->GetPixel(5, 5), plat::clRed);
  plat::TBitmap small;
  small.SetSize(384, 16);
  Grid->GetScroll16Bitmap()->SetBitmap(&small);
  PSkinSBInfo info = GetSkinSBInfo(h);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->WndType, wtGrid);
  EXPECT_EQ(info->Scroll, Grid->Skins()->WScroll());
  // Emptying a picture gives the grid its own procedure and bars back.
  Grid->GetScroll16Bitmap()->SetGraphic(nullptr);
  EXPECT_EQ(GetSkinSBInfo(h), nullptr);
  EXPECT_TRUE(Grid->Skins()->WScroll()->GetWndList().empty());
  plat::HeadlessHost::RunUntilIdle();
  // The 18-pixel picture was not emptied, so giving its content to the empty slot makes the pair
  // complete again.
  Grid->SetScroll16Bitmap(Grid->GetScroll18Bitmap());  // assigned, then attached again
  EXPECT_NE(GetSkinSBInfo(h), nullptr);
}

TEST_F(GridSkinsTest, PicturesSetBeforeTheWindowExistsAttachItWhenItIsMadeAndRemade) {
  plat::TBitmap bmp;
  bmp.SetSize(432, 18);
  Grid->GetScroll16Bitmap()->SetBitmap(&bmp);
  Grid->GetScroll18Bitmap()->SetBitmap(&bmp);
  // Setting the pictures must not create the window, or the rest would test attaching to a window
  // that already exists.
  EXPECT_FALSE(Grid->HandleAllocated());
  Show();
  PSkinSBInfo info = GetSkinSBInfo(Grid->GetHandle());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->WndType, wtGrid);
  plat::HWND old = Grid->GetHandle();
  Grid->RecreateWnd();
  plat::HeadlessHost::RunUntilIdle();
  // The handle has to differ, because with the old one the check below would be satisfied by the
  // first attachment.
  ASSERT_NE(Grid->GetHandle(), old);
  EXPECT_NE(GetSkinSBInfo(Grid->GetHandle()), nullptr);
  EXPECT_EQ(Grid->Skins()->WScroll()->GetWndList().size(), 1u);  // the old window's record went with it
}

TEST_F(GridSkinsTest, TheEditorsTheirPickListAndTheMultiLineEditorsAttachAsNormalWindows) {
  Show();
  // The typing below has to open editors, so editing is switched on first.
  Option(vgoEditing, true);
  plat::TBitmap bmp;
  bmp.SetSize(432, 18);
  Grid->GetScroll16Bitmap()->SetBitmap(&bmp);
  Grid->GetScroll18Bitmap()->SetBitmap(&bmp);
  Grid->Cells(1, 1)->SetCellType(ctMemo);
  Grid->Cells(2, 2)->SetCellType(ctRichEdit);
  std::vector<plat::TWinControl*> editors;
  // Each editor joins the skins as it is made.
  ClickCell(3, 3);
  Type(u"x");
  ASSERT_NE(Grid->GetEditor(), nullptr);
  editors.push_back(Grid->GetEditor());
  if (auto* list = dynamic_cast<TInplaceEditorList*>(Grid->GetEditor())) editors.push_back(list->GetPickList());
  ClickCell(1, 1);
  Type(u"m");
  ASSERT_NE(Grid->EditSession().MemoEditor(), nullptr);
  editors.push_back(Grid->EditSession().MemoEditor());
  ClickCell(2, 2);
  Type(u"r");
  ASSERT_NE(Grid->GetRichEdit(), nullptr);
  editors.push_back(Grid->GetRichEdit());
  // Four entries are reached only if the editor of the plain cell is a list editor, since the cast
  // above adds its pick list in that case alone.
  ASSERT_EQ(editors.size(), 4u);
  for (std::size_t i = 0; i < editors.size(); ++i) {
    plat::TWinControl* e = editors[i];
    // A skin record belongs to a window, so the editor must already have one before its handle is
    // looked up.
    ASSERT_TRUE(e->HandleAllocated()) << i;
    PSkinSBInfo info = GetSkinSBInfo(e->GetHandle());
    ASSERT_NE(info, nullptr) << i;
    EXPECT_EQ(info->WndType, wtNormal);
  }
  // Emptying a picture detaches all five windows; a picture back attaches
  // the editors that exist along with the grid.
  Grid->GetScroll16Bitmap()->SetGraphic(nullptr);
  EXPECT_TRUE(Grid->Skins()->WScroll()->GetWndList().empty());
  for (plat::TWinControl* e : editors) EXPECT_EQ(GetSkinSBInfo(e->GetHandle()), nullptr);
  // One picture is enough here, because the other was left in place. Nothing is typed in between,
  // so these are the same editors as before, and attaching must reach windows made earlier as well
  // as new ones.
  Grid->GetScroll16Bitmap()->SetBitmap(&bmp);
  EXPECT_NE(GetSkinSBInfo(Grid->GetHandle()), nullptr);
  for (plat::TWinControl* e : editors) EXPECT_NE(GetSkinSBInfo(e->GetHandle()), nullptr);
}

}  // namespace
}  // namespace velt::testing
