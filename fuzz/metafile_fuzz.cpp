// Feeds arbitrary bytes to the metafile readers: the first byte chooses the
// EMF reader, the Windows metafile reader or TMetafile's stream reader (EMF
// or placeable WMF by content); what loads is played onto a small bitmap,
// into a recording, and through the Windows metafile writer and back. A
// refused metafile is expected; a crash, a sanitizer report or a foreign
// exception is a fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/gdi/GdiCairo.h"
#include "platform/graphics/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0] % 3;
  const auto* bytes = data + 1;
  const auto n = static_cast<plat::UINT>(size - 1);
  plat::HDC dc = plat::CreateImageDC(24, 24);
  const plat::RECT all(0, 0, 24, 24);
  if (mode < 2) {
    plat::METAFILEPICT pict;
    pict.xExt = pict.yExt = 635;
    plat::HENHMETAFILE m =
        mode == 0 ? plat::SetEnhMetaFileBits(n, bytes) : plat::SetWinMetaFileBits(n, bytes, nullptr, &pict);
    if (m) {
      plat::PlayEnhMetaFile(dc, m, &all);
      // Recorded again, written as a Windows metafile and read back: the
      // writers take what the readers let through.
      plat::HDC rec = plat::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
      plat::PlayEnhMetaFile(rec, m, &all);
      plat::HENHMETAFILE again = plat::CloseEnhMetaFile(rec);
      std::vector<plat::BYTE> wmf(plat::GetWinMetaFileBits(m, 0, nullptr, plat::MM_ANISOTROPIC, nullptr));
      if (!wmf.empty() && plat::GetWinMetaFileBits(m, plat::UINT(wmf.size()), wmf.data(), plat::MM_ANISOTROPIC, nullptr)) {
        plat::HENHMETAFILE back = plat::SetWinMetaFileBits(plat::UINT(wmf.size()), wmf.data(), nullptr, &pict);
        if (back) {
          plat::PlayEnhMetaFile(dc, back, &all);
          plat::DeleteEnhMetaFile(back);
        }
      }
      if (again) plat::DeleteEnhMetaFile(again);
      plat::DeleteEnhMetaFile(m);
    }
  } else {
    plat::TMemoryStream stream;
    stream.WriteBuffer(bytes, static_cast<std::int64_t>(n));
    stream.SetPosition(0);
    plat::TMetafile picture;
    try {
      picture.LoadFromStream(&stream);
      plat::TBitmap target;
      target.SetSize(24, 24);
      target.GetCanvas()->StretchDraw(plat::Rect(0, 0, 24, 24), &picture);
    } catch (const plat::Exception&) {
    }
  }
  plat::DeleteDC(dc);
  return 0;
}
