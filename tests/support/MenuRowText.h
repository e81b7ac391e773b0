#pragma once
// Reads what the row of an open popup menu shows at its right end: the
// row's ink (pixels that differ from the menu colour) compared with a text
// drawn right-aligned in the popup's font on a bitmap of the row's size.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Menus.h"

namespace plat::menutest {

struct Ink {
  int Width = 0, Height = 0;
  std::vector<char> Mask;
  bool At(int X, int Y) const { return X >= 0 && X < Width && Y >= 0 && Y < Height && Mask[Y * Width + X]; }
  // The first and last columns holding ink; -1 when there is none.
  int FirstColumn() const {
    for (int X = 0; X < Width; ++X)
      for (int Y = 0; Y < Height; ++Y)
        if (At(X, Y)) return X;
    return -1;
  }
  int LastColumn() const {
    for (int X = Width - 1; X >= 0; --X)
      for (int Y = 0; Y < Height; ++Y)
        if (At(X, Y)) return X;
    return -1;
  }
};

inline bool Differs(COLORREF A, COLORREF B) {
  for (int Shift : {0, 8, 16})
    if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 48) return true;
  return false;
}

// The ink of Item's row in the open popup; the row must not be selected.
inline Ink RowInk(HWND Popup, TMenuItem* Item) {
  Ink Result;
  TRect Row;
  bool Found = false;
  for (auto& [I, R] : MenuItemRects(Popup))
    if (I == Item) {
      Row = R;
      Found = true;
    }
  if (!Found) return Result;
  TPoint Origin(Row.Left, Row.Top);
  ClientToScreen(Popup, &Origin);
  TRect Window;
  GetWindowRect(Popup, &Window);
  cairo_surface_t* Shot = HeadlessHost::Capture(FindControl(Popup));
  cairo_surface_flush(Shot);
  const unsigned char* Data = cairo_image_surface_get_data(Shot);
  const int Stride = cairo_image_surface_get_stride(Shot);
  auto Pixel = [&](int X, int Y) {
    const std::uint32_t P = reinterpret_cast<const std::uint32_t*>(Data + Y * Stride)[X];
    return COLORREF(((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16));
  };
  const COLORREF Menu = ColorToRGB(clMenu);
  Result.Width = Row.Width();
  Result.Height = Row.Height();
  Result.Mask.resize(size_t(Result.Width) * size_t(Result.Height));
  for (int Y = 0; Y < Result.Height; ++Y)
    for (int X = 0; X < Result.Width; ++X)
      Result.Mask[size_t(Y * Result.Width + X)] =
          Differs(Pixel(Origin.X - Window.Left + X, Origin.Y - Window.Top + Y), Menu);
  cairo_surface_destroy(Shot);
  return Result;
}

// Text drawn as a menu draws it, right-aligned in a Width × Height box.
inline Ink TextInk(TFont* Font, const UnicodeString& Text, int Width, int Height, TColor Color = clMenuText) {
  TBitmap B;
  B.SetSize(Width, Height);
  TCanvas* C = B.GetCanvas();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(clMenu);
  C->FillRect(TRect(0, 0, Width, Height));
  C->SetFont(Font);
  C->GetFont()->SetColor(Color);
  C->GetBrush()->SetStyle(bsClear);
  TRect R(0, 0, Width, Height);
  DrawTextW(C->GetHandle(), Text.c_str(), -1, &R, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  Ink Result;
  Result.Width = Width;
  Result.Height = Height;
  Result.Mask.resize(size_t(Width) * size_t(Height));
  const COLORREF Menu = ColorToRGB(clMenu);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) Result.Mask[size_t(Y * Width + X)] = Differs(B.PixelColor(X, Y), Menu);
  return Result;
}

// Whether Item's row in the open popup ends in Text drawn in Color,
// right-aligned and standing apart from the caption; Right receives the row
// column the text is aligned to.
inline ::testing::AssertionResult RowEndsWith(HWND Popup, TMenuItem* Item, const UnicodeString& Text,
                                              int* Right = nullptr, TColor Color = clMenuText) {
  const Ink Row = RowInk(Popup, Item);
  if (Row.Width == 0) return ::testing::AssertionFailure() << "the item has no row in the popup";
  const Ink Want = TextInk(FindControl(Popup)->GetFont(), Text, Row.Width, Row.Height, Color);
  const int WantFirst = Want.FirstColumn(), WantLast = Want.LastColumn(), RowLast = Row.LastColumn();
  if (WantLast < 0) return ::testing::AssertionFailure() << "the text draws nothing";
  if (RowLast < 0) return ::testing::AssertionFailure() << "the row is blank";
  const int Shift = RowLast - WantLast;
  int Wrong = 0;
  for (int X = WantFirst; X <= WantLast; ++X)
    for (int Y = 0; Y < Row.Height; ++Y)
      if (Want.At(X, Y) != Row.At(X + Shift, Y)) ++Wrong;
  if (Wrong > 0) {
    std::string Dump;
    for (int Y = 0; Y < Row.Height; ++Y) {
      for (int X = WantFirst - 2; X <= WantLast + 2; ++X) Dump += Row.At(X + Shift, Y) ? '#' : '.';
      Dump += "   ";
      for (int X = WantFirst - 2; X <= WantLast + 2; ++X) Dump += Want.At(X, Y) ? '#' : '.';
      Dump += "\n";
    }
    return ::testing::AssertionFailure() << Wrong << " pixels of the row's end differ from the text\n" << Dump;
  }
  for (int X = WantFirst + Shift - 4; X < WantFirst + Shift; ++X)
    for (int Y = 0; Y < Row.Height; ++Y)
      if (Row.At(X, Y)) return ::testing::AssertionFailure() << "the text runs into the caption";
  if (Right) *Right = Row.Width + Shift;
  return ::testing::AssertionSuccess();
}

}  // namespace plat::menutest
