// The animation painter (TGIFPainter) and the image's paint control: Paint,
// Draw, StopDraw and the PaintStart..PaintStop family.

#include <algorithm>

#include "gif/GIFInternal.h"
#include "platform/gdi/Gdi.h"
#include "platform/windows/WinApi.h"

namespace velt {
using namespace gif;
using plat::DWORD;
using plat::HANDLE;

namespace {
// Plays the frames of an image onto a canvas, on a thread or wholly inside the caller's call.
// InternalPaint registers a painter in FPainters; its Run loop waits out the previous frame's
// delay, reads the extensions and draws, directly or through buffers when a disposal needs them.
// An asynchronous painter sends draws and events to the main thread through DoSynchronize.
// DoOnTerminate unregisters it, which is what the stopping methods wait for while they keep
// serving synchronized calls. FCallingPainters lists painters whose call is running, so a handler
// that stops the play does not wait for itself.
bool Has(TGIFDrawOptions Options, TGIFDrawOption Option) { return Options & GIFOption(Option); }

// A bitmap of the rectangle's size holding the canvas's pixels under it.
std::unique_ptr<TBitmap> CopyOfCanvas(TCanvas* ACanvas, const TRect& Rect, TColor Brush) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(plat::pf24bit);
  b->SetSize(Rect.Width(), Rect.Height());
  b->GetCanvas()->SetCopyMode(plat::cmSrcCopy);
  b->GetCanvas()->GetBrush()->SetColor(Brush);
  b->GetCanvas()->CopyRect(TRect(0, 0, Rect.Width(), Rect.Height()), ACanvas, Rect);
  return b;
}

// Holds the painter list locked for a scope and gives access to its items. Not copyable, since a
// copy would unlock a second time.
struct ListLock {
  plat::TThreadList* List;
  std::vector<void*>* Items;
  explicit ListLock(plat::TThreadList* l) : List(l), Items(l->LockList()) {}
  ~ListLock() { List->UnlockList(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};
}  // namespace

// ---------------------------------------------------------------------------
// The painter

TGIFPainter::TGIFPainter(TGIFImage* Image, TCanvas* ACanvas, const TRect& Rect, TGIFDrawOptions Options)
    : FImage(Image), FCanvas(ACanvas), FRect(Rect), FDrawOptions(Options) {
  Init();
}

// Painter is the address of a variable that tracks this painter. It is set here and reset by
// DoOnTerminate, so it does not go on pointing at a painter that has ended.
TGIFPainter::TGIFPainter(PGIFPainter Painter, TGIFImage* Image, TCanvas* ACanvas, const TRect& Rect,
                         TGIFDrawOptions Options)
    : TGIFPainter(Image, ACanvas, Rect, Options) {
  PainterRef = Painter;
  if (Painter) *Painter = this;
}

void TGIFPainter::Init() {
  // An asynchronous painter deletes itself when its thread ends; a synchronous one is owned and
  // deleted by InternalPaint.
  SetFreeOnTerminate(GetAsync());
  OnTerminate = [this](plat::TThread*) { DoOnTerminate(); };
  FAnimationSpeed = FImage->GetAnimationSpeed();
  TGIFImageList* frames = FImage->GetImages();
  if (GetAsync() && Has(FDrawOptions, goAnimate) && frames->Count() > 1 && FAnimationSpeed >= 0)
    FEventHandle = plat::CreateEvent(nullptr, plat::FALSE_, plat::FALSE_, nullptr);
  TColor c = FImage->GetDrawBackgroundColor();
  if (c == plat::clNone) c = FImage->GetGlobalColorMap()->GetCount() > 0 ? FImage->GetBackgroundColor() : plat::clWindow;
  // System colours such as clWindow are resolved to a real RGB value once, for all later fills.
  FBackgroundColor = TColor(plat::ColorToRGB(c));
  // Finds out whether frames must be composed off screen: some frame is cleared after display, or
  // restores what was under it, or the picture is cleared at each loop.
  bool background = Has(FDrawOptions, goClearOnLoop), previous = false;
  for (int i = 0; i < frames->Count(); ++i)
    if (TGIFGraphicControlExtension* gce = frames->GetImage(i)->GetGraphicControlExtension()) {
      background = background || gce->GetDisposal() == dmBackground;
      previous = previous || gce->GetDisposal() == dmPrevious;
    }
  if (Has(FDrawOptions, goValidateCanvas) && FCanvas) ValidateDC = FCanvas->GetHandle();
  // Without buffers Run uses DoPaint, which itself returns when there is no canvas.
  if (!FCanvas || FRect.IsEmpty()) return;
  // What the canvas showed before the first frame. With transparency a cleared area must show this
  // again rather than a flat colour.
  if (background && Has(FDrawOptions, goTransparent)) Background = CopyOfCanvas(FCanvas, FRect, FBackgroundColor);
  // BackupBuffer collects the picture from frame to frame; FrameBuffer is scratch space for a
  // dmPrevious frame. If no frame needs them, drawing goes straight to the canvas.
  if (background || previous) {
    BackupBuffer = CopyOfCanvas(FCanvas, FRect, FBackgroundColor);
    FrameBuffer = CopyOfCanvas(FCanvas, FRect, FBackgroundColor);
  }
}

TGIFPainter::~TGIFPainter() {
  // Never raises: an error of the loop went to the caller or the image.
  if (FEventHandle) plat::CloseHandle(FEventHandle);
}

// No effect on a synchronous painter, which has no thread; RunHere does its play.
void TGIFPainter::Start() {
  if (GetAsync()) plat::TThread::Start();
}

// Asks the play to end but does not wait for it. A synchronous play sees the flag in its own
// loops; a thread may first have to be woken.
void TGIFPainter::Stop() {
  Terminate();
  if (!GetAsync()) return;
  if (FEventHandle) plat::SetEvent(FEventHandle);
  // A thread of low priority could otherwise keep those who wait for its end waiting long.
  SetPriority(tpNormal);
  // A suspended thread would not get to see the flag.
  if (GetSuspended()) Resume();
}

void TGIFPainter::Restart() {
  DoRestart = true;
  if (GetAsync() && GetSuspended()) Resume();
}

void TGIFPainter::SetAnimationSpeed(int Value) {
  // Percent of the normal speed: 200 halves the waits, 0 holds the play.
  Value = std::clamp(Value, 0, 1000);
  if (Value == FAnimationSpeed) return;
  FAnimationSpeed = Value;
  // The event ends a wait in progress, an endless one at speed 0 included. A play without an event
  // can only be moved by a restart from the first frame.
  if (FEventHandle)
    plat::SetEvent(FEventHandle);
  else
    DoRestart = true;
}

// Values out of range are ignored. A value set from OnAfterPaint picks the frame that Run shows
// next.
void TGIFPainter::SetActiveImage(int Value) {
  if (FImage && Value >= 0 && Value < FImage->GetImages()->Count()) FActiveImage = Value;
}

void TGIFPainter::DoSynchronize(const std::function<void()>& Method) {
  if (Terminated()) return;
  if (!GetAsync()) {
    Method();
    return;
  }
  // Synchronize returns after the call has run, so Method can be captured by reference.
  Synchronize([this, &Method] {
    // Stopped while the call waited for the main thread: nothing more.
    if (Terminated() || !FImage) return;
    FImage->FCallingPainters.push_back(this);
    // Takes the entry off again even if Method throws. If the painter was parted from its image
    // meanwhile, FImage is null and the list must not be touched.
    struct Pop {
      TGIFPainter* P;
      ~Pop() {
        if (!P->FImage) return;
        auto& v = P->FImage->FCallingPainters;
        v.erase(std::find(v.begin(), v.end(), P));
      }
    } pop{this};
    Method();
  });
}

void TGIFPainter::Fire(const plat::TNotifyEvent& Event) {
  if (Event) DoSynchronize([this, &Event] { Event(this); });
}

// No exception may leave the thread function, so it is stored: DoOnTerminate hands it to the
// image, or InternalPaint throws it again in the caller.
void TGIFPainter::Execute() {
  try {
    Run();
  } catch (...) {
    Terminate();
    ExceptObject = std::current_exception();
  }
}

// Does in the caller's thread what the thread would do: the play, then the clean-up.
void TGIFPainter::RunHere() {
  Execute();
  DoOnTerminate();
}

void TGIFPainter::Run() {
  const bool async = GetAsync();
  DoRestart = true;
  while (DoRestart && !Terminated()) {
    FActiveImage = 0;
    Fire(OnStartPaint);
    FStarted = false;
    DoRestart = false;
    // A timeout of 0 lets a thread show its first frame at once; 1 sends a synchronous play
    // through a short wait that serves the message queue. A loop count of 1 means a single pass
    // unless an extension says otherwise.
    int loopCounter = 1, loopPoint = 0, timeout = async ? 0 : 1, correction = 0;
    bool loopSeen = false;
    OldDisposal = dmNoDisposal;
    DWORD tick = plat::timeGetTime();
    do {
      if ((loopCounter == 0 && !Has(FDrawOptions, goLoopContinously)) || Terminated() || DoRestart) break;
      FActiveImage = loopPoint;
      // FStarted is still false in the first pass, so OnLoop fires from the second pass on.
      if (FStarted) Fire(OnLoop);
      do {
        int index = FActiveImage;
        // Checked anew for each frame, as handlers may change the frame list or the index. Passing
        // the last frame ends the pass here.
        if (Terminated() || DoRestart || !FImage || index < 0 || index >= FImage->GetImages()->Count()) break;
        TGIFSubImage* frame = FImage->GetImages()->GetImage(index);
        if (frame->GetEmpty()) break;
        Pace(frame, timeout, tick, correction);
        if (Terminated() || DoRestart) break;
        Fire(OnPaint);
        if (Terminated()) break;
        // Before drawing, because the frame's own disposal decides where DoPaintFrame draws it.
        ReadExtensions(frame, loopSeen, loopCounter, loopPoint);
        if (BackupBuffer)
          DoSynchronize([this] { DoPaintFrame(); });
        else
          DoSynchronize([this] { DoPaint(); });
        OldDisposal = Disposal;
        if (Terminated()) break;
        timeout = GIFDefaultDelay;
        TGIFGraphicControlExtension* gce = frame->GetGraphicControlExtension();
        if (gce && gce->GetDelay() != 0) {
          timeout = std::max<int>(gce->GetDelay(), GIFMinimumDelay);
          if (!async) timeout = std::min(timeout, GIFMaximumDelay);
        }
        // Read again because OnPaint may have moved ActiveImage, and the drawing methods go by
        // that index.
        index = FActiveImage;
        Fire(OnAfterPaint);
        if (Terminated()) break;
        // A handler that moved ActiveImage chose the next frame itself.
        if (FActiveImage == index) FActiveImage = index + 1;
      } while (Has(FDrawOptions, goAnimate));
      // A loop count of 3, read during the first pass, drops to 2 at its end and allows two more
      // passes, three in all. -1 is not counted down and so runs endlessly.
      if (loopCounter > 0) --loopCounter;
    } while (Has(FDrawOptions, goAnimate) && Has(FDrawOptions, goLoop));
  }
  FActiveImage = -1;
  // Reached with the index at -1. After Stop nothing is fired, since DoSynchronize returns once
  // the painter is terminated.
  Fire(OnEndPaint);
}

// The wait belongs to the frame drawn before: its delay, scaled by the speed,
// less half of the time spent since the last tick beyond the last wait.
void TGIFPainter::Pace(TGIFSubImage* Frame, int& Timeout, DWORD& Tick, int& Correction) {
  if (Timeout < 1) {
    plat::Sleep(0);
    return;
  }
  // The next frame is rendered before the wait (on the main thread, where
  // the frame's bitmap and its events live).
  DoSynchronize([Frame] { Frame->GetBitmap(); });
  DWORD now = plat::timeGetTime();
  const int speed = FAnimationSpeed;  // read once: a change meanwhile never divides by 0
  bool endless = false;
  if (speed == 0) {
    // A thread waits on its event until Stop or a new speed arrives; a synchronous play takes the
    // longest delay instead, so that it still ends.
    if (GetAsync())
      endless = true;
    else
      Timeout = GIFMaximumDelay * GIFDelayExp;
  } else {
    // With a delay of 100 ms, a last wait of 100 and 140 ms elapsed, spent is (140 - 100) / 2 = 20
    // and 80 ms remain; speed 200 makes that 40. An early tick gives a negative value and
    // lengthens the wait. The DWORD subtraction stays right when the timer wraps round.
    long long spent = (static_cast<long long>(DWORD(now - Tick)) - Correction) / 2;
    long long ms = static_cast<long long>(Timeout) * GIFDelayExp - spent;
    ms = std::clamp<long long>(ms, -(1LL << 30), 1LL << 30);
    Timeout = plat::MulDiv(int(ms), 100, speed);
    // The wait asked for, so that the next round counts just the time beyond it.
    Correction = Timeout;
  }
  Tick = now;
  if (!GetAsync()) {
    WaitSynchronous(Timeout);
  } else if (Timeout > 0 || endless) {
    DWORD r = plat::WaitForSingleObject(FEventHandle, endless ? plat::INFINITE : DWORD(Timeout));
    if (r != plat::WAIT_TIMEOUT) {
      // Woken by Stop or a new speed.
      Correction = 0;
      Tick = plat::timeGetTime();
    }
  }
}

void TGIFPainter::WaitSynchronous(int Timeout) {
  // At least one round, so the queue is served even when the play is running late.
  Timeout = std::max(Timeout, 1);
  while (Timeout > 0 && !Terminated() && !DoRestart) {
    DWORD before = plat::timeGetTime();
    // Slices of at most 100 ms keep the caller responsive: a wait of 250 takes about 100, 100 and
    // 50. The time really slept is subtracted, as Sleep may take longer than asked.
    plat::Sleep(DWORD(std::min(Timeout, 100)));
    Timeout -= int(DWORD(plat::timeGetTime() - before));
    // The caller's queue stays served while it waits.
    plat::MSG msg;
    while (!Terminated() && !DoRestart && plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
      if (msg.message == plat::WM_QUIT) {
        // PeekMessage has removed the quit message, so it is posted again for the caller's own
        // message loop.
        plat::PostQuitMessage(int(msg.wParam));
        Terminate();
        break;
      }
      plat::TranslateMessage(&msg);
      plat::DispatchMessage(&msg);
    }
  }
}

void TGIFPainter::ReadExtensions(TGIFSubImage* Frame, bool& LoopSeen, int& LoopCounter, int& LoopPoint) {
  Disposal = dmNoDisposal;
  TGIFExtensionList* list = Frame->GetExtensions();
  for (int i = 0; i < list->Count(); ++i) {
    TGIFExtension* e = list->GetExtension(i);
    if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(e)) {
      // Only the first loop extension of a play counts. Reading it again in each pass would reset
      // the counter and the loop would not end.
      if (LoopSeen) continue;
      LoopSeen = true;
      LoopCounter = loop->GetLoops();
      // A count of 0 means endless for a thread. A synchronous play would block its caller for
      // ever, so it stops after one pass unless goLoopContinously is set.
      if ((GetAsync() && LoopCounter == 0) || Has(FDrawOptions, goLoopContinously)) LoopCounter = -1;
      // Later passes start at the frame that carries the extension, not necessarily at frame 0.
      LoopPoint = FActiveImage;
    } else if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(e)) {
      // Values above dmPrevious are treated as no disposal.
      Disposal = gce->GetDisposal() <= dmPrevious ? gce->GetDisposal() : dmNone;
    }
  }
}

