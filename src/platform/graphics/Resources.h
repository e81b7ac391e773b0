#pragma once
// Named resources compiled into the library: bitmaps and cursors that code
// loads by name (TBitmap::LoadFromResourceName, LoadCursor with a name).
//
// Names are compared without regard to letter case, as resource names are.
// The library's own pictures are registered on the registry's first use;
// other modules add theirs with RegisterBitmapResource and
// RegisterCursorResource at their start-up (a later registration of a name
// replaces the earlier one). Small pictures are most easily written as
// character art (ImageFromArt); larger ones can be registered as the bytes
// of a BMP file.

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/DibImage.h"
#include "platform/system/UString.h"

namespace plat {

// The library's module: the instance that resource loaders are given. All
// resources live in the one registry, so loaders accept any instance.
extern const HINSTANCE HInstance;

// Registers a bitmap whose pixels Make produces; Make runs at each load.
void RegisterBitmapResource(const UnicodeString& Name, std::function<TDibImage()> Make);
// Registers a bitmap held as a BMP file (copied now, decoded at each load;
// EInvalidGraphic at load when the bytes are no BMP).
void RegisterBitmapResource(const UnicodeString& Name, std::span<const BYTE> BmpFile);
// The pixels of a registered bitmap, or nothing.
std::optional<TDibImage> FindBitmapResource(const UnicodeString& Name);

// A cursor: its picture (32 bits with alpha), its hot spot, and the standard
// shape (an IDC_ value of the window layer) that hosts without cursor
// pictures show instead.
struct TCursorResource {
  TDibImage Image;
  int HotX = 0;
  int HotY = 0;
  int Shape = 0;
};
void RegisterCursorResource(const UnicodeString& Name, TCursorResource Cursor);
std::optional<TCursorResource> FindCursorResource(const UnicodeString& Name);

// One key of character art: the character and its colour (red in the low
// byte), or a transparent pixel.
struct TArtColor {
  char Key;
  COLORREF Color;
  bool Transparent = false;
};
// A picture from rows of characters, one per pixel, all rows of one length.
// BitCount 24 gives opaque pixels (transparent keys take their colour);
// 32 gives alpha 0 for transparent keys and 255 for the others. A character
// without a key raises EInvalidGraphic, as do rows of different lengths.
TDibImage ImageFromArt(std::span<const std::string_view> Rows, std::span<const TArtColor> Colors, int BitCount = 24);

}  // namespace plat
