#pragma once
// The metafile picture of reports and the canvas that records it. In memory
// a picture is an enhanced metafile, shared by copies until one of them
// changes it; it reads and writes the EMF byte image and the placeable
// Windows metafile, and goes to and from the clipboard as CF_ENHMETAFILE.
//
//   TMetafileEn pic;
//   pic.SetMMWidth(5000), pic.SetMMHeight(2000);  // 0.01 mm
//   { TMetafileCanvasEn c(&pic, nullptr); c.Rectangle(0, 0, 100, 40); }
//   page->StretchDraw(rect, &pic);
//
// Bytes are untrusted: what is not a metafile raises EInvalidGraphic
// "Invalid metafile", a stream that ends early EReadError.

#include <memory>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Metafile.h"

namespace velt {

// The data several pictures share until one of them changes it.
struct TMetafileImage {
  TMetafileImage() = default;
  ~TMetafileImage();
  TMetafileImage(const TMetafileImage&) = delete;
  TMetafileImage& operator=(const TMetafileImage&) = delete;
  plat::HENHMETAFILE FHandle = nullptr;
  int FWidth = 0, FHeight = 0;  // 0.01 mm
  plat::HPALETTE FPalette = nullptr;  // built on first request
  plat::WORD FInch = 0;               // units per inch of the WMF it came from; 0 for an EMF
  int FTempWidth = 0, FTempHeight = 0;  // pixels, while there is no handle
};

class TMetafileEn : public plat::TGraphic {
 public:
  TMetafileEn();
  ~TMetafileEn() override;
  TMetafileEn(const TMetafileEn&) = delete;
  TMetafileEn& operator=(const TMetafileEn&) = delete;

  // From another TMetafileEn: shares its image. From the platform's
  // TMetafile: through its stream. From nil: empty. Others: EConvertError.
  void Assign(plat::TPersistent* Source) override;
  void Clear();
  // Plays the picture into Rect unchanged, its palette realised as a
  // background palette meanwhile.
  void Draw(plat::TCanvas* ACanvas, const plat::TRect& Rect) override;
  bool GetEmpty() const override { return !GetHandle(); }
  // Pixels: from the header's device for an EMF, at the screen's pixels per
  // inch for a picture from a WMF, the stored size while there is no handle.
  int GetWidth() const override;
  int GetHeight() const override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  void SetTransparent(bool) override {}  // not supported
  plat::HPALETTE GetPalette() override;

  int GetMMWidth() const { return FImage ? FImage->FWidth : 0; }
  int GetMMHeight() const { return FImage ? FImage->FHeight : 0; }
  void SetMMWidth(int Value);
  void SetMMHeight(int Value);
  plat::WORD GetInch() const { return FImage ? FImage->FInch : 0; }
  void SetInch(plat::WORD Value);
  bool GetEnhanced() const { return FEnhanced; }
  void SetEnhanced(bool Value) { FEnhanced = Value; }
  plat::HENHMETAFILE GetHandle() const { return FImage ? FImage->FHandle : nullptr; }
  // Takes Value (a header that cannot be read raises the invalid-metafile
  // error); the frame becomes the picture's size.
  void SetHandle(plat::HENHMETAFILE Value);
  bool HandleAllocated() const { return GetHandle() != nullptr; }
  plat::HENHMETAFILE ReleaseHandle();
  plat::UnicodeString GetCreatedBy() const;
  plat::UnicodeString GetDescription() const;

  void LoadFromStream(plat::TStream* Stream) override;
  void SaveToStream(plat::TStream* Stream) override;
  void SaveToFile(const plat::UnicodeString& FileName) override;
  void ReadData(plat::TStream* Stream);
  void WriteData(plat::TStream* Stream) override;
  // Takes the enhanced metafile on the clipboard, whatever is passed.
  void LoadFromClipboardFormat(plat::UINT Format, std::span<const plat::BYTE> Data) override;
  void SaveToClipboardFormat(plat::UINT& Format, std::vector<plat::BYTE>& Data) override;
  static bool TestEMF(plat::TStream* Stream) { return plat::TMetafile::TestEMF(Stream); }
  std::unique_ptr<plat::TGraphic> NewInstance() const override { return std::make_unique<TMetafileEn>(); }

 private:
  friend class TMetafileCanvasEn;
  void UniqueImage();  // makes the image this picture's own before a change
  void NewImage();
  void Adopt(plat::HENHMETAFILE Handle, plat::WORD Inch, int MMWidth, int MMHeight, bool Enhanced);
  std::shared_ptr<TMetafileImage> FImage;
  bool FEnhanced = true;
};

// Records into a picture until it is destroyed, when the picture receives
// the recording as its handle.
class TMetafileCanvasEn : public plat::TCanvas {
 public:
  TMetafileCanvasEn(TMetafileEn* AMetafile, plat::HDC ReferenceDevice);
  TMetafileCanvasEn(TMetafileEn* AMetafile, plat::HDC ReferenceDevice, const plat::UnicodeString& CreatedBy,
                    const plat::UnicodeString& Description);
  ~TMetafileCanvasEn() override;
  TMetafileCanvasEn(const TMetafileCanvasEn&) = delete;
  TMetafileCanvasEn& operator=(const TMetafileCanvasEn&) = delete;

 private:
  TMetafileEn* FMetafile;
  plat::HDC FDC = nullptr;
};

}  // namespace velt
