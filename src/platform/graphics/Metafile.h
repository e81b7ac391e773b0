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
// Streams and files hold the system's EMF byte image, or a placeable
// Windows metafile (a 22-byte header, then Windows metafile records). Both
// are untrusted: bytes that are not a metafile raise EInvalidGraphic
// "Invalid metafile", and a stream that ends early EReadError.

#include <functional>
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
  // Written as EMF (true) or placeable WMF (false); a picture read from a
  // WMF is not enhanced.
  bool GetEnhanced() const { return FEnhanced; }
  void SetEnhanced(bool Value) { FEnhanced = Value; }
  // Units per inch of the placeable WMF the picture came from; 0 for an EMF.
  WORD GetInch() const { return FInch; }
  void SetInch(WORD Value);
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

  // An EMF when TestEMF says so, else a placeable WMF of every byte left.
  void LoadFromStream(TStream* Stream) override;
  // EMF when Enhanced, else placeable WMF; nothing for an empty picture.
  void SaveToStream(TStream* Stream) override;
  // A name ending in ".wmf" (any case) writes a placeable WMF whatever
  // Enhanced says.
  void SaveToFile(const UnicodeString& FileName) override;
  // The form-file form: an int32 length counting itself and the bytes, then
  // the picture's stream (a length of 4 or less: an empty picture).
  void ReadData(TStream* Stream);
  void WriteData(TStream* Stream) override;
  // More than 100 bytes remain, a header record type 1 and the EMF
  // signature at offset 40; the position is left where it was.
  static bool TestEMF(TStream* Stream);
  // What metafile picture classes share. Saving Picture to a file: a name
  // ending in ".wmf" (any case) writes a placeable WMF whatever Enhanced
  // says, which is left as it was. The form-file form's framing: Load reads
  // the picture from a stream of exactly its bytes, Clear makes it empty (a
  // length of 4 or less); Save writes it.
  static void SaveToFileAs(TGraphic* Picture, bool& Enhanced, const UnicodeString& FileName);
  static void ReadFormData(TStream* Stream, const std::function<void(TStream*)>& Load,
                           const std::function<void()>& Clear);
  static void WriteFormData(TStream* Stream, const std::function<void(TStream*)>& Save);
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TMetafile>(); }

 private:
  friend class TMetafileCanvas;
  void ReadFrame();
  HENHMETAFILE FHandle = nullptr;
  void LoadEmf(TStream* Stream);
  void LoadWmf(TStream* Stream);
  void SaveWmf(TStream* Stream);
  int FMMWidth = 0;
  int FMMHeight = 0;
  WORD FInch = 0;
  bool FEnhanced = true;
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
