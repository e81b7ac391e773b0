/*
 * Runs the system's open, save, colour, font and find dialogs as components. An Execute method
 * fills the system's structure from the properties, installs a hook procedure and sets
 * gCreationControl; on WM_INITDIALOG the hook ties the new window to that component, whose WndProc
 * then raises the events. The modal dialogs go through TaskModalDialog and copy their answer back
 * after acceptance. The find dialog stays open after Execute returns, and its requests arrive as
 * gFindMsg at a hidden TRedirectorWindow, which hands them to MessageHook. InitializeVeltDialogs
 * must run before any dialog opens, since the message numbers and the atom come from it.
 */
#include "controls/VeltDialogs.h"
#include "controls/Package.h"
#include "controls/VeltControlsPublished.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "platform/dialogs/DialogFrame.h"
#include "platform/graphics/Resources.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Desktop.h"

namespace velt {

using namespace plat;

// When true, an open or save dialog without an initial folder gets "." as its start; DoExecute
// reads it at each run, so a change counts from the next one.
bool ForceCurrentDirectory = false;

namespace {

// The library's module handle, given to the dialogs as their instance.
HINSTANCE HInstanceOfLibrary() { return HInstance; }

// Counts the InitializeVeltDialogs calls not yet matched by FinalizeVeltDialogs.
int gStarted = 0;
UINT gHelpMsg = 0;
UINT gFindMsg = 0;
ATOM gWndProcPtrAtom = 0;
// The dialog whose window the next WM_INITDIALOG belongs to.
TCustomDialog* gCreationControl = nullptr;
// The Ctl3D of the colour, font or find dialog run last.
bool gHookCtl3D = false;
// The font dialog running now.
TVeltFontDialog* gFontDialog = nullptr;

// Builds a name that differs per module and thread, so two users of the atom table do not share
// one window property. Module 0x00400000 with thread value 0x1A gives
// "WndProcPtr004000000000001A", 26 characters, well within the buffer. Both values are cut to
// unsigned, which keeps each at eight digits.
UnicodeString WndProcPtrName() {
  char buf[64];
  // The library's module handle and the thread's identifier.
  auto module = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(HInstanceOfLibrary()));
  auto thread = static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id()));
  std::snprintf(buf, sizeof buf, "WndProcPtr%.8X%.8X", module, thread);
  return Utf8ToUnicode(buf);
}

}  // namespace

// Calls may nest: the first one registers, later ones just raise the count, and each needs its own
// FinalizeVeltDialogs.
void InitializeVeltDialogs() {
  if (gStarted++ > 0) return;
  gHelpMsg = RegisterWindowMessage(HELPMSGSTRINGW);
  gFindMsg = RegisterWindowMessage(FINDMSGSTRINGW);
  gWndProcPtrAtom = GlobalAddAtomW(WndProcPtrName());
}

// The last matching call frees the atom; a call with the count at zero does nothing. The two
// message numbers stay, because a registered window message cannot be unregistered.
void FinalizeVeltDialogs() {
  if (gStarted == 0 || --gStarted > 0) return;
  if (gWndProcPtrAtom) GlobalDeleteAtom(gWndProcPtrAtom);
  gWndProcPtrAtom = 0;
}

UINT HelpMsg() { return gHelpMsg; }
UINT FindMsg() { return gFindMsg; }
ATOM WndProcPtrAtom() { return gWndProcPtrAtom; }

// ---- Hooks ----------------------------------------------------------------------------
namespace {

// Places a dialog on the monitor of the main form: centred across, a third
// of the free height down.
void CenterWindow(HWND Wnd) {
  TRect rect;
  if (!GetWindowRect(Wnd, &rect)) return;
  HWND main = Application && Application->GetMainForm() && Application->GetMainForm()->HandleAllocated()
                  ? Application->GetMainForm()->GetHandle()
                  : nullptr;
  HMONITOR monitor = main ? MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST)
                          : MonitorFromPoint(TPoint(0, 0), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info;
  if (!GetMonitorInfo(monitor, &info)) return;
  // On a 1920 by 1080 monitor at (0, 0), a 600 by 480 dialog lands at (1920 - 600) / 2 = 660 and
  // (1080 - 480) / 3 = 200. Adding m.Left and m.Top keeps this right on a second monitor, whose
  // origin is not zero.
  TRect m = info.rcMonitor;
  SetWindowPos(Wnd, nullptr, m.Left + (m.Width() - rect.Width()) / 2, m.Top + (m.Height() - rect.Height()) / 3, 0, 0,
               SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
}

}  // namespace

// Binds a new dialog window to the component waiting in gCreationControl. The old procedure is
// saved before it is replaced, since DefaultHandler passes messages on to it. The current message
// has already been dispatched to the hook, so it is sent to the new procedure by hand; otherwise
// the component would not see WM_INITDIALOG. Clearing gCreationControl at the end keeps a later
// dialog from being bound to the same component.
void SubclassToCreationControl(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TCustomDialog* c = gCreationControl;
  if (!c) return;
  c->FHandle = Wnd;
  c->FDefWndProc = GetWindowProc(Wnd);
  SetWindowProc(Wnd, c->FObjectInstance);
  CallWindowProc(c->FObjectInstance, Wnd, Msg, WParam, LParam);
  gCreationControl = nullptr;
}

UINT_PTR DialogHookProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_INITDIALOG) {
    // Subclass3DDlg and SetAutoSubClass have nothing to do here: every
    // control is drawn in the one style.
    CenterWindow(Wnd);
    SubclassToCreationControl(Wnd, Msg, WParam, LParam);
  }
  return 0;
}

