/*
 * Wraps the common dialog calls in components: each Execute turns a component's options and values
 * into a record and runs the dialog on it. The blocking dialogs (open, colour, font) copy the
 * record back into the component when the user confirms. Find and replace return at once and
 * report later through messages to a window made for them, which Message decodes. Options and
 * flags are tied together by table position, so each table must keep the order of its enum. Hooks
 * carry dialog messages to the events and keep FHandle current while a dialog shows.
 */
#include "platform/dialogs/Dialogs.h"

#include <algorithm>
#include <cstdio>

#include "platform/dialogs/DialogFrame.h"
#include "platform/graphics/Graphic.h"

namespace plat {

namespace {

// Builds the flag word by position: enum value i adds table[i]. With frDown (0) and frMatchCase
// (5) set, the result is FR_DOWN | FR_MATCHCASE. A zero entry adds nothing.
template <class Enum, size_t N>
DWORD FlagsOf(Set<Enum> options, const DWORD (&table)[N]) {
  DWORD f = 0;
  for (size_t i = 0; i < N; ++i)
    if (options.Contains(static_cast<Enum>(i))) f |= table[i];
  return f;
}

// The reverse of FlagsOf. It overwrites each option the table covers, so a clear flag removes its
// option. A zero entry would remove its option whatever the flags say, so the table passed here
// must have none.
template <class Enum, size_t N>
void OptionsFrom(Set<Enum>& options, DWORD flags, const DWORD (&table)[N]) {
  for (size_t i = 0; i < N; ++i)
    flags & table[i] ? options.Include(static_cast<Enum>(i)) : options.Exclude(static_cast<Enum>(i));
}

// Indexed by TOpenOption, so a new option needs its entry at the same position. Entry 16 is zero
// because ofOldStyleDialog is expressed by leaving out OFN_EXPLORER, which DoExecute does
// separately.
constexpr DWORD kOpenFlags[] = {
    OFN_READONLY, OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY, OFN_NOCHANGEDIR, OFN_SHOWHELP, OFN_NOVALIDATE,
    OFN_ALLOWMULTISELECT, OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST, OFN_CREATEPROMPT,
    OFN_SHAREAWARE, OFN_NOREADONLYRETURN, OFN_NOTESTFILECREATE, OFN_NONETWORKBUTTON, OFN_NOLONGNAMES,
    0 /* old style: no explorer */, OFN_NODEREFERENCELINKS, OFN_ENABLEINCLUDENOTIFY, OFN_ENABLESIZING,
    OFN_DONTADDTORECENT, OFN_FORCESHOWHIDDEN};
// Indexed by TColorDialogOption; the font and find tables below follow TFontDialogOption and
// TFindOption in the same way.
constexpr DWORD kColorFlags[] = {CC_FULLOPEN, CC_PREVENTFULLOPEN, CC_SHOWHELP, CC_SOLIDCOLOR, CC_ANYCOLOR};
constexpr DWORD kFontFlags[] = {CF_ANSIONLY,     CF_TTONLY,        CF_EFFECTS,   CF_FIXEDPITCHONLY, CF_FORCEFONTEXIST,
                                CF_NOFACESEL,    CF_NOOEMFONTS,    CF_NOSIMULATIONS, CF_NOSIZESEL,  CF_NOSTYLESEL,
                                CF_NOVECTORFONTS, CF_SHOWHELP,     CF_WYSIWYG,   CF_LIMITSIZE,      CF_SCALABLEONLY,
                                CF_APPLY};
constexpr DWORD kFindFlags[] = {FR_DOWN,        FR_FINDNEXT,    FR_HIDEMATCHCASE, FR_HIDEWHOLEWORD, FR_HIDEUPDOWN,
                                FR_MATCHCASE,   FR_NOMATCHCASE, FR_NOUPDOWN,      FR_NOWHOLEWORD,   FR_REPLACE,
                                FR_REPLACEALL,  FR_WHOLEWORD,   FR_SHOWHELP};

// Makes the list form the record needs: each bar becomes a NUL and two more NULs close the list.
// "All|*.*" becomes All, NUL, *.*, NUL, NUL. An empty filter leaves just the two NULs, which the
// file dialog reads as no types.
UnicodeString NulSeparated(const UnicodeString& filter) {
  UnicodeString f = filter;
  std::replace(f.begin(), f.end(), u'|', u'\0');
  f.push_back(u'\0');
  f.push_back(u'\0');
  return f;
}

}  // namespace

// ---- TCommonDialog --------------------------------------------------------------------
LPCCHOOKPROC TCommonDialog::MakeHook() {
  // The result is 0 for each message, so the dialog goes on with its own handling. The lambda
  // holds a bare this, so the component has to outlive the dialog.
  return [this](HWND h, UINT msg, WPARAM, LPARAM l) -> UINT_PTR {
    if (msg == WM_INITDIALOG) {
      FHandle = h;
      if (OnShow) OnShow(this);
    } else if (msg == WM_NOTIFY && l && reinterpret_cast<const NMHDR*>(l)->code == CDN_INITDONE) {
      // Explorer-style dialogs announce themselves once their frame is up.
    } else if (msg == WM_DESTROY && h == FHandle) {
      // OnClose runs before the handle is cleared, so a handler can still reach the window through
      // GetHandle.
      if (OnClose) OnClose(this);
      FHandle = nullptr;
    }
    return 0;
  };
}

HWND TCommonDialog::OwnerWindow() const {
  // Only windows that already exist are used, the owner's first and then the main form's. Without
  // either the dialog has no owner.
  if (auto* w = dynamic_cast<TWinControl*>(GetOwner()); w && w->HandleAllocated())
    return const_cast<TWinControl*>(w)->GetHandle();
  if (Application && Application->GetMainForm() && Application->GetMainForm()->HandleAllocated())
    return Application->GetMainForm()->GetHandle();
  return nullptr;
}

// ---- TOpenDialog ---------------------------------------------------------------------------
TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute() { return DoExecute(false); }

bool TOpenDialog::DoExecute(bool Save) {
  // Cleared before the dialog runs, so after Cancel the list is empty rather than holding the
  // previous choice.
  FFiles->Clear();
  OPENFILENAMEW ofn;
  // The record keeps pointers into filter, buffer and whole, so these locals must live until the
  // dialog call returns.
  UnicodeString filter = NulSeparated(FFilter);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FFilterIndex);
  std::u16string buffer = FFileName;
  // Room for the preset name and two closing NULs, with at least 260 characters: a 300-character
  // name gives a buffer of 302.
  buffer.resize(std::max<size_t>(buffer.size() + 2, 260), u'\0');
  std::u16string whole;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  // The whole result goes here whatever its length, so a long multiple selection is not refused
  // for lack of buffer space. The parsing below reads this string and not the buffer.
  ofn.lpstrFileWhole = &whole;
  ofn.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
  ofn.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
  ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
  ofn.Flags = OFN_ENABLEHOOK | FlagsOf(FOptions, kOpenFlags) | (FOptions.Contains(ofOldStyleDialog) ? 0 : OFN_EXPLORER);
  LPCCHOOKPROC base = MakeHook();
  // The common hook runs first, so FHandle is set before any event fires. The lambda refers to the
  // local ofn and must not be kept beyond this call.
  ofn.lpfnHook = [this, base, &ofn](HWND h, UINT msg, WPARAM w, LPARAM l) -> UINT_PTR {
    base(h, msg, w, l);
    if (msg != WM_NOTIFY || !l) return 0;
    switch (reinterpret_cast<const NMHDR*>(l)->code) {
      case CDN_SELCHANGE: if (OnSelectionChange) OnSelectionChange(this); break;
      case CDN_FOLDERCHANGE: if (OnFolderChange) OnFolderChange(this); break;
      case CDN_TYPECHANGE:
        // The dialog stores the new index in the record before it sends this, so it is current
        // when OnTypeChange runs. The change stays even if the user then cancels.
        FFilterIndex = static_cast<int>(ofn.nFilterIndex);
        if (OnTypeChange) OnTypeChange(this);
        break;
      case CDN_FILEOK: {
        // With no handler the dialog may close. A refusal is given both as the message result and
        // as the return value, and non-zero keeps the dialog open.
        bool can = true;
        if (OnCanClose) OnCanClose(this, can);
        if (!can) SetDialogMsgResult(h, 1);
        return can ? 0 : 1;
      }
      default: break;
    }
    return 0;
  };
  ofn.hwndOwner = OwnerWindow();
  bool ok = (Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) != 0;
  // The window is gone once the call returns, so the handle is dropped even if the hook saw no
  // WM_DESTROY.
  FHandle = nullptr;
  if (!ok) return false;
  // One full path, or the folder and the names (NUL- or space-separated).
  char16_t sep = (ofn.Flags & OFN_EXPLORER) ? u'\0' : u' ';
  std::vector<UnicodeString> parts;
  size_t i = 0;
  // Cuts the text at each separator and skips empty pieces: /d, NUL, a.txt, NUL, b.txt gives three
  // parts.
  while (i <= whole.size()) {
    size_t j = whole.find(sep, i);
    if (j == std::u16string::npos) j = whole.size();
    if (j > i) parts.push_back(whole.substr(i, j - i));
    i = j + 1;
  }
  if (!FOptions.Contains(ofAllowMultiSelect) || parts.size() <= 1) {
    FFileName = whole.c_str();
    FFiles->Add(FFileName);
  } else {
    UnicodeString folder = parts[0];
    // A root folder already ends in a slash and gets no second one. A part that starts with a
    // slash is a full path from another folder and is kept as it is; otherwise "/d" and "a.txt"
    // give "/d/a.txt".
    if (folder.back() != u'/') folder += u'/';
    for (size_t k = 1; k < parts.size(); ++k) FFiles->Add(parts[k].front() == u'/' ? parts[k] : folder + parts[k]);
    FFileName = FFiles->Get(0);
  }
  FFilterIndex = static_cast<int>(ofn.nFilterIndex);
  // These two options are also results: they tell whether the extension differs from the default
  // one and whether read-only is ticked.
  ofn.Flags & OFN_EXTENSIONDIFFERENT ? FOptions.Include(ofExtensionDifferent) : FOptions.Exclude(ofExtensionDifferent);
  ofn.Flags & OFN_READONLY ? FOptions.Include(ofReadOnly) : FOptions.Exclude(ofReadOnly);
  return true;
}

TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  FFilter = TPicture::GraphicFilter();
}

// ---- TColorDialog ----------------------------------------------------------------------------
TColorDialog::TColorDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
  // Slot i is stored under the letter i places after A, so slot 2 is ColorC. A missing or empty
  // value becomes white.
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) {
    UnicodeString v = FCustomColors->Values(UnicodeString(u"Color") + static_cast<char16_t>(u'A' + i));
    COLORREF c = 0xFFFFFF;
    if (!v.empty()) {
      c = 0;
      bool hex = v.size() <= 8;
      // Each digit adds four bits, so "1F" gives 1 * 16 + 15 = 31. A character that is no hex
      // digit, or a text longer than eight, turns the slot white.
      for (char16_t ch : v) {
        int d = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
                : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : -1;
        if (d < 0) hex = false;
        c = (c << 4) | static_cast<COLORREF>(d < 0 ? 0 : d);
      }
      if (!hex) c = 0xFFFFFF;
    }
    custom[i] = c;
  }
  CHOOSECOLORW cc;
  cc.rgbResult = ColorToRGB(FColor);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_ENABLEHOOK | FlagsOf(FOptions, kColorFlags);
  cc.lpfnHook = MakeHook();
  cc.hwndOwner = OwnerWindow();
  bool ok = ChooseColorW(&cc) != 0;
  FHandle = nullptr;
  if (!ok) return false;
  FColor = static_cast<TColor>(cc.rgbResult);
  // After OK all sixteen slots are written back with six digits, so 31 is stored as 00001F and
  // other names in the list are lost. Cancel returns earlier and leaves the list alone.
  FCustomColors->Clear();
  for (int i = 0; i < 16; ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%.6X", static_cast<unsigned>(custom[i]));
    FCustomColors->Add(UnicodeString(u"Color") + static_cast<char16_t>(u'A' + i) + u"=" + Utf8ToUnicode(hex));
  }
  return true;
}

