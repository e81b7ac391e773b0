// The animation painter on the test clock: timing, loops, events, stopping,
// pausing, restarting, errors, and painters ending with their image.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "gif/GifAnimationUtil.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

using namespace velt;
using namespace giftest;
using plat::TRect;

namespace {

const TGIFDrawOptions kAsync = GIFOption(goAsync) | GIFOption(goAnimate) | GIFOption(goLoop);
const TGIFDrawOptions kSync = GIFOption(goAnimate) | GIFOption(goLoop);

// Four frames with delays 0, 2, 10 and 65535 units, played twice.
std::unique_ptr<TGIFImage> FourFrames(int loops = 2) {
  std::vector<FrameSpec> f;
  const int delays[] = {0, 2, 10, 65535};
  for (int i = 0; i < 4; ++i) f.push_back({TRect(0, 0, 4, 4), i + 1, delays[i]});
  return MakeAnimation(4, 4, f, loops);
}

struct Canvas {
  plat::TBitmap Bitmap;
  Canvas() {
    Bitmap.SetPixelFormat(plat::pf24bit);
    Bitmap.SetSize(4, 4);
  }
  plat::TCanvas* Get() { return Bitmap.GetCanvas(); }
};

}  // namespace

TEST(GifPainterTest, OnPaintTimesFollowDelaysAndSpeed) {
  struct Case {
    bool Async;
    int Speed;
    std::vector<long long> Times;
  };
  // A delay d waits d x 12 ms x 100 / speed; no delay waits 10 units, 2
  // units wait 3; synchronous plays wait before the first frame (one unit)
  // and cap a delay at 1000 units; speed 0 waits the cap when synchronous.
  const std::vector<Case> cases = {
      {false, 100, {12, 132, 168, 288, 12288, 12408, 12444, 12564}},
      {false, 50, {24, 264, 336, 576, 24576, 24816, 24888, 25128}},
      {false, 200, {6, 66, 84, 144, 6144, 6204, 6222, 6282}},
      {false, 0, {12000, 24000, 36000, 48000, 60000, 72000, 84000, 96000}},
      {true, 100, {0, 120, 156, 276, 786696, 786816, 786852, 786972}},
      {true, 50, {0, 240, 312, 552, 1573392, 1573632, 1573704, 1573944}},
      {true, 200, {0, 60, 78, 138, 393348, 393408, 393426, 393486}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Async ? "async" : "sync") << " speed " << c.Speed);
    auto img = FourFrames();
    img->SetAnimationSpeed(c.Speed);
    Recorder rec;
    rec.Attach(*img);
    Canvas canvas;
    TGIFPainter* p = img->Paint(canvas.Get(), TRect(0, 0, 4, 4), c.Async ? kAsync : kSync);
    EXPECT_EQ(p != nullptr, c.Async);
    if (c.Async) {
      EXPECT_TRUE(PumpUntil([&] { return !rec.Events.empty() && rec.Events.back() == "end"; }));
    }
    EXPECT_EQ(rec.PaintTimes, c.Times);
    ASSERT_FALSE(rec.Events.empty());
    EXPECT_EQ(rec.Events.front(), "start");
    EXPECT_EQ(rec.Events.back(), "end");
  }
}

