#pragma once
// TMetafile: a picture of drawing calls (an enhanced metafile of the GDI)
// that replays at any size, and TMetafileCanvas, the canvas that records it.
//
//   TMetafile mf;
//   mf.SetMMWidth(5000); mf.SetMMHeight(2000);   // optional frame, 0.01 mm
//   {
//     TMetafileCanvas canvas(&mf, nullptr);      // records...
//     canvas.Rectangle(0, 0, 100, 40);
//   }                                             // ...until it is freed
//   bitmap->GetCanvas()->StretchDraw(rect, &mf);
//
// Metafiles live in memory: reading and writing them as files or streams
// (EMF, placeable WMF) is not supported yet and raises
// EInvalidGraphicOperation.

#include <memory>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"

namespace plat {

class TMetafile : public TGraphic {
 public:
  TMetafile();
  ~TMetafile() override;
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // Plays the picture with its frame mapped onto Rect (stretched as needed).
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override { return FHandle == nullptr; }
  // The frame in screen pixels (at the screen's pixels per inch).
  int GetWidth() const override;
  int GetHeight() const override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  // The frame in 0.01 mm: for a recorded picture the frame it was recorded
  // with, else the size the next recording gets (0: what is drawn).
  int GetMMWidth() const { return FMMWidth; }
  int GetMMHeight() const { return FMMHeight; }
  void SetMMWidth(int Value);
  void SetMMHeight(int Value);
  bool GetEnhanced() const { return true; }
  void SetEnhanced(bool) {}
  const UnicodeString& GetCreatedBy() const { return FCreatedBy; }
  const UnicodeString& GetDescription() const { return FDescription; }

  // The metafile handle; the picture keeps owning it.
  HENHMETAFILE GetHandle() const { return FHandle; }
  // Takes ownership of Value (the former picture is freed); the frame is
  // read from its header.
  void SetHandle(HENHMETAFILE Value);
  // Hands the handle to the caller, who then owns it; the picture becomes empty.
  HENHMETAFILE ReleaseHandle();
  void Clear();

  // Copies another metafile (sharing its recording) or empties the picture
  // for nil; other sources raise EConvertError.
  void Assign(TPersistent* Source) override;

  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TMetafile>(); }

 private:
  friend class TMetafileCanvas;
  void ReadFrame();
  HENHMETAFILE FHandle = nullptr;
  int FMMWidth = 0;
  int FMMHeight = 0;
  UnicodeString FCreatedBy;
  UnicodeString FDescription;
};

// The canvas that records a metafile: drawing on it is recorded until the
// canvas is freed, when the metafile receives the picture. A metafile that
// already holds a picture is replayed into the recording first, so drawing
// adds to it. The reference device (nil: the screen) gives the resolution.
class TMetafileCanvas : public TCanvas {
 public:
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice);
  TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice, const UnicodeString& CreatedBy,
                  const UnicodeString& Description);
  ~TMetafileCanvas() override;
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

 private:
  TMetafile* FMetafile;
  HDC FDC = nullptr;
};

}  // namespace plat
