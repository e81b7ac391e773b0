// The modeless find and replace dialog.

#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"

namespace plat {
namespace dialogs {

// Serves both dialogs for either character type: the texts are held as UTF-16 and converted at the
// caller's struct. A click reaches HandleMessage, Send writes texts and flags into the struct, and
// the owner is sent the registered find message with a pointer to it. The caller must therefore
// keep the struct and its buffers alive as long as the dialog. A search leaves the dialog open.
template <class C>
class FindDialog : public DialogFrame {
 public:
  FindDialog(FINDREPLACET<C>* fr, bool replace)
      : DialogFrame(replace ? DialogKind::Replace : DialogKind::Find, fr->lpfnHook,
                    (fr->Flags & FR_ENABLEHOOK) != 0, fr),
        fr_(fr),
        replace_(replace) {
    selfOwned_ = true;
    // Texts and flags are taken over before CreateFrame, because BuildControls fills the controls
    // from them.
    find_ = ToWide(fr->lpstrFindWhat, Length(fr->lpstrFindWhat, fr->wFindWhatLen));
    if (replace) replaceText_ = ToWide(fr->lpstrReplaceWith, Length(fr->lpstrReplaceWith, fr->wReplaceWithLen));
    flags_ = fr->Flags & (FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
    CreateFrame(fr->hwndOwner, replace ? u"替换" : u"查找", 350, replace ? 140 : 100, false);
  }

  // The texts and choices live in the controls once they exist.
  void BuildControls() override {
    AddControl(u"EDIT", find_, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 90, 10, 150, 22, edt1);
    int y = 40;
    if (replace_) {
      AddControl(u"EDIT", replaceText_, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 90, 40, 150, 22, edt2);
      y = 72;
    }
    AddControl(u"BUTTON", u"全字匹配(&W)", BS_AUTOCHECKBOX | WS_TABSTOP, 10, y, 120, 20, chx1);
    AddControl(u"BUTTON", u"区分大小写(&C)", BS_AUTOCHECKBOX | WS_TABSTOP, 10, y + 24, 120, 20, chx2);
    if (!replace_) {
      AddControl(u"BUTTON", u"向上(&U)", BS_AUTORADIOBUTTON | WS_TABSTOP, 140, y, 70, 20, rad1);
      AddControl(u"BUTTON", u"向下(&D)", BS_AUTORADIOBUTTON, 140, y + 24, 70, 20, rad2);
    }
    AddControl(u"BUTTON", u"查找下一个(&F)", BS_DEFPUSHBUTTON | WS_TABSTOP, 250, 10, 90, 24, IDOK);
    if (replace_) {
      AddControl(u"BUTTON", u"替换(&R)", BS_PUSHBUTTON | WS_TABSTOP, 250, 38, 90, 24, psh1);
      AddControl(u"BUTTON", u"全部替换(&A)", BS_PUSHBUTTON | WS_TABSTOP, 250, 66, 90, 24, psh2);
    }
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 250, replace_ ? 94 : 38, 90, 24, IDCANCEL);
    ShowFlags();
  }

  // Counts up to the first zero but at most max characters, so a full buffer without a terminator
  // is not overrun. Null gives 0.
  static size_t Length(const C* s, size_t max) {
    size_t n = 0;
    while (s && n < max && s[n]) ++n;
    return n;
  }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = fr_->Flags; }
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) override {
    handled = false;
    if (msg != WM_COMMAND || HIWORD(w) != BN_CLICKED) return 0;
    // A click counts as handled unless the default case takes that back.
    handled = true;
    switch (LOWORD(w)) {
      case IDOK: Send(FR_FINDNEXT); break;
      case psh1: if (replace_) Send(FR_REPLACE); break;
      case psh2: if (replace_) Send(FR_REPLACEALL); break;
      case IDCANCEL: Close(); break;
      default: handled = false;
    }
    return 0;
  }