TEST(GifPainterTest, EventsComeInTheirOrderAndLoopCountsHold) {
  // Played twice: start; per frame paint, after; loop; the frames again; end.
  {
    auto img = MakeAnimation(4, 4, {{TRect(0, 0, 4, 4), 1}, {TRect(0, 0, 4, 4), 2}}, 2);
    Recorder rec;
    rec.Attach(*img);
    Canvas canvas;
    img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kSync);
    EXPECT_EQ(rec.Events, (std::vector<std::string>{"start", "paint 0", "after 0", "paint 1", "after 1", "loop",
                                                    "paint 0", "after 0", "paint 1", "after 1", "end"}));
  }
  struct Case {
    int Loops;  // -1: no loop extension
    bool Async;
    TGIFDrawOptions Extra;
    int Passes;  // -1: endless (still playing after 10 passes)
  };
  const std::vector<Case> cases = {
      {0, false, 0, 1},  {0, true, 0, -1}, {3, false, 0, 3}, {3, true, 0, 3},
      {-1, false, 0, 1}, {-1, true, 0, 1}, {-1, true, GIFOption(goLoopContinously), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loops " << c.Loops << (c.Async ? " async" : " sync"));
    auto img = MakeAnimation(4, 4, {{TRect(0, 0, 4, 4), 1, 1}, {TRect(0, 0, 4, 4), 2, 1}}, c.Loops);
    Recorder rec;
    rec.Attach(*img);
    Canvas canvas;
    img->Paint(canvas.Get(), TRect(0, 0, 4, 4), TGIFDrawOptions((c.Async ? kAsync : kSync) | c.Extra));
    if (c.Async) {
      PumpUntil([&] {
        return rec.PaintTimes.size() >= 20 || (!rec.Events.empty() && rec.Events.back() == "end");
      });
      img->PaintStop();
    }
    const int passes = int(rec.PaintTimes.size()) / 2;
    if (c.Passes < 0) {
      EXPECT_GE(passes, 10);
      EXPECT_NE(rec.Events.back(), "end");  // stopped, not ended
    } else {
      EXPECT_EQ(passes, c.Passes);
      EXPECT_EQ(rec.Events.back(), "end");
    }
  }
}

TEST(GifPainterTest, AnAfterPaintHandlerChoosesTheNextFrame) {
  for (bool async : {false, true}) {
    auto img = FourFrames(-1);
    Recorder rec;
    bool moved = false;
    rec.AfterPaint = [&](TGIFPainter* p) {
      if (p->GetActiveImage() == 1 && !moved) {
        moved = true;
        p->SetActiveImage(0);
      }
      p->SetActiveImage(17);  // out of range: ignored
    };
    rec.Attach(*img);
    Canvas canvas;
    img->Paint(canvas.Get(), TRect(0, 0, 4, 4), async ? kAsync : kSync);
    if (async) PumpUntil([&] { return !rec.Events.empty() && rec.Events.back() == "end"; });
    EXPECT_EQ(rec.PaintFrames, (std::vector<int>{0, 1, 0, 1, 2, 3})) << (async ? "async" : "sync");
  }
}

TEST(GifPainterTest, SpeedZeroHoldsAnAsynchronousPainterUntilANewSpeed) {
  auto img = FourFrames(-1);
  img->SetAnimationSpeed(0);
  Recorder rec;
  rec.Attach(*img);
  Canvas canvas;
  TGIFPainter* p = img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
  ASSERT_NE(p, nullptr);
  // The first frame shows; then the painter waits without a deadline.
  EXPECT_FALSE(PumpUntil([&] { return rec.PaintTimes.size() >= 2; }));
  EXPECT_EQ(rec.PaintTimes, (std::vector<long long>{0}));
  const long long woken = static_cast<long long>(plat::TestClock::Now() - rec.Start);
  // One change wakes it (each change sets its event once).
  p->SetAnimationSpeed(100);
  EXPECT_EQ(p->GetAnimationSpeed(), 100);
  PumpUntil([&] { return !rec.Events.empty() && rec.Events.back() == "end"; });
  // The woken wait ends at once; the next delay (3 units) counts from there.
  ASSERT_EQ(rec.PaintTimes.size(), 4u);
  EXPECT_EQ(rec.PaintTimes[1], woken);
  EXPECT_EQ(rec.PaintTimes[2], woken + 36);
}

TEST(GifPainterTest, PauseResumeRestartAndStop) {
  auto img = FourFrames(0);  // endless when asynchronous
  Recorder rec;
  rec.Attach(*img);
  Canvas canvas;
  img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
  PumpUntil([&] { return rec.PaintTimes.size() >= 2; });
  img->PaintPause();
  const std::size_t paused = rec.PaintTimes.size();
  // A parked painter shows nothing, however far the clock moves.
  plat::Sleep(100000);
  while (plat::CheckSynchronize()) {
  }
  EXPECT_LE(rec.PaintTimes.size(), paused + 1);
  const std::size_t parked = rec.PaintTimes.size();
  plat::Sleep(100000);
  while (plat::CheckSynchronize()) {
  }
  EXPECT_EQ(rec.PaintTimes.size(), parked);
  img->PaintResume();
  PumpUntil([&] { return rec.PaintTimes.size() >= parked + 2; });
  EXPECT_GE(rec.PaintTimes.size(), parked + 2);
  // Restart: a new run from OnStartPaint and frame 0.
  img->PaintRestart();
  PumpUntil([&] { return std::count(rec.Events.begin(), rec.Events.end(), "start") == 2 && rec.PaintTimes.size() > parked + 3; });
  EXPECT_EQ(std::count(rec.Events.begin(), rec.Events.end(), "start"), 2);
  // Stop: every painter ends and is joined; no OnEndPaint after a stop.
  img->PaintStop();
  EXPECT_TRUE(img->GetPainters()->LockList()->empty());
  img->GetPainters()->UnlockList();
  EXPECT_EQ(std::count(rec.Events.begin(), rec.Events.end(), "end"), 0);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
}

