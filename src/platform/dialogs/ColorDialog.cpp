// The colour dialog.

#include <algorithm>

#include "platform/dialogs/DialogFrame.h"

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
  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    if (a.Color) color_ = *a.Color & 0xFFFFFF;
    if (a.CustomColors)
      for (size_t i = 0; i < 16 && i < a.CustomColors->size(); ++i) custom_[i] = (*a.CustomColors)[i];
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  bool TryOk() override {
    cc_->rgbResult = color_;
    if (cc_->lpCustColors) std::copy(custom_.begin(), custom_.end(), cc_->lpCustColors);
    return true;
  }

 private:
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