// ---- TFontDialog ----------------------------------------------------------------------------
TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
  LOGFONTW lf = FFont->GetLogFont();
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  // Indexed by TFontDialogDevice, so the order must match that enum.
  constexpr DWORD devices[] = {CF_SCREENFONTS, CF_PRINTERFONTS, CF_BOTH};
  cf.Flags = devices[FDevice] | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | FlagsOf(FOptions, kFontFlags);
  // A handler is enough to ask for the Apply button, even without fdApplyButton.
  if (OnApply) cf.Flags |= CF_APPLY;
  cf.rgbColors = ColorToRGB(FFont->GetColor());
  cf.nSizeMin = FMinFontSize;
  cf.nSizeMax = FMaxFontSize;
  // A range such as 20 to 10 admits no size, so the limit is dropped.
  if (cf.nSizeMax < cf.nSizeMin) cf.Flags &= ~CF_LIMITSIZE;
  LPCCHOOKPROC base = MakeHook();
  cf.lpfnHook = [this, base](HWND h, UINT msg, WPARAM w, LPARAM l) -> UINT_PTR {
    // A click on Apply arrives as psh3. It is answered before the common hook sees it, and the 1
    // marks it as used.
    if (msg == WM_COMMAND && LOWORD(w) == psh3 && HIWORD(w) == 0 && OnApply) {
      OnApply(this, h);
      return 1;
    }
    return base(h, msg, w, l);
  };
  cf.hwndOwner = OwnerWindow();
  bool ok = ChooseFontW(&cf) != 0;
  FHandle = nullptr;
  if (!ok) return false;
  TColor color = static_cast<TColor>(cf.rgbColors);
  FFont->SetName(lf.lfFaceName);
  FFont->SetHeight(lf.lfHeight);
  FFont->SetCharset(lf.lfCharSet);
  TFontStyles style;
  // Any weight above FW_NORMAL (400) counts as bold, so 500 does as well as 700.
  if (lf.lfWeight > FW_NORMAL) style.Include(fsBold);
  if (lf.lfItalic) style.Include(fsItalic);
  if (lf.lfUnderline) style.Include(fsUnderline);
  if (lf.lfStrikeOut) style.Include(fsStrikeOut);
  FFont->SetStyle(style);
  // Without fdEffects the font keeps its own colour, whatever the record holds.
  if (FOptions.Contains(fdEffects)) FFont->SetColor(color);
  return true;
}

