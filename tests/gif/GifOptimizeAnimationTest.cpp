// Optimize with its options leaves what an animation shows, frame by frame
// and in time, as it was; giflib reads what it gives.

#include <gtest/gtest.h>

#include "gif/GifAnimationUtil.h"
#include "gif/GifTestUtil.h"

using namespace velt;
using namespace giftest;
using plat::TRect;

namespace {

// Plays animations before and after Optimize and requires the same pictures for the same times,
// whatever happened to the frames behind them. Cases supplies small 8 x 8 animations,
// MakeAnimation builds them, and Play turns an image into the list of shown pictures that is
// compared. Further tests look at the frames and extensions themselves: summed delays, dropped
// extensions, refused option combinations and painters stopped beforehand. Optimize changes the
// image in place, so whatever is compared later has to be taken before the call.
const TGIFOptimizeOptions kAll = GIFOptimizeOption(ooCrop) | GIFOptimizeOption(ooMerge) |
                                 GIFOptimizeOption(ooCleanup) | GIFOptimizeOption(ooColorMap) |
                                 GIFOptimizeOption(ooReduceColors);

// A frame over the whole 8 x 8 screen. Colour 0 with transparent set gives a frame that shows
// nothing, as in Full(0, 20, dmNone, true), which just holds the previous picture for another 20.
const FrameSpec Full(int color, int delay, TDisposalMethod d = dmNone, bool transparent = false) {
  return {TRect(0, 0, 8, 8), color, delay, d, transparent};
}

// Index 0 is transparent in transparent frames; colour 0 makes a frame
// wholly transparent.
struct Case {
  const char* Name;
  std::vector<FrameSpec> Frames;
  std::function<void(TGIFImage&)> Edit = nullptr;  // pixels and extensions beyond FrameSpec
  int Loops = -1;
};

// Coordinates are relative to the frame, and Right and Bottom are excluded: TRect(2, 3, 5, 6) sets
// columns 2 to 4 of rows 3 to 5, nine pixels. For full-screen frames these are screen coordinates
// too.
void Block(TGIFImage& img, int frame, const TRect& r, int color) {
  TGIFSubImage* f = img.GetImages()->GetImage(frame);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) f->SetPixel(x, y, plat::BYTE(color));
}

// Several cases hold a disposal that makes a simple comparison with the frame before wrong: after
// dmBackground or dmPrevious, the next frame is drawn over something other than what was last
// shown.
std::vector<Case> Cases() {
  return {
      {"an empty frame's time goes to the one before",
       {Full(1, 10), Full(0, 20, dmNone, true), Full(2, 5)}},
      {"a transparent frame shrinks to its pixels",
       {Full(1, 10), Full(0, 10, dmNone, true), Full(3, 10)},
       [](TGIFImage& img) { Block(img, 1, TRect(2, 3, 5, 6), 2); }},
      {"the first frame stays even when empty", {Full(0, 10, dmNone, true), Full(1, 10)}},
      {"a frame after a cleared one stays",
       {Full(1, 10, dmBackground), Full(0, 10, dmNone, true), {TRect(2, 2, 4, 4), 3, 10}}},
      {"a frame after a restored one stays",
       {Full(1, 10), {TRect(0, 0, 4, 4), 2, 10, dmPrevious}, Full(0, 10, dmNone, true), {TRect(4, 4, 8, 8), 3, 10}}},
      {"a cleared frame keeps its size",
       {Full(1, 10), Full(0, 10, dmBackground, true), Full(3, 10, dmNone, true)},
       [](TGIFImage& img) { Block(img, 1, TRect(1, 1, 3, 3), 2); }},
      {"a covered disposal stays when the next frame restores",
       {{TRect(2, 2, 6, 6), 1, 10, dmBackground}, Full(2, 10, dmPrevious), {TRect(0, 0, 4, 4), 3, 10}}},
      {"a covered disposal goes",
       {{TRect(2, 2, 6, 6), 1, 10, dmBackground}, Full(2, 10), {TRect(0, 0, 4, 4), 3, 10}}},
      {"repeated pixels merge away",
       {Full(1, 10), Full(1, 10), Full(1, 10, dmPrevious), Full(1, 10)},
       [](TGIFImage& img) {
         // Frame 2 is undone after showing, so frame 3 is drawn over frame 1's picture and has to
         // be compared with that. There it changes 13 pixels: the 2 x 2 block of colour 2 goes
         // back to 1, and nine pixels become 5. The strip of colour 3 must not count.
         Block(img, 1, TRect(2, 2, 4, 4), 2);
         Block(img, 2, TRect(0, 0, 8, 2), 3);
         Block(img, 3, TRect(5, 5, 8, 8), 5);
       }},
      {"loop point and comments",
       {Full(1, 10), Full(2, 10), Full(0, 10, dmNone, true), Full(3, 10)},
       [](TGIFImage& img) {
         // The comment sits on the frame that also takes over the time of the empty frame after
         // it, so cropping changes the timing of a frame that carries another extension.
         auto* c = new TGIFCommentExtension(img.GetImages()->GetImage(1));
         c->Text().push_back("made by a test");
         img.GetImages()->GetImage(1)->GetExtensions()->Add(c);
       },
       2},
  };
}

