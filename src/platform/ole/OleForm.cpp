// The OLE frame object of a form.

#include "platform/ole/OleForm.h"

#include "platform/ole/Com.h"
#include "platform/windows/Menus.h"

namespace plat {

HRESULT TOleForm::QueryInterface(const TGUID& iid, void** obj) {
  if (!obj) return E_POINTER;
  if (AnswerInterface<IVCLFrameForm>(this, iid, obj) || AnswerInterface<IOleInPlaceFrame>(this, iid, obj) ||
      AnswerInterface<IOleInPlaceUIWindow>(this, iid, obj) || AnswerInterface<IOleWindow>(this, iid, obj))
    return S_OK;
  return TInterfacedObject::QueryInterface(iid, obj);
}

// References held elsewhere can keep this object alive after the form, so the pointer is cleared
// and the other methods test it.
void TOleForm::OnDestroy() {
  FForm = nullptr;
  FActiveObject.Reset();
}

HRESULT TOleForm::GetWindow(HWND* Wnd) {
  if (!Wnd) return E_POINTER;
  *Wnd = FForm ? FForm->GetHandle() : nullptr;
  return *Wnd ? S_OK : E_FAIL;
}

HRESULT TOleForm::GetBorder(RECT* Rect) {
  if (!Rect) return E_POINTER;
  if (!FForm) return E_FAIL;
  *Rect = FForm->GetClientRect();
  return S_OK;
}

namespace {
// A null pointer and four zero widths both mean that no space is wanted, so giving space up
// succeeds while one nonzero side is refused.
bool NoSpace(const BORDERWIDTHS* w) { return !w || (!w->Left && !w->Top && !w->Right && !w->Bottom); }
}  // namespace

HRESULT TOleForm::RequestBorderSpace(const BORDERWIDTHS* Widths) {
  return NoSpace(Widths) ? S_OK : INPLACE_E_NOTOOLSPACE;
}

HRESULT TOleForm::SetBorderSpace(const BORDERWIDTHS* Widths) {
  return NoSpace(Widths) ? S_OK : INPLACE_E_NOTOOLSPACE;
}

HRESULT TOleForm::SetActiveObject(IOleInPlaceActiveObject* Object, const char16_t* Name) {
  FActiveObject = TInterfaceRef<IOleInPlaceActiveObject>(Object);
  FActiveName = Object && Name ? UnicodeString(Name) : UnicodeString();
  return S_OK;
}

HRESULT TOleForm::InsertMenus(HMENU, OLEMENUGROUPWIDTHS* Widths) {
  if (!Widths) return E_POINTER;
  // Slots 1, 3 and 5 belong to the embedded object and are left as they came. Visible bar entries
  // with group indexes 0, 0, 2 and 3 give width[0] = 2, width[2] = 1 and width[4] = 0.
  for (int g : {0, 2, 4}) Widths->width[g] = 0;
  TMainMenu* menu = FForm ? FForm->GetMenu() : nullptr;
  if (!menu) return S_OK;
  for (int i = 0; i < menu->GetItems()->GetCount(); ++i) {
    TMenuItem* entry = menu->GetItems()->GetItem(i);
    int g = entry->GetGroupIndex();
    if (entry->GetVisible() && (g == 0 || g == 2 || g == 4)) ++Widths->width[g];
  }
  return S_OK;
}

HRESULT TOleForm::SetMenu(HMENU Shared, HOLEMENU, HWND) { return Shared ? E_NOTIMPL : S_OK; }

HRESULT TOleForm::SetStatusText(const char16_t* Text) {
  if (!FForm) return E_FAIL;
  FForm->SetHint(Text ? UnicodeString(Text) : UnicodeString());
  return S_OK;
}

HRESULT TOleForm::TranslateAccelerator(MSG*, WORD Command) {
  TMainMenu* menu = FForm ? FForm->GetMenu() : nullptr;
  return menu && menu->DispatchCommand(Command) ? S_OK : S_FALSE;
}

IVCLFrameForm* GetVCLFrameForm(TCustomForm* Form) {
  if (!Form) return nullptr;
  // The cast also gives null when the form holds another kind of OLE object, which the new frame
  // then replaces. No reference is added for the caller here.
  if (auto* frame = dynamic_cast<TOleForm*>(Form->GetOleFormObject())) return frame;
  auto* frame = new TOleForm(Form);
  Form->SetOleFormObject(frame);
  return frame;
}

HRESULT OleTranslateAccelerator(IOleInPlaceFrame* Frame, const OLEINPLACEFRAMEINFO* FrameInfo, MSG* Msg) {
  if (!Frame || !FrameInfo || !Msg || !FrameInfo->haccel) return S_FALSE;
  if (Msg->message != WM_KEYDOWN && Msg->message != WM_SYSKEYDOWN) return S_FALSE;
  // Zero stands for no match, so a menu command numbered 0 cannot be reached by key.
  WORD cmd = FindAccelerator(FrameInfo->haccel, WORD(Msg->wParam), KeyboardStateToShiftState());
  if (!cmd) return S_FALSE;
  // Errors from the frame become S_FALSE too, so the caller goes on treating the key as unused.
  return Frame->TranslateAccelerator(Msg, cmd) == S_OK ? S_OK : S_FALSE;
}

}  // namespace plat
