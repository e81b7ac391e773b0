/*
 * Describes fonts, pens, brushes and image lists to the property system, and defines how graphics
 * and pictures store their bytes as the binary property "Data". RegisterGraphicsClasses ties
 * property names to getters and setters, while the two DefineProperties methods hand the filer a
 * reader, a writer and a flag that tells whether there is data.
 */
#include "platform/graphics/GraphicsPublished.h"

#include <mutex>

#include "platform/classes/Filer.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/graphics/ImageList.h"
#include "platform/graphics/Metafile.h"

namespace plat {

void RegisterGraphicsClasses() {
  // Repeated calls do nothing, and a concurrent caller waits until the first has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    TPublished<TFont>(u"TFont")
        .Integer(u"Charset", &TFont::GetCharset, &TFont::SetCharset, DEFAULT_CHARSET)
        .Integer(u"Color", &TFont::GetColor, &TFont::SetColor, clWindowText)
        .Integer(u"Height", &TFont::GetHeight, &TFont::SetHeight)
        .String(u"Name", &TFont::GetName, &TFont::SetName)
        .Enum(u"Pitch", &TFont::GetPitch, &TFont::SetPitch, {u"fpDefault", u"fpVariable", u"fpFixed"}, fpDefault)
        .SetOf(u"Style", &TFont::GetStyle, &TFont::SetStyle, {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"},
               TFontStyles{});
    // The closing values repeat what a new TPen starts with, so change them together with its
    // initialisers. The name lists follow the order of the enums.
    TPublished<TPen>(u"TPen")
        .Integer(u"Color", &TPen::GetColor, &TPen::SetColor, clBlack)
        .Enum(u"Mode", &TPen::GetMode, &TPen::SetMode,
              {u"pmBlack", u"pmWhite", u"pmNop", u"pmNot", u"pmCopy", u"pmNotCopy", u"pmMergePenNot",
               u"pmMaskPenNot", u"pmMergeNotPen", u"pmMaskNotPen", u"pmMerge", u"pmNotMerge", u"pmMask",
               u"pmNotMask", u"pmXor", u"pmNotXor"},
              pmCopy)
        .Enum(u"Style", &TPen::GetStyle, &TPen::SetStyle,
              {u"psSolid", u"psDash", u"psDot", u"psDashDot", u"psDashDotDot", u"psClear", u"psInsideFrame"}, psSolid)
        .Integer(u"Width", &TPen::GetWidth, &TPen::SetWidth, 1);
    TPublished<TBrush>(u"TBrush")
        .Integer(u"Color", &TBrush::GetColor, &TBrush::SetColor, clWhite)
        .Enum(u"Style", &TBrush::GetStyle, &TBrush::SetStyle,
              {u"bsSolid", u"bsClear", u"bsHorizontal", u"bsVertical", u"bsFDiagonal", u"bsBDiagonal", u"bsCross",
               u"bsDiagCross"},
              bsSolid);
    // The images themselves are the program's; the list keeps its size.
    TPublished<TImageList>(u"TImageList")
        .Inherits<TComponent>()
        .Integer(u"Height", &TImageList::GetHeight, &TImageList::SetHeight, 16)
        .Integer(u"Width", &TImageList::GetWidth, &TImageList::SetWidth, 16);
  });
}

void TPicture::DefineProperties(TFiler* Filer) {
  TGraphic* graphic = GetGraphic();
  // Metafiles have no stream form yet: such a picture is not stored.
  const bool hasData = graphic && !graphic->GetEmpty() && !dynamic_cast<TMetafile*>(graphic);
  // The writer uses GetGraphic() without a null test, so it may run only when hasData is true and
  // the graphic is still held.
  Filer->DefineBinaryProperty(
      u"Data",
      [this](TStream* Stream) {
        // Empty data means an empty picture; without this case LoadFromStream would find no known
        // header in it.
        if (Stream->GetSize() == 0)
          SetGraphic(nullptr);
        else
          LoadFromStream(Stream);
      },
      [this](TStream* Stream) { GetGraphic()->WriteData(Stream); }, hasData);
}

// The class is already fixed here, so the reader calls the graphic's own LoadFromStream instead of
// choosing a class by content.
void TGraphic::DefineProperties(TFiler* Filer) {
  // Metafiles have no stream form yet: such a graphic is not stored.
  const bool hasData = !GetEmpty() && !dynamic_cast<TMetafile*>(this);
  Filer->DefineBinaryProperty(
      u"Data",
      [this](TStream* Stream) {
        // Empty data leaves the graphic as it is.
        if (Stream->GetSize() > 0) LoadFromStream(Stream);
      },
      [this](TStream* Stream) { WriteData(Stream); }, hasData);
}

}  // namespace plat
