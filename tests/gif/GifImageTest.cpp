// The image object: defaults, sizes, settings, assignment, progress, packing.

#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "gif/GifTestUtil.h"
#include "platform/classes/Strings.h"

using namespace velt;
using namespace giftest;

namespace {

// Builds images in memory, changes them through their setters, and checks the sizes, change
// events, copies and progress reports that result. AddFrame creates a frame, sets its bounds so
// that it has pixel data, fills that data with one index and hands the frame to the image,
// returning a pointer that the test goes on using without deleting it. The save and load tests go
// through Save and Load, which turn an image into bytes and back.
TGIFSubImage* AddFrame(TGIFImage& img, TRect bounds, BYTE fill = 1) {
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(bounds);
  std::memset(f->GetData(), fill, std::size_t(f->GetDataSize()));
  img.Add(f);
  return f;
}

}  // namespace

TEST(GifImage, DefaultsAreCopiedAtConstruction) {
  // Register() takes goLoop out of the defaults that new images start with, so the global value is
  // put back at the end for the tests that run later.
  TGIFDrawOptions saved = GIFImageDefaultDrawOptions;
  TGIFImage before;
  EXPECT_EQ(before.GetDrawOptions(), 0x060F);
  EXPECT_EQ(before.GetDrawBackgroundColor(), plat::clNone);
  EXPECT_TRUE(before.GetEmpty());
  EXPECT_EQ(before.GetWidth(), 0);
  Register();
  TGIFImage after;
  EXPECT_FALSE(after.GetDrawOptions() & GIFOption(goLoop));
  EXPECT_TRUE(before.GetDrawOptions() & GIFOption(goLoop));
  GIFImageDefaultDrawOptions = saved;
}

TEST(GifImage, SizeAndSettingRules) {
  TGIFImage img;
  img.GetGlobalColorMap()->Add({0, 0, 0});
  img.GetGlobalColorMap()->Add({9, 9, 9});
  AddFrame(img, TRect(2, 3, 10, 8));
  // The screen follows the frame's right and bottom edges, 10 and 8, and not its own size of 8 x
  // 5.
  EXPECT_EQ(img.GetWidth(), 10);
  EXPECT_EQ(img.GetHeight(), 8);
  int changes = 0;
  img.OnChange = [&](plat::TObject*) { ++changes; };
  // 9 would cut off the frame whose right edge is at 10; setting exactly 10 is accepted and, being
  // no change, fires no event.
  EXPECT_THROW(img.SetWidth(9), GIFException);
  EXPECT_THROW(img.SetHeight(7), GIFException);
  img.SetWidth(10);
  EXPECT_EQ(changes, 0);
  img.SetWidth(12);
  EXPECT_EQ(changes, 1);
  // A value too large for the 16-bit screen field raises a different exception class from a value
  // that merely conflicts with the frames.
  EXPECT_THROW(img.SetWidth(70000), plat::ERangeError);
  EXPECT_THROW(img.SetReductionBits(2), GIFException);
  EXPECT_THROW(img.SetReductionBits(9), GIFException);
  img.SetReductionBits(3);
  img.SetReductionBits(8);
  // Speed is clamped to 0..1000 instead of raising, unlike the reduction bits above, which accept
  // 3 and 8 but refuse 2 and 9.
  img.SetAnimationSpeed(-5);
  EXPECT_EQ(img.GetAnimationSpeed(), 0);
  img.SetAnimationSpeed(5000);
  EXPECT_EQ(img.GetAnimationSpeed(), 1000);
  plat::TStringList notAGraphic;
  EXPECT_THROW(img.Add(&notAGraphic), GIFException);
}

