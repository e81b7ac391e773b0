#pragma once
// Drawing routines of the grid unit: text output and measuring that works
// through the wide or the ANSI text calls, turned fonts, regions from
// bitmaps, tiled pictures, transparent bitmaps, raised boxes, fonts shrunk to
// fit and the hint marker of a cell. None keeps state between calls.

#include <string_view>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace velt {

// Whether text goes through the platform's wide (UTF-16) calls; when false,
// texts are converted to the system ANSI code page and the ANSI calls are
// used. Set at start-up; tests may change it.
extern bool Win32PlatformIsUnicode;

// DrawTextW with Count characters, or DrawTextA with the first Count
// characters (the whole zero-terminated text when Count is -1) converted.
int VeltDrawText(plat::HDC DC, const char16_t* Text, int Count, plat::TRect* Rect, plat::UINT Format);

// The canvas's text output: the pen moves to the end of the text.
void CanvasTextOut(plat::TCanvas* Canvas, int X, int Y, const plat::UnicodeString& Text);
// Text clipped to Rect, opaque unless the canvas brush is clear.
void CanvasTextRect(plat::TCanvas* Canvas, const plat::TRect& Rect, int X, int Y, const plat::UnicodeString& Text);
int CanvasTextWidth(plat::TCanvas* Canvas, const plat::UnicodeString& Text);
int CanvasTextHeight(plat::TCanvas* Canvas, const plat::UnicodeString& Text);
// The width of the widest of Texts in the canvas's font, each as
// CanvasTextWidth measures it (0 for none).
int CanvasWidestText(plat::TCanvas* Canvas, const std::vector<std::u16string_view>& Texts);

// Sets a window's text through SetWindowTextW, or through the ANSI form of
// the text in the system code page.
bool VeltSetWindowText(plat::HWND Handle, const char16_t* Text);

// The clipboard's text: CF_UNICODETEXT when present, else CF_TEXT converted
// from the ANSI code page; empty when there is none or the clipboard cannot
// be opened.
plat::UnicodeString GetClipboardText();

// A font like Font turned by Angle degrees (escapement Angle x 10); the
// caller deletes the handle.
plat::HFONT CreateRotatedFont(plat::TFont* Font, int Angle);

// The region of every pixel of Bitmap whose colour differs from Color; the
// caller owns the region.
plat::HRGN BitmapToRegion(plat::TBitmap* Bitmap, plat::TColor Color);

// Draws Graphic, TileWidth x TileHeight, repeatedly into Dest so that the
// point Area.TopLeft of the endless tiling lands on Dest's top-left corner.
// Without Tile the area is limited to the picture itself and the rest of
// Dest is filled with the canvas brush.
void DrawTiledGraphic(bool Tile, plat::TCanvas* Canvas, plat::TGraphic* Graphic, int TileWidth, int TileHeight,
                      const plat::TRect& Area, const plat::TRect& Dest);

// Draws Bitmap at (X, Y) at its own size leaving out the pixels of
// TransparentColor: clNone draws it opaque, clDefault takes the colour of the
// bottom-left pixel, a monochrome bitmap always uses white. On a surface whose
// pixels cannot be read back (a PDF page, a metafile) only the opaque pixels
// are copied, through a clip of them; the canvas's clip is kept.
void DrawBitmapTransparent(plat::TCanvas* Canvas, int X, int Y, plat::TBitmap* Bitmap, plat::TColor TransparentColor);
// The general form: SrcRect of Bitmap stretched to DstRect (a width or
// height below 1 means the bitmap's own).
void StretchBitmapRectTransparent(plat::TCanvas* Canvas, int X, int Y, int DstW, int DstH, const plat::TRect& SrcRect,
                                  plat::TBitmap* Bitmap, plat::TColor TransparentColor);

// A box filled with Color and edged white (left, top) and grey (right, bottom).
void DrawRaisedBox(plat::TCanvas* Canvas, const plat::TRect& Rect, plat::TColor Color);

// Makes the canvas font smaller until Text fits the width of Rect.
void ShrinkFontToFit(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& Rect);

// The red triangle in the top-right corner of a cell with a hint.
void DrawHintMarker(plat::TCanvas* Canvas, const plat::TRect& Rect);

// Sets the line spacing of the selected paragraphs of a rich edit window:
// at least Twips when Twips is not 0, else single spacing. Returns what the
// window answers to EM_SETPARAFORMAT (non-zero on success).
int SetRichLineSpacing(plat::HWND Handle, int Twips);

}  // namespace velt
