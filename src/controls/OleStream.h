#pragma once
// What the OLE container exchanges with the outside: the object stream's
// header, the data object the container puts on the clipboard with its
// format enumerator, the unit's conversions and its start-up.
//
// The object stream: "BDOC" (0x434F4442), the draw aspect and the data size
// N as little-endian 32-bit values, then N bytes of compound file. In the old
// format the first 8 bytes are the container's bounds as four 16-bit values.

#include <cstdint>

#include "platform/ole/Ole.h"
#include "platform/ole/OleDlg.h"
#include "platform/windows/Windows.h"

namespace velt {

constexpr std::uint32_t OleStreamSignature = 0x434F4442;  // "BDOC"

struct TOleStreamHeader {
  std::uint8_t Bytes[12] = {};
  std::uint32_t Signature() const { return Get(0); }
  std::uint32_t DrawAspect() const { return Get(4); }
  std::uint32_t DataSize() const { return Get(8); }
  std::uint32_t Get(int off) const {
    return Bytes[off] | Bytes[off + 1] << 8 | Bytes[off + 2] << 16 | static_cast<std::uint32_t>(Bytes[off + 3]) << 24;
  }
  void Put(int off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Bytes[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void PutWord(int off, std::int16_t v) {
    Bytes[off] = static_cast<std::uint8_t>(v);
    Bytes[off + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
  }
};

// Unit start-up of the OLE container (counted; the first call does the work):
// OLE and the compound-file library start, the screen resolution is read, the
// clipboard formats are registered and the format table filled.
void InitVeltOleCtnrs();
void FinalizeVeltOleCtnrs();

// The three formats registered at start-up and the data object's table.
plat::CLIPFORMAT OleCFEmbeddedObject();
plat::CLIPFORMAT OleCFLinkSource();
plat::CLIPFORMAT OleCFObjectDescriptor();
const plat::FORMATETC* OleFormatTable();  // two entries
constexpr int OleFormatCount = 2;

// HIMETRIC (0.01 mm) and screen pixels, each axis at its own resolution.
plat::TPoint HimetricToPixels(const plat::TPoint& P);
plat::TPoint PixelsToHimetric(const plat::TPoint& P);

// The hook of every OLE dialog the container opens: centres the dialog
// horizontally and a third of the free height from the top on
// WM_INITDIALOG, answering 1; 0 for other messages.
std::uintptr_t CenterDialogHook(plat::HWND Wnd, plat::UINT Msg, plat::WPARAM WParam, plat::LPARAM LParam);
void DestroyMetaPict(plat::HGLOBAL MetaPict);
// The icon picture of an object: its own icon-aspect picture when Aspect is
// the icon aspect and it has one, else its class's icon.
plat::HGLOBAL ObjectIconMetaPict(plat::IOleObject* OleObject, plat::DWORD Aspect);
// Frees what a paste-special dialog hands back (its icon picture and the
// data object) when the caller's scope ends.
struct TPasteSpecialGuard {
  plat::OLEUIPASTESPECIALW& Dialog;
  ~TPasteSpecialGuard() {
    DestroyMetaPict(Dialog.hMetaPict);
    if (Dialog.lpSrcDataObj) Dialog.lpSrcDataObj->_Release();
  }
};
// The object's full or short type name, a link's source display name.
plat::UnicodeString GetFullNameStr(plat::IOleObject* OleObject);
plat::UnicodeString GetShortNameStr(plat::IOleObject* OleObject);
plat::UnicodeString GetDisplayNameStr(plat::IOleLink* OleLink);

// The data object the container puts on the clipboard: "Object Descriptor"
// through GetData, "Embedded Object" through GetDataHere.
class TNewDataObject : public plat::TInterfacedObject, public plat::IDataObject {
 public:
  explicit TNewDataObject(plat::IOleObject* OleObject);
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  plat::HRESULT GetData(plat::FORMATETC* FormatEtc, plat::STGMEDIUM* Medium) override;
  plat::HRESULT GetDataHere(plat::FORMATETC* FormatEtc, plat::STGMEDIUM* Medium) override;
  plat::HRESULT QueryGetData(plat::FORMATETC* FormatEtc) override;
  plat::HRESULT GetCanonicalFormatEtc(plat::FORMATETC* In, plat::FORMATETC* Out) override;
  plat::HRESULT SetData(plat::FORMATETC*, plat::STGMEDIUM*, plat::BOOL) override { return plat::E_NOTIMPL; }
  plat::HRESULT EnumFormatEtc(plat::DWORD Direction, plat::IEnumFORMATETC** Enum) override;
  plat::HRESULT DAdvise(plat::FORMATETC*, plat::DWORD, plat::IAdviseSink*, plat::DWORD*) override;
  plat::HRESULT DUnadvise(plat::DWORD) override;
  plat::HRESULT EnumDAdvise(plat::IEnumSTATDATA** Enum) override;

 private:
  // The descriptor block, or nil when it cannot be built.
  plat::HGLOBAL GetObjectDescriptor();
  plat::TInterfaceRef<plat::IOleObject> FOleObject;
};

class TNewEnumFormatEtc : public plat::TInterfacedObject, public plat::IEnumFORMATETC {
 public:
  TNewEnumFormatEtc(const plat::FORMATETC* FormatList, int Index, int Count);
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  plat::HRESULT Next(plat::ULONG Celt, plat::FORMATETC* Elt, plat::ULONG* Fetched) override;
  plat::HRESULT Skip(plat::ULONG Celt) override;
  plat::HRESULT Reset() override;
  plat::HRESULT Clone(plat::IEnumFORMATETC** Enum) override;

 private:
  const plat::FORMATETC* FFormatList;
  int FFormatCount;
  int FIndex;
};

}  // namespace velt