void TGIFPainter::DoPaint() {
  if (!FImage || !FCanvas) return;
  int index = FActiveImage;
  if (index < 0 || index >= FImage->GetImages()->Count()) return;
  FImage->GetImages()->GetImage(index)->Draw(FCanvas, FRect, Has(FDrawOptions, goTransparent),
                                             Has(FDrawOptions, goTile));
  FStarted = true;
}

void TGIFPainter::DoPaintFrame() {
  if (!FImage || !FCanvas) return;
  // A destination device context that has gone away ends the play.
  if (Has(FDrawOptions, goValidateCanvas) && plat::GetObjectType(reinterpret_cast<plat::HGDIOBJ>(ValidateDC)) == 0) {
    Terminate();
    return;
  }
  int index = FActiveImage;
  if (index < 0 || index >= FImage->GetImages()->Count()) return;
  TGIFSubImage* frame = FImage->GetImages()->GetImage(index);
  // The buffers have the size of the target rectangle but start at 0,0.
  const TRect whole(0, 0, FRect.Width(), FRect.Height());
  const bool firstClear = Has(FDrawOptions, goClearOnLoop) && index == 0;
  // The usual case: the frame is added to the collected picture, which is then copied to the
  // canvas as a whole.
  TBitmap* buffer = BackupBuffer.get();
  TCanvas* target = buffer->GetCanvas();
  TRect targetRect = whole;
  bool composed = true;
  bool copyToFrameBuffer = false;
  // A dmPrevious frame must leave no trace in BackupBuffer, since the next frame builds on the
  // picture from before it.
  if (Disposal == dmPrevious) {
    // The last frame stayed in place, so the canvas already equals BackupBuffer and can be drawn
    // on directly. Otherwise the canvas still shows something the buffer no longer holds, and the
    // frame is composed in FrameBuffer.
    if (OldDisposal == dmNone || OldDisposal == dmNoDisposal) {
      target = FCanvas;
      targetRect = FRect;
      composed = false;
    } else {
      buffer = FrameBuffer.get();
      target = buffer->GetCanvas();
      copyToFrameBuffer = true;
    }
  }
  plat::HDC dc = FCanvas->GetHandle();
  HPALETTE palette = frame->GetPalette();
  if (!palette) palette = HPALETTE(plat::GetStockObject(plat::DEFAULT_PALETTE));
  HPALETTE oldPalette = plat::SelectPalette(dc, palette, plat::FALSE_);
  plat::RealizePalette(dc);
  // Comes before the copy to FrameBuffer, so that the copy starts from the cleared picture too.
  if (firstClear) RestoreBackground(BackupBuffer.get(), frame);
  if (copyToFrameBuffer) FrameBuffer->GetCanvas()->CopyRect(whole, BackupBuffer->GetCanvas(), whole);
  frame->Draw(target, targetRect, Has(FDrawOptions, goTransparent), Has(FDrawOptions, goTile));
  if (composed) {
    FCanvas->SetCopyMode(plat::cmSrcCopy);
    FCanvas->CopyRect(FRect, buffer->GetCanvas(), whole);
  }
  if (oldPalette) plat::SelectPalette(dc, oldPalette, plat::FALSE_);
  // After the copy to the canvas: the frame stays visible for its delay, and the cleared area
  // appears with the next frame.
  if (Disposal == dmBackground) RestoreBackground(BackupBuffer.get(), frame);
  FStarted = true;
}