// In an Explorer-style dialog the hook belongs to a child window inside the real dialog. So the
// child is subclassed, while its parent is the window to centre, and that waits for CDN_INITDONE,
// when the dialog has finished arranging its controls.
UINT_PTR ExplorerHookProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_INITDIALOG) {
    SubclassToCreationControl(Wnd, Msg, WParam, LParam);
  } else if (Msg == WM_NOTIFY && LParam && reinterpret_cast<const NMHDR*>(LParam)->code == CDN_INITDONE) {
    CenterWindow(GetParent(Wnd));
  }
  return 0;
}

// ---- TCustomDialog ------------------------------------------------------------------
TCustomDialog::TCustomDialog(TComponent* AOwner) : TComponent(AOwner) {
  StartLibrary();  // the dialogs' messages and atom come with the library's units
  RegisterVeltControlClasses();
  // The closure holds this, so the component must stay at one address while a window uses it. The
  // handle argument is not needed, because the handlers work with FHandle, set before the first
  // message arrives here.
  FObjectInstance = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    TMessage msg(m, w, l);
    (void)h;
    MainWndProc(msg);
    return msg.Result;
  };
}

TCustomDialog::~TCustomDialog() {
  if (gCreationControl == this) gCreationControl = nullptr;
  // A window still subclassed to this component goes back to its own procedure.
  if (FHandle && IsWindow(FHandle) && FDefWndProc) SetWindowProc(FHandle, FDefWndProc);
}

// The system calls this from its message dispatch, where no exception may pass through, so each
// one stops here and goes to the Application object if there is one.
void TCustomDialog::MainWndProc(TMessage& Message) {
  try {
    WndProc(Message);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TCustomDialog::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_INITDIALOG: WMInitDialog(Message); break;
    case WM_DESTROY: WMDestroy(Message); break;
    case WM_NCDESTROY: WMNCDestroy(Message); break;
    default: DefaultHandler(Message);
  }
}

void TCustomDialog::DefaultHandler(TMessage& Message) {
  // With no window bound there is nothing to pass the message to, and the result is zero.
  if (FHandle && FDefWndProc)
    Message.Result = CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
  else
    Message.Result = 0;
}

bool TCustomDialog::MessageHook(TMessage& Msg) {
  // There is no help system to open: the request is taken as answered.
  return Msg.Msg == gHelpMsg && gHelpMsg != 0 && FHelpContext != 0;
}

// Runs a modal dialog function with this component as the one to bind. gCreationControl is cleared
// afterwards even though the hook does so too, because a call that fails before WM_INITDIALOG
// would leave it set for the next dialog. The window that was active before gets the activation
// back if it still exists, also when an exception passes through.
bool TCustomDialog::TaskModalDialog(const std::function<BOOL()>& DialogFunc) {
  HWND activeWindow = GetActiveWindow();
  gCreationControl = this;
  BOOL result = FALSE_;
  try {
    result = DialogFunc();
  } catch (...) {
    gCreationControl = nullptr;
    if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
    throw;
  }
  gCreationControl = nullptr;
  if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
  return result != FALSE_;
}

void TCustomDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomDialog::DoClose() {
  if (OnClose) OnClose(this);
}

// Not passed to DefaultHandler: the message comes in by hand from the hook while the dialog's own
// procedure is already handling it.
void TCustomDialog::WMInitDialog(TMessage& Message) {
  DoShow();
  Message.Result = 0;
}

void TCustomDialog::WMDestroy(TMessage& Message) {
  DefaultHandler(Message);
  // OnClose is raised while FHandle is still set; WMNCDestroy clears it later.
  DoClose();
}

void TCustomDialog::WMNCDestroy(TMessage& Message) {
  // Must come before the fields are cleared, as DefaultHandler needs both of them to reach the old
  // procedure. Clearing them afterwards tells the destructor that no window is left to restore.
  DefaultHandler(Message);
  FHandle = nullptr;
  FDefWndProc = nullptr;
}

// Picks the window the dialog stays above: first the owning control, then the main form if it
// already has a window, then the Application window, and null without an Application.
HWND TCustomDialog::OwnerWindow() const {
  if (auto* w = dynamic_cast<TWinControl*>(GetOwner())) return w->GetHandle();
  if (Application && Application->GetMainForm() && Application->GetMainForm()->HandleAllocated())
    return Application->GetMainForm()->GetHandle();
  return Application ? Application->GetHandle() : nullptr;
}

}  // namespace velt

