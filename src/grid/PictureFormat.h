#pragma once
// TPictureFormat: stored pictures recognised by their first bytes, and such
// bytes loaded into a picture. The grid's picture tests forward here.

#include "platform/system/UString.h"

namespace plat {
class TStream;
class TMemoryStream;
class TPicture;
}  // namespace plat

namespace velt {

class TPictureFormat {
 public:
  // Each looks only at a fixed header. IsBitmap, IsJpegImage and IsGifImage
  // read from offset 0 and leave the position at 0 (an empty stream is not
  // touched); IsEmfImage and IsWmfImage read at the current position and
  // leave it unchanged; IsIconImage reads 6 bytes from offset 0 (a shorter
  // stream raises EReadError) and leaves the position at 6.
  static bool IsBitmap(plat::TStream* Stream);
  static bool IsJpegImage(plat::TStream* Stream);
  static bool IsGifImage(plat::TStream* Stream);
  static bool IsEmfImage(plat::TStream* Stream);
  static bool IsWmfImage(plat::TStream* Stream);
  static bool IsIconImage(plat::TStream* Stream);
  // The file extension of the first test that holds, in the order above
  // (".bmp", ".jpg", ".gif", ".emf", ".wmf", ".ico"), or "".
  static plat::UnicodeString PictureExtension(plat::TStream* Stream);
  // Loads the picture file image in Data into Picture through a temporary
  // file named by its kind, which is deleted afterwards. False (Picture
  // unchanged) for a kind that has no graphic class here; EReadError for
  // bytes of no known kind or that do not load as the kind they claim.
  static bool LoadPictureByContent(plat::TPicture* Picture, plat::TMemoryStream* Data);
};

}  // namespace velt
