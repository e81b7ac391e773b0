// The font dialog.

#include <algorithm>
#include <cmath>

#include "platform/dialogs/DialogFrame.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace plat {

LOGFONTA LogFontToAnsi(const LOGFONTW& lf) {
  LOGFONTA a;
  a.lfHeight = lf.lfHeight;
  a.lfWidth = lf.lfWidth;
  a.lfEscapement = lf.lfEscapement;
  a.lfOrientation = lf.lfOrientation;
  a.lfWeight = lf.lfWeight;
  a.lfItalic = lf.lfItalic;
  a.lfUnderline = lf.lfUnderline;
  a.lfStrikeOut = lf.lfStrikeOut;
  a.lfCharSet = lf.lfCharSet;
  a.lfOutPrecision = lf.lfOutPrecision;
  a.lfClipPrecision = lf.lfClipPrecision;
  a.lfQuality = lf.lfQuality;
  a.lfPitchAndFamily = lf.lfPitchAndFamily;
  size_t n = 0;
  while (n < static_cast<size_t>(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  dialogs::CopyToBuffer(UnicodeString(lf.lfFaceName, n), a.lfFaceName, LF_FACESIZE);
  return a;
}

LOGFONTW LogFontToWide(const LOGFONTA& a) {
  LOGFONTW lf;
  lf.lfHeight = a.lfHeight;
  lf.lfWidth = a.lfWidth;
  lf.lfEscapement = a.lfEscapement;
  lf.lfOrientation = a.lfOrientation;
  lf.lfWeight = a.lfWeight;
  lf.lfItalic = a.lfItalic;
  lf.lfUnderline = a.lfUnderline;
  lf.lfStrikeOut = a.lfStrikeOut;
  lf.lfCharSet = a.lfCharSet;
  lf.lfOutPrecision = a.lfOutPrecision;
  lf.lfClipPrecision = a.lfClipPrecision;
  lf.lfQuality = a.lfQuality;
  lf.lfPitchAndFamily = a.lfPitchAndFamily;
  size_t n = 0;
  while (n < static_cast<size_t>(LF_FACESIZE) && a.lfFaceName[n]) ++n;
  dialogs::CopyToBuffer(dialogs::ToWide(a.lfFaceName, n), lf.lfFaceName, LF_FACESIZE);
  return lf;
}

namespace dialogs {

namespace {
LOGFONTW ToW(const LOGFONTW& lf) { return lf; }
LOGFONTW ToW(const LOGFONTA& lf) { return LogFontToWide(lf); }
void FromW(const LOGFONTW& w, LOGFONTW& out) { out = w; }
void FromW(const LOGFONTW& w, LOGFONTA& out) { out = LogFontToAnsi(w); }

UnicodeString FaceOf(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < static_cast<size_t>(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  return UnicodeString(lf.lfFaceName, n);
}

// Points from a logical height on the 96-dpi screen.
int PointsOf(LONG height) {
  if (height == 0) return 10;
  return static_cast<int>(std::lround(std::abs(height) * 72.0 / 96.0));
}
}  // namespace

// The colours of the effects box, in the order the system lists them.
const COLORREF kEffectColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                    0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                    0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

const char16_t* const kEffectColorNames[16] = {u"黑色", u"褐红色", u"绿色", u"橄榄色", u"藏青色", u"紫色",
                                               u"深青色", u"灰色", u"银色", u"红色", u"酸橙色", u"黄色",
                                               u"蓝色", u"紫红色", u"水绿色", u"白色"};

// The scripts the script box offers, with their character sets.
struct ScriptName {
  BYTE CharSet;
  const char16_t* Name;
};
const ScriptName kScripts[] = {
    {ANSI_CHARSET, u"西欧语言"},     {EASTEUROPE_CHARSET, u"中欧字符"}, {RUSSIAN_CHARSET, u"西里尔文"},
    {GREEK_CHARSET, u"希腊语"},      {TURKISH_CHARSET, u"土耳其语"},   {HEBREW_CHARSET, u"希伯来文"},
    {ARABIC_CHARSET, u"阿拉伯语"},   {BALTIC_CHARSET, u"波罗的海文"}, {THAI_CHARSET, u"泰语"},
    {SHIFTJIS_CHARSET, u"日语"},     {HANGEUL_CHARSET, u"韩语"},       {GB2312_CHARSET, u"中文 GB2312"},
    {CHINESEBIG5_CHARSET, u"中文 Big5"}, {SYMBOL_CHARSET, u"符号"},     {OEM_CHARSET, u"OEM/DOS"},
};

template <class C, class LF>
class FontDialog : public DialogFrame {
 public:
  explicit FontDialog(CHOOSEFONTT<C, LF>* cf)
      : DialogFrame(DialogKind::Font, cf->lpfnHook, (cf->Flags & CF_ENABLEHOOK) != 0, cf), cf_(cf) {
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) lf_ = ToW(*cf->lpLogFont);
    if (cf->Flags & CF_NOFACESEL) lf_.lfFaceName[0] = 0;
    color_ = cf->rgbColors & 0xFFFFFF;
    for (const GdiFontFamily& f : GdiFontFamilies())
      if (Listed(f)) faces_.push_back(f.Name);
    CreateFrame(cf->hwndOwner, u"字体", 430, 300, false);
  }

  bool HasFaces() const { return !faces_.empty(); }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = cf_->Flags; }

  void BuildControls() override {
    if (cf_->Flags & CF_EFFECTS) {
      HWND box = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 200, 150, 200, cmb4);
      for (int i = 0; i < 16; ++i) {
        auto at = SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEffectColorNames[i]));
        SendMessage(box, CB_SETITEMDATA, WPARAM(at), LPARAM(kEffectColors[i]));
      }
      SelectByData(cmb4, color_);
    }
    HWND scripts = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 180, 200, 150, 200, cmb5);
    for (const ScriptName& s : kScripts) {
      auto at = SendMessage(scripts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.Name));
      SendMessage(scripts, CB_SETITEMDATA, WPARAM(at), LPARAM(s.CharSet));
    }
    SelectScript();
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 345, 10, 75, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 345, 40, 75, 24, IDCANCEL);
    if (cf_->Flags & CF_APPLY) AddControl(u"BUTTON", u"应用(&A)", BS_PUSHBUTTON | WS_TABSTOP, 345, 70, 75, 24, psh3);
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override {
    handled = true;
    if (msg == WM_CHOOSEFONT_GETLOGFONT) {
      ReadControls();
      if (l) FromW(lf_, *reinterpret_cast<LF*>(l));
      return TRUE_;
    }
    if (msg == WM_COMMAND && LOWORD(w) == psh3 && HIWORD(w) == BN_CLICKED) return 0;  // Apply: the hook's business
    handled = false;
    return 0;
  }

  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    if (a.Font) {
      BYTE before = lf_.lfCharSet;
      lf_ = *a.Font;
      SelectScript();
      if (lf_.lfCharSet != before) Picked(cmb5);
    }
    if (a.FontColor && (cf_->Flags & CF_EFFECTS)) {
      color_ = *a.FontColor & 0xFFFFFF;
      SelectByData(cmb4, color_);
      Picked(cmb4);
    }
    if (Frame()) SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  bool TryOk() override {
    ReadControls();
    UnicodeString face = FaceOf(lf_);
    if ((cf_->Flags & CF_FORCEFONTEXIST) && !face.empty() &&
        std::none_of(faces_.begin(), faces_.end(), [&](const UnicodeString& f) { return AnsiCompareText(f, face) == 0; })) {
      MessageBoxW(Frame(), U("没有该名称的字体。\n请从字体列表中选择字体。"), title_, MB_OK | MB_ICONWARNING);
      return false;
    }
    int points = PointsOf(lf_.lfHeight);
    if ((cf_->Flags & CF_LIMITSIZE) && (points < cf_->nSizeMin || points > cf_->nSizeMax)) {
      MessageBoxW(Frame(), Format(U("字号必须介于 %d 和 %d 磅之间。"), {cf_->nSizeMin, cf_->nSizeMax}), title_,
                  MB_OK | MB_ICONWARNING);
      return false;
    }
    if (cf_->lpLogFont) FromW(lf_, *cf_->lpLogFont);
    cf_->iPointSize = points * 10;
    if (cf_->Flags & CF_EFFECTS) cf_->rgbColors = color_;
    WORD type = SCREEN_FONTTYPE;
    type |= lf_.lfWeight > FW_NORMAL ? BOLD_FONTTYPE : 0;
    type |= lf_.lfItalic ? ITALIC_FONTTYPE : 0;
    if (!(type & (BOLD_FONTTYPE | ITALIC_FONTTYPE))) type |= REGULAR_FONTTYPE;
    cf_->nFontType = type;
    return true;
  }

 private:
  bool Listed(const GdiFontFamily& f) const {
    DWORD fl = cf_->Flags;
    if ((fl & (CF_TTONLY | CF_SCALABLEONLY)) && !f.Scalable) return false;
    if ((fl & CF_FIXEDPITCHONLY) && !f.FixedPitch) return false;
    if ((fl & CF_ANSIONLY) && std::find(f.CharSets.begin(), f.CharSets.end(), ANSI_CHARSET) == f.CharSets.end())
      return false;
    return true;
  }

  // A choice in one of the combo boxes, reported as the box reports it.
  void Picked(int id) {
    HWND box = GetDlgItem(Frame(), id);
    SendMessage(HookWindow(), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
  }

  // Selects the item holding `data`; none when no item holds it (a colour
  // outside the sixteen stays as it was given).
  void SelectByData(int id, LPARAM data) {
    HWND box = Frame() ? GetDlgItem(Frame(), id) : nullptr;
    if (!box) return;
    LRESULT n = SendMessage(box, CB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i)
      if (SendMessage(box, CB_GETITEMDATA, WPARAM(i)) == data) {
        SendMessage(box, CB_SETCURSEL, WPARAM(i));
        return;
      }
    SendMessage(box, CB_SETCURSEL, WPARAM(-1));
  }

  // The font's script, added to the box when it is not one of the listed.
  void SelectScript() {
    HWND box = Frame() ? GetDlgItem(Frame(), cmb5) : nullptr;
    if (!box) return;
    SelectByData(cmb5, lf_.lfCharSet);
    if (SendMessage(box, CB_GETCURSEL) != CB_ERR) return;
    UnicodeString name = UnicodeString(u"字符集 ") + IntToStr(lf_.lfCharSet);
    auto at = SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessage(box, CB_SETITEMDATA, WPARAM(at), LPARAM(lf_.lfCharSet));
    SendMessage(box, CB_SETCURSEL, WPARAM(at));
  }

  // The colour and script the user has chosen in the boxes.
  void ReadControls() {
    HWND frame = Frame();
    if (!frame) return;
    LRESULT i = SendDlgItemMessage(frame, cmb4, CB_GETCURSEL);
    if (GetDlgItem(frame, cmb4) && i != CB_ERR)
      color_ = COLORREF(SendDlgItemMessage(frame, cmb4, CB_GETITEMDATA, WPARAM(i))) & 0xFFFFFF;
    i = SendDlgItemMessage(frame, cmb5, CB_GETCURSEL);
    if (GetDlgItem(frame, cmb5) && i != CB_ERR)
      lf_.lfCharSet = BYTE(SendDlgItemMessage(frame, cmb5, CB_GETITEMDATA, WPARAM(i)));
  }

  CHOOSEFONTT<C, LF>* cf_;
  LOGFONTW lf_;
  COLORREF color_ = 0;
  std::vector<UnicodeString> faces_;
};

template <class C, class LF>
BOOL RunFontDialog(CHOOSEFONTT<C, LF>* cf) {
  SetLastDialogError(0);
  if (!cf || cf->lStructSize != 60) {
    SetLastDialogError(CDERR_STRUCTSIZE);
    return FALSE_;
  }
  if (!cf->lpLogFont) {
    SetLastDialogError(CDERR_INITIALIZATION);
    return FALSE_;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
    SetLastDialogError(CDERR_NOHOOK);
    return FALSE_;
  }
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    SetLastDialogError(CFERR_MAXLESSTHANMIN);
    return FALSE_;
  }
  FontDialog<C, LF> dlg(cf);
  if (!dlg.HasFaces()) {
    SetLastDialogError(CFERR_NOFONTS);
    return FALSE_;
  }
  return dlg.RunModal() ? TRUE_ : FALSE_;
}

}  // namespace dialogs

BOOL ChooseFontA(CHOOSEFONTA* cf) { return dialogs::RunFontDialog(cf); }
BOOL ChooseFontW(CHOOSEFONTW* cf) { return dialogs::RunFontDialog(cf); }

}  // namespace plat
