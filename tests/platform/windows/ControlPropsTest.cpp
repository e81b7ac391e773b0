// Stored control properties (anchors, size limits, popup menu, drag and
// dock settings) and control trees in form files.
#include <gtest/gtest.h>

#include <memory>

#include "platform/classes/Filer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/Controls.h"
#include "platform/windows/ControlsPublished.h"
#include "platform/windows/Menus.h"

using namespace plat;

namespace {

// The control that gets stored and loaded here, with a picture of its own next to the properties
// it takes from TCustomControl. The same class serves as the form, the panel and the innermost
// child, so one registration covers the whole tree.
class TPanelish : public TCustomControl {
 public:
  explicit TPanelish(TComponent* Owner) : TCustomControl(Owner) {}
  TPicture* GetPicture() { return &FPicture; }

 private:
  TPicture FPicture;
};

// The work sits in the initializer of a local static, so it runs on the first call and later calls
// do nothing. It has to come before a TPanelish is written to or read from a stream.
void RegisterPanelish() {
  static bool done = [] {
    RegisterControlsClasses();
    // The last value in the Anchors, DragCursor, DragKind and DragMode entries is the default. It
    // has to agree with what a fresh control returns, which the first test checks: akLeft and
    // akTop, crDrag, dkDrag, dmManual.
    TPublished<TPanelish>(u"TPanelish")
        .Inherits<TCustomControl>()
        .SetOf(u"Anchors", &TPanelish::GetAnchors, &TPanelish::SetAnchors, {u"akLeft", u"akTop", u"akRight", u"akBottom"},
               TAnchors{akLeft, akTop})
        .Object(u"Constraints", &TPanelish::GetConstraints)
        .Component(u"PopupMenu", &TPanelish::GetPopupMenu, &TPanelish::SetPopupMenu)
        .Integer(u"DragCursor", &TPanelish::GetDragCursor, &TPanelish::SetDragCursor, crDrag)
        .Enum(u"DragKind", &TPanelish::GetDragKind, &TPanelish::SetDragKind, {u"dkDrag", u"dkDock"}, dkDrag)
        .Enum(u"DragMode", &TPanelish::GetDragMode, &TPanelish::SetDragMode, {u"dmManual", u"dmAutomatic"}, dmManual)
        .Object(u"Font", &TPanelish::GetFont)
        .Object(u"Picture", &TPanelish::GetPicture);
    return true;
  }();
  (void)done;
}

}  // namespace

TEST(ControlPropsTest, DefaultsAndThePopupMenuReference) {
  TPanelish c(nullptr);
  EXPECT_TRUE(c.GetAnchors() == (TAnchors{akLeft, akTop}));
  EXPECT_EQ(c.GetConstraints()->GetMaxWidth(), 0);
  EXPECT_EQ(c.GetConstraints()->GetControl(), &c);
  EXPECT_EQ(c.GetPopupMenu(), nullptr);
  EXPECT_EQ(c.GetDragCursor(), crDrag);
  EXPECT_EQ(c.GetDragKind(), dkDrag);
  EXPECT_EQ(c.GetDragMode(), dmManual);

  auto menu = std::make_unique<TPopupMenu>(nullptr);
  c.SetPopupMenu(menu.get());
  EXPECT_EQ(c.GetPopupMenu(), menu.get());
  // Freeing the menu has to clear the control's reference, or GetPopupMenu would return a dangling
  // pointer.
  menu.reset();
  EXPECT_EQ(c.GetPopupMenu(), nullptr);

  // A control freed before its menu leaves the menu usable.
  TPopupMenu other(nullptr);
  {
    TPanelish temp(nullptr);
    temp.SetPopupMenu(&other);
  }
  c.SetPopupMenu(&other);
  // The local menu is declared after c and so is destroyed before it; clearing the reference
  // leaves nothing between them by then.
  c.SetPopupMenu(nullptr);
}

