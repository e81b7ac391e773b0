#pragma once
// Animated images made through the API, and a recorder of the paint events
// with the platform clock's time of each.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "platform/system/Threads.h"

namespace giftest {

using velt::TGIFImage;
using velt::TGIFSubImage;

struct FrameSpec {
  plat::TRect Bounds;
  int Color = 1;  // index into the global table
  int Delay = 0;
  velt::TDisposalMethod Disposal = velt::dmNone;
  bool Transparent = false;  // index 0 is transparent; a checkerboard of it over Color
};

// Black, red, green, blue, white, yellow, cyan, magenta.
inline const std::vector<velt::TGIFColor>& Colors() {
  static const std::vector<velt::TGIFColor> c = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0}, {0, 0, 255},
                                                 {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  return c;
}

// Loops < 0: no loop extension.
inline std::unique_ptr<TGIFImage> MakeAnimation(int Width, int Height, const std::vector<FrameSpec>& Frames,
                                                int Loops = -1, int Background = 4) {
  auto img = std::make_unique<TGIFImage>();
  img->SetWidth(Width);
  img->SetHeight(Height);
  for (const velt::TGIFColor& c : Colors()) img->GetGlobalColorMap()->Add(c);
  img->SetBackgroundColorIndex(plat::BYTE(Background));
  for (std::size_t i = 0; i < Frames.size(); ++i) {
    const FrameSpec& s = Frames[i];
    auto* f = new TGIFSubImage(img.get());
    f->SetBoundsRect(s.Bounds);
    for (int y = 0; y < f->GetHeight(); ++y)
      for (int x = 0; x < f->GetWidth(); ++x)
        f->SetPixel(x, y, plat::BYTE(s.Transparent && (x + y) % 2 == 0 ? 0 : s.Color));
    if (i == 0 && Loops >= 0) {
      auto* loop = new velt::TGIFAppExtNSLoop(f);
      loop->SetLoops(plat::WORD(Loops));
      f->GetExtensions()->Add(loop);
    }
    auto* g = new velt::TGIFGraphicControlExtension(f);
    f->GetExtensions()->Add(g);
    g->SetDelay(plat::WORD(s.Delay));
    g->SetDisposal(s.Disposal);
    if (s.Transparent) {
      g->SetTransparent(true);
      g->SetTransparentColorIndex(0);
    }
    img->Add(f);
  }
  return img;
}

// Records the paint events of an image's painters with their times.
struct Recorder {
  std::vector<std::string> Events;
  std::vector<long long> PaintTimes;
  std::vector<int> PaintFrames;
  plat::UInt64 Start = plat::TestClock::Now();
  std::function<void(velt::TGIFPainter*)> AfterPaint;

  void Attach(TGIFImage& img) {
    auto frame = [](plat::TObject* s) { return dynamic_cast<velt::TGIFPainter*>(s)->GetActiveImage(); };
    img.OnStartPaint = [this](plat::TObject*) { Events.push_back("start"); };
    img.OnPaint = [this, frame](plat::TObject* s) {
      Events.push_back("paint " + std::to_string(frame(s)));
      PaintTimes.push_back(static_cast<long long>(plat::TestClock::Now() - Start));
      PaintFrames.push_back(frame(s));
    };
    img.OnAfterPaint = [this, frame](plat::TObject* s) {
      Events.push_back("after " + std::to_string(frame(s)));
      if (AfterPaint) AfterPaint(dynamic_cast<velt::TGIFPainter*>(s));
    };
    img.OnLoop = [this](plat::TObject*) { Events.push_back("loop"); };
    img.OnEndPaint = [this](plat::TObject*) { Events.push_back("end"); };
  }
};

// Runs the calls painters hand to the main thread, moving the test clock
// whenever every painter waits, until Done holds or nothing can happen.
inline bool PumpUntil(const std::function<bool()>& Done) {
  while (!Done()) {
    if (plat::CheckSynchronize()) continue;
    if (!plat::WaitForSynchronize(-1)) return Done();
  }
  return true;
}

}  // namespace giftest

namespace giftest {

// What a synchronous play shows: after each frame, the whole canvas, and
// when the frame's OnPaint came (ms from the start of the play).
struct ShownFrame {
  long long Time = 0;
  std::vector<plat::TColor> Pixels;
  friend bool operator==(const ShownFrame&, const ShownFrame&) = default;
};

inline std::vector<ShownFrame> Compose(TGIFImage& Img, plat::TColor Background, const plat::TRect& Rect,
                                       int CanvasWidth, int CanvasHeight, velt::TGIFDrawOptions Extra = 0) {
  plat::TBitmap b;
  b.SetPixelFormat(plat::pf24bit);
  b.SetSize(CanvasWidth, CanvasHeight);
  b.GetCanvas()->GetBrush()->SetColor(Background);
  b.GetCanvas()->FillRect(plat::TRect(0, 0, CanvasWidth, CanvasHeight));
  Img.SetDrawBackgroundColor(Background);
  std::vector<ShownFrame> out;
  const plat::UInt64 start = plat::TestClock::Now();
  long long paintedAt = 0;
  Img.OnPaint = [&](plat::TObject*) { paintedAt = static_cast<long long>(plat::TestClock::Now() - start); };
  Img.OnAfterPaint = [&](plat::TObject*) {
    ShownFrame f;
    f.Time = paintedAt;
    for (int y = 0; y < CanvasHeight; ++y)
      for (int x = 0; x < CanvasWidth; ++x) f.Pixels.push_back(b.GetCanvas()->GetPixel(x, y));
    out.push_back(std::move(f));
  };
  Img.Paint(b.GetCanvas(), Rect,
            velt::TGIFDrawOptions(velt::GIFOption(velt::goAnimate) | velt::GIFOption(velt::goTransparent) | Extra));
  Img.OnPaint = nullptr;
  Img.OnAfterPaint = nullptr;
  return out;
}

// The same as a timeline: a frame that shows what was already shown adds nothing.
inline std::vector<ShownFrame> Timeline(const std::vector<ShownFrame>& Frames) {
  std::vector<ShownFrame> out;
  for (const ShownFrame& f : Frames)
    if (out.empty() || out.back().Pixels != f.Pixels) out.push_back(f);
  return out;
}

}  // namespace giftest
