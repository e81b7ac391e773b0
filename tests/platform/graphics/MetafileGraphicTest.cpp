/*
 * Checks metafiles as pictures on a bitmap canvas: recorded, drawn at their own size, stretched,
 * copied, extended and handed over by handle. RecordBlocks records a two-colour picture,
 * WhiteBitmap supplies a blank target, and the tests sample pixels near the edges and the colour
 * seam to see where the picture landed. A recording reaches its metafile when the TMetafileCanvas
 * is destroyed, so measuring or drawing the metafile has to wait until that scope has ended.
 */
#include <gtest/gtest.h>

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibImage.h"
#include "platform/graphics/Metafile.h"

using namespace plat;

namespace {

// A white bitmap of the given size.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
  // The size is set before the fill so that there are pixels to paint. Drawing tests rely on the
  // white ground to tell untouched pixels from drawn ones.
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(w, h);
  bmp->GetCanvas()->GetBrush()->SetColor(clWhite);
  bmp->GetCanvas()->FillRect(TRect(0, 0, w, h));
  return bmp;
}

// Records a 100 x 50 pixel picture: a red block in the left half, blue in the right.
void RecordBlocks(TMetafile& mf) {
  // Width and height are set before the canvas exists, so the recording gets a fixed 100 x 50
  // frame instead of one derived from the drawing. The canvas is destroyed on return, which puts
  // the finished picture into mf.
  mf.SetWidth(100);
  mf.SetHeight(50);
  TMetafileCanvas canvas(&mf, nullptr, u"test", u"blocks");
  canvas.GetBrush()->SetColor(clRed);
  canvas.FillRect(TRect(0, 0, 50, 50));
  canvas.GetBrush()->SetColor(clBlue);
  canvas.FillRect(TRect(50, 0, 100, 50));
}

// COLORREF values with red in the low byte. kGreen is half intensity because it has to match
// clGreen.
constexpr COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x008000;

}  // namespace

TEST(MetafileGraphicTest, RecordsAndDrawsAtItsOwnSize) {
  TMetafile mf;
  EXPECT_TRUE(mf.GetEmpty());
  RecordBlocks(mf);
  ASSERT_FALSE(mf.GetEmpty());
  EXPECT_EQ(mf.GetWidth(), 100);
  EXPECT_EQ(mf.GetHeight(), 50);
  EXPECT_EQ(mf.GetMMWidth(), 2646);  // 100 px at 96 per inch, in 0.01 mm
  EXPECT_EQ(mf.GetCreatedBy(), u"test");

  auto bmp = WhiteBitmap(140, 80);
  bmp->GetCanvas()->Draw(10, 20, &mf);
  // Drawn at (10, 20), the picture covers x 10 to 109 and y 20 to 69. The samples lie just inside
  // and outside those limits, and 59 and 60 straddle the seam at 10 + 50.
  EXPECT_EQ(bmp->PixelColor(9, 30), kWhite);
  EXPECT_EQ(bmp->PixelColor(10, 20), kRed);
  EXPECT_EQ(bmp->PixelColor(59, 69), kRed);
  EXPECT_EQ(bmp->PixelColor(60, 20), kBlue);
  EXPECT_EQ(bmp->PixelColor(109, 69), kBlue);
  EXPECT_EQ(bmp->PixelColor(110, 40), kWhite);
  EXPECT_EQ(bmp->PixelColor(50, 70), kWhite);
}

TEST(MetafileGraphicTest, StretchesAndMirrorsIntoAnyRectangle) {
  TMetafile mf;
  RecordBlocks(mf);
  auto bmp = WhiteBitmap(220, 120);
  // Doubled, the seam moves to 10 + 2 * 50 = 110. The right and bottom of the rectangle are
  // exclusive, so 209 and 109 are still painted while 210 and 110 stay white.
  bmp->GetCanvas()->StretchDraw(TRect(10, 10, 210, 110), &mf);  // twice the size
  EXPECT_EQ(bmp->PixelColor(10, 10), kRed);
  EXPECT_EQ(bmp->PixelColor(109, 109), kRed);
  EXPECT_EQ(bmp->PixelColor(111, 10), kBlue);
  EXPECT_EQ(bmp->PixelColor(209, 109), kBlue);
  EXPECT_EQ(bmp->PixelColor(210, 50), kWhite);
  EXPECT_EQ(bmp->PixelColor(100, 110), kWhite);

  auto small = WhiteBitmap(60, 30);
  // At a fifth the seam falls at x = 10; the samples keep well away from it, so rounding at the
  // edge does not matter.
  small->GetCanvas()->StretchDraw(TRect(0, 0, 20, 10), &mf);  // a fifth
  EXPECT_EQ(small->PixelColor(2, 5), kRed);
  EXPECT_EQ(small->PixelColor(17, 5), kBlue);
  EXPECT_EQ(small->PixelColor(25, 5), kWhite);
}