TEST(ControlPropsTest, ConstraintsKeepMinimumBelowMaximum) {
  TSizeConstraints k(nullptr);
  int changes = 0;
  k.OnChange = [&](TObject*) { ++changes; };
  k.SetMinWidth(50);
  k.SetMaxWidth(40);  // lowers the minimum
  EXPECT_EQ(k.GetMinWidth(), 40);
  k.SetMinWidth(60);  // raises the maximum
  EXPECT_EQ(k.GetMaxWidth(), 60);
  k.SetMaxHeight(10);
  k.SetMinHeight(5);
  EXPECT_EQ(k.GetMaxHeight(), 10);
  k.SetMaxHeight(0);  // no limit: the minimum stays
  EXPECT_EQ(k.GetMinHeight(), 5);
  // Six setter calls so far give six notifications: one that also moves the opposite limit, such
  // as SetMaxWidth(40) lowering the minimum from 50, still notifies once.
  EXPECT_EQ(changes, 6);
  // A negative limit is refused before anything changes, so the maximum stays at the 0 set above.
  EXPECT_THROW(k.SetMaxHeight(-1), EInvalidOperation);
  EXPECT_EQ(k.GetMaxHeight(), 0);

  TSizeConstraints copy(nullptr);
  copy.Assign(&k);
  EXPECT_EQ(copy.GetMinWidth(), 60);
  EXPECT_EQ(copy.GetMinHeight(), 5);
  TPanelish c(nullptr);
  c.SetConstraints(&k);
  EXPECT_EQ(c.GetConstraints()->GetMaxWidth(), 60);
}

TEST(ControlPropsTest, ControlTreesRoundTripThroughFormFiles) {
  RegisterPanelish();
  TPanelish root(nullptr);
  root.SetName(u"Form1");
  root.SetBounds(0, 0, 300, 200);
  // The root owns the menu and the panels and frees them with itself. FindComponent searches by
  // owner and name, so what is looked up after loading needs a name.
  auto* menu = new TPopupMenu(&root);
  menu->SetName(u"Menu1");
  auto* panel = new TPanelish(&root);
  panel->SetName(u"Panel1");
  panel->SetParent(&root);
  panel->SetBounds(5, 6, 100, 50);
  // The anchors, the minimum height and the drag settings all differ from their defaults, because
  // a default value would read back equal even if it had never been stored.
  panel->SetAnchors(TAnchors{akLeft, akRight, akBottom});
  panel->GetConstraints()->SetMinHeight(20);
  panel->SetPopupMenu(menu);
  panel->SetDragKind(dkDock);
  panel->SetDragMode(dmAutomatic);
  panel->GetFont()->SetName(u"宋体");
  panel->GetFont()->SetStyle(TFontStyles{fsBold});
  TBitmap glyph;
  glyph.SetSize(3, 2);
  glyph.GetCanvas()->GetBrush()->SetColor(clRed);
  glyph.GetCanvas()->FillRect(TRect(0, 0, 3, 2));
  panel->GetPicture()->SetGraphic(&glyph);
  // A control owned by the form but placed on the panel.
  auto* inner = new TPanelish(&root);
  inner->SetName(u"Inner");
  inner->SetParent(panel);

  TMemoryStream ms;
  WriteComponentToStream(&ms, &root);
  // Writing leaves the position at the end of the stream; reading has to start from the beginning.
  ms.SetPosition(0);
  std::unique_ptr<TComponent> copy(ReadComponentFromStream(&ms, nullptr));
  auto* r = dynamic_cast<TPanelish*>(copy.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetWidth(), 300);
  auto* p = dynamic_cast<TPanelish*>(r->FindComponent(u"Panel1"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetParent(), r);
  // TRect holds edges, not sizes: 5 + 100 gives right 105 and 6 + 50 gives bottom 56.
  EXPECT_EQ(p->GetBoundsRect(), TRect(5, 6, 105, 56));
  EXPECT_TRUE(p->GetAnchors() == (TAnchors{akLeft, akRight, akBottom}));
  EXPECT_EQ(p->GetConstraints()->GetMinHeight(), 20);
  // The reference must resolve to the menu in the loaded tree, not to the one the original root
  // still owns.
  EXPECT_EQ(p->GetPopupMenu(), r->FindComponent(u"Menu1"));
  EXPECT_EQ(p->GetDragKind(), dkDock);
  EXPECT_EQ(p->GetDragMode(), dmAutomatic);
  EXPECT_EQ(p->GetFont()->GetName(), u"宋体");
  EXPECT_TRUE(p->GetFont()->GetStyle() == TFontStyles{fsBold});
  auto* bmp = dynamic_cast<TBitmap*>(p->GetPicture()->GetGraphic());
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->GetWidth(), 3);
  // The last pixel of the 3 by 2 bitmap, with red in the lowest byte.
  EXPECT_EQ(bmp->PixelColor(2, 1), 0x0000FFu);
  EXPECT_EQ(r->GetPicture()->GetGraphic(), nullptr);
  auto* in = dynamic_cast<TPanelish*>(r->FindComponent(u"Inner"));
  ASSERT_NE(in, nullptr);
  // Owner and parent are stored apart: Inner is found through the root that owns it, yet sits on
  // the panel.
  EXPECT_EQ(in->GetParent(), p);
}
