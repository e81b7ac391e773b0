#pragma once
// The OLE frame object of a form: the in-place frame and document window an
// object embedded in one of the form's controls is given while it is active
// in place. Its window is the form's; its keys are the form's menu items,
// run through their command numbers (the accelerator table of the form's
// menu, TMainMenu::GetOle2AcceleratorTable). The form has no tool space to
// give (border space is refused) and no shared menus (the form's own menu
// bar stays). The form holds the object and tells it when it goes; it then
// answers as a frame without a window.

#include "platform/ole/OleIntf.h"
#include "platform/windows/Forms.h"

namespace plat {

// {7E3C4B18-2A61-4F0E-9C35-5D8B1E6A0F42}
struct IVCLFrameForm : public virtual IOleInPlaceFrame {
  static constexpr TGUID IID{0x7E3C4B18, 0x2A61, 0x4F0E, {0x9C, 0x35, 0x5D, 0x8B, 0x1E, 0x6A, 0x0F, 0x42}};
  // The form, or nil once it went.
  virtual TCustomForm* GetForm() = 0;

 protected:
  ~IVCLFrameForm() = default;
};

class TOleForm : public TInterfacedObject, public IOleForm, public IVCLFrameForm {
 public:
  explicit TOleForm(TCustomForm* Form) : FForm(Form) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  // IOleForm
  void OnDestroy() override;
  // IVCLFrameForm
  TCustomForm* GetForm() override { return FForm; }
  // IOleWindow
  HRESULT GetWindow(HWND* Wnd) override;
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  // IOleInPlaceUIWindow: the border is the form's client area.
  HRESULT GetBorder(RECT* Rect) override;
  HRESULT RequestBorderSpace(const BORDERWIDTHS* Widths) override;
  HRESULT SetBorderSpace(const BORDERWIDTHS* Widths) override;
  HRESULT SetActiveObject(IOleInPlaceActiveObject* Object, const char16_t* Name) override;
  // IOleInPlaceFrame: the widths of the container's groups (0, 2, 4) are
  // the numbers of the form's bar entries in those groups.
  HRESULT InsertMenus(HMENU Shared, OLEMENUGROUPWIDTHS* Widths) override;
  // Only nil (the form's own menu) can be set: shared menus do not exist here.
  HRESULT SetMenu(HMENU Shared, HOLEMENU OleMenu, HWND ActiveObject) override;
  HRESULT RemoveMenus(HMENU) override { return S_OK; }
  // The text shows as the form's hint.
  HRESULT SetStatusText(const char16_t* Text) override;
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  // Runs the form's menu item of that command number: S_OK when it ran.
  HRESULT TranslateAccelerator(MSG* Msg, WORD Command) override;

  IOleInPlaceActiveObject* ActiveObject() const { return FActiveObject.Get(); }
  const UnicodeString& ActiveObjectName() const { return FActiveName; }

 private:
  TCustomForm* FForm;
  TInterfaceRef<IOleInPlaceActiveObject> FActiveObject;
  UnicodeString FActiveName;
};

// The form's frame object, made and given to the form when it has none;
// nil for a nil form.
IVCLFrameForm* GetVCLFrameForm(TCustomForm* Form);

// What an in-place object does with a key it does not use itself: a key
// down (WM_KEYDOWN, WM_SYSKEYDOWN) found in the frame's accelerator table
// (with the shift keys down now) goes to the frame's TranslateAccelerator
// with its command. S_OK when the frame ran it, S_FALSE otherwise.
HRESULT OleTranslateAccelerator(IOleInPlaceFrame* Frame, const OLEINPLACEFRAMEINFO* FrameInfo, MSG* Msg);

}  // namespace plat