void TGIFPainter::RestoreBackground(TBitmap* Target, TGIFSubImage* Frame) {
  TCanvas* canvas = Target->GetCanvas();
  const TRect whole(0, 0, FRect.Width(), FRect.Height());
  auto restore = [&](const TRect& r) {
    if (Has(FDrawOptions, goTransparent) && Background) {
      canvas->CopyRect(r, Background->GetCanvas(), r);
    } else {
      canvas->GetBrush()->SetColor(FBackgroundColor);
      canvas->GetBrush()->SetStyle(plat::bsSolid);
      canvas->FillRect(r);
    }
  };
  if (!Has(FDrawOptions, goTile)) {
    // The frame's place within the scaled picture, in buffer coordinates.
    restore(Frame->ScaleRect(whole));
    return;
  }
  // At least 1, as a step of 0 would not end the loops. An image 100 wide with the frame at 10 is
  // cleared at x = 10, 110 and 210 in a target 250 wide. Tiles are not scaled.
  const int stepX = std::max(FImage->GetWidth(), 1), stepY = std::max(FImage->GetHeight(), 1);
  for (int x = Frame->GetLeft(); x < whole.Right; x += stepX)
    for (int y = Frame->GetTop(); y < whole.Bottom; y += stepY)
      restore(TRect(x, y, x + Frame->GetWidth(), y + Frame->GetHeight()));
}

