#pragma once
// The container side of objects in the rich edit control: the callback the
// control asks for storages and in-place context, and the object
// information and link information of the object properties dialog.

#include "platform/ole/OleDlg.h"
#include "platform/ole/OleForm.h"
#include "platform/richedit/RichOle.h"
#include "platform/windows/Forms.h"

namespace velt {

class TVeltCustomRichEdit;

// Counts references but is freed by its control (last, in its destructor).
class TRichEditOleCallback : public plat::TObject, public plat::IRichEditOleCallback {
 public:
  explicit TRichEditOleCallback(TVeltCustomRichEdit* RichEdit);
  ~TRichEditOleCallback() override;
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  int _AddRef() override { return ++FRefCount; }
  int _Release() override { return --FRefCount; }
  // S_OK, or E_OUTOFMEMORY when the storage cannot be made.
  plat::HRESULT GetNewStorage(plat::IStorage** Storage) override;
  plat::HRESULT GetInPlaceContext(plat::IOleInPlaceFrame** Frame, plat::IOleInPlaceUIWindow** Doc,
                                  plat::OLEINPLACEFRAMEINFO* FrameInfo) override;
  plat::HRESULT ShowContainerUI(plat::BOOL Show) override;
  plat::HRESULT QueryInsertObject(plat::CLSID*, plat::IStorage*, plat::LONG) override { return plat::S_OK; }
  plat::HRESULT DeleteObject(plat::IOleObject* OleObject) override;
  plat::HRESULT QueryAcceptData(plat::IDataObject*, plat::CLIPFORMAT*, plat::DWORD, plat::BOOL,
                                plat::HGLOBAL) override {
    return plat::S_OK;
  }
  plat::HRESULT ContextSensitiveHelp(plat::BOOL) override { return plat::S_OK; }
  plat::HRESULT GetClipboardData(plat::CHARRANGE*, plat::DWORD, plat::IDataObject** DataObject) override;
  plat::HRESULT GetDragDropEffect(plat::BOOL, plat::DWORD, plat::DWORD*) override { return plat::E_NOTIMPL; }
  plat::HRESULT GetContextMenu(plat::WORD, plat::IOleObject*, plat::CHARRANGE*, plat::HMENU*) override {
    return plat::E_NOTIMPL;
  }
  // Makes the storage for a new object (a test may make it fail).
  std::function<plat::IStorage*()> StorageMaker;
  // The frame and document forms and the frame's keys while an object is
  // active in place (nil and 0 otherwise).
  bool HasFrame() const { return FFrameForm != nullptr; }
  plat::IVCLFrameForm* GetFrameForm() const { return FFrameForm.Get(); }
  plat::IVCLFrameForm* GetDocForm() const { return FDocForm.Get(); }
  plat::HACCEL GetAccelTable() const { return FAccelTable; }
  int GetAccelCount() const { return FAccelCount; }
  // The document window (an MDI child) was activated or deactivated.
  void DocWindowActivate(bool Active);

 private:
  void AssignFrame();
  void CreateAccelTable();
  void DestroyAccelTable();
  plat::TInterfaceRef<plat::IVCLFrameForm> FDocForm;
  plat::TInterfaceRef<plat::IVCLFrameForm> FFrameForm;
  plat::HACCEL FAccelTable = nullptr;
  int FAccelCount = 0;
  int FRefCount = 0;
  TVeltCustomRichEdit* FRichEdit;
};

// The object-information callback of the properties dialog over one
// object of the control.
class TOleUIObjInfo : public plat::TInterfacedObject, public plat::IOleUIObjInfoW {
 public:
  TOleUIObjInfo(TVeltCustomRichEdit* RichEdit, const plat::REOBJECT& ReObject);
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  plat::HRESULT GetObjectInfo(plat::DWORD, plat::DWORD* ObjSize, char16_t** Label, char16_t** Type,
                              char16_t** ShortType, char16_t** Location) override;
  plat::HRESULT GetConvertInfo(plat::DWORD, plat::CLSID* ClassID, plat::WORD*, plat::CLSID*, plat::CLSID**,
                               plat::UINT*) override;
  plat::HRESULT ConvertObject(plat::DWORD, const plat::CLSID&) override { return plat::E_NOTIMPL; }
  plat::HRESULT GetViewInfo(plat::DWORD, plat::HGLOBAL* MetaPict, plat::DWORD* Aspect, int* Scale) override;
  plat::HRESULT SetViewInfo(plat::DWORD, plat::HGLOBAL MetaPict, plat::DWORD Aspect, int, plat::BOOL) override;

 private:
  TVeltCustomRichEdit* FRichEdit;
  plat::REOBJECT FReObject;
  plat::TInterfaceRef<plat::IOleObject> FObject;
};

// The link-information callback over one linked object of the control.
class TOleUILinkInfo : public plat::TInterfacedObject, public plat::IOleUILinkInfoW {
 public:
  // Raises the OLE exception when the object is not a link.
  TOleUILinkInfo(TVeltCustomRichEdit* RichEdit, const plat::REOBJECT& ReObject);
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  plat::DWORD GetNextLink(plat::DWORD Link) override;
  plat::HRESULT SetLinkUpdateOptions(plat::DWORD, plat::DWORD UpdateOpt) override;
  plat::HRESULT GetLinkUpdateOptions(plat::DWORD, plat::DWORD* UpdateOpt) override;
  plat::HRESULT SetLinkSource(plat::DWORD, char16_t* DisplayName, plat::ULONG, plat::ULONG* Eaten,
                              plat::BOOL ValidateSource) override;
  plat::HRESULT GetLinkSource(plat::DWORD, char16_t** DisplayName, plat::ULONG* LenFileName, char16_t** FullType,
                              char16_t** ShortType, plat::BOOL*, plat::BOOL*) override;
  plat::HRESULT OpenLinkSource(plat::DWORD) override;
  plat::HRESULT UpdateLink(plat::DWORD, plat::BOOL, plat::BOOL) override;
  plat::HRESULT CancelLink(plat::DWORD) override;
  plat::HRESULT GetLastUpdate(plat::DWORD, void*) override { return plat::S_OK; }

 private:
  TVeltCustomRichEdit* FRichEdit;
  plat::TInterfaceRef<plat::IOleObject> FObject;
  plat::TInterfaceRef<plat::IOleLink> FOleLink;
};

// The draw aspect of an object in the rich edit: the new aspect is cached
// (an icon with its picture, the class's icon when none is given), the old
// aspect's cache entries go, and a content object is updated. The icon
// picture of an object: its cached icon, else its class's icon.
plat::HRESULT RichSetDrawAspect(plat::IOleObject* OleObject, bool Iconic, plat::HGLOBAL IconMetaPict,
                                plat::DWORD& Aspect);
plat::HGLOBAL RichGetIconMetaPict(plat::IOleObject* OleObject, plat::DWORD Aspect);

}  // namespace velt