// ---- Open and save -------------------------------------------------------------------
namespace velt {

namespace {

// Entry i is the flag for option value i, so the order must follow the option enumeration; the
// same holds for the colour, font and find tables.
constexpr DWORD kOpenFlags[] = {
    OFN_READONLY, OFN_OVERWRITEPROMPT, OFN_HIDEREADONLY, OFN_NOCHANGEDIR, OFN_SHOWHELP, OFN_NOVALIDATE,
    OFN_ALLOWMULTISELECT, OFN_EXTENSIONDIFFERENT, OFN_PATHMUSTEXIST, OFN_FILEMUSTEXIST, OFN_CREATEPROMPT,
    OFN_SHAREAWARE, OFN_NOREADONLYRETURN, OFN_NOTESTFILECREATE, OFN_NONETWORKBUTTON, OFN_NOLONGNAMES,
    OFN_EXPLORER, OFN_NODEREFERENCELINKS, OFN_ENABLEINCLUDENOTIFY, OFN_ENABLESIZING, OFN_DONTADDTORECENT,
    OFN_FORCESHOWHIDDEN};

template <class Enum, size_t N>
DWORD FlagsOf(plat::Set<Enum> options, const DWORD (&table)[N]) {
  // With kOpenFlags, a set holding values 0 and 2 gives OFN_READONLY | OFN_HIDEREADONLY. Values
  // past the end of the table are not looked at.
  DWORD f = 0;
  for (size_t i = 0; i < N; ++i)
    if (options.Contains(static_cast<Enum>(i))) f |= table[i];
  return f;
}

UnicodeString AnsiToWide(const AnsiString& s) { return AnsiToUnicode(s); }

}  // namespace

TVeltOpenDialog::TVeltOpenDialog(TComponent* AOwner)
    : TCustomDialog(AOwner),
      FHistoryList(std::make_unique<TStringList>()),
      FOptions{ofHideReadOnly, ofEnableSizing},
      FFiles(std::make_unique<TStringList>()) {}

TVeltOpenDialog::~TVeltOpenDialog() = default;

bool TVeltOpenDialog::Explorer() const { return !FOptions.Contains(ofOldStyleDialog) && NewStyleControls; }

// While the dialog is open this gives the path currently chosen in it; otherwise, or when the
// dialog gives no usable answer, the stored name.
UnicodeString TVeltOpenDialog::GetFileName() const {
  if (NewStyleControls && FHandle) {
    HWND frame = GetDialogFrame(FHandle);
    // Asked twice: first the length the whole path needs, then the path.
    LRESULT need = frame ? SendMessage(frame, CDM_GETFILEPATH, 0, 0) : 0;
    if (need > 0) {
      std::u16string buf(static_cast<size_t>(need), u'\0');
      LRESULT got = SendMessage(frame, CDM_GETFILEPATH, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
      // The length counts the closing NUL. An answer longer than the first one means the selection
      // changed between the two calls and the buffer is too short, so the stored name is used.
      if (got > 0 && got <= need) return UnicodeString(buf.c_str());
    }
  }
  return FFileName;
}

// FFilterIndex changes on acceptance, so after a cancelled dialog the old index is back; while it
// is open the live index is given.
int TVeltOpenDialog::GetFilterIndex() const { return FHandle ? FCurrentFilterIndex : FFilterIndex; }

void TVeltOpenDialog::SetInitialDir(const AnsiString& Value) {
  AnsiString v = Value;
  // Drops one closing slash, so "/home/" becomes "/home", but leaves the root "/" as it is.
  if (v.size() > 1 && v.back() == '/') v.pop_back();
  FInitialDir = v;
}

void TVeltOpenDialog::SetHistoryList(TStrings* Value) { FHistoryList->Assign(Value); }

// Gives, in the dialog's own client coordinates, the area of the stc32 control, or the whole
// client area for an old-style dialog. The rectangle is empty when no dialog is open or the
// control is not there.
TRect TVeltOpenDialog::GetStaticRect() {
  if (!FHandle) return TRect();
  TRect r;
  if (!FOptions.Contains(ofOldStyleDialog)) {
    HWND area = GetDlgItem(FHandle, stc32);
    if (!area || !GetWindowRect(area, &r)) return TRect();
    TPoint pts[2] = {r.TopLeft(), r.BottomRight()};
    MapWindowPoints(nullptr, FHandle, pts, 2);
    return TRect(pts[0].X, pts[0].Y, pts[1].X, pts[1].Y);
  }
  GetClientRect(FHandle, &r);
  return r;
}

bool TVeltOpenDialog::DoCanClose() {
  bool can = true;
  if (OnCanClose) OnCanClose(this, can);
  return can;
}

void TVeltOpenDialog::DoSelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}
void TVeltOpenDialog::DoFolderChange() {
  if (OnFolderChange) OnFolderChange(this);
}
void TVeltOpenDialog::DoTypeChange() {
  if (OnTypeChange) OnTypeChange(this);
}

// Splits the dialog's answer into FFiles and sets FFileName to the first file. With multiple
// selection, "/home", "a.txt" and "b.txt" become "/home/a.txt" and "/home/b.txt". A lone part is
// already a full path, and a name that starts with a slash is kept without the folder in front.
void TVeltOpenDialog::GetFileNames(const OPENFILENAMEW& ofn) {
  // The whole answer: folder and names, NUL-separated (old style: spaces).
  std::u16string whole = ofn.lpstrFileWhole ? *ofn.lpstrFileWhole : std::u16string(ofn.lpstrFile);
  FFiles->Clear();
  if (!FOptions.Contains(ofAllowMultiSelect)) {
    FFileName = UnicodeString(whole.c_str());
    FFiles->Add(FFileName);
    return;
  }
  char16_t sep = Explorer() ? u'\0' : u' ';
  std::vector<UnicodeString> parts;
  size_t i = 0;
  while (i <= whole.size()) {
    size_t j = whole.find(sep, i);
    if (j == std::u16string::npos) j = whole.size();
    // Skips empty parts, such as those between closing NULs, so each part has at least one
    // character and folder.back() below is valid.
    if (j > i) parts.push_back(whole.substr(i, j - i));
    i = j + 1;
  }
  // An empty answer leaves FFiles empty, so it must return before Get(0).
  if (parts.empty()) {
    FFileName.clear();
    return;
  }
  UnicodeString folder = parts.front();
  if (parts.size() == 1) {
    FFiles->Add(folder);
  } else {
    if (folder.back() != u'/') folder += u'/';
    for (size_t k = 1; k < parts.size(); ++k)
      FFiles->Add(!parts[k].empty() && parts[k].front() == u'/' ? parts[k] : folder + parts[k]);
  }
  FFileName = FFiles->Get(0);
}

void TVeltOpenDialog::WndProc(TMessage& Message) {
  if (!Explorer()) {
    TCustomDialog::WndProc(Message);
    return;
  }
  Message.Result = 0;
  // The Explorer style raises OnShow at CDN_INITDONE instead; letting this message through would
  // raise it twice.
  if (Message.Msg == WM_INITDIALOG && !FOptions.Contains(ofOldStyleDialog)) return;
  if (Message.Msg == WM_NOTIFY && Message.LParam) {
    const auto* n = reinterpret_cast<const OFNOTIFY*>(Message.LParam);
    switch (n->hdr.code) {
      case CDN_FILEOK: {
        // Fills the file list early so that an OnCanClose handler can examine it. It is emptied
        // again afterwards, and DoExecute fills it anew once the dialog has returned with success.
        if (FRunning) GetFileNames(*FRunning);
        bool can = DoCanClose();
        FFiles->Clear();
        if (!can) {
          Message.Result = 1;
          // A dialog window reports its answer to WM_NOTIFY through its message result, so the
          // refusal is stored there as well; 1 keeps the dialog open.
          SetDialogMsgResult(FHandle, 1);
          return;
        }
        break;
      }
      case CDN_INITDONE: DoShow(); break;
      case CDN_SELCHANGE: DoSelectionChange(); break;
      case CDN_FOLDERCHANGE: DoFolderChange(); break;
      case CDN_TYPECHANGE:
        // Raises OnTypeChange for a real change alone: DoExecute starts FCurrentFilterIndex at the
        // initial filter, so a notification repeating that index is dropped.
        if (FRunning && static_cast<int>(FRunning->nFilterIndex) != FCurrentFilterIndex) {
          FCurrentFilterIndex = static_cast<int>(FRunning->nFilterIndex);
          DoTypeChange();
        }
        break;
      default: break;
    }
  }
  TCustomDialog::WndProc(Message);
}

// Shared by the open and save dialogs. The structure points into the local strings below, so these
// must not change or go out of scope until the system call has returned. On cancel the options and
// FFilterIndex keep their values, but FFiles stays empty.
bool TVeltOpenDialog::DoExecute(bool Save) {
  FFiles->Clear();
  OPENFILENAMEW ofn;
  ofn.lStructSize = OPENFILENAME_SIZE_FULL;
  ofn.hInstance = HInstanceOfLibrary();
  // "a|b|c|d" -> "a\0b\0c\0d\0\0".
  UnicodeString filter = AnsiToWide(FFilter);
  std::replace(filter.begin(), filter.end(), u'|', u'\0');
  filter.push_back(u'\0');
  filter.push_back(u'\0');
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FFilterIndex);
  FCurrentFilterIndex = FFilterIndex;
  // The buffer holds the first name; the whole answer comes back uncut.
  std::u16string buffer = FFileName;
  // Room for the answer: 260 units for one file, 65519 for many, or the length of the present name
  // plus 2 if that is more.
  buffer.resize(std::max<size_t>(buffer.size() + 2, FOptions.Contains(ofAllowMultiSelect) ? 65519 : 260), u'\0');
  std::u16string whole;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrFileWhole = &whole;
  UnicodeString initialDir = AnsiToWide(FInitialDir);
  if (initialDir.empty() && ForceCurrentDirectory) initialDir = u".";
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  UnicodeString title = AnsiToWide(FTitle);
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.Flags = OFN_ENABLEHOOK | FlagsOf(FOptions, kOpenFlags);
  if (NewStyleControls) {
    // The bit is turned round, not set: if the options already brought OFN_EXPLORER in through the
    // table it goes out here and the dialog is old style; if not, it is set and the dialog is
    // Explorer style.
    ofn.Flags ^= OFN_EXPLORER;
    ofn.FlagsEx = FOptionsEx.Contains(ofExNoPlacesBar) ? OFN_EX_NOPLACESBAR : 0;
  } else {
    ofn.Flags &= ~OFN_EXPLORER;
  }
  UnicodeString defExt = AnsiToWide(FDefaultExt);
  // An old-style dialog without a default extension takes it from the present name. The dot must
  // come after the last slash: "/docs.d/report.txt" gives "txt", while "/docs.d/report" gives
  // none.
  if (defExt.empty() && !(ofn.Flags & OFN_EXPLORER)) {
    size_t dot = FFileName.rfind(u'.');
    size_t slash = FFileName.rfind(u'/');
    if (dot != UnicodeString::npos && (slash == UnicodeString::npos || dot > slash)) defExt = FFileName.substr(dot + 1);
  }
  ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
  // The hook must match the final OFN_EXPLORER bit, as the two styles hand it different windows,
  // so this comes after the flag changes above.
  ofn.lpfnHook = (ofn.Flags & OFN_EXPLORER) ? LPOFNHOOKPROC(ExplorerHookProc) : LPOFNHOOKPROC(DialogHookProc);
  UnicodeString templ = FTemplate ? AnsiToWide(FTemplate) : UnicodeString();
  if (FTemplate) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = templ.c_str();
  }
  ofn.hwndOwner = OwnerWindow();
  // Lets WndProc read the live structure during the run. It points to a local, so it is cleared on
  // both ways out.
  FRunning = &ofn;
  bool ok = false;
  try {
    ok = TaskModalDialog([&] { return Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn); });
  } catch (...) {
    FRunning = nullptr;
    throw;
  }
  FRunning = nullptr;
  if (ok) {
    GetFileNames(ofn);
    // Copies back what the dialog reports, so after success these two options tell about the
    // chosen file and not what was set before.
    ofn.Flags & OFN_EXTENSIONDIFFERENT ? FOptions.Include(ofExtensionDifferent) : FOptions.Exclude(ofExtensionDifferent);
    ofn.Flags & OFN_READONLY ? FOptions.Include(ofReadOnly) : FOptions.Exclude(ofReadOnly);
    FFilterIndex = static_cast<int>(ofn.nFilterIndex);
  }
  return ok;
}

