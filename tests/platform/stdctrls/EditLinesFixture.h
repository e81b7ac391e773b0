#pragma once
// What the tests of the edit control's long and mixed lines share: a host
// window to put edits in, lines made of a repeated word, and the pixels a
// window shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/stdctrls/EditText.h"
#include "platform/windows/WinApi.h"

namespace plat::edit_lines {

class EditLinesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    RegisterStandardClasses();
    parent = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 700, 400, nullptr, nullptr);
  }
  void TearDown() override { ResetWindowSystem(); }

  // `word` repeated and cut to `length` units.
  static std::u16string Repeated(const std::u16string& word, std::size_t length) {
    std::u16string s;
    while (s.size() < length) s += word;
    s.resize(length);
    return s;
  }
  // The window's pixels as composed on the screen, row by row.
  static std::vector<unsigned char> Pixels(HWND w) {
    cairo_surface_t* s = ComposeWindow(w);
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s), h = cairo_image_surface_get_height(s);
    std::vector<unsigned char> v(cairo_image_surface_get_data(s), cairo_image_surface_get_data(s) + stride * h);
    cairo_surface_destroy(s);
    return v;
  }

  // A cluster of a line (caret stop to caret stop) as one layout of the
  // whole line draws it: its columns, the x it spans from the line's start
  // and whether it runs right to left.
  struct Drawn {
    int From, To, Left, Right;
    bool Rtl;
  };
  // The clusters of `line` (without tabs) laid out whole in the edit's
  // font, left to right: each as wide as the whole line's measure makes it,
  // put in the order the line's embedding levels give.
  static std::vector<Drawn> DrawnClusters(HWND e, std::u16string_view line) {
    const int n = static_cast<int>(line.size());
    std::vector<int> dx(line.size() + 1, 0);
    HDC dc = GetDC(e);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(e, WM_GETFONT));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentExPointW(dc, line.data(), n, 0, nullptr, dx.data() + 1, &size);
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    const std::vector<std::uint8_t> level = edittext::RunLevels(line);
    const std::vector<char> stop = edittext::CaretStops(line);
    std::vector<Drawn> logical;
    for (int a = 0, b = 1; b <= n; ++b)
      if (stop[static_cast<std::size_t>(b)]) {
        logical.push_back({a, b, 0, dx[static_cast<std::size_t>(b)] - dx[static_cast<std::size_t>(a)], level[static_cast<std::size_t>(a)] % 2 != 0});
        a = b;
      }
    // Reversed from the highest level to the lowest odd one.
    std::vector<int> lv;
    for (const Drawn& d : logical) lv.push_back(level[static_cast<std::size_t>(d.From)]);
    std::vector<std::size_t> order(logical.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const int top = lv.empty() ? 0 : *std::max_element(lv.begin(), lv.end());
    int lowOdd = 255;
    for (int v : lv)
      if (v % 2) lowOdd = std::min(lowOdd, v);
    for (int v = top; v >= lowOdd && v > 0; --v)
      for (std::size_t a = 0; a < order.size();) {
        if (lv[order[a]] < v) {
          ++a;
          continue;
        }
        std::size_t b = a;
        while (b < order.size() && lv[order[b]] >= v) ++b;
        std::reverse(order.begin() + static_cast<long>(a), order.begin() + static_cast<long>(b));
        a = b;
      }
    std::vector<Drawn> shown;
    int x = 0;
    for (std::size_t k : order) {
      Drawn d = logical[k];
      const int w = d.Right;
      d.Left = x;
      d.Right = x + w;
      x += w;
      shown.push_back(d);
    }
    return shown;
  }
  // Where the caret at column `col` shows in such a layout: beside the
  // character before it (on its left when that runs right to left), or the
  // first one at the line's start; -1 inside a cluster.
  static int CaretAt(const std::vector<Drawn>& drawn, int col) {
    for (const Drawn& d : drawn) {
      if (col > 0 && d.To == col) return d.Rtl ? d.Left : d.Right;
      if (col == 0 && d.From == 0) return d.Rtl ? d.Right : d.Left;
    }
    return drawn.empty() && col == 0 ? 0 : -1;
  }
  static TPoint PosOf(HWND e, int index) {
    const auto p = static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(index)));
    return TPoint(static_cast<SHORT>(LOWORD(p)), static_cast<SHORT>(HIWORD(p)));
  }
  static int CharOf(HWND e, TPoint p) {
    return LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(p.X, p.Y))));
  }

  static TRect FormatRect(HWND e) {
    TRect f;
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
    return f;
  }
  static int LineHeight(HWND e) {
    HDC dc = GetDC(e);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(e, WM_GETFONT));
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(e, dc);
    return tm.tmHeight;
  }
  // Which columns of the box the selection's colour shows in, on the line
  // whose top is at y.
  static std::vector<char> Highlighted(HWND e, int y, int height) {
    TRect c;
    GetClientRect(e, &c);
    HDC dc = CreateImageDC(c.Width(), c.Height());
    SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    cairo_surface_t* s = GetDCSurface(dc);
    cairo_surface_flush(s);
    const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t want = (std::uint32_t(GetRValue(hl)) << 16) | (std::uint32_t(GetGValue(hl)) << 8) | GetBValue(hl);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    std::vector<char> on(static_cast<std::size_t>(c.Width()), 0);
    for (int x = 0; x < c.Width(); ++x)
      for (int row = std::max(0, y); row < std::min(c.Height(), y + height); ++row) {
        std::uint32_t px = 0;
        std::memcpy(&px, data + row * stride + x * 4, 4);
        if ((px & 0xFFFFFF) == want) on[static_cast<std::size_t>(x)] = 1;
      }
    DeleteDC(dc);
    return on;
  }

  static std::u16string Text(HWND e) {
    const UnicodeString s = GetWindowTextW(e);
    return std::u16string(s.c_str(), static_cast<std::size_t>(s.length()));
  }
  static std::pair<int, int> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }

  HWND parent = nullptr;
};

}  // namespace plat::edit_lines