void TGIFPainter::DoOnTerminate() {
  if (TGIFImage* image = FImage) {
    {
      ListLock lock(image->FPainters.get());
      // The variable may already track a newer painter, which must not be lost.
      if (PainterRef && *PainterRef == this) *PainterRef = nullptr;
    }
    image->FPainters->Remove(static_cast<TGIFPainter*>(this));
    // An asynchronous painter's error waits for the next call that stops or
    // waits for painters; a synchronous one's leaves Paint or Draw.
    if (ExceptObject && GetAsync() && !image->FPainterError) image->FPainterError = ExceptObject;
  }
  // From here on the painting methods find no image and return at once.
  FImage = nullptr;
  PainterRef = nullptr;
  BackupBuffer.reset();
  FrameBuffer.reset();
  Background.reset();
  if (FEventHandle) plat::CloseHandle(FEventHandle);
  // Cleared so that the destructor does not close the handle a second time.
  FEventHandle = nullptr;
}

// ---------------------------------------------------------------------------
// The image's paint control

TGIFPainter* TGIFImage::InternalPaint(PGIFPainter Painter, TCanvas* ACanvas, const TRect& Rect,
                                      TGIFDrawOptions Options) {
  TGIFPainter* p = nullptr;
  {
    ListLock lock(FPainters.get());
    // Nothing to draw: the tracking variable is cleared as well, so the caller finds no painter
    // there.
    if (GetEmpty() || Rect.IsEmpty() || !ACanvas) {
      if (Painter) *Painter = nullptr;
      return nullptr;
    }
    // A single frame needs neither thread nor animation and is drawn within this call.
    if (FImages->Count() == 1) Options = TGIFDrawOptions(Options & ~(GIFOption(goAsync) | GIFOption(goAnimate)));
    p = new TGIFPainter(Painter, this, ACanvas, Rect, Options);
    lock.Items->push_back(static_cast<TGIFPainter*>(p));
    // The handlers are copied now; replacing them on the image later does not affect this play.
    p->OnStartPaint = OnStartPaint;
    p->OnPaint = OnPaint;
    p->OnAfterPaint = OnAfterPaint;
    p->OnLoop = OnLoop;
    p->OnEndPaint = OnEndPaint;
    if (p->GetAsync()) {
      // Returned without being started: the caller does that once handlers and priority are in
      // place.
      p->SetPriority(FThreadPriority);
      return p;
    }
  }
  // Synchronous: the whole play runs here; the painter ends with it.
  std::unique_ptr<TGIFPainter> owned(p);
  owned->RunHere();
  if (owned->ExceptObject) std::rethrow_exception(owned->ExceptObject);
  return nullptr;
}