TEST(GifImage, FrameBoundsGrowTheScreenWithWarnings) {
  TGIFImage img;
  Warnings w;
  w.Attach(img);
  AddFrame(img, TRect(0, 0, 4, 4));
  EXPECT_TRUE(w.List.empty());  // an empty screen grows silently
  TGIFSubImage* f = AddFrame(img, TRect(0, 0, 2, 2));
  // The right edge 9 passes the width of 4, so the width grows; the bottom edge 3 lies within the
  // height of 4, so the height stays.
  f->SetBoundsRect(TRect(3, 1, 9, 3));
  EXPECT_EQ(img.GetWidth(), 9);
  EXPECT_EQ(img.GetHeight(), 4);
  EXPECT_TRUE(w.Has("Image width too small for contained frames"));
  EXPECT_TRUE(w.Has("Image exceeds Logical Screen size"));
  TRect r = f->GetBoundsRect();
  f->SetBoundsRect(r);
  EXPECT_EQ(f->GetBoundsRect(), r);
  // The left edge and the width of 1000 would each fit in 16 bits, but the right edge 66000 does
  // not.
  EXPECT_THROW(f->SetBoundsRect(TRect(65000, 0, 66000, 1)), GIFException);
  // Scaling never divides by a screen of size 0.
  TGIFSubImage lone(nullptr);
  lone.SetBoundsRect(TRect(0, 0, 3, 3));
  EXPECT_EQ(lone.ScaleRect(TRect(0, 0, 30, 30)), TRect(0, 0, 30, 30));
}

TEST(GifImage, AssignmentAndPacking) {
  TGIFImage img;
  img.GetGlobalColorMap()->Add({1, 2, 3});
  img.GetGlobalColorMap()->Add({4, 5, 6});
  TGIFSubImage* f = AddFrame(img, TRect(0, 0, 3, 2));
  auto* gce = new TGIFGraphicControlExtension(f);
  f->GetExtensions()->Add(gce);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  gce->SetDelay(20);
  // Assigning an image to itself must not clear it before copying.
  img.Assign(&img);
  EXPECT_EQ(img.GetImages()->Count(), 1);
  TGIFImage copy;
  copy.Assign(&img);
  ASSERT_EQ(copy.GetImages()->Count(), 1);
  TGIFSubImage* g = copy.GetImages()->GetImage(0);
  ASSERT_NE(g->GetGraphicControlExtension(), nullptr);
  EXPECT_EQ(g->GetGraphicControlExtension()->GetDelay(), 20);
  EXPECT_TRUE(g->GetTransparent());
  EXPECT_TRUE(copy.GetIsTransparent());
  // A copied extension must point to its new frame; a pointer to the source's frame would dangle
  // once the source is gone.
  EXPECT_EQ(g->GetExtensions()->GetExtension(0)->GetSubImage(), g);
  EXPECT_EQ(Save(copy), Save(img));
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.GetEmpty());
  // Packing moves a lone frame's local table into the empty global one.
  TGIFImage local;
  TGIFSubImage* lf = new TGIFSubImage(&local);
  lf->GetColorMap()->Add({7, 7, 7});
  lf->GetColorMap()->Add({8, 8, 8});
  lf->SetBoundsRect(TRect(0, 0, 1, 1));
  local.Add(lf);
  local.Pack();
  EXPECT_EQ(local.GetGlobalColorMap()->GetCount(), 2);
  EXPECT_EQ(lf->GetColorMap()->GetCount(), 0);
}

TEST(GifImage, LoadingReportsProgressAndAFailedLoadRestoresThePosition) {
  TGIFImage img;
  img.GetGlobalColorMap()->Add({1, 2, 3});
  img.GetGlobalColorMap()->Add({4, 5, 6});
  AddFrame(img, TRect(0, 0, 3, 2));
  AddFrame(img, TRect(0, 0, 3, 2), 0);
  Bytes file = Save(img);
  std::vector<std::pair<plat::TProgressStage, int>> seen;
  TGIFImage back;
  back.OnProgress = [&](plat::TObject*, plat::TProgressStage s, BYTE p, bool, const TRect&, const UnicodeString& m) {
    // Other steps may report progress under other messages, so the filter keeps the front and back
    // entries those of the load.
    if (m == u"Loading...") seen.push_back({s, p});
  };
  Load(back, file);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), std::make_pair(plat::psStarting, 0));
  EXPECT_EQ(seen.back(), std::make_pair(plat::psEnding, 100));
  // Cut inside the second frame's descriptor.
  Bytes cut(file.begin(), file.end() - 12);
  plat::TMemoryStream ms;
  ms.WriteBuffer(cut.data(), std::int64_t(cut.size()));
  ms.SetPosition(0);
  seen.clear();
  EXPECT_THROW(back.LoadFromStream(&ms), GIFException);
  EXPECT_EQ(ms.GetPosition(), 0);
  // An ending at 0 instead of 100 tells a listener that the load failed, and the event still comes
  // so that a progress display can close.
  EXPECT_EQ(seen.back(), std::make_pair(plat::psEnding, 0));
}
