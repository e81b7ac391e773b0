#pragma once
// The drawing tools of a canvas: TFont, TPen and TBrush. Each describes a GDI
// object and creates its handle when first asked for it; any change drops the
// handle (a new one is made on the next request) and raises OnChange.

#include <memory>

#include "platform/classes/Events.h"
#include "platform/classes/Object.h"
#include "platform/classes/Set.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/StyleTypes.h"

namespace plat {

class TBitmap;

class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = BYTE;
using TFontName = UnicodeString;

// The font description every new TFont starts from.
struct TFontData {
  int Height;
  TFontPitch Pitch;
  TFontStyles Style;
  TFontCharset Charset;
  UnicodeString Name;
};
extern const TFontData DefFontData;  // "MS Sans Serif", height -11 (8 points)

// The screen's usual logical pixels per inch. A new font converts points
// with the screen's present value (GetDeviceCaps LOGPIXELSY of the display,
// which tests may set).
constexpr int ScreenPixelsPerInch = 96;

class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  // The GDI font of this description, created on first use and owned by the
  // font (do not delete it).
  HFONT GetHandle();
  // Adopts a font handle: the font takes its description from the handle
  // and owns it from now on.
  void SetHandle(HFONT Value);

  const UnicodeString& GetName() const { return FName; }
  void SetName(const UnicodeString& Value);
  // Negative: character height in pixels; positive: cell height.
  int GetHeight() const { return FHeight; }
  void SetHeight(int Value);
  // Points at the font's pixels per inch: Size = -MulDiv(Height, 72, ppi).
  int GetSize() const;
  void SetSize(int Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFontCharset GetCharset() const { return FCharset; }
  void SetCharset(TFontCharset Value);
  TFontPitch GetPitch() const { return FPitch; }
  void SetPitch(TFontPitch Value);
  // Escapement in tenths of a degree.
  int GetOrientation() const { return FOrientation; }
  void SetOrientation(int Value);
  int GetPixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }

  // The LOGFONT this font creates its handle from.
  LOGFONTW GetLogFont() const;

  void Assign(TPersistent* Source) override;

 protected:
  void Changed() override;

 private:
  void FreeHandle();
  UnicodeString FName;
  int FHeight;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  TFontCharset FCharset;
  TFontPitch FPitch;
  int FOrientation = 0;
  int FPixelsPerInch;
  HFONT FHandle = nullptr;
};

enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
// The binary raster operation (R2_...) of a pen mode.
int PenModeToRop2(TPenMode Mode);

class TPen : public TGraphicsObject {
 public:
  TPen() = default;
  ~TPen() override;
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  HPEN GetHandle();
  void SetHandle(HPEN Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  int GetWidth() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode GetMode() const { return FMode; }
  void SetMode(TPenMode Value);

  void Assign(TPersistent* Source) override;

 private:
  void FreeHandle();
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
  HPEN FHandle = nullptr;
};

class TBrush : public TGraphicsObject {
 public:
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  HBRUSH GetHandle();
  void SetHandle(HBRUSH Value);
  TColor GetColor() const { return FColor; }
  // Setting a colour turns a clear brush solid.
  void SetColor(TColor Value);
  TBrushStyle GetStyle() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // A pattern bitmap (not owned; it must outlive the brush's use of it).
  TBitmap* GetBitmap() const { return FBitmap; }
  void SetBitmap(TBitmap* Value);

  void Assign(TPersistent* Source) override;

 private:
  void FreeHandle();
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  TBitmap* FBitmap = nullptr;
  HBRUSH FHandle = nullptr;
};

}  // namespace plat