// Returns null if the play was synchronous, and so is already over, or if there was nothing to
// draw.
TGIFPainter* TGIFImage::Paint(TCanvas* ACanvas, const TRect& Rect, TGIFDrawOptions Options) {
  TGIFPainter* p = InternalPaint(nullptr, ACanvas, Rect, Options);
  if (p) p->Start();
  return p;
}

void TGIFImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  // Keeps out nested calls, for instance when a handler of this play makes the owner repaint.
  if (IsDrawing || GetEmpty() || !ACanvas) return;
  // Event handlers run below may free the image: after each such call only
  // the token says whether its members are still there, and the painter
  // list, held here, stays until its lock is released.
  const std::shared_ptr<bool> alive = FAlive;
  const std::shared_ptr<plat::TThreadList> painters = FPainters;
  IsDrawing = true;
  struct Reset {
    const std::shared_ptr<bool>& Alive;
    bool& Flag;
    ~Reset() {
      if (*Alive) Flag = false;
    }
  } reset{alive, IsDrawing};
  // Without animation the first frame is drawn straight to the canvas, and no painter is made.
  if (FImages->Count() == 1 || !Has(FDrawOptions, goAnimate)) {
    FImages->GetImage(0)->Draw(ACanvas, Rect, Has(FDrawOptions, goTransparent), Has(FDrawOptions, goTile));
    return;
  }
  const bool direct = Has(FDrawOptions, goDirectDraw);
  // Without direct drawing an existing bitmap is the one being played into, or a cached one, and
  // only has to be copied below.
  if (!FBitmap || direct) {
    ListLock lock(painters.get());
    // The same play already runs on this canvas and rectangle; starting anew would throw it back
    // to the first frame at every repaint.
    if (FDrawPainter && FDrawPainter->FCanvas == ACanvas && FDrawPainter->FRect == Rect) return;
    StopDraw();
    if (!*alive) return;
    TCanvas* target = ACanvas;
    TRect targetRect = Rect;
    if (!direct) {
      // The play goes into the image's bitmap, over what the canvas shows.
      TBitmap* b = NewBitmap();
      targetRect = TRect(0, 0, b->GetWidth(), b->GetHeight());
      // Transparent parts of the frames then show the canvas's own content.
      b->GetCanvas()->CopyRect(targetRect, ACanvas, Rect);
      target = b->GetCanvas();
    }
    InternalPaint(&FDrawPainter, target, targetRect, FDrawOptions);
    if (!*alive) return;
    // Still set just for an asynchronous painter; a synchronous one has ended by now and cleared
    // it.
    if (TGIFPainter* p = FDrawPainter) {
      p->Start();
      if (!direct)
        WaitForPainters([&alive, this, p] {
          return !*alive || FDrawPainter != p || p->GetTerminated() || p->GetStarted();
        });
      if (!*alive) return;
    }
    RaisePainterError();
    if (direct) return;
  }
  if (direct) return;
  TBitmap* bitmap = FBitmap ? FBitmap.get() : GetBitmap();
  if (!bitmap) return;
  if (!Has(FDrawOptions, goTile)) {
    ACanvas->StretchDraw(Rect, bitmap);
    return;
  }
  const int stepX = std::max(GetWidth(), 1), stepY = std::max(GetHeight(), 1);
  for (int x = Rect.Left; x < Rect.Right; x += stepX)
    for (int y = Rect.Top; y < Rect.Bottom; y += stepY)
      ACanvas->StretchDraw(TRect(x, y, x + bitmap->GetWidth(), y + bitmap->GetHeight()), bitmap);
}