bool TVeltOpenDialog::Execute() { return DoExecute(false); }
bool TVeltSaveDialog::Execute() { return DoExecute(true); }

// ---- Colour -----------------------------------------------------------------------------
namespace {
constexpr DWORD kColorFlags[] = {CC_FULLOPEN, CC_PREVENTFULLOPEN, CC_SHOWHELP, CC_SOLIDCOLOR, CC_ANYCOLOR};
const char16_t* const kColorPrefix = u"Color";
const char16_t* const kColorTags = u"ABCDEFGHIJKLMNOP";

// A custom colour as the list holds it: hexadecimal digits, else -1.
COLORREF ParseCustomColor(const UnicodeString& v) {
  // An absent or unreadable entry becomes -1. Eight digits fill the 32-bit value and a ninth would
  // push the first one out, so longer texts are refused. "ff8000" gives 0xFF8000.
  if (v.empty() || v.size() > 8) return static_cast<COLORREF>(-1);
  COLORREF c = 0;
  for (char16_t ch : v) {
    int d = ch >= u'0' && ch <= u'9' ? ch - u'0'
            : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10
            : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10
                                       : -1;
    if (d < 0) return static_cast<COLORREF>(-1);
    c = (c << 4) | static_cast<COLORREF>(d);
  }
  return c;
}
}  // namespace

