#pragma once
// TCustomOleContainer: a windowed control holding one OLE object. It
// creates, links, loads, pastes and saves the object, draws it in one of five
// size modes, runs its verbs and activates it in place; it is the object's
// client site, in-place site, advise sink and document site. Its object
// stream (SaveToStream/LoadFromStream) is described in OleStream.h.
//
// Lifetime follows the owner, not the reference counts: the interfaces the
// control implements count references but never free it.

#include <memory>

#include "controls/OleStream.h"
#include "platform/ole/OleDlg.h"
#include "platform/classes/Classes.h"
#include "platform/windows/Menus.h"

namespace velt {

enum TObjectState { osEmpty, osLoaded, osRunning, osOpen, osInPlaceActive, osUIActive };
enum TAutoActivate { aaManual, aaGetFocus, aaDoubleClick };
enum TSizeMode { smClip, smCenter, smScale, smStretch, smAutoSize };
enum TCreateType { ctNewObject, ctFromFile, ctLinkToFile, ctFromData, ctLinkFromData };

struct TCreateInfo {
  TCreateType CreateType = ctNewObject;
  bool ShowAsIcon = false;
  plat::HGLOBAL IconMetaPict = nullptr;
  plat::CLSID ClassID;
  plat::UnicodeString FileName;
  plat::TInterfaceRef<plat::IDataObject> DataObject;
};

using TObjectMoveEvent = std::function<void(plat::TObject* Sender, const plat::TRect& Bounds)>;

// The value callers pass for the primary verb; DoVerb turns it into 0.
constexpr int ovPrimary = -65536;
constexpr int ovShow = -1;

class TCustomOleContainer;

// The in-place frame object of a container: its window is the container's.
class TNewOleForm : public plat::TInterfacedObject, public plat::IOleInPlaceFrame {
 public:
  explicit TNewOleForm(TCustomOleContainer* Form);
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  plat::HRESULT GetWindow(plat::HWND* Wnd) override;
  plat::HRESULT ContextSensitiveHelp(plat::BOOL) override { return plat::S_OK; }
  plat::HRESULT GetBorder(plat::RECT* Rect) override;
  plat::HRESULT RequestBorderSpace(const plat::BORDERWIDTHS* Widths) override;
  plat::HRESULT SetBorderSpace(const plat::BORDERWIDTHS* Widths) override;
  plat::HRESULT SetActiveObject(plat::IOleInPlaceActiveObject* Object, const char16_t* Name) override;
  plat::HRESULT InsertMenus(plat::HMENU, plat::OLEMENUGROUPWIDTHS*) override { return plat::S_OK; }
  plat::HRESULT SetMenu(plat::HMENU, plat::HOLEMENU, plat::HWND) override { return plat::S_OK; }
  plat::HRESULT RemoveMenus(plat::HMENU) override { return plat::S_OK; }
  plat::HRESULT SetStatusText(const char16_t* Text) override;
  plat::HRESULT EnableModeless(plat::BOOL) override { return plat::S_OK; }
  plat::HRESULT TranslateAccelerator(plat::MSG*, plat::WORD) override { return plat::S_FALSE; }

  void AddContainer(TCustomOleContainer* Container);
  void RemoveContainer(TCustomOleContainer* Container);
  void ClearBorderSpace();
  // The spacer controls standing for the border space an object took, one
  // per side (left, top, right, bottom); nil where none.
  plat::TWinControl* Spacer(int Side) const { return FSpacers[Side]; }
  plat::IOleInPlaceActiveObject* ActiveObject() const { return FActiveObject.Get(); }
  void OnResize();
  void OnDestroy();

 private:
  bool IsSpacer(plat::TControl* Control) const;
  bool IsToolControl(plat::TControl* Control) const;