void TGIFImage::WaitForPainters(const std::function<bool()>& Done) {
  // Serves the synchronized calls while waiting. The painters block in Synchronize until this
  // thread runs their calls, so a plain wait would hang both sides.
  while (!Done()) {
    if (plat::CheckSynchronize()) continue;
    // Nothing can ever arrive: stop waiting rather than hang.
    if (!plat::WaitForSynchronize(-1)) break;
  }
}

void TGIFImage::RaisePainterError() {
  if (!FPainterError) return;
  std::exception_ptr e = FPainterError;
  // Cleared before throwing, so an error is reported once.
  FPainterError = nullptr;
  std::rethrow_exception(e);
}

bool TGIFImage::IsCalling(TGIFPainter* Painter) const {
  return std::find(FCallingPainters.begin(), FCallingPainters.end(), Painter) != FCallingPainters.end();
}

// Waits for each thread to end (its painter is gone by then) and closes the handles.
void TGIFImage::JoinThreads(const std::vector<HANDLE>& Threads) {
  for (HANDLE h : Threads) {
    try {
      plat::WaitForSingleObject(h, plat::INFINITE);
    } catch (const plat::EInvalidOperation&) {
      // A thread that can never end is left alone rather than waited for.
    }
    plat::CloseHandle(h);
  }
}

