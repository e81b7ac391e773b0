// The font dialog.

#include <algorithm>
#include <cmath>

#include "platform/dialogs/DialogFrame.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace plat {

// The numeric fields carry over unchanged; only the face name is converted.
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
  // The name is measured with a bound, since a face name that fills the array need not end in a
  // zero.
  size_t n = 0;
  while (n < static_cast<size_t>(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  dialogs::CopyToBuffer(UnicodeString(lf.lfFaceName, n), a.lfFaceName, LF_FACESIZE);
  return a;
}

// The counterpart of LogFontToAnsi. ToW uses it to bring an ANSI caller's font into the UTF-16
// form the dialog works with.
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
// These overloads let FontDialog read and write the caller's font with one call, whichever LOGFONT
// type LF is. For the wide type they just copy.
LOGFONTW ToW(const LOGFONTW& lf) { return lf; }
LOGFONTW ToW(const LOGFONTA& lf) { return LogFontToWide(lf); }
void FromW(const LOGFONTW& w, LOGFONTW& out) { out = w; }
void FromW(const LOGFONTW& w, LOGFONTA& out) { out = LogFontToAnsi(w); }

UnicodeString FaceOf(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < static_cast<size_t>(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  return UnicodeString(lf.lfFaceName, n);
}

}  // namespace

// The colours of the effects box, in the order the system lists them.
const COLORREF kEffectColors[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                    0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                    0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Runs parallel to kEffectColors, so both must keep the same order. A COLORREF holds red in its
// low byte: 0x0000FF at index 9 is the 红色 entry, and 0xFF0000 at index 12 is 蓝色.
const char16_t* const kEffectColorNames[16] = {u"黑色", u"褐红色", u"绿色", u"橄榄色", u"藏青色", u"紫色",
                                               u"深青色", u"灰色", u"银色", u"红色", u"酸橙色", u"黄色",
                                               u"蓝色", u"紫红色", u"水绿色", u"白色"};

// The scripts the script box offers, with their character sets.
struct ScriptName {
  // Stored as the item's data in the script box, from which Chosen takes the character set.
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

// The styles the style box offers: bit 0 italic, bit 1 bold.
const char16_t* const kStyleNames[4] = {u"常规", u"倾斜", u"加粗", u"加粗 倾斜"};
// The sizes the size box offers (points); any other may be typed.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const char16_t* const kSampleText = u"AaBbYyZz";

// One family of the face box, as the font enumeration reports it.
struct FaceEntry {
  UnicodeString Name;
  DWORD Type = 0;
  bool FixedPitch = false;
  std::vector<BYTE> CharSets;
};

// Builds one entry per run of reports with the same name. Only the last entry is compared, so a
// family is merged only when its reports follow one another.
std::vector<FaceEntry> EnumerateFaces() {
  std::vector<FaceEntry> out;
  LOGFONTW all;
  // DEFAULT_CHARSET asks for the fonts of all character sets, which is what fills CharSets.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(
      nullptr, &all,
      [&](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM) {
        UnicodeString name = FaceOf(*lf);
        if (out.empty() || out.back().Name != name) {
          // Type and pitch come from the family's first report; later ones add just their
          // character set. The low two bits of lfPitchAndFamily hold the pitch.
          out.push_back(FaceEntry{name, type, (lf->lfPitchAndFamily & 3) == FIXED_PITCH, {}});
        }
        out.back().CharSets.push_back(lf->lfCharSet);
        // A nonzero result keeps the enumeration going.
        return 1;
      },
      0, 0);
  return out;
}

// The size typed into the size box in tenths of a point; -1 when it is no
// positive number.
int ParseTenths(const UnicodeString& text) {
  // Spaces around the number are allowed, but none inside it.
  UnicodeString t = text;
  while (!t.empty() && t.back() == u' ') t.pop_back();
  while (!t.empty() && t.front() == u' ') t.erase(0, 1);
  long whole = 0;
  int tenth = 0;
  size_t i = 0;
  bool digits = false;
  for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    whole = whole * 10 + (t[i] - u'0');
    digits = true;
    // Stopping here keeps the number far from overflow however many digits follow: the largest
    // result is 10000.9 points, or 100009 tenths.
    if (whole > 10000) return -1;
  }
  if (i < t.size() && t[i] == u'.') {
    ++i;
    // The first decimal counts and further ones are skipped without rounding: "10.57" gives 105.
    // "10." gives 100 and ".5" gives 5.
    if (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      tenth = t[i] - u'0';
      digits = true;
      ++i;
    }
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
  }
  // At least one digit is needed and nothing may be left over, so ".", "" and "12pt" give -1.
  if (!digits || i != t.size()) return -1;
  int tenths = static_cast<int>(whole * 10 + tenth);
  return tenths > 0 ? tenths : -1;
}

UnicodeString TenthsText(int tenths) {
  // 105 becomes "10.5" and 100 becomes "10". ParseTenths reads both back to the same value.
  UnicodeString s = IntToStr(tenths / 10);
  if (tenths % 10) s += u"." + IntToStr(tenths % 10);
  return s;
}

// Holds the font twice: lf_ is the last one given or accepted, and the boxes show what the user is
// choosing. Chosen lays the changed boxes over a copy of lf_, and the sample,
// WM_CHOOSEFONT_GETLOGFONT and TryOk all work from that. Nothing is written to the caller's
// CHOOSEFONT until TryOk has passed its checks.
template <class C, class LF>
class FontDialog : public DialogFrame {
 public:
  explicit FontDialog(CHOOSEFONTT<C, LF>* cf)
      : DialogFrame(DialogKind::Font, cf->lpfnHook, (cf->Flags & CF_ENABLEHOOK) != 0, cf), cf_(cf) {
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) lf_ = ToW(*cf->lpLogFont);
    // An empty face name makes ShowFont start with no face selected.
    if (cf->Flags & CF_NOFACESEL) lf_.lfFaceName[0] = 0;
    color_ = cf->rgbColors & 0xFFFFFF;
    // The faces are gathered before CreateFrame because BuildControls fills the face boxes from
    // them. Each name can be moved out, as the enumerated entries are dropped after the loop.
    for (FaceEntry& f : EnumerateFaces())
      if (Listed(f)) faces_.push_back(std::move(f.Name));
    CreateFrame(cf->hwndOwner, u"字体", 450, 306, false);
  }

  // RunFontDialog asks this before running the dialog, since the caller's flags can filter out
  // every family.
  bool HasFaces() const { return !faces_.empty(); }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = cf_->Flags; }

  // The face, style and size boxes, each with its list shown below it (a
  // choice in either is made in both), the effects, the sample and the
  // script box.
  void BuildControls() override {
    const DWORD kList = WS_VSCROLL | WS_TABSTOP;
    const DWORD kShownList = WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    AddLabel(u"字体:", 10, 6, 160, 18);
    HWND faces = AddControl(u"COMBOBOX", u"", CBS_DROPDOWN | CBS_AUTOHSCROLL | kList, 10, 26, 160, 22, cmb1);
    HWND faceList = AddControl(u"LISTBOX", u"", kShownList, 10, 48, 160, 96, lst1);
    // Box and list get the same items in the same order. ListPicked depends on that when it passes
    // a list index straight to the box.
    for (const UnicodeString& f : faces_) {
      SendMessage(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
      SendMessage(faceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    }
    AddLabel(u"字形:", 180, 6, 100, 18);
    HWND styles = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | kList, 180, 26, 100, 22, cmb2);
    HWND styleList = AddControl(u"LISTBOX", u"", kShownList, 180, 48, 100, 96, lst2);
    for (int i = 0; i < 4; ++i) {
      // The index itself carries the style: 0 to 3 with bit 0 italic and bit 1 bold. Chosen
      // decodes the selected index that way, so the order must not change.
      auto at = SendMessage(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kStyleNames[i]));
      SendMessage(styles, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
      SendMessage(styleList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kStyleNames[i]));
    }
    AddLabel(u"字号:", 290, 6, 60, 18);
    HWND sizes = AddControl(u"COMBOBOX", u"", CBS_DROPDOWN | kList, 290, 26, 60, 22, cmb3);
    HWND sizeList = AddControl(u"LISTBOX", u"", kShownList, 290, 48, 60, 96, lst3);
    for (int pt : kSizes) {
      // Sizes outside the limits are left out of both the box and the list, which keeps their
      // indexes equal. One typed by hand is checked in TryOk.
      if ((cf_->Flags & CF_LIMITSIZE) && (pt < cf_->nSizeMin || pt > cf_->nSizeMax)) continue;
      UnicodeString t = IntToStr(pt);
      SendMessage(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
      SendMessage(sizeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    }
    if (cf_->Flags & CF_NOFACESEL) EnableWindow(faceList, FALSE_);
    if (cf_->Flags & CF_NOSTYLESEL) EnableWindow(styleList, FALSE_);
    if (cf_->Flags & CF_NOSIZESEL) EnableWindow(sizeList, FALSE_);
    // Without CF_EFFECTS these controls don't exist. Chosen and ChosenColor test for them and
    // otherwise keep the values given.
    if (cf_->Flags & CF_EFFECTS) {
      AddControl(u"BUTTON", u"效果", BS_GROUPBOX, 10, 152, 160, 120, -1);
      AddControl(u"BUTTON", u"删除线", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 172, 140, 20, chx1);
      AddControl(u"BUTTON", u"下划线", BS_AUTOCHECKBOX | WS_TABSTOP, 20, 194, 140, 20, chx2);
      AddLabel(u"颜色:", 20, 218, 140, 18);
      HWND box = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | kList, 20, 238, 140, 22, cmb4);
      for (int i = 0; i < 16; ++i) {
        auto at = SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEffectColorNames[i]));
        // The colour travels as item data, so it can be selected and read without knowing its
        // position.
        SendMessage(box, CB_SETITEMDATA, WPARAM(at), LPARAM(kEffectColors[i]));
      }
    }
    AddControl(u"BUTTON", u"示例", BS_GROUPBOX, 180, 152, 260, 84, -1);
    // The panel calls back into this object to paint, so the sample always reads the boxes as they
    // are at that moment.
    AddPanel(190, 170, 240, 58, stc5, [this](HDC dc, const TRect& c) { PaintSample(dc, c); });
    AddLabel(u"字符集:", 180, 246, 170, 18);
    HWND scripts = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | kList, 180, 266, 170, 22, cmb5);
    for (const ScriptName& s : kScripts) {
      auto at = SendMessage(scripts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.Name));
      SendMessage(scripts, CB_SETITEMDATA, WPARAM(at), LPARAM(s.CharSet));
    }
    if (cf_->Flags & CF_NOSCRIPTSEL) EnableWindow(scripts, FALSE_);
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 360, 10, 80, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 360, 40, 80, 24, IDCANCEL);
    if (cf_->Flags & CF_APPLY) AddControl(u"BUTTON", u"应用(&A)", BS_PUSHBUTTON | WS_TABSTOP, 360, 70, 80, 24, psh3);
    // Filling comes last, as the boxes and lists must hold their items before one can be selected.
    // The flags leave style or size blank at the start; Chosen then keeps those values of lf_.
    ShowFont(cf_->Flags & CF_NOSTYLESEL, cf_->Flags & CF_NOSIZESEL);
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l, bool& handled) override {
    handled = true;
    if (msg == WM_CHOOSEFONT_GETLOGFONT) {
      // Gives the current choice in the caller's own LOGFONT type, without accepting it. A null
      // pointer writes nothing but still returns TRUE_.
      if (l) FromW(Chosen(nullptr), *reinterpret_cast<LF*>(l));
      return TRUE_;
    }
    if (msg == WM_COMMAND && LOWORD(w) == psh3 && HIWORD(w) == BN_CLICKED) return 0;  // Apply: the hook's business
    if (msg == WM_COMMAND && (LOWORD(w) == lst1 || LOWORD(w) == lst2 || LOWORD(w) == lst3) &&
        HIWORD(w) == LBN_SELCHANGE) {
      // The list's event ends here; ListPicked reports the choice again under the box's id.
      ListPicked(LOWORD(w));
      return 0;
    }
    // From here on the dialog only reacts to a change and leaves the message unhandled.
    handled = false;
    if (msg == WM_COMMAND) {
      int id = LOWORD(w);
      WORD code = HIWORD(w);
      // Only the first three boxes have a list beneath them; the colour and script boxes need just
      // the repaint below.
      if ((id == cmb1 || id == cmb2 || id == cmb3) && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) SyncList(id);
      bool changes = ((id == cmb1 || id == cmb2 || id == cmb3 || id == cmb4 || id == cmb5) &&
                      (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) ||
                     ((id == chx1 || id == chx2) && code == BN_CLICKED);
      if (changes) {
        if (HWND sample = GetDlgItem(Frame(), stc5)) InvalidateRect(sample, nullptr, FALSE_);
      }
    }
    return 0;
  }

  // The answer goes into the boxes; OK then reads them, as after a user's
  // choice.
  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) {
      SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      return;
    }
    if (a.Font) {
      // The character set is read before the boxes change, so that Picked reports the script box
      // only when the answer really alters it.
      BYTE before = Chosen(nullptr).lfCharSet;
      // lf_ is replaced as a whole and then shown. Fields without a box, such as lfQuality, thus
      // reach the result through Chosen's copy.
      lf_ = *a.Font;
      ShowFont(false, false);
      if (lf_.lfCharSet != before) Picked(cmb5);
    }
    if (a.FontColor && (cf_->Flags & CF_EFFECTS)) {
      // color_ is set as well as the selection. For a colour not in the box nothing gets selected,
      // and ChosenColor falls back on color_.
      color_ = *a.FontColor & 0xFFFFFF;
      SelectByData(cmb4, color_);
      Picked(cmb4);
    }
    // The window is asked for again, because the messages sent by Picked could have led to its
    // closing.
    if (Frame()) SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  }

  bool TryOk() override {
    int tenths = 0;
    LOGFONTW chosen = Chosen(&tenths);
    // Only text changed to something that is no positive number gives -1. A size box left blank by
    // CF_NOSIZESEL keeps the size of lf_ and passes.
    if (tenths < 0) {
      MessageBoxW(Frame(), U("字号必须是数字。"), title_, MB_OK | MB_ICONWARNING);
      return false;
    }
    UnicodeString face = FaceOf(chosen);
    // An empty face passes even with CF_FORCEFONTEXIST. Other names are looked up among the listed
    // families, so one excluded by the caller's filter flags is refused too.
    if ((cf_->Flags & CF_FORCEFONTEXIST) && !face.empty() &&
        std::none_of(faces_.begin(), faces_.end(), [&](const UnicodeString& f) { return AnsiCompareText(f, face) == 0; })) {
      MessageBoxW(Frame(), U("没有该名称的字体。\n请从字体列表中选择字体。"), title_, MB_OK | MB_ICONWARNING);
      return false;
    }
    // The limits are whole points, so the size is rounded first: 10.4 counts as 10, while 10.5
    // gives (105 + 5) / 10 = 11 and fails a maximum of 10.
    int points = (tenths + 5) / 10;
    if ((cf_->Flags & CF_LIMITSIZE) && (points < cf_->nSizeMin || points > cf_->nSizeMax)) {
      MessageBoxW(Frame(), Format(U("字号必须介于 %d 和 %d 磅之间。"), {cf_->nSizeMin, cf_->nSizeMax}), title_,
                  MB_OK | MB_ICONWARNING);
      return false;
    }
    // All checks are behind us, so from here own state and the caller's struct change together. A
    // refused OK leaves both as they were.
    lf_ = chosen;
    ReadColor();
    if (cf_->lpLogFont) FromW(lf_, *cf_->lpLogFont);
    // iPointSize is in tenths of a point, the unit Chosen reports: 10.5 points are stored as 105.
    cf_->iPointSize = tenths;
    if (cf_->Flags & CF_EFFECTS) cf_->rgbColors = color_;
    WORD type = SCREEN_FONTTYPE;
    // The same test as in ShowFont: any weight above FW_NORMAL counts as bold. Regular is reported
    // only when neither bold nor italic is.
    type |= lf_.lfWeight > FW_NORMAL ? BOLD_FONTTYPE : 0;
    type |= lf_.lfItalic ? ITALIC_FONTTYPE : 0;
    if (!(type & (BOLD_FONTTYPE | ITALIC_FONTTYPE))) type |= REGULAR_FONTTYPE;
    cf_->nFontType = type;
    return true;
  }

 private:
  bool Listed(const FaceEntry& f) const {
    DWORD fl = cf_->Flags;
    // Each filter flag must be met on its own, so several together narrow the list. TrueType
    // stands for scalable here, which makes CF_TTONLY and CF_SCALABLEONLY act alike.
    if ((fl & (CF_TTONLY | CF_SCALABLEONLY)) && !(f.Type & TRUETYPE_FONTTYPE)) return false;
    if ((fl & CF_FIXEDPITCHONLY) && !f.FixedPitch) return false;
    if ((fl & CF_ANSIONLY) && std::find(f.CharSets.begin(), f.CharSets.end(), ANSI_CHARSET) == f.CharSets.end())
      return false;
    return true;
  }

  // Puts lf_ and the colour into the boxes; what they show is noted, so
  // that a box left alone gives back exactly what it was given.
  void ShowFont(bool noStyle, bool noSize) {
    HWND frame = Frame();
    if (!frame) return;
    UnicodeString face = FaceOf(lf_);
    HWND faces = GetDlgItem(frame, cmb1);
    // An empty face skips the search and selects nothing. The text is set separately afterwards,
    // so a face missing from the list still appears in the box.
    LRESULT at = face.empty() ? CB_ERR : SendMessage(faces, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face.c_str()));
    SendMessage(faces, CB_SETCURSEL, WPARAM(at));
    SetWindowTextW(faces, face);
    // Weight 700 with italic gives 2 | 1 = 3, the last style. With noStyle the box stays empty and
    // CB_ERR is noted.
    shownStyle_ = noStyle ? CB_ERR : (lf_.lfWeight > FW_NORMAL ? 2 : 0) | (lf_.lfItalic ? 1 : 0);
    SendDlgItemMessage(frame, cmb2, CB_SETCURSEL, WPARAM(shownStyle_));
    // Height to whole points at 96 dots per inch: -13 gives 13 * 72 / 96 = 9.75, rounded to 10 and
    // noted as 100 tenths. The sign is dropped, and height 0 shows as 10 points.
    shownTenths_ = lf_.lfHeight == 0 ? 100 : 10 * static_cast<int>(std::lround(std::abs(lf_.lfHeight) * 72.0 / 96.0));
    shownSize_ = noSize ? UnicodeString() : TenthsText(shownTenths_);
    HWND sizes = GetDlgItem(frame, cmb3);
    at = SendMessage(sizes, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(shownSize_.c_str()));
    SendMessage(sizes, CB_SETCURSEL, WPARAM(at));
    SetWindowTextW(sizes, shownSize_);
    SetChecked(chx1, lf_.lfStrikeOut != 0);
    SetChecked(chx2, lf_.lfUnderline != 0);
    SelectByData(cmb4, color_);
    SelectScript();
    // Setting a selection or text by message is not relied on to report a change, so the lists are
    // brought in line here.
    for (int id : {cmb1, cmb2, cmb3}) SyncList(id);
    if (HWND sample = GetDlgItem(frame, stc5)) InvalidateRect(sample, nullptr, FALSE_);
  }

  // The list shown under box `id` follows what the box holds: its chosen
  // item, or the first item starting with what was typed into it.
  void SyncList(int id) {
    HWND box = Frame() ? GetDlgItem(Frame(), id) : nullptr;
    // Boxes and lists are paired by the distance between their ids, so cmb1 to cmb3 and lst1 to
    // lst3 must run in the same order.
    HWND list = box ? GetDlgItem(Frame(), id - cmb1 + lst1) : nullptr;
    if (!list) return;
    LRESULT at = SendMessage(box, CB_GETCURSEL);
    if (id != cmb2) {  // the boxes one types into: by their text
      UnicodeString text = GetWindowTextW(box);
      // An exact match goes first, so that typing "8" is not taken for a longer entry that starts
      // the same. Only without one does the first item with that beginning win.
      at = text.empty() ? CB_ERR
                        : SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
      if (at == LB_ERR && !text.empty())
        at = SendMessage(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessage(list, LB_SETCURSEL, WPARAM(at == CB_ERR ? -1 : at));
  }

  // A choice in one of the lists: its box takes it, and the box reports the
  // change as a choice of its own.
  void ListPicked(int listId) {
    int id = listId - lst1 + cmb1;
    HWND box = GetDlgItem(Frame(), id);
    LRESULT at = SendDlgItemMessage(Frame(), listId, LB_GETCURSEL);
    if (!box || at == LB_ERR) return;
    // CB_SETCURSEL sends no notification itself, hence the explicit CBN_SELCHANGE after it.
    // Without that the hook would not hear of the choice and the sample would not be repainted.
    SendMessage(box, CB_SETCURSEL, WPARAM(at));
    SendMessage(HookWindow(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  }

  // The font the boxes hold now. `tenths` receives the size in tenths of a
  // point, -1 when the size box holds no number.
  LOGFONTW Chosen(int* tenths) const {
    // Starting from lf_ keeps the fields that no box shows.
    LOGFONTW lf = lf_;
    int size = shownTenths_;
    HWND frame = Frame();
    if (frame) {
      if (HWND faces = GetDlgItem(frame, cmb1)) {
        UnicodeString face = GetWindowTextW(faces);
        CopyToBuffer(face, lf.lfFaceName, LF_FACESIZE);
      }
      LRESULT style = SendDlgItemMessage(frame, cmb2, CB_GETCURSEL);
      // An untouched style keeps the exact weight: a font of weight 600 shows as bold and comes
      // back as 600, not as FW_BOLD.
      if (style != CB_ERR && style != shownStyle_) {
        lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style & 1) ? 1 : 0;
      }
      if (HWND sizes = GetDlgItem(frame, cmb3)) {
        UnicodeString text = GetWindowTextW(sizes);
        // Comparing the text protects the exact height in the same way: -13 shows as "10" and
        // stays -13, where a conversion of 10 points would round its own way.
        if (text != shownSize_) {
          size = ParseTenths(text);
          // The negative height asks for character height rather than cell height. 10.5 points
          // give 105 * 96 / 720 = 14, so lfHeight becomes -14. An unusable size leaves the height
          // alone and is reported through tenths.
          if (size > 0) lf.lfHeight = -static_cast<LONG>(std::lround(size * 96.0 / 720.0));
        }
      }
      if (GetDlgItem(frame, chx1)) lf.lfStrikeOut = Checked(chx1) ? 1 : 0;
      if (GetDlgItem(frame, chx2)) lf.lfUnderline = Checked(chx2) ? 1 : 0;
      LRESULT i = SendDlgItemMessage(frame, cmb5, CB_GETCURSEL);
      // The box's existence is tested as well, because a missing control may answer 0, which would
      // pass for a valid index.
      if (GetDlgItem(frame, cmb5) && i != CB_ERR)
        lf.lfCharSet = BYTE(SendDlgItemMessage(frame, cmb5, CB_GETITEMDATA, WPARAM(i)));
    }
    if (tenths) *tenths = size;
    return lf;
  }

  COLORREF ChosenColor() const {
    HWND frame = Frame();
    LRESULT i = frame ? SendDlgItemMessage(frame, cmb4, CB_GETCURSEL) : CB_ERR;
    // Without the box or a selection the colour given by the caller or the answer stands.
    if (!frame || !GetDlgItem(frame, cmb4) || i == CB_ERR) return color_;
    return COLORREF(SendDlgItemMessage(frame, cmb4, CB_GETITEMDATA, WPARAM(i))) & 0xFFFFFF;
  }
  void ReadColor() { color_ = ChosenColor(); }

  void PaintSample(HDC dc, const TRect& c) {
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, const_cast<TRect*>(&c), EDGE_SUNKEN, BF_RECT);
    int tenths = 0;
    // The sample is drawn from the unaccepted choice, so it follows the boxes before OK is
    // pressed.
    LOGFONTW lf = Chosen(&tenths);
    if (tenths <= 0) lf.lfHeight = lf_.lfHeight;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // The chosen colour shows only when the caller asked for effects; otherwise the normal button
    // text colour is used.
    SetTextColor(dc, (cf_->Flags & CF_EFFECTS) ? ChosenColor() : GetSysColor(COLOR_BTNTEXT));
    TRect r(c.Left + 2, c.Top + 2, c.Right - 2, c.Bottom - 2);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    UnicodeString text = kSampleText;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The font must be out of the device context before it is deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(font);
  }

  // A choice in one of the combo boxes, reported as the box reports it.
  void Picked(int id) {
    HWND box = GetDlgItem(Frame(), id);
    // Sent to HookWindow() because changing a selection by message notifies nobody. CBN_SELENDOK
    // is not among the codes HandleMessage reacts to, so this serves the hook.
    SendMessage(HookWindow(), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
  }

  // Selects the item holding `data`; none when no item holds it (a colour
  // outside the sixteen stays as it was given).
  void SelectByData(int id, LPARAM data) {
    // The colour box is absent without CF_EFFECTS, and the call then does nothing.
    HWND box = Frame() ? GetDlgItem(Frame(), id) : nullptr;
    if (!box) return;
    LRESULT n = SendMessage(box, CB_GETCOUNT);
    for (LRESULT i = 0; i < n; ++i)
      if (SendMessage(box, CB_GETITEMDATA, WPARAM(i)) == data) {
        SendMessage(box, CB_SETCURSEL, WPARAM(i));
        return;
      }
    // Clearing the selection matters: an item left selected from before would be read as the
    // choice.
    SendMessage(box, CB_SETCURSEL, WPARAM(-1));
  }

  // The font's script, added to the box when it is not one of the listed.
  void SelectScript() {
    HWND box = Frame() ? GetDlgItem(Frame(), cmb5) : nullptr;
    if (!box) return;
    // An entry added by an earlier call is found here through its data, so the same character set
    // is not added twice.
    SelectByData(cmb5, lf_.lfCharSet);
    if (SendMessage(box, CB_GETCURSEL) != CB_ERR) return;
    UnicodeString name = lf_.lfCharSet == DEFAULT_CHARSET ? UnicodeString(u"默认")
                                                          : UnicodeString(u"字符集 ") + IntToStr(lf_.lfCharSet);
    auto at = SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The new entry needs the character set as its data like the others, since Chosen reads it
    // from there.
    SendMessage(box, CB_SETITEMDATA, WPARAM(at), LPARAM(lf_.lfCharSet));
    SendMessage(box, CB_SETCURSEL, WPARAM(at));
  }

  // The caller's struct, not owned here. It is read throughout the dialog and written by TryOk.
  CHOOSEFONTT<C, LF>* cf_;
  LOGFONTW lf_;
  COLORREF color_ = 0;
  std::vector<UnicodeString> faces_;
  // What ShowFont last put into the style and size boxes. Chosen compares against these to tell a
  // user's change from an untouched box, so they must be updated whenever those boxes are
  // refilled.
  LRESULT shownStyle_ = CB_ERR;
  int shownTenths_ = 100;
  UnicodeString shownSize_;
};

template <class C, class LF>
BOOL RunFontDialog(CHOOSEFONTT<C, LF>* cf) {
  SetLastDialogError(0);
  // The size is checked before the other fields are read, and must be exactly 60 for both
  // character types.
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
  // Only a maximum below the minimum is refused; equal limits allow a single size.
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    SetLastDialogError(CFERR_MAXLESSTHANMIN);
    return FALSE_;
  }
  FontDialog<C, LF> dlg(cf);
  // The constructor has already built the face list, so an empty one can be reported before the
  // dialog runs.
  if (!dlg.HasFaces()) {
    SetLastDialogError(CFERR_NOFONTS);
    return FALSE_;
  }
  return dlg.RunModal() ? TRUE_ : FALSE_;
}

}  // namespace dialogs

// Both entry points share one template, with the character and LOGFONT types deduced from the
// struct passed in.
BOOL ChooseFontA(CHOOSEFONTA* cf) { return dialogs::RunFontDialog(cf); }
BOOL ChooseFontW(CHOOSEFONTW* cf) { return dialogs::RunFontDialog(cf); }

}  // namespace plat