  void ApplyAnswer(const DialogAnswer& a) override {
    if (a.FindWhat) find_ = *a.FindWhat;
    if (a.ReplaceWith) replaceText_ = *a.ReplaceWith;
    // Other bits of the answer are dropped, since Send merges flags_ into the caller's Flags
    // unmasked.
    if (a.FindFlags) flags_ = *a.FindFlags & (FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
    if (HWND e = GetDlgItem(Frame(), edt1)) SetWindowTextW(e, find_);
    if (HWND e = GetDlgItem(Frame(), edt2)) SetWindowTextW(e, replaceText_);
    ShowFlags();
    if (!a.Ok || a.FindButton == 0) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    // The controls are filled by now, which matters because Send reads them back. The notification
    // code 0 is BN_CLICKED, so the answer takes the same way as a user's click.
    int id = a.FindButton == FR_REPLACE ? psh1 : a.FindButton == FR_REPLACEALL ? psh2 : IDOK;
    SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
  }

  // The default button means "find next" here and is dealt with in HandleMessage, so there is no
  // OK that would close the dialog.
  bool TryOk() override { return false; }

 private:
  void ShowFlags() {
    SetChecked(chx1, flags_ & FR_WHOLEWORD);
    SetChecked(chx2, flags_ & FR_MATCHCASE);
    SetChecked(rad1, !(flags_ & FR_DOWN));
    SetChecked(rad2, flags_ & FR_DOWN);
  }

  // What the user has typed and ticked.
  void ReadControls() {
    HWND frame = Frame();
    // Without a window the fields keep their last values, and Send can still report them.
    if (!frame) return;
    if (HWND e = GetDlgItem(frame, edt1)) find_ = GetWindowTextW(e);
    if (HWND e = GetDlgItem(frame, edt2)) replaceText_ = GetWindowTextW(e);
    // The flags are rebuilt from the boxes. The replace dialog has no direction buttons, so its
    // FR_DOWN bit is carried over from flags_.
    DWORD f = 0;
    if (Checked(chx1)) f |= FR_WHOLEWORD;
    if (Checked(chx2)) f |= FR_MATCHCASE;
    // The replace dialog always searches down.
    if (replace_ ? (flags_ & FR_DOWN) != 0 : Checked(rad2)) f |= FR_DOWN;
    flags_ = f;
  }

  void Send(DWORD action) {
    ReadControls();
    // The texts go into the caller's buffers, cut to fit.
    CopyToBuffer(find_, fr_->lpstrFindWhat, fr_->wFindWhatLen);
    if (replace_) CopyToBuffer(replaceText_, fr_->lpstrReplaceWith, fr_->wReplaceWithLen);
    constexpr DWORD kLive = FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL | FR_DIALOGTERM | FR_DOWN | FR_WHOLEWORD |
                            FR_MATCHCASE;
    // The old action and choices are cleared before the new ones go in. With FR_ENABLEHOOK |
    // FR_FINDNEXT | FR_DOWN left from a search, a replace keeps FR_ENABLEHOOK, takes the current
    // choices and sets FR_REPLACE as the single action.
    fr_->Flags = (fr_->Flags & ~kLive) | flags_ | action;
    HWND owner = fr_->hwndOwner;
    if (IsWindow(owner))
      SendMessage(owner, RegisterWindowMessage(FINDMSGSTRINGW), 0, reinterpret_cast<LPARAM>(fr_));
  }

  void Close() {
    // The owner runs its own code while it handles FR_DIALOGTERM. A second cancel arriving then
    // must not send the message again.
    if (closing_) return;
    closing_ = true;
    // The handle is copied first: once the window is destroyed this object may be deleted, and
    // Frame() could no longer be called.
    HWND frame = Frame();
    Send(FR_DIALOGTERM);
    // The owner may already have destroyed the window in its answer.
    if (IsWindow(frame)) DestroyWindow(frame);
  }

  FINDREPLACET<C>* fr_;
  bool replace_;
  bool closing_ = false;
  UnicodeString find_;
  UnicodeString replaceText_;
  DWORD flags_ = 0;
};

template <class C>
HWND RunFindDialog(FINDREPLACET<C>* fr, bool replace) {
  SetLastDialogError(0);
  // The size is checked before any other field is read, and must be exactly 40 for both character
  // types.
  if (!fr || fr->lStructSize != 40) {
    SetLastDialogError(CDERR_STRUCTSIZE);
    return nullptr;
  }
  // Send writes back into these buffers, so each needs room for at least one character. The
  // replace buffer matters only to the replace dialog.
  if (!fr->lpstrFindWhat || fr->wFindWhatLen == 0 ||
      (replace && (!fr->lpstrReplaceWith || fr->wReplaceWithLen == 0))) {
    SetLastDialogError(FRERR_BUFFERLENGTHZERO);
    return nullptr;
  }
  // The owner is required because it is the one that receives the find messages.
  if (!IsWindow(fr->hwndOwner)) {
    SetLastDialogError(CDERR_DIALOGFAILURE);
    return nullptr;
  }
  if ((fr->Flags & FR_ENABLEHOOK) && !fr->lpfnHook) {
    SetLastDialogError(CDERR_NOHOOK);
    return nullptr;
  }
  auto* dlg = new FindDialog<C>(fr, replace);
  HWND frame = dlg->Frame();
  if (!frame) {
    delete dlg;
    SetLastDialogError(CDERR_DIALOGFAILURE);
    return nullptr;
  }
  // From here the window owns the dialog object.
  dlg->ShowModeless();
  // Showing the dialog can already lead to its being answered and closed. The saved handle is
  // tested, as dlg may be gone by then.
  return IsWindow(frame) ? frame : nullptr;
}

}  // namespace dialogs

HWND FindTextA(FINDREPLACEA* fr) { return dialogs::RunFindDialog(fr, false); }
HWND FindTextW(FINDREPLACEW* fr) { return dialogs::RunFindDialog(fr, false); }
HWND ReplaceTextA(FINDREPLACEA* fr) { return dialogs::RunFindDialog(fr, true); }
HWND ReplaceTextW(FINDREPLACEW* fr) { return dialogs::RunFindDialog(fr, true); }

}  // namespace plat
