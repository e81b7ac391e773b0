#pragma once
// What the tests of the edit control's long and mixed lines share: a host
// window to put edits in, lines made of a repeated word, and the pixels a
// window shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ControlMessages.h"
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

  HWND parent = nullptr;
};

}  // namespace plat::edit_lines
