// The font dialog.

#include <algorithm>
#include <cmath>

#include "platform/dialogs/DialogFrame.h"
#include "platform/gdi/GdiFonts.h"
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
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override {
    handled = true;
    if (msg == WM_CHOOSEFONT_GETLOGFONT) {
      if (l) FromW(lf_, *reinterpret_cast<LF*>(l));
      return TRUE_;
    }
    if (msg == WM_COMMAND && LOWORD(w) == psh3 && HIWORD(w) == 0) return 0;  // Apply: the hook's business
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
      if (lf_.lfCharSet != before) Picked(cmb5);
    }
    if (a.FontColor && (cf_->Flags & CF_EFFECTS)) {
      color_ = *a.FontColor & 0xFFFFFF;
      Picked(cmb4);
    }
    if (Frame()) SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  bool TryOk() override {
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
    SendMessage(HookWindow(), WM_COMMAND, MAKEWPARAM(id, 9 /* CBN_SELENDOK */), reinterpret_cast<LPARAM>(box));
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
