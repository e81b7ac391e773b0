#pragma once
// The X11 host: top-level windows shown as real X windows (Xlib with Cairo's
// Xlib surface), X events turned into input, timers on real time.

#include <map>
#include <memory>
#include <string>

#include "platform/windows/WinApi.h"

namespace plat {

class X11Host : public IWindowHost {
 public:
  // Opens the display (null: $DISPLAY). Raises EOSError with the reason when
  // there is none.
  explicit X11Host(const char* displayName = nullptr);
  ~X11Host() override;
  X11Host(const X11Host&) = delete;
  X11Host& operator=(const X11Host&) = delete;

  // Whether a display can be opened (null: $DISPLAY).
  static bool Available(const char* displayName = nullptr);
  // Makes this the window system's host (and the clock real time); Uninstall
  // goes back to headless.
  void Install();
  void Uninstall();

  // The X window showing a top-level window (0 when not shown).
  unsigned long XWindowOf(HWND h) const;
  void* GetDisplay() const { return FDisplay; }
  // Reads back the pixels of the shown window (XGetImage), 0x00RRGGBB.
  long long ScreenPixel(HWND h, int x, int y);

  void WindowCreated(HWND) override {}
  void WindowDestroyed(HWND h) override;
  void WindowShown(HWND h, bool shown) override;
  void WindowMoved(HWND h) override;
  void WindowTextChanged(HWND h) override;
  // Shapes the X window by the window region (the shape extension).
  void WindowShaped(HWND h) override;
  void CursorChanged(HCURSOR cursor) override;
  void PollEvents() override;
  void Present() override;
  bool WaitForEvents(long long timeoutMs) override;
  int ShowMessageBox(HWND owner, const UnicodeString& text, const UnicodeString& caption, UINT flags) override;
  // Runs the desktop opener (xdg-open) with the text as its one argument.
  bool OpenDocument(const UnicodeString& file) override;

 private:
  struct Win;
  void HandleEvent(void* event);
  void PresentWindow(HWND h);
  Win* FindByX(unsigned long xw);
  void EnsureWindow(HWND h);

  void* FDisplay = nullptr;
  void* FIM = nullptr;
  unsigned long FWmDeleteWindow = 0;
  std::map<HWND, std::unique_ptr<Win>> FWindows;
  bool FInstalled = false;
};

}  // namespace plat
