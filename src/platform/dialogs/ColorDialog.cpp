// The colour dialog.

#include <algorithm>

#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/SysUtils.h"

namespace plat {
namespace dialogs {

template <class C>
class ColorDialog : public DialogFrame {
 public:
  explicit ColorDialog(CHOOSECOLORT<C>* cc)
      : DialogFrame(DialogKind::Color, cc->lpfnHook, (cc->Flags & CC_ENABLEHOOK) != 0, cc), cc_(cc) {
    color_ = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : 0;
    custom_.assign(16, 0xFFFFFF);
    if (cc->lpCustColors) std::copy_n(cc->lpCustColors, 16, custom_.begin());
    CreateFrame(cc->hwndOwner, u"颜色", (cc->Flags & CC_FULLOPEN) && !(cc->Flags & CC_PREVENTFULLOPEN) ? 450 : 225,
                300, false);
  }

  COLORREF Color() const { return color_; }
  const std::vector<COLORREF>& Custom() const { return custom_; }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = cc_->Flags; }

  // Red, green and blue boxes (shown with the full dialog), "add to custom
  // colours", OK and Cancel.
  void BuildControls() override {
    bool full = (cc_->Flags & CC_FULLOPEN) && !(cc_->Flags & CC_PREVENTFULLOPEN);
    const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    for (int i = 0; i < 3; ++i) {
      HWND e = AddControl(u"EDIT", u"", WS_BORDER | WS_TABSTOP | ES_NUMBER, 390, 180 + 26 * i, 50, 22, ids[i]);
      if (e) SendMessage(e, EM_LIMITTEXT, 3);
      if (e && !full) ShowWindow(e, SW_HIDE);
    }
    HWND add = AddControl(u"BUTTON", u"添加到自定义颜色(&A)", BS_PUSHBUTTON | WS_TABSTOP, 235, 262, 205, 24, COLOR_ADD);
    if (add && !full) ShowWindow(add, SW_HIDE);
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 268, 60, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 80, 268, 60, 24, IDCANCEL);
    ShowColor();
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) override {
    handled = msg == WM_COMMAND && LOWORD(w) == COLOR_ADD && HIWORD(w) == BN_CLICKED;
    if (handled) {
      ReadControls();
      custom_[nextCustom_] = color_;
      nextCustom_ = (nextCustom_ + 1) % 16;
    }
    return 0;
  }
  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    if (a.Color) color_ = *a.Color & 0xFFFFFF;
    ShowColor();
    if (a.CustomColors)
      for (size_t i = 0; i < 16 && i < a.CustomColors->size(); ++i) custom_[i] = (*a.CustomColors)[i];
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  bool TryOk() override {
    ReadControls();
    cc_->rgbResult = color_;
    if (cc_->lpCustColors) std::copy(custom_.begin(), custom_.end(), cc_->lpCustColors);
    return true;
  }

 private:
  void ShowColor() {
    if (!Frame()) return;
    const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    for (int i = 0; i < 3; ++i)
      if (HWND e = GetDlgItem(Frame(), ids[i])) SetWindowTextW(e, IntToStr((color_ >> (8 * i)) & 0xFF));
  }

  // The colour typed into the boxes; a value past 255 counts as 255, an
  // empty box as 0.
  void ReadControls() {
    if (!Frame()) return;
    const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
    COLORREF c = 0;
    for (int i = 0; i < 3; ++i) {
      HWND e = GetDlgItem(Frame(), ids[i]);
      if (!e) return;
      unsigned v = 0;
      for (char16_t ch : GetWindowTextW(e))
        if (ch >= u'0' && ch <= u'9') v = std::min(255u, v * 10 + unsigned(ch - u'0'));
      c |= COLORREF(v) << (8 * i);
    }
    color_ = c;
  }

  int nextCustom_ = 0;
  CHOOSECOLORT<C>* cc_;
  COLORREF color_ = 0;
  std::vector<COLORREF> custom_;
};

template <class C>
BOOL RunColorDialog(CHOOSECOLORT<C>* cc) {
  SetLastDialogError(0);
  if (!cc || cc->lStructSize != 36) {
    SetLastDialogError(CDERR_STRUCTSIZE);
    return FALSE_;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    SetLastDialogError(CDERR_NOHOOK);
    return FALSE_;
  }
  ColorDialog<C> dlg(cc);
  return dlg.RunModal() ? TRUE_ : FALSE_;
}

}  // namespace dialogs

BOOL ChooseColorA(CHOOSECOLORA* cc) { return dialogs::RunColorDialog(cc); }
BOOL ChooseColorW(CHOOSECOLORW* cc) { return dialogs::RunColorDialog(cc); }

}  // namespace plat