void TGIFImage::StopDraw() {
  TGIFPainter* p = nullptr;
  std::vector<HANDLE> thread;
  {
    ListLock lock(FPainters.get());
    p = FDrawPainter;
    // The painter frees itself when its thread ends, so the handle is duplicated under the lock,
    // before Stop, to remain usable for the join.
    if (p && p->GetAsync() && !IsCalling(p)) thread.push_back(plat::DuplicateHandle(p->GetHandle()));
    if (p) p->Stop();
  }
  if (!thread.empty()) {
    // Other painters' handlers run meanwhile and may free the image.
    const std::shared_ptr<bool> alive = FAlive;
    WaitForPainters([&alive, this, p] { return !*alive || FDrawPainter != p; });
    JoinThreads(thread);
    if (!*alive) return;
  }
  // After the wait, as the bitmap may be the canvas the painter was drawing on.
  FreeBitmap();
  RaisePainterError();
}

void TGIFImage::ListChanging() {
  {
    ListLock lock(FPainters.get());
    // With no painter at work only the cached bitmap is out of date.
    if (lock.Items->empty()) {
      FreeBitmap();
      return;
    }
  }
  // Outside the lock's scope. An error of a painter is kept for the next call that raises it, so
  // changing the list does not fail because of it.
  StopPainters(peKeep);
}