TEST(GifPainterTest, PaintStopJoinsSeveralPaintersOneAtSpeedZero) {
  auto img = FourFrames(0);
  Recorder rec;
  rec.Attach(*img);
  Canvas a, b, c;
  img->Paint(a.Get(), TRect(0, 0, 4, 4), kAsync);
  img->Paint(b.Get(), TRect(0, 0, 2, 2), kAsync);
  img->SetAnimationSpeed(0);
  img->Paint(c.Get(), TRect(0, 0, 4, 4), kAsync);
  PumpUntil([&] { return rec.PaintTimes.size() >= 8; });
  img->GetPainters()->LockList();
  EXPECT_EQ(img->GetPainters()->LockList()->size(), 3u);
  img->GetPainters()->UnlockList();
  img->GetPainters()->UnlockList();
  img->PaintStop();
  EXPECT_TRUE(img->GetPainters()->LockList()->empty());
  img->GetPainters()->UnlockList();
  EXPECT_EQ(plat::RunningThreadCount(), 0);
  // Only synchronous painters: PaintStop returns after stopping them (from a handler).
  int frames = 0;
  img->SetAnimationSpeed(100);
  img->OnPaint = [&](plat::TObject*) {
    if (++frames == 2) img->PaintStop();
  };
  img->Paint(a.Get(), TRect(0, 0, 4, 4), kSync);
  EXPECT_EQ(frames, 2);
}

TEST(GifPainterTest, AnImageFreedWhilePaintingEndsItsPainters) {
  auto img = FourFrames(0);
  Recorder rec;
  rec.Attach(*img);
  Canvas canvas;
  img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
  img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
  PumpUntil([&] { return rec.PaintTimes.size() >= 3; });
  img.reset();
  EXPECT_EQ(plat::RunningThreadCount(), 0);
  // Freed from inside its own painter's event: the painter lets go of it.
  auto img2 = FourFrames(0);
  TGIFImage* raw = img2.release();
  int paints = 0;
  raw->OnPaint = [&](plat::TObject*) {
    if (++paints == 2) delete raw;
  };
  raw->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
  PumpUntil([&] { return paints >= 2 && plat::RunningThreadCount() == 0; });
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
}

TEST(GifPainterTest, ErrorsLeaveSynchronousPlaysAndReachTheNextStop) {
  auto img = FourFrames(-1);
  int paints = 0;
  img->OnPaint = [&](plat::TObject*) {
    if (++paints == 2) throw std::runtime_error("handler failed");
  };
  Canvas canvas;
  EXPECT_THROW(img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kSync), std::runtime_error);
  EXPECT_TRUE(img->GetPainters()->LockList()->empty());
  img->GetPainters()->UnlockList();
  paints = 0;
  img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
  PumpUntil([&] { return plat::RunningThreadCount() == 0; });
  EXPECT_EQ(paints, 2);
  EXPECT_THROW(img->PaintStop(), std::runtime_error);
  EXPECT_NO_THROW(img->PaintStop());  // raised once
}