// Frames are composed over white, and the result has to be independent of how many frames hold a
// picture. Full(1, 10), Full(0, 20, dmNone, true), Full(2, 5) must play as colour 1 for 30 and
// colour 2 for 5, whether or not the middle frame still exists.
std::vector<ShownFrame> Play(TGIFImage& img) {
  return Timeline(Compose(img, plat::clWhite, TRect(0, 0, 8, 8), 8, 8, GIFOption(goLoop)));
}

}  // namespace

TEST(GifOptimizeAnimationTest, EveryOptionKeepsWhatIsShownAndWhen) {
  const std::vector<TGIFOptimizeOptions> options = {
      kAll, GIFOptimizeOption(ooCrop), GIFOptimizeOption(ooMerge), GIFOptimizeOption(ooCleanup),
      GIFOptimizeOption(ooColorMap), GIFOptimizeOption(ooCrop) | GIFOptimizeOption(ooCleanup)};
  for (const Case& c : Cases()) {
    for (TGIFOptimizeOptions o : options) {
      SCOPED_TRACE(testing::Message() << c.Name << ", options " << int(o));
      // A new animation for each option set, since the previous Optimize has already changed its
      // image.
      auto img = MakeAnimation(8, 8, c.Frames, c.Loops);
      if (c.Edit) c.Edit(*img);
      const std::vector<ShownFrame> before = Play(*img);
      // Saved before Optimize, because the size check below needs the bytes of the unoptimised
      // image.
      const Bytes original = Save(*img);
      img->Optimize(o, rmNone, dmNearest, 8);
      const std::vector<ShownFrame> after = Play(*img);
      EXPECT_EQ(after, before);
      // The optimised file reads back to the same play.
      const Bytes saved = Save(*img);
      TGIFImage back;
      Load(back, saved);
      EXPECT_EQ(Play(back), before);
      // Merging alone may add a transparent colour; with cropping the file shrinks.
      if (o == kAll) {
        EXPECT_LE(saved.size(), original.size());
      }
#ifdef VELT_HAVE_GIFLIB
      ReadState state;
      GifFileType* g = GiflibRead(saved, state);
      ASSERT_NE(g, nullptr);
      // A second, independent reader has to find the same number of frames as the loader here.
      EXPECT_EQ(g->ImageCount, back.GetImages()->Count());
      int err = 0;
      DGifCloseFile(g, &err);
#endif
    }
  }
}

TEST(GifOptimizeAnimationTest, CropRemovesEmptyFramesAndCarriesTheirTimeCapped) {
  auto img = MakeAnimation(8, 8, {Full(1, 10), Full(0, 20, dmNone, true), Full(2, 5)});
  img->Optimize(GIFOptimizeOption(ooCrop), rmNone, dmNearest, 8);
  ASSERT_EQ(img->GetImages()->Count(), 2);
  // The removed frame's 20 is added to the 10 of the frame before it.
  EXPECT_EQ(img->GetImages()->GetImage(0)->GetGraphicControlExtension()->GetDelay(), 30);
  // A frame without a delay counts its default time; the sum stops at 65535.
  auto capped = MakeAnimation(8, 8, {Full(1, 65000), Full(0, 1000, dmNone, true)});
  capped->Optimize(GIFOptimizeOption(ooCrop), rmNone, dmNearest, 8);
  ASSERT_EQ(capped->GetImages()->Count(), 1);
  EXPECT_EQ(capped->GetImages()->GetImage(0)->GetGraphicControlExtension()->GetDelay(), 65535);
  auto defaulted = MakeAnimation(8, 8, {Full(1, 0), Full(0, 7, dmNone, true)});
  // Leaves the first frame with no control extension, so Optimize has to create one to hold the
  // default delay plus 7. The frame's list must no longer hold the deleted extension when Optimize
  // walks it.
  delete defaulted->GetImages()->GetImage(0)->GetGraphicControlExtension();
  defaulted->Optimize(GIFOptimizeOption(ooCrop), rmNone, dmNearest, 8);
  ASSERT_EQ(defaulted->GetImages()->Count(), 1);
  ASSERT_NE(defaulted->GetImages()->GetImage(0)->GetGraphicControlExtension(), nullptr);
  EXPECT_EQ(defaulted->GetImages()->GetImage(0)->GetGraphicControlExtension()->GetDelay(), GIFDefaultDelay + 7);
}