void TGIFImage::StopPainters(TPainterError Error) {
  // Handles of the threads to join: each outlives its painter.
  std::vector<HANDLE> threads;
  {
    ListLock lock(FPainters.get());
    // Newest first. Synchronous painters get the stop request too, though their end is not waited
    // for here.
    for (auto it = lock.Items->rbegin(); it != lock.Items->rend(); ++it) {
      auto* p = static_cast<TGIFPainter*>(*it);
      if (p->GetAsync() && !IsCalling(p)) threads.push_back(plat::DuplicateHandle(p->GetHandle()));
      p->Stop();
    }
  }
  // Synchronous painters end in their callers up the stack, as does an
  // asynchronous one whose call runs now; every other one is waited for.
  WaitForPainters([this] {
    // Locked for each check and released in between, so that ending painters can take themselves
    // off the list.
    ListLock lock(FPainters.get());
    for (void* item : *lock.Items) {
      auto* p = static_cast<TGIFPainter*>(item);
      if (p->GetAsync() && !IsCalling(p)) return false;
    }
    return true;
  });
  // Off the list does not yet mean the thread has finished, so the threads themselves are waited
  // for too.
  JoinThreads(threads);
  FreeBitmap();
  if (Error == peRaise)
    RaisePainterError();
  else if (Error == peDrop)
    FPainterError = nullptr;
}

// May throw an error left by an earlier play. Callers that stop painting first, like the
// optimisers, then leave the image unchanged.
void TGIFImage::PaintStop() { StopPainters(peRaise); }

void TGIFImage::PaintStart() {
  ListLock lock(FPainters.get());
  for (void* item : *lock.Items) static_cast<TGIFPainter*>(item)->Start();
}

// Synchronous painters are passed over: they have no thread of their own to suspend.
void TGIFImage::PaintPause() {
  ListLock lock(FPainters.get());
  for (void* item : *lock.Items)
    if (auto* p = static_cast<TGIFPainter*>(item); p->GetAsync()) p->Suspend();
}

void TGIFImage::PaintResume() {
  ListLock lock(FPainters.get());
  for (void* item : *lock.Items)
    if (auto* p = static_cast<TGIFPainter*>(item); p->GetAsync()) p->Resume();
}

// Reaches synchronous painters as well, since their loops also check DoRestart.
void TGIFImage::PaintRestart() {
  ListLock lock(FPainters.get());
  for (void* item : *lock.Items) static_cast<TGIFPainter*>(item)->Restart();
}

}  // namespace velt