TVeltColorDialog::TVeltColorDialog(TComponent* AOwner)
    : TCustomDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}

TVeltColorDialog::~TVeltColorDialog() = default;

void TVeltColorDialog::SetCustomColors(TStrings* Value) { FCustomColors->Assign(Value); }

bool TVeltColorDialog::Execute() {
  COLORREF custom[16];
  // The sixteen entries are looked up by name, "ColorA" to "ColorP", so their order in the list
  // does not matter and absent ones are allowed.
  for (int i = 0; i < 16; ++i) {
    UnicodeString name = UnicodeString(kColorPrefix) + kColorTags[i];
    custom[i] = ParseCustomColor(FCustomColors->Values(name));
  }
  CHOOSECOLORA cc;
  cc.lStructSize = 36;
  cc.hInstance = HInstanceOfLibrary();
  cc.rgbResult = ColorToRGB(FColor);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_ENABLEHOOK | FlagsOf(FOptions, kColorFlags);
  if (FTemplate) {
    cc.Flags |= CC_ENABLETEMPLATE;
    cc.lpTemplateName = FTemplate;
  }
  cc.lpfnHook = DialogHookProc;
  cc.hwndOwner = OwnerWindow();
  gHookCtl3D = FCtl3D;
  bool ok = TaskModalDialog([&] { return ChooseColorA(&cc); });
  if (ok) {
    FColor = static_cast<TColor>(cc.rgbResult);
    FCustomColors->Clear();
    for (int i = 0; i < 16; ++i) {
      char hex[16];
      // At least six digits, so zero becomes "000000". An unset colour, -1, becomes "ffffffff",
      // which ParseCustomColor reads back as -1 on the next run.
      std::snprintf(hex, sizeof hex, "%.6x", static_cast<unsigned>(custom[i]));
      FCustomColors->Add(UnicodeString(kColorPrefix) + kColorTags[i] + u"=" + Utf8ToUnicode(hex));
    }
  }
  return ok;
}

}  // namespace velt

// ---- Font -----------------------------------------------------------------------------------
namespace velt {

namespace {
constexpr DWORD kFontFlags[] = {CF_ANSIONLY,       CF_TTONLY,      CF_EFFECTS,        CF_FIXEDPITCHONLY,
                                CF_FORCEFONTEXIST, CF_NOFACESEL,   CF_NOOEMFONTS,     CF_NOSIMULATIONS,
                                CF_NOSIZESEL,      CF_NOSTYLESEL,  CF_NOVECTORFONTS,  CF_SHOWHELP,
                                CF_WYSIWYG,        CF_LIMITSIZE,   CF_SCALABLEONLY,   CF_APPLY};
constexpr DWORD kDeviceFlags[] = {CF_SCREENFONTS, CF_PRINTERFONTS, CF_BOTH};

// Stops at LF_FACESIZE as well as at a NUL, so a name that fills the whole array is not read past
// its end.
UnicodeString FaceName(const LOGFONTA& lf) {
  size_t n = 0;
  while (n < static_cast<size_t>(LF_FACESIZE) && lf.lfFaceName[n]) ++n;
  return AnsiToUnicode(AnsiString(lf.lfFaceName, n));
}
}  // namespace

// A click on the Apply button, psh3, is handled here and reported as done with 1; other messages
// take the common path, which also binds the window.
UINT_PTR FontDialogHookProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_COMMAND && LOWORD(WParam) == psh3 && HIWORD(WParam) == BN_CLICKED && gFontDialog) {
    gFontDialog->DoApply(Wnd);
    return 1;
  }
  return DialogHookProc(Wnd, Msg, WParam, LParam);
}