TEST(GifPainterTest, DrawPlaysIntoTheImageBitmapAndReturnsAfterTheFirstFrame) {
  auto img = FourFrames(0);
  Recorder rec;
  rec.Attach(*img);
  Canvas canvas;
  canvas.Get()->GetBrush()->SetColor(plat::clWhite);
  canvas.Get()->FillRect(TRect(0, 0, 4, 4));
  img->SetDrawOptions(kAsync | GIFOption(goTransparent));
  img->Draw(canvas.Get(), TRect(0, 0, 4, 4));
  ASSERT_NE(img->GetDrawPainter(), nullptr);
  EXPECT_EQ(rec.PaintFrames, (std::vector<int>{0}));
  EXPECT_EQ(canvas.Get()->GetPixel(1, 1), plat::TColor(0x0000FF));  // red, frame 0
  // The bitmap follows the animation; a later Draw copies it.
  PumpUntil([&] { return rec.Events.back() == "after 1"; });
  img->Draw(canvas.Get(), TRect(0, 0, 4, 4));
  EXPECT_EQ(canvas.Get()->GetPixel(1, 1), plat::TColor(0x00FF00));  // green, frame 1
  // StopDraw ends the painter and drops the bitmap.
  img->StopDraw();
  EXPECT_EQ(img->GetDrawPainter(), nullptr);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
  // One frame, or no goAnimate: the frame draws itself, no painter.
  img->SetDrawOptions(GIFOption(goAsync));
  img->Draw(canvas.Get(), TRect(0, 0, 4, 4));
  EXPECT_EQ(img->GetDrawPainter(), nullptr);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
}

TEST(GifPainterTest, OneFrameNeverGetsAThreadAndEmptyRectanglesPaintNothing) {
  auto img = MakeAnimation(4, 4, {{TRect(0, 0, 4, 4), 3}});
  Recorder rec;
  rec.Attach(*img);
  Canvas canvas;
  EXPECT_EQ(img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync), nullptr);
  EXPECT_EQ(rec.PaintFrames, (std::vector<int>{0}));
  EXPECT_EQ(canvas.Get()->GetPixel(2, 2), plat::TColor(0xFF0000));  // blue
  EXPECT_EQ(img->Paint(canvas.Get(), TRect(2, 2, 2, 4), kAsync), nullptr);
  EXPECT_EQ(rec.PaintFrames.size(), 1u);
  TGIFImage empty;
  EXPECT_EQ(empty.Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync), nullptr);
  // Image speed: clamped, 0..1000.
  img->SetAnimationSpeed(-5);
  EXPECT_EQ(img->GetAnimationSpeed(), 0);
  img->SetAnimationSpeed(5000);
  EXPECT_EQ(img->GetAnimationSpeed(), 1000);
}

TEST(GifPainterTest, ADeviceContextThatWentAwayEndsThePlay) {
  // Disposal in use, so frames are composed and the context is checked.
  auto img = MakeAnimation(4, 4, {{TRect(0, 0, 4, 4), 1, 1, dmBackground}, {TRect(0, 0, 4, 4), 2, 1},
                                  {TRect(0, 0, 4, 4), 3, 1}});
  Recorder rec;
  rec.AfterPaint = [](TGIFPainter* p) {
    // The canvas lets its context go after the first frame.
    if (p->GetActiveImage() == 0) static_cast<plat::TBitmapCanvas*>(p->GetCanvas())->FreeContext();
  };
  rec.Attach(*img);
  Canvas canvas;
  img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kSync | GIFOption(goValidateCanvas));
  EXPECT_EQ(rec.Events, (std::vector<std::string>{"start", "paint 0", "after 0", "paint 1"}));
  // Without the check the play goes on, onto a new context.
  rec.Events.clear();
  img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kSync);
  EXPECT_EQ(rec.Events.back(), "end");
  EXPECT_EQ(rec.PaintFrames.size(), 2u + 3u);
}

TEST(GifPainterTest, ADummyThreadEndsAtOnce) {
  TDummyThread t;
  t.Start();
  EXPECT_EQ(t.WaitFor(), 0);
  EXPECT_TRUE(t.GetFinished());
}