// ---- TFindDialog / TReplaceDialog -----------------------------------------------------------
TFindDialog::TFindDialog(TComponent* AOwner) : TCommonDialog(AOwner) {
  // The record points into this object's own buffers, so the object must stay at its address while
  // the record is in use.
  FRecord.lpstrFindWhat = FFind;
  FRecord.wFindWhatLen = 256;
  FRecord.lpstrReplaceWith = FReplace;
  FRecord.wReplaceWithLen = 256;
}

TFindDialog::~TFindDialog() {
  // The dialog goes first, while the record, the buffers and the owner window it refers to still
  // exist.
  if (FHandle && IsWindow(FHandle)) DestroyWindow(FHandle);
  if (FOwnerWindow) DeallocateHWnd(FOwnerWindow);
}

UnicodeString TFindDialog::GetFindText() const { return UnicodeString(FFind); }
// At most 255 characters are kept, since the buffer's 256 include the NUL.
void TFindDialog::SetFindText(const UnicodeString& Value) { dialogs::CopyToBuffer(Value, FFind, 256); }
UnicodeString TReplaceDialog::GetReplaceText() const { return UnicodeString(FReplace); }
void TReplaceDialog::SetReplaceText(const UnicodeString& Value) { dialogs::CopyToBuffer(Value, FReplace, 256); }

TPoint TFindDialog::GetPosition() const {
  TRect r;
  if (FHandle && GetWindowRect(FHandle, &r)) return r.TopLeft();
  return FPosition;
}

void TFindDialog::SetPosition(const TPoint& Value) {
  FPosition = Value;
  if (FHandle) SetWindowPos(FHandle, nullptr, Value.X, Value.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFindDialog::CloseDialog() {
  // Posted rather than sent, so this returns before the dialog has closed.
  if (FHandle) PostMessage(FHandle, WM_CLOSE, 0, 0);
}

HWND TFindDialog::Show(FINDREPLACEW* Record) { return FindTextW(Record); }

void TFindDialog::Message(TMessage& Msg) {
  // Several find dialogs share one registered message, so the record's address decides whether it
  // is meant for this object.
  if (Msg.Msg != RegisterWindowMessage(FINDMSGSTRINGW) || reinterpret_cast<FINDREPLACEW*>(Msg.LParam) != &FRecord)
    return;
  DWORD flags = FRecord.Flags;
  // The options are updated before any event fires, so a handler reads the user's current choices.
  OptionsFrom(FOptions, flags, kFindFlags);
  if (flags & FR_FINDNEXT) {
    if (OnFind) OnFind(this);
  } else if (flags & (FR_REPLACE | FR_REPLACEALL)) {
    if (OnReplace) OnReplace(this);
  } else if (flags & FR_DIALOGTERM) {
    // The place is read while the handle is still known, so the next Execute can open the dialog
    // there.
    TRect r;
    if (FHandle && GetWindowRect(FHandle, &r)) FPosition = r.TopLeft();
    if (OnClose) OnClose(this);
    FHandle = nullptr;
  }
}

bool TFindDialog::Execute() {
  if (FHandle && IsWindow(FHandle)) {
    BringWindowToTop(FHandle);
    return true;
  }
  // Made on the first run and kept for later ones; the destructor frees it.
  if (!FOwnerWindow) FOwnerWindow = AllocateHWnd([this](TMessage& m) { Message(m); });
  FRecord.hwndOwner = FOwnerWindow;
  FRecord.Flags = FR_ENABLEHOOK | FlagsOf(FOptions, kFindFlags);
  FRecord.lpfnHook = [this](HWND h, UINT msg, WPARAM, LPARAM) -> UINT_PTR {
    if (msg == WM_INITDIALOG) {
      FHandle = h;
      // Both values at -1 mean that no position was set, and the window stays where it was made. A
      // single -1, as in (-1, 40), still counts as a position.
      if (FPosition.X != -1 || FPosition.Y != -1)
        SetWindowPos(h, nullptr, FPosition.X, FPosition.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (OnShow) OnShow(this);
    }
    return 0;
  };
  HWND h = Show(&FRecord);
  if (h) FHandle = h;
  return h != nullptr;
}

}  // namespace plat