TEST(MetafileGraphicTest, CopiesAreIndependentAndRecordingAddsToAPicture) {
  TMetafile mf;
  RecordBlocks(mf);
  TMetafile copy;
  copy.Assign(&mf);
  // Separate handles alone would not prove independence, so the source is emptied next and the
  // copy must still draw.
  EXPECT_NE(copy.GetHandle(), mf.GetHandle());
  EXPECT_EQ(copy.GetMMWidth(), mf.GetMMWidth());
  mf.Assign(nullptr);
  EXPECT_TRUE(mf.GetEmpty());
  auto bmp = WhiteBitmap(100, 50);
  bmp->GetCanvas()->Draw(0, 0, &copy);
  EXPECT_EQ(bmp->PixelColor(75, 25), kBlue);

  // Drawing on a new canvas over the copy keeps its picture.
  {
    // The inner scope matters: the recording is stored in copy when this canvas is destroyed,
    // before the picture is drawn again below. The green block spans x 40 to 60, across the seam
    // at 50.
    TMetafileCanvas canvas(&copy, nullptr);
    canvas.GetBrush()->SetColor(clGreen);
    canvas.FillRect(TRect(40, 20, 60, 30));
  }
  bmp = WhiteBitmap(100, 50);
  bmp->GetCanvas()->Draw(0, 0, &copy);
  EXPECT_EQ(bmp->PixelColor(10, 10), kRed);
  EXPECT_EQ(bmp->PixelColor(90, 40), kBlue);
  EXPECT_EQ(bmp->PixelColor(50, 25), kGreen);
  EXPECT_EQ(copy.GetWidth(), 100);

  // The handle can be handed over and taken back.
  HENHMETAFILE h = copy.ReleaseHandle();
  // After ReleaseHandle the metafile is empty and h belongs to the caller until SetHandle gives it
  // back; dropping it in between would leak the metafile.
  EXPECT_TRUE(copy.GetEmpty());
  copy.SetHandle(h);
  EXPECT_EQ(copy.GetWidth(), 100);

  // A picture in a TPicture, and the graphic's own copy.
  TPicture pic;
  pic.SetGraphic(&copy);
  ASSERT_NE(dynamic_cast<TMetafile*>(pic.GetGraphic()), nullptr);
  EXPECT_EQ(pic.GetWidth(), 100);
}

TEST(MetafileGraphicTest, UnframedPicturesAndRefusedOperations) {
  TMetafile mf;
  {
    TMetafileCanvas canvas(&mf, nullptr);
    canvas.GetBrush()->SetColor(clRed);
    canvas.FillRect(TRect(0, 0, 30, 20));
  }
  // No size was set before recording, so it comes from what was drawn: a fill up to (30, 20) gives
  // 30 x 20.
  EXPECT_EQ(mf.GetWidth(), 30);
  EXPECT_EQ(mf.GetHeight(), 20);

  TMetafile empty;
  auto bmp = WhiteBitmap(10, 10);
  bmp->GetCanvas()->Draw(0, 0, &empty);  // nothing
  EXPECT_EQ(bmp->PixelColor(5, 5), kWhite);

  TMemoryStream ms;
  mf.SaveToStream(&ms);
  EXPECT_GT(ms.GetSize(), 100);
  TMemoryStream none;
  EXPECT_THROW(mf.LoadFromStream(&none), EInvalidGraphic) << "shorter than any metafile";
  EXPECT_THROW(mf.SetMMWidth(-1), EInvalidGraphicOperation);
  TBitmap notAMetafile;
  EXPECT_THROW(mf.Assign(&notAMetafile), EConvertError);
  // A failed load, a refused size and a refused Assign must all leave the earlier picture in
  // place.
  EXPECT_FALSE(mf.GetEmpty());
}