TEST(GifPainterTest, DrawSurvivesAHandlerThatFreesTheImage) {
  // A paint handler replaces the picture that holds the image, while Draw
  // plays it: synchronously (the whole play runs inside Draw) and
  // asynchronously (Draw waits for the first frame, whose events run there).
  struct Case {
    const char* Name;
    TGIFDrawOptions Options;
    const char* Event;
  };
  const std::vector<Case> cases = {
      {"sync, start", kSync, "start"},        {"sync, first paint", kSync, "paint"},
      {"sync, second paint", kSync, "paint2"}, {"sync, after paint", kSync, "after"},
      {"async, start", kAsync, "start"},      {"async, first paint", kAsync, "paint"},
      {"async, after paint", kAsync, "after"},
  };
  for (const Case& c : cases)
    for (bool direct : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (direct ? ", direct" : ", into its bitmap"));
      plat::TPicture picture;
      picture.SetGraphicOwned(FourFrames(0));
      auto* img = dynamic_cast<TGIFImage*>(picture.GetGraphic());
      ASSERT_NE(img, nullptr);
      img->SetDrawOptions(TGIFDrawOptions(c.Options | (direct ? GIFOption(goDirectDraw) : 0)));
      int paints = 0;
      bool freed = false;
      auto replace = [&] {
        if (freed) return;
        freed = true;
        plat::TBitmap other;
        other.SetSize(2, 2);
        picture.SetGraphic(&other);  // frees the image
      };
      const std::string event = c.Event;
      img->OnStartPaint = [&](plat::TObject*) {
        if (event == "start") replace();
      };
      img->OnPaint = [&](plat::TObject*) {
        ++paints;
        if (event == "paint" || (event == "paint2" && paints == 2)) replace();
      };
      img->OnAfterPaint = [&](plat::TObject*) {
        if (event == "after") replace();
      };
      Canvas canvas;
      canvas.Get()->StretchDraw(TRect(0, 0, 4, 4), img);
      // Drawing into the image's bitmap returns after the first frame; a
      // direct asynchronous play goes on from the message loop.
      PumpUntil([&] { return freed && plat::RunningThreadCount() == 0; });
      EXPECT_TRUE(freed);
      EXPECT_NE(dynamic_cast<plat::TBitmap*>(picture.GetGraphic()), nullptr);
      EXPECT_EQ(plat::RunningThreadCount(), 0);
    }
}

TEST(GifPainterTest, EveryChangeToTheFrameListStopsThePainters) {
  // Each change runs while an asynchronous painter plays; the painter must
  // have ended (and its thread been joined) before the list changes, since
  // it reads the frames and their extensions from its own thread.
  struct Case {
    const char* Name;
    std::function<void(TGIFImage&)> Change;
    int Frames;  // frames left
  };
  auto extra = [](TGIFImage& img) {
    auto* f = new TGIFSubImage(&img);
    f->SetBoundsRect(TRect(0, 0, 4, 4));
    return f;
  };
  std::unique_ptr<TGIFSubImage> taken;  // a frame taken out of the list, freed after the checks
  const std::vector<Case> cases = {
      {"Delete", [](TGIFImage& img) { img.GetImages()->Delete(1); }, 3},
      {"Remove",
       [&](TGIFImage& img) {
         taken.reset(img.GetImages()->GetImage(2));
         img.GetImages()->Remove(taken.get());
       },
       3},
      {"Insert", [&](TGIFImage& img) { img.GetImages()->Insert(0, extra(img)); }, 5},
      {"Move", [](TGIFImage& img) { img.GetImages()->Move(3, 0); }, 4},
      {"Exchange", [](TGIFImage& img) { img.GetImages()->Exchange(0, 3); }, 4},
      {"SetItem",
       [&](TGIFImage& img) {
         taken.reset(img.GetImages()->GetImage(1));
         img.GetImages()->SetItem(1, extra(img));
       },
       4},
      {"deleting a frame", [](TGIFImage& img) { delete img.GetImages()->GetImage(3); }, 3},
      {"deleting an extension", [](TGIFImage& img) { img.GetImages()->GetImage(2)->GetExtensions()->Delete(0); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto img = FourFrames(0);  // endless
    Recorder rec;
    rec.Attach(*img);
    Canvas canvas;
    ASSERT_NE(img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync), nullptr);
    PumpUntil([&] { return rec.PaintTimes.size() >= 2; });
    ASSERT_EQ(plat::RunningThreadCount(), 1);
    c.Change(*img);
    EXPECT_EQ(plat::RunningThreadCount(), 0);
    EXPECT_TRUE(img->GetPainters()->LockList()->empty());
    img->GetPainters()->UnlockList();
    EXPECT_EQ(img->GetImages()->Count(), c.Frames);
    // A new play goes over the changed list.
    rec.PaintFrames.clear();
    img->Paint(canvas.Get(), TRect(0, 0, 4, 4), kAsync);
    PumpUntil([&] { return rec.PaintFrames.size() >= 3; });
    img->PaintStop();
    EXPECT_EQ(plat::RunningThreadCount(), 0);
    taken.reset();
  }
}
