// Demo host: a form with a control that paints shapes and text, follows the
// arrow keys and the mouse with a marker, shows typed text and blinks a
// caret on a timer. Headless by default: it plays a fixed sequence of input
// and writes a PNG of the form. With --window it opens a real X11 window.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/X11Host.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

constexpr int kCell = 40;
constexpr int kCols = 8;
constexpr int kRows = 5;

class DemoBoard : public TCustomControl {
 public:
  explicit DemoBoard(TComponent* owner) : TCustomControl(owner), FTimer(std::make_unique<TTimer>(this)) {
    SetBounds(10, 10, kCols * kCell + 1, kRows * kCell + 60);
    SetTabStop(true);
    SetCursor(crCross);
    ControlStyle().Include(csOpaque);
    SetDoubleBuffered(true);
    FTimer->SetInterval(500);
    FTimer->OnTimer = [this](TObject*) {
      FCaretOn = !FCaretOn;
      ++FTicks;
      Invalidate();
    };
  }

  int Ticks() const { return FTicks; }

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.ExStyle |= WS_EX_CLIENTEDGE;
  }

  void Paint() override {
    TCanvas* c = GetCanvas();
    TRect all = GetClientRect();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(all);
    // The board.
    c->GetPen()->SetColor(clSilver);
    for (int i = 0; i <= kCols; ++i) {
      c->MoveTo(i * kCell, 0);
      c->LineTo(i * kCell, kRows * kCell);
    }
    for (int j = 0; j <= kRows; ++j) {
      c->MoveTo(0, j * kCell);
      c->LineTo(kCols * kCell, j * kCell);
    }
    // A few shapes.
    c->GetPen()->SetColor(clNavy);
    c->GetBrush()->SetColor(static_cast<TColor>(0xFFE0C0));
    c->Ellipse(kCell * 5 + 4, 4, kCell * 6 - 4, kCell - 4);
    c->GetBrush()->SetColor(static_cast<TColor>(0xC0FFC0));
    c->Rectangle(kCell * 6 + 4, 4, kCell * 8 - 4, kCell - 4);
    // The marker.
    TRect m(FMarker.X * kCell + 3, FMarker.Y * kCell + 3, (FMarker.X + 1) * kCell - 2, (FMarker.Y + 1) * kCell - 2);
    c->GetBrush()->SetColor(Focused() ? clRed : clMaroon);
    c->GetPen()->SetColor(clBlack);
    c->Ellipse(m);
    // Texts.
    c->GetBrush()->SetStyle(bsClear);
    c->GetFont()->SetName(u"WenQuanYi Micro Hei");
    c->GetFont()->SetSize(11);
    c->GetFont()->SetColor(clBlack);
    c->TextOut(4, kRows * kCell + 6, u"表格演示 — 方向键移动, 点击定位");
    UnicodeString line = u"输入: " + FTyped;
    c->GetFont()->SetColor(clBlue);
    c->TextOut(4, kRows * kCell + 30, line);
    if (FCaretOn && Focused()) {
      int w = c->TextWidth(line);
      c->GetPen()->SetColor(clBlue);
      c->MoveTo(5 + w, kRows * kCell + 31);
      c->LineTo(5 + w, kRows * kCell + 48);
    }
    c->GetBrush()->SetStyle(bsSolid);
  }

  void KeyDown(WORD& key, TShiftState shift) override {
    TPoint old = FMarker;
    switch (key) {
      case VK_LEFT: FMarker.X = std::max(0, FMarker.X - 1); break;
      case VK_RIGHT: FMarker.X = std::min(kCols - 1, FMarker.X + 1); break;
      case VK_UP: FMarker.Y = std::max(0, FMarker.Y - 1); break;
      case VK_DOWN: FMarker.Y = std::min(kRows - 1, FMarker.Y + 1); break;
      default: TCustomControl::KeyDown(key, shift); return;
    }
    if (FMarker != old) Invalidate();
    key = 0;
  }

  void KeyPress(WideChar& key) override {
    if (key == u'\b') {
      if (!FTyped.empty()) FTyped.pop_back();
    } else if (key >= u' ') {
      FTyped += key;
    }
    Invalidate();
    TCustomControl::KeyPress(key);
  }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    if (!Focused() && CanFocus()) SetFocus();
    if (button == mbLeft && x >= 0 && y >= 0 && x < kCols * kCell && y < kRows * kCell) {
      FMarker = TPoint(x / kCell, y / kCell);
      Invalidate();
    }
    TCustomControl::MouseDown(button, shift, x, y);
  }

  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    }
    if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS) Invalidate();
    TCustomControl::Dispatch(m);
  }

 private:
  std::unique_ptr<TTimer> FTimer;
  TPoint FMarker{0, 0};
  UnicodeString FTyped;
  bool FCaretOn = true;
  int FTicks = 0;
};

class DemoForm : public TForm {
 public:
  explicit DemoForm(TComponent* owner) : TForm(owner) {
    SetText(u"Velt 演示");
    SetBounds(80, 60, kCols * kCell + 25, kRows * kCell + 85);
    Board = new DemoBoard(this);
    Board->SetParent(this);
  }
  DemoBoard* Board;
};

int RunHeadless(const std::string& out) {
  DemoForm* form = Application->CreateForm<DemoForm>();
  form->Show();
  HeadlessHost::RunUntilIdle();
  DemoBoard* b = form->Board;
  HeadlessHost::Click(b, 3 * kCell + 10, 2 * kCell + 10);  // marker to (3, 2)
  HeadlessHost::KeyPress(VK_RIGHT);
  HeadlessHost::KeyPress(VK_RIGHT);
  HeadlessHost::KeyPress(VK_DOWN);  // marker to (5, 3)
  HeadlessHost::TypeText(u"Hello 世界");
  HeadlessHost::AdvanceTime(1000);  // the caret blinks twice: on again
  std::filesystem::path p(out);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  HeadlessHost::SavePng(form, out);
  std::printf("velt_demo: timer ticks %d, PNG written to %s\n", b->Ticks(), std::filesystem::absolute(p).c_str());
  delete form;
  return 0;
}

int RunWindow() {
  if (!X11Host::Available()) {
    std::fprintf(stderr, "velt_demo: --window needs an X display, and none can be opened (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 2;
  }
  X11Host host;
  host.Install();
  Application->CreateForm<DemoForm>();
  Application->Run();
  host.Uninstall();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  bool window = false;
  std::string out = "out/demo.png";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0)
      window = true;
    else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out = argv[++i];
    else {
      std::fprintf(stderr, "usage: velt_demo [--window] [--out file.png]\n");
      return 2;
    }
  }
  try {
    return window ? RunWindow() : RunHeadless(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velt_demo: %s\n", e.what());
    return 1;
  }
}