TVeltFontDialog::TVeltFontDialog(TComponent* AOwner) : TCustomDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TVeltFontDialog::~TVeltFontDialog() {
  if (gFontDialog == this) gFontDialog = nullptr;
}

void TVeltFontDialog::Apply(HWND Wnd) {
  if (OnApply) OnApply(this, Wnd);
}

void TVeltFontDialog::UpdateFromLogFont(const LOGFONTA& lf) {
  FFont->SetName(FaceName(lf));
  FFont->SetHeight(lf.lfHeight);
  // The character set changes when the user picked one or, in Execute, when the face changed;
  // otherwise the font keeps the one it had.
  if (FFontCharsetModified) FFont->SetCharset(lf.lfCharSet);
  TFontStyles style;
  // FW_NORMAL is 400, so weights such as 500 and 700 both count as bold.
  if (lf.lfWeight > FW_NORMAL) style.Include(fsBold);
  if (lf.lfItalic) style.Include(fsItalic);
  if (lf.lfUnderline) style.Include(fsUnderline);
  if (lf.lfStrikeOut) style.Include(fsStrikeOut);
  FFont->SetStyle(style);
}

// Brings the dialog's present choices into FFont before OnApply is raised, so the handler sees the
// new font while the dialog stays open. An exception from the handler is dealt with here, since
// this runs inside the hook.
void TVeltFontDialog::DoApply(HWND Wnd) {
  LOGFONTA lf;
  SendMessage(Wnd, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&lf));
  UpdateFromLogFont(lf);
  LRESULT i = SendDlgItemMessage(Wnd, cmb4, CB_GETCURSEL);
  if (GetDlgItem(Wnd, cmb4) && i != CB_ERR)
    FFont->SetColor(static_cast<TColor>(SendDlgItemMessage(Wnd, cmb4, CB_GETITEMDATA, static_cast<WPARAM>(i))));
  try {
    Apply(Wnd);
  } catch (...) {
    if (Application) Application->HandleException(this);
  }
}

void TVeltFontDialog::WndProc(TMessage& Message) {
  // Notes which combo box the user chose from, colour in cmb4 or character set in cmb5; Execute
  // and UpdateFromLogFont use these marks to leave untouched values alone.
  if (Message.Msg == WM_COMMAND && HIWORD(Message.WParam) == CBN_SELENDOK) {
    if (LOWORD(Message.WParam) == cmb4) FFontColorModified = true;
    if (LOWORD(Message.WParam) == cmb5) FFontCharsetModified = true;
  }
  TCustomDialog::WndProc(Message);
}

bool TVeltFontDialog::Execute() {
  LOGFONTW lfw;
  GetObject(FFont->GetHandle(), sizeof(lfw), &lfw);
  LOGFONTA lf = LogFontToAnsi(lfw);
  UnicodeString originalFace = FaceName(lf);
  CHOOSEFONTA cf;
  cf.lStructSize = 60;
  cf.hInstance = HInstanceOfLibrary();
  // Printer fonts are the installed fonts too: the same list serves both.
  cf.hDC = nullptr;
  cf.lpLogFont = &lf;
  cf.Flags = kDeviceFlags[FDevice] | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK | FlagsOf(FOptions, kFontFlags);
  // A handler for OnApply is enough to show the button, even without the option.
  if (OnApply) cf.Flags |= CF_APPLY;
  if (FTemplate) {
    cf.Flags |= CF_ENABLETEMPLATE;
    cf.lpTemplateName = FTemplate;
  }
  cf.rgbColors = ColorToRGB(FFont->GetColor());
  cf.nSizeMin = FMinFontSize;
  cf.nSizeMax = FMaxFontSize;
  // A minimum of 8 with a maximum of 0 is no usable range, so the limit is dropped.
  if (cf.nSizeMax < cf.nSizeMin) cf.Flags &= ~CF_LIMITSIZE;
  cf.lpfnHook = FontDialogHookProc;
  cf.hwndOwner = OwnerWindow();
  gHookCtl3D = FCtl3D;
  // The hook finds its component through this global. The former value is put back on both ways
  // out, so a font dialog opened from another's event does not cut the outer one off.
  TVeltFontDialog* saved = gFontDialog;
  gFontDialog = this;
  FFontCharsetModified = false;
  FFontColorModified = false;
  bool ok = false;
  try {
    ok = TaskModalDialog([&] { return ChooseFontA(&cf); });
  } catch (...) {
    gFontDialog = saved;
    throw;
  }
  gFontDialog = saved;
  if (ok) {
    if (AnsiCompareText(FaceName(lf), originalFace) != 0) FFontCharsetModified = true;
    UpdateFromLogFont(lf);
    // ColorToRGB resolved a system colour to plain RGB for the dialog, so writing it back without
    // a choice by the user would turn the system colour into a fixed one.
    if (FFontColorModified) FFont->SetColor(static_cast<TColor>(cf.rgbColors));
  }
  return ok;
}