  TCustomOleContainer* FForm;
  std::vector<TCustomOleContainer*> FContainers;
  plat::TInterfaceRef<plat::IOleInPlaceActiveObject> FActiveObject;
  int FSaveWidth = 0;
  int FSaveHeight = 0;
  std::vector<plat::TControl*> FHiddenControls;
  plat::TWinControl* FSpacers[4] = {};
};

class TCustomOleContainer : public plat::TCustomControl,
                            public plat::IOleClientSite,
                            public plat::IOleInPlaceSite,
                            public plat::IAdviseSink,
                            public plat::IOleDocumentSite,
                            public plat::IOleUIObjInfoW {
 public:
  explicit TCustomOleContainer(plat::TComponent* AOwner);
  ~TCustomOleContainer() override;

  // ---- Creating the object (each replaces the one held) ----
  // Raises EOleSysError when the class is unknown or creation fails.
  void CreateObject(const plat::UnicodeString& OleClassName, bool Iconic);
  void CreateObjectFromFile(const plat::UnicodeString& FileName, bool Iconic);
  void CreateLinkToFile(const plat::UnicodeString& FileName, bool Iconic);
  void CreateObjectFromInfo(const TCreateInfo& CreateInfo);
  void DestroyObject();

  // ---- The object stream (OleStream.cpp) ----
  // Writes the object stream; raises EOleError on an empty container.
  void SaveToStream(plat::TStream* Stream);
  // Reads an object stream and replaces the object only when the whole new
  // object loaded: on failure (EOleError, EOleSysError) the old one stays.
  void LoadFromStream(plat::TStream* Stream);
  void SaveToFile(const plat::UnicodeString& FileName);
  void LoadFromFile(const plat::UnicodeString& FileName);
  // The object as a compound file of its own at the path.
  void SaveAsDocument(const plat::UnicodeString& FileName);

  // ---- Dialogs (true when the user confirmed; a cancel changes nothing) ----
  bool InsertObjectDialog();
  bool PasteSpecialDialog();
  bool ObjectPropertiesDialog();
  bool ChangeIconDialog();

  // ---- Clipboard ----
  void Copy();
  void Paste();
  bool GetCanPaste();

  // ---- Verbs and state ----
  void DoVerb(int Verb);
  plat::TStrings* GetObjectVerbs();
  int GetPrimaryVerb();
  TObjectState GetState();
  void Close();
  void Run();
  void UpdateObject();
  // The verb menu while AutoVerbMenu is on and the object has verbs, else
  // the control's own popup menu.
  plat::TPopupMenu* GetPopupMenu();

  // ---- Information ----
  plat::UnicodeString GetOleClassName();
  plat::UnicodeString GetSourceDoc();
  bool GetLinked();
  plat::TInterfaceRef<plat::IDispatch> GetOleObject();
  plat::IOleObject* GetOleObjectInterface() const { return FOleObject.Get(); }
  plat::IStorage* GetStorageInterface() const { return FStorage.Get(); }
  int GetObjectDataSize();
  bool GetModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool GetNewInserted() const { return FNewInserted; }
  TNewOleForm* GetOleFormObject() const { return FOleForm; }
  plat::SIZEL GetViewSize() const { return FViewSize; }
  int GetDrawAspect() const { return FDrawAspect; }
  bool GetFocused() const { return FFocused; }

  // ---- Properties ----
  bool GetAllowInPlace() const { return FAllowInPlace; }
  void SetAllowInPlace(bool Value) { FAllowInPlace = Value; }
  bool GetAllowActiveDoc() const { return FAllowActiveDoc; }
  void SetAllowActiveDoc(bool Value) { FAllowActiveDoc = Value; }
  TAutoActivate GetAutoActivate() const { return FAutoActivate; }
  void SetAutoActivate(TAutoActivate Value) { FAutoActivate = Value; }
  bool GetAutoVerbMenu() const { return FAutoVerbMenu; }
  void SetAutoVerbMenu(bool Value) { FAutoVerbMenu = Value; }
  plat::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(plat::TBorderStyle Value);
  bool GetCopyOnSave() const { return FCopyOnSave; }
  void SetCopyOnSave(bool Value) { FCopyOnSave = Value; }
  bool GetIconic() const { return FDrawAspect == plat::DVASPECT_ICON; }
  void SetIconic(bool Value);
  bool GetOldStreamFormat() const { return FOldStreamFormat; }
  void SetOldStreamFormat(bool Value) { FOldStreamFormat = Value; }
  TSizeMode GetSizeMode() const { return FSizeMode; }
  void SetSizeMode(TSizeMode Value);
  int GetBorderWidth() const;

  plat::TNotifyEvent OnActivate;
  plat::TNotifyEvent OnDeactivate;
  TObjectMoveEvent OnObjectMove;
  plat::TNotifyEvent OnResize;

  // ---- Interfaces ----
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  int _AddRef() override { return ++FRefCount; }
  int _Release() override { return --FRefCount; }
  // IOleClientSite
  plat::HRESULT SaveObject() override;
  plat::HRESULT GetMoniker(plat::DWORD, plat::DWORD, plat::IMoniker** Mk) override;
  plat::HRESULT GetContainer(plat::IInterface** Container) override;
  plat::HRESULT ShowObject() override { return plat::S_OK; }
  plat::HRESULT OnShowWindow(plat::BOOL Show) override;
  plat::HRESULT RequestNewObjectLayout() override { return plat::E_NOTIMPL; }
  // IOleWindow, IOleInPlaceSite
  plat::HRESULT GetWindow(plat::HWND* Wnd) override;
  plat::HRESULT ContextSensitiveHelp(plat::BOOL) override { return plat::S_OK; }
  plat::HRESULT CanInPlaceActivate() override;
  plat::HRESULT OnInPlaceActivate() override;
  plat::HRESULT OnUIActivate() override;
  plat::HRESULT GetWindowContext(plat::IOleInPlaceFrame** Frame, plat::IOleInPlaceUIWindow** Doc,
                                 plat::RECT* PosRect, plat::RECT* ClipRect,
                                 plat::OLEINPLACEFRAMEINFO* FrameInfo) override;
  plat::HRESULT Scroll(plat::SIZE) override { return plat::E_NOTIMPL; }
  plat::HRESULT OnUIDeactivate(plat::BOOL) override;
  plat::HRESULT OnInPlaceDeactivate() override;
  plat::HRESULT DiscardUndoState() override { return plat::E_NOTIMPL; }
  plat::HRESULT DeactivateAndUndo() override;
  plat::HRESULT OnPosRectChange(const plat::RECT* PosRect) override;
  // IAdviseSink
  void OnDataChange(plat::FORMATETC*, plat::STGMEDIUM*) override;
  void OnViewChange(plat::DWORD Aspect, plat::LONG) override;
  void OnRename(plat::IMoniker*) override {}
  void OnSave() override {}
  void OnClose() override {}
  // IOleDocumentSite
  plat::HRESULT ActivateMe(plat::IOleDocumentView* View) override;
  // The object-information callback of the properties dialog.
  plat::HRESULT GetObjectInfo(plat::DWORD, plat::DWORD* ObjSize, char16_t** Label, char16_t** Type,
                              char16_t** ShortType, char16_t** Location) override;
  plat::HRESULT GetConvertInfo(plat::DWORD, plat::CLSID* ClassID, plat::WORD*, plat::CLSID*, plat::CLSID**,
                               plat::UINT*) override;
  plat::HRESULT ConvertObject(plat::DWORD, const plat::CLSID&) override { return plat::E_NOTIMPL; }
  plat::HRESULT GetViewInfo(plat::DWORD, plat::HGLOBAL* MetaPict, plat::DWORD* Aspect, int* Scale) override;
  plat::HRESULT SetViewInfo(plat::DWORD, plat::HGLOBAL MetaPict, plat::DWORD Aspect, int, plat::BOOL) override;

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void DefineProperties(plat::TFiler* Filer) override;
  void Paint() override;
  void DblClick() override;
  void DoEnter() override;
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void Changed() override;

  void CheckObject() const;
  void CreateStorage();
  void InitObject();
  void UpdateView();
  void AdjustBounds();
  void SetDrawAspect(bool Iconic, plat::HGLOBAL IconMetaPict);
  plat::HGLOBAL GetIconMetaPict();
  void SetUIActive(bool Active);
  void SetFocused(bool Value);
  void UpdateObjectRect();
  void ObjectMoved(const plat::TRect& R);

  plat::TInterfaceRef<plat::ILockBytes> FLockBytes;
  plat::TInterfaceRef<plat::IStorage> FStorage;
  plat::TInterfaceRef<plat::IOleObject> FOleObject;
  int FDrawAspect = plat::DVASPECT_CONTENT;
  plat::SIZEL FViewSize;
  std::unique_ptr<plat::TStringList> FObjectVerbs;
  plat::DWORD FDataConnection = 0;
  plat::TInterfaceRef<plat::IOleInPlaceObject> FOleInPlaceObject;
  plat::TInterfaceRef<plat::IOleInPlaceActiveObject> FOleInPlaceActiveObject;
  plat::TPopupMenu* FPopupVerbMenu = nullptr;
  bool FAllowInPlace = true;
  bool FAllowActiveDoc = true;
  TAutoActivate FAutoActivate = aaDoubleClick;
  bool FAutoVerbMenu = true;
  plat::TBorderStyle FBorderStyle = plat::bsSingle;
  bool FCopyOnSave = true;
  bool FOldStreamFormat = false;
  TSizeMode FSizeMode = smClip;
  bool FObjectOpen = false;
  bool FUIActive = false;
  bool FModified = false;
  bool FModSinceSave = false;
  bool FFocused = false;
  bool FNewInserted = false;
  plat::TInterfaceRef<plat::IOleDocumentView> FDocView;
  bool FDocObj = false;
  TNewOleForm* FOleForm = nullptr;  // held through FFrameRef
  plat::TInterfaceRef<plat::IOleInPlaceFrame> FFrameRef;

 private:
  void UpdateVerbs();
  void WMSize(plat::TMessage& Message);
  int FRefCount = 1;
};

// The link-information object of the properties dialog: one link, whose
// identifier is the container.
class TNewOleUILinkInfo : public plat::TInterfacedObject, public plat::IOleUILinkInfoW {
 public:
  explicit TNewOleUILinkInfo(TCustomOleContainer* Container);
  plat::HRESULT QueryInterface(const plat::TGUID& iid, void** obj) override;
  plat::DWORD GetNextLink(plat::DWORD Link) override;
  plat::HRESULT SetLinkUpdateOptions(plat::DWORD Link, plat::DWORD UpdateOpt) override;
  plat::HRESULT GetLinkUpdateOptions(plat::DWORD Link, plat::DWORD* UpdateOpt) override;
  // Hands the whole display name to the link; Eaten gets its length.
  plat::HRESULT SetLinkSource(plat::DWORD Link, char16_t* DisplayName, plat::ULONG LenFileName,
                              plat::ULONG* Eaten, plat::BOOL ValidateSource) override;
  plat::HRESULT GetLinkSource(plat::DWORD Link, char16_t** DisplayName, plat::ULONG* LenFileName,
                              char16_t** FullLinkType, char16_t** ShortLinkType, plat::BOOL* SourceAvailable,
                              plat::BOOL* IsSelected) override;
  plat::HRESULT OpenLinkSource(plat::DWORD Link) override;
  plat::HRESULT UpdateLink(plat::DWORD Link, plat::BOOL ErrorMessage, plat::BOOL Reserved) override;
  plat::HRESULT CancelLink(plat::DWORD Link) override;
  plat::HRESULT GetLastUpdate(plat::DWORD, void*) override { return plat::S_OK; }

 private:
  TCustomOleContainer* FContainer;
  plat::TInterfaceRef<plat::IOleLink> FOleLink;
};

// An application message box with the link-properties caption and the stop icon.
void LinkErrorBox(const plat::UnicodeString& Text);

class TOleContainer : public TCustomOleContainer {
 public:
  using TCustomOleContainer::TCustomOleContainer;
};

}  // namespace velt