TEST(GifOptimizeAnimationTest, CleanupDropsWhatShowsNothing) {
  // Loop count 0 gives the first frame a loop extension, and the zero delays leave the control
  // extensions with nothing to say.
  auto img = MakeAnimation(8, 8, {Full(1, 0), Full(2, 0)}, 0);
  auto* c = new TGIFCommentExtension(img->GetImages()->GetImage(1));
  img->GetImages()->GetImage(1)->GetExtensions()->Add(c);
  auto* loop2 = new TGIFAppExtNSLoop(img->GetImages()->GetImage(1));
  img->GetImages()->GetImage(1)->GetExtensions()->Add(loop2);
  img->Optimize(GIFOptimizeOption(ooCleanup), rmNone, dmNearest, 8);
  // The comment, the unread second loop extension and both plain control
  // extensions (no delay, no transparency) go; the first loop extension stays.
  EXPECT_EQ(img->GetImages()->GetImage(1)->GetExtensions()->Count(), 0);
  ASSERT_EQ(img->GetImages()->GetImage(0)->GetExtensions()->Count(), 1);
  EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(img->GetImages()->GetImage(0)->GetExtensions()->GetExtension(0)), nullptr);
}

TEST(GifOptimizeAnimationTest, ReduceColorsReducesNothingAndRefusesAPaletteWithoutCleanup) {
  auto img = MakeAnimation(8, 8, {Full(1, 10), Full(2, 10)});
  try {
    img->Optimize(GIFOptimizeOption(ooReduceColors), rmPalette, dmNearest, 8);
    FAIL() << "no exception";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid reduction method");
  }
  // The same image and method pass once ooCleanup is among the options, so the refusal depends on
  // the combination and leaves the image usable.
  EXPECT_NO_THROW(img->Optimize(GIFOptimizeOption(ooReduceColors) | GIFOptimizeOption(ooCleanup), rmPalette,
                                dmNearest, 8));
  // An empty image: nothing.
  TGIFImage empty;
  EXPECT_NO_THROW(empty.Optimize(kAll, rmPalette, dmNearest, 8));
}

TEST(GifOptimizeAnimationTest, OptimizeStopsPaintersFirst) {
  auto img = MakeAnimation(8, 8, {Full(1, 10), Full(0, 10, dmNone, true), Full(2, 10)}, 0);
  plat::TBitmap b;
  b.SetSize(8, 8);
  // An asynchronous, looping animation does not end by itself, so a thread count of 0 afterwards
  // shows that Optimize stopped it. Otherwise a painter could be reading frames while they are
  // removed.
  img->Paint(b.GetCanvas(), TRect(0, 0, 8, 8), GIFOption(goAsync) | GIFOption(goAnimate) | GIFOption(goLoop));
  int paints = 0;
  img->OnPaint = [&](plat::TObject*) { ++paints; };
  PumpUntil([&] { return plat::TestClock::Now() > 0 && paints >= 0 && plat::SynchronizePending() == false; });
  img->Optimize(kAll, rmNone, dmNearest, 8);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
  // The list is locked twice on this thread, which needs a re-entrant lock, and the two unlocks
  // below balance it.
  img->GetPainters()->LockList();
  EXPECT_TRUE(img->GetPainters()->LockList()->empty());
  img->GetPainters()->UnlockList();
  img->GetPainters()->UnlockList();
}