// ---- Find -----------------------------------------------------------------------------------
namespace {
constexpr DWORD kFindFlags[] = {FR_DOWN,        FR_FINDNEXT,    FR_HIDEMATCHCASE, FR_HIDEWHOLEWORD, FR_HIDEUPDOWN,
                                FR_MATCHCASE,   FR_NOMATCHCASE, FR_NOUPDOWN,      FR_NOWHOLEWORD,   FR_REPLACE,
                                FR_REPLACEALL,  FR_WHOLEWORD,   FR_SHOWHELP};

UnicodeString PropName() { return GlobalGetAtomNameW(gWndProcPtrAtom); }

// Sits in front of the component's procedure on a find window; the window property holds a heap
// copy of the procedure to call next. While active, the window is the Application's dialog handle,
// unless another dialog already has that place, and it gives the handle up on deactivation or
// destruction. The property name comes from the atom, which must therefore stay registered as long
// as such a window exists.
LRESULT FindWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* kept = static_cast<WNDPROC*>(GetProp(Wnd, PropName()));
  if (!kept) return DefWindowProc(Wnd, Msg, WParam, LParam);
  switch (Msg) {
    case WM_NCACTIVATE:
      if (Application) {
        if (WParam) {
          if (!Application->GetDialogHandle()) Application->SetDialogHandle(Wnd);
        } else if (Application->GetDialogHandle() == Wnd) {
          Application->SetDialogHandle(nullptr);
        }
      }
      break;
    case WM_DESTROY:
      if (Application && Application->GetDialogHandle() == Wnd) Application->SetDialogHandle(nullptr);
      break;
    case WM_NCDESTROY: {
      // WM_NCDESTROY is the window's last message, so the copy is freed here. The procedure is
      // taken out and called first, because the property and its memory are gone afterwards.
      WNDPROC proc = *kept;
      LRESULT r = CallWindowProc(proc, Wnd, Msg, WParam, LParam);
      RemoveProp(Wnd, PropName());
      delete kept;
      return r;
    }
    default: break;
  }
  return CallWindowProc(*kept, Wnd, Msg, WParam, LParam);
}

// The first window of this thread that belongs to a form.
HWND FirstFormWindow() {
  for (HWND h : GetTopLevelWindows())
    if (dynamic_cast<TCustomForm*>(FindControl(h))) return h;
  return nullptr;
}

void CopyText(char16_t* buffer, const UnicodeString& text) {
  // At most 255 code units, never half of a surrogate pair.
  size_t n = std::min<size_t>(text.size(), 255);
  // With 300 units n is 255; if text[254] is the first half of a pair, n drops to 254. A text of
  // exactly 255 units is copied whole.
  if (n == 255 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
}

// The ANSI form of a dialog text: at most 255 bytes, never half of a
// double-byte character.
AnsiString CutAnsi(const AnsiString& text) { return text.substr(0, AnsiCutLength(text, 255)); }
}  // namespace

UINT_PTR FindHookProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg != WM_INITDIALOG) return DialogHookProc(Wnd, Msg, WParam, LParam);
  // Must run first: it puts the component's procedure on the window, so GetWindowProc below
  // fetches that one, and messages pass from FindWndProc to the component and on to the dialog.
  DialogHookProc(Wnd, Msg, WParam, LParam);
  auto* fr = reinterpret_cast<FINDREPLACEW*>(LParam);
  auto* dlg = fr ? reinterpret_cast<TVeltFindDialog*>(fr->lCustData) : nullptr;
  // A position of (-1, -1) means none was set, and the window stays where DialogHookProc centred
  // it.
  if (dlg && (dlg->FPosition.X != -1 || dlg->FPosition.Y != -1))
    SetWindowPos(Wnd, nullptr, dlg->FPosition.X, dlg->FPosition.Y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
  if (gWndProcPtrAtom) {
    SetProp(Wnd, PropName(), new WNDPROC(GetWindowProc(Wnd)));
    SetWindowProc(Wnd, FindWndProc);
  }
  return 1;
}

void TRedirectorWindow::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // A hidden top-level popup; the form it stands for is noted, not its parent.
  Params.Style = WS_POPUP;
  Params.WndParent = nullptr;
  Params.X = Params.Y = Params.Width = Params.Height = 0;
}

void TRedirectorWindow::WndProc(TMessage& Message) {
  // Posted by TVeltFindDialog::MessageHook when the dialog has ended. After the delete no member
  // may be touched, hence the immediate return.
  if (Message.Msg == CM_RELEASE) {
    delete this;
    return;
  }
  TWinControl::WndProc(Message);
  // The dialog is asked after the normal handling, and then just for messages that gave zero; its
  // yes becomes the result 1.
  if (Message.Result == 0 && FFindReplaceDialog) Message.Result = FFindReplaceDialog->MessageHook(Message) ? 1 : 0;
}

TVeltFindDialog::TVeltFindDialog(TComponent* AOwner) : TCustomDialog(AOwner) {
  FFindReplace.lStructSize = 40;
  FFindReplace.hInstance = HInstanceOfLibrary();
  FFindReplace.hwndOwner = Application ? Application->GetHandle() : nullptr;
  // The structure points into this object's own buffers, and lCustData to the object itself, so
  // the component must not move. The length 256 is the 255 units CopyText allows plus the NUL.
  FFindReplace.lpstrFindWhat = FFindText;
  FFindReplace.lpstrReplaceWith = FReplaceText;
  FFindReplace.wFindWhatLen = 256;
  FFindReplace.wReplaceWithLen = 256;
  FFindReplace.lCustData = reinterpret_cast<LPARAM>(this);
  FFindReplace.lpfnHook = FindHookProc;
  FFindReplaceFunc = [](FINDREPLACEW* fr) { return FindTextW(fr); };
}

