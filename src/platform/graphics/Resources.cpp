/*
 * Keeps one process-wide table of bitmap makers and cursors under upper-cased names, and turns
 * character art into pixel images. The register and find functions reach the table through Reg(),
 * which enters the library's own pictures once before handing it out, and then hold the registry's
 * lock for their map access. Bitmaps are stored as functions, so a lookup builds new pixels, while
 * cursors are stored and returned as finished values.
 */
#include "platform/graphics/Resources.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/system/SysUtils.h"

namespace plat {

// The library's pictures (ResourceImages.cpp).
namespace detail {
void AddLibraryResources(const std::function<void(const UnicodeString&, std::function<TDibImage()>)>& addBitmap,
                         const std::function<void(const UnicodeString&, TCursorResource)>& addCursor);
}

const HINSTANCE HInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));

namespace {

struct ResourceRegistry {
  std::mutex Lock;
  std::map<UnicodeString, std::function<TDibImage()>> Bitmaps;
  std::map<UnicodeString, TCursorResource> Cursors;
};

UnicodeString Key(const UnicodeString& Name) { return UpperCase(Name); }

// The fill writes the maps without taking Lock; call_once makes other threads wait until it is
// done. AddLibraryResources must therefore use the two callbacks and not the public register
// functions, which would enter Reg() again during the call.
ResourceRegistry& Reg() {
  static ResourceRegistry registry;
  static std::once_flag filled;
  std::call_once(filled, [] {
    detail::AddLibraryResources(
        [](const UnicodeString& name, std::function<TDibImage()> make) { registry.Bitmaps[Key(name)] = std::move(make); },
        [](const UnicodeString& name, TCursorResource cursor) { registry.Cursors[Key(name)] = std::move(cursor); });
  });
  return registry;
}

}  // namespace

void RegisterBitmapResource(const UnicodeString& Name, std::function<TDibImage()> Make) {
  ResourceRegistry& r = Reg();
  std::lock_guard guard(r.Lock);
  r.Bitmaps[Key(Name)] = std::move(Make);
}

void RegisterBitmapResource(const UnicodeString& Name, std::span<const BYTE> BmpFile) {
  std::vector<BYTE> bytes(BmpFile.begin(), BmpFile.end());
  RegisterBitmapResource(Name, [bytes = std::move(bytes)] { return ReadBmp(bytes); });
}

std::optional<TDibImage> FindBitmapResource(const UnicodeString& Name) {
  ResourceRegistry& r = Reg();
  // The maker is copied under the lock and run after its release, so a slow decode holds nobody up
  // and a maker may itself use the registry.
  std::function<TDibImage()> make;
  {
    std::lock_guard guard(r.Lock);
    auto it = r.Bitmaps.find(Key(Name));
    if (it == r.Bitmaps.end()) return std::nullopt;
    make = it->second;
  }
  return make();
}

void RegisterCursorResource(const UnicodeString& Name, TCursorResource Cursor) {
  ResourceRegistry& r = Reg();
  std::lock_guard guard(r.Lock);
  r.Cursors[Key(Name)] = std::move(Cursor);
}

std::optional<TCursorResource> FindCursorResource(const UnicodeString& Name) {
  ResourceRegistry& r = Reg();
  std::lock_guard guard(r.Lock);
  auto it = r.Cursors.find(Key(Name));
  if (it == r.Cursors.end()) return std::nullopt;
  return it->second;
}

TDibImage ImageFromArt(std::span<const std::string_view> Rows, std::span<const TArtColor> Colors, int BitCount) {
  if (BitCount != 24 && BitCount != 32) throw EInvalidGraphic(u"Character art gives 24 or 32 bits per pixel");
  const int width = Rows.empty() ? 0 : static_cast<int>(Rows[0].size());
  TDibImage image;
  image.Allocate(width, static_cast<int>(Rows.size()), BitCount);
  const int bytes = BitCount / 8;
  for (int y = 0; y < image.Height; ++y) {
    const std::string_view row = Rows[static_cast<std::size_t>(y)];
    if (static_cast<int>(row.size()) != width) throw EInvalidGraphic(u"Character art rows differ in length");
    BYTE* out = image.Row(y);
    for (int x = 0; x < width; ++x) {
      // The search does not stop at a match, so of two entries with the same character the later
      // one wins.
      const TArtColor* key = nullptr;
      for (const TArtColor& c : Colors)
        if (c.Key == row[static_cast<std::size_t>(x)]) key = &c;
      if (!key) throw EInvalidGraphic(u"Character art uses a character without colour");
      BYTE* px = out + x * bytes;
      // Pixels are stored blue, green, red, while the colour has red in its low byte: 0x000080FF
      // becomes the bytes 00, 80, FF.
      px[0] = static_cast<BYTE>(key->Color >> 16);
      px[1] = static_cast<BYTE>(key->Color >> 8);
      px[2] = static_cast<BYTE>(key->Color);
      if (bytes == 4) px[3] = key->Transparent ? 0 : 255;
    }
  }
  return image;
}

}  // namespace plat
