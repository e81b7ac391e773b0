// The image object's remaining entry points: draw options and speed under
// painters, form-file data, and frames from metafiles with their mask.

#include <gtest/gtest.h>

#include "gif/GifAnimationUtil.h"
#include "gif/GifTestUtil.h"
#include "platform/graphics/Metafile.h"

using namespace velt;
using namespace giftest;
using plat::TRect;

TEST(GifImageObjectTest, AMetafileBecomesAFrameTransparentWhereItDrawsNothing) {
  plat::TMetafile mf;
  mf.SetWidth(10);
  mf.SetHeight(6);
  {
    plat::TMetafileCanvas canvas(&mf, nullptr);
    canvas.GetBrush()->SetColor(plat::clRed);
    canvas.FillRect(TRect(0, 0, 5, 6));
    canvas.GetBrush()->SetColor(plat::clWhite);
    canvas.FillRect(TRect(5, 0, 7, 3));  // white drawn stays opaque
  }
  TGIFImage img;
  img.Assign(&mf);
  ASSERT_EQ(img.GetImages()->Count(), 1);
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  EXPECT_EQ(f->GetWidth(), 10);
  EXPECT_EQ(f->GetHeight(), 6);
  ASSERT_TRUE(f->GetTransparent());
  const int t = f->GetGraphicControlExtension()->GetTransparentColorIndex();
  auto colour = [&](int x, int y) {
    TGIFColor c = f->GetActiveColorMap()->GetColor(f->GetPixel(x, y));
    return (c.Red << 16) | (c.Green << 8) | c.Blue;
  };
  EXPECT_NE(f->GetPixel(2, 2), t);
  EXPECT_EQ(colour(2, 2), 0xFF0000);
  EXPECT_NE(f->GetPixel(6, 1), t);
  EXPECT_EQ(colour(6, 1), 0xFFFFFF);
  EXPECT_EQ(f->GetPixel(6, 4), t);
  EXPECT_EQ(f->GetPixel(9, 0), t);
}

TEST(GifImageObjectTest, WriteDataOptimisesOnlyWhenAsked) {
  auto img = MakeAnimation(8, 8, {{TRect(0, 0, 8, 8), 1, 10}, {TRect(0, 0, 8, 8), 0, 10, dmNone, true}});
  const Bytes plain = Save(*img);
  plat::TMemoryStream ms;
  img->WriteData(&ms);
  EXPECT_EQ(ms.GetSize(), std::int64_t(plain.size()));
  EXPECT_EQ(img->GetImages()->Count(), 2);
  GIFImageOptimizeOnStream = true;
  plat::TMemoryStream optimised;
  img->WriteData(&optimised);
  GIFImageOptimizeOnStream = false;
  EXPECT_EQ(img->GetImages()->Count(), 1);  // the empty frame went, its time to the first
  EXPECT_LT(optimised.GetSize(), ms.GetSize());
  // A picture stores its graphic's data.
  plat::TPicture pic;
  pic.SetGraphic(img.get());
  EXPECT_NE(dynamic_cast<TGIFImage*>(pic.GetGraphic()), nullptr);
}

TEST(GifImageObjectTest, DrawOptionsAndSpeedReachPainters) {
  auto img = MakeAnimation(4, 4, {{TRect(0, 0, 4, 4), 1, 10}, {TRect(0, 0, 4, 4), 2, 10}}, 0);
  plat::TBitmap b;
  b.SetSize(4, 4);
  img->SetDrawOptions(GIFOption(goAsync) | GIFOption(goAnimate) | GIFOption(goLoop) | GIFOption(goDirectDraw));
  Recorder rec;
  rec.Attach(*img);
  img->Draw(b.GetCanvas(), TRect(0, 0, 4, 4));
  TGIFPainter* p = img->GetDrawPainter();
  ASSERT_NE(p, nullptr);
  // Drawing again at the same place while it runs changes nothing.
  img->Draw(b.GetCanvas(), TRect(0, 0, 4, 4));
  EXPECT_EQ(img->GetDrawPainter(), p);
  PumpUntil([&] { return rec.PaintTimes.size() >= 2; });
  // The image's speed goes to the painter of the latest Draw.
  img->SetAnimationSpeed(50);
  EXPECT_EQ(p->GetAnimationSpeed(), 50);
  // New draw options stop every painter (joined) and drop cached bitmaps.
  int changes = 0;
  img->OnChange = [&](plat::TObject*) { ++changes; };
  img->SetDrawOptions(GIFOption(goAnimate));
  EXPECT_EQ(img->GetDrawPainter(), nullptr);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
  EXPECT_EQ(changes, 1);
  img->SetDrawOptions(GIFOption(goAnimate));
  EXPECT_EQ(changes, 1);
  // Adding a frame stops painters too.
  img->SetDrawOptions(GIFOption(goAsync) | GIFOption(goAnimate) | GIFOption(goLoop) | GIFOption(goDirectDraw));
  img->Draw(b.GetCanvas(), TRect(0, 0, 4, 4));
  ASSERT_NE(img->GetDrawPainter(), nullptr);
  plat::TBitmap extra;
  extra.SetSize(4, 4);
  img->Add(&extra);
  EXPECT_EQ(img->GetDrawPainter(), nullptr);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
}