TVeltFindDialog::~TVeltFindDialog() {
  // Sent, not posted, so the window closes before the redirector is deleted and its closing
  // message still finds a receiver. If MessageHook has already let the redirector go, the delete
  // meets a null pointer and does nothing.
  if (FFindHandle && IsWindow(FFindHandle)) SendMessage(FFindHandle, WM_CLOSE, 0, 0);
  delete FRedirector;
  FRedirector = nullptr;
}

// Cut again after conversion, because 255 units can take more than 255 bytes in a double-byte code
// page.
AnsiString TVeltFindDialog::GetFindText() const { return CutAnsi(UnicodeToAnsi(UnicodeString(FFindText))); }
void TVeltFindDialog::SetFindText(const AnsiString& Value) { CopyText(FFindText, AnsiToUnicode(CutAnsi(Value))); }
void TVeltFindDialog::SetFindTextW(const UnicodeString& Value) { CopyText(FFindText, Value); }
AnsiString TVeltFindDialog::GetReplaceText() const { return CutAnsi(UnicodeToAnsi(UnicodeString(FReplaceText))); }
void TVeltFindDialog::SetReplaceText(const AnsiString& Value) {
  CopyText(FReplaceText, AnsiToUnicode(CutAnsi(Value)));
}

TPoint TVeltFindDialog::GetPosition() const {
  TRect r;
  if (FFindHandle && GetWindowRect(FFindHandle, &r)) return r.TopLeft();
  return FPosition;
}

void TVeltFindDialog::SetPosition(const TPoint& Value) {
  // With the window open, an equal value is still applied, since the user may have moved the
  // window away from FPosition.
  if (Value == FPosition && !FFindHandle) return;
  FPosition = Value;
  if (FFindHandle && IsWindow(FFindHandle))
    SetWindowPos(FFindHandle, nullptr, Value.X, Value.Y, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
}

void TVeltFindDialog::CloseDialog() {
  // Posted, so the window is still open when this returns; FFindHandle is cleared later, when
  // MessageHook gets FR_DIALOGTERM.
  if (FFindHandle) PostMessage(FFindHandle, WM_CLOSE, 0, 0);
}

void TVeltFindDialog::Find() {
  if (OnFind) OnFind(this);
}

void TVeltFindDialog::Replace() {
  if (OnReplace) OnReplace(this);
}

bool TVeltFindDialog::Execute() {
  // A dialog already open is just brought forward; options changed since then do not reach it.
  if (FFindHandle && IsWindow(FFindHandle)) {
    BringWindowToTop(FFindHandle);
    return true;
  }
  gHookCtl3D = FCtl3D;
  FFindReplace.Flags = FR_ENABLEHOOK | FlagsOf(FOptions, kFindFlags);
  if (FTemplate) {
    FFindReplace.Flags |= FR_ENABLETEMPLATE;
    // Kept in a member, because lpTemplateName stays in FFindReplace after this method returns.
    FTemplateW = AnsiToWide(FTemplate);
    FFindReplace.lpTemplateName = FTemplateW.c_str();
  }
  delete FRedirector;
  FRedirector = new TRedirectorWindow(nullptr);
  FRedirector->FFindReplaceDialog = this;
  FRedirector->FFormHandle = FirstFormWindow();
  FFindReplace.hwndOwner = FRedirector->GetHandle();
  // TaskModalDialog is not used, as this call returns at once with the window still open; the
  // binding is therefore set and cleared here, also on an exception.
  gCreationControl = this;
  HWND h = nullptr;
  try {
    h = FFindReplaceFunc(&FFindReplace);
  } catch (...) {
    gCreationControl = nullptr;
    throw;
  }
  gCreationControl = nullptr;
  FFindHandle = h;
  if (!FFindHandle) {
    // Nothing to redirect for.
    delete FRedirector;
    FRedirector = nullptr;
  }
  return FFindHandle != nullptr;
}

bool TVeltFindDialog::MessageHook(TMessage& Msg) {
  bool result = TCustomDialog::MessageHook(Msg);
  // All find dialogs share one registered message, so the address of the structure tells whose
  // request it is.
  if (result || Msg.Msg != gFindMsg || gFindMsg == 0 || reinterpret_cast<FINDREPLACEW*>(Msg.LParam) != &FFindReplace)
    return result;
  DWORD flags = FFindReplace.Flags;
  // Brings the user's choices into the options before an event is raised, so a handler for OnFind
  // or OnReplace sees, for example, whether case must match.
  for (size_t i = 0; i < std::size(kFindFlags); ++i)
    flags & kFindFlags[i] ? FOptions.Include(static_cast<TFindOption>(i)) : FOptions.Exclude(static_cast<TFindOption>(i));
  if (flags & FR_FINDNEXT) {
    Find();
  } else if (flags & (FR_REPLACE | FR_REPLACEALL)) {
    Replace();
  } else if (flags & FR_DIALOGTERM) {
    TRect r;
    if (FFindHandle && GetWindowRect(FFindHandle, &r)) FPosition = r.TopLeft();
    FFindHandle = nullptr;
    if (FRedirector) {
      // Nothing more to redirect: the window goes with the next messages.
      FRedirector->FFindReplaceDialog = nullptr;
      // Posted and not deleted at once, because this runs inside the redirector's own WndProc,
      // which still has to return.
      if (FRedirector->HandleAllocated())
        PostMessage(FRedirector->GetHandle(), CM_RELEASE, 0, 0);
      else
        delete FRedirector;
      FRedirector = nullptr;
    }
  }
  return true;
}

}  // namespace velt
