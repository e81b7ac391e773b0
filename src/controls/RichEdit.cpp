// The rich edit control.

#include "controls/RichEdit.h"
#include "controls/Package.h"

#include <algorithm>

#include "controls/RichEditStrings.h"
#include "controls/VeltControlsPublished.h"
#include "foundation/Veltconsts.h"
#include "platform/gdi/Gdi.h"
#include "platform/printers/Printers.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {

// True for the system code pages 936 and 950 (Chinese) and 949 (Korean). Japanese, 932, is left
// out on purpose, so CreateWnd keeps the font's charset there.
bool IsFarEastNotJapanese() {
  int cp = GetSystemCodePage();
  return cp == 936 || cp == 950 || cp == 949;
}

}  // namespace

// The units start before anything else is built, since the attribute objects, strings and menu
// made below belong to a running library. No window exists yet: the fields set here are read later
// by CreateParams and CreateWnd.
TVeltCustomRichEdit::TVeltCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
  StartLibrary();
  RegisterVeltControlClasses();
  FControlStyle.Exclude(csSetCaption);
  FSelAttributes = std::make_unique<TVeltTextAttributes>(this, atSelected);
  FDefAttributes = std::make_unique<TVeltTextAttributes>(this, atDefaultText);
  FWordAttributes = std::make_unique<TVeltTextAttributes>(this, atWord);
  FParagraph = std::make_unique<TVeltParaAttributes>(this);
  // This object also holds the stream format and mode, so the four stream accessors below and the
  // save and load around a new window all work on its state.
  FRichEditStrings = std::make_unique<TRichEditStrings>(this);
  FTabStop = true;
  FWidth = 185;
  FHeight = 89;
  FAutoSize = false;
  FScrollBars = ssBoth;
  // The screen's vertical dots per inch are read once through a screen DC, which must be given
  // back with ReleaseDC.
  HDC dc = GetDC(nullptr);
  FScreenLogPixels = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  FDefaultConverter = &MakeConversion<TConversion>;
  FPopupMenu = new TPopupRichMenu(this);
  // The menu needs this link: its Init and MenuClick do nothing while their rich edit is null.
  FPopupMenu->SetRichEdit(this);
  FCallback = std::make_unique<TRichEditOleCallback>(this);
}

// Tears down in a fixed order: mark as destroying, close the embedded objects, detach the callback
// from the window, destroy the window, then let the members go.
TVeltCustomRichEdit::~TVeltCustomRichEdit() {
  // FLastFind points at one of the two dialogs and does not own it, so it is cleared before they
  // can go away.
  FLastFind = nullptr;
  // Sets the destroying state first, so that DestroyWnd below takes its short way and does not
  // save the content for a window that will not come.
  Destroying();
  if (HandleAllocated()) {
    // The window lets go of the callback before it goes; the callback goes last.
    CloseObjects();
    SendMessage(GetHandle(), EM_SETOLECALLBACK, 0, 0);
    // The window goes while this is still a rich edit, so that its last
    // notifications (OnSaveClipboard) reach the rich edit's handlers.
    if (HandleAllocated()) DestroyHandle();
  }
  delete FVerbMenu;
  FVerbMenu = nullptr;
}

TStrings* TVeltCustomRichEdit::GetLines() const { return FRichEditStrings.get(); }

void TVeltCustomRichEdit::SetLines(TStrings* Value) { FRichEditStrings->Assign(Value); }

TRichStreamFormat TVeltCustomRichEdit::GetStreamFormat() const { return FRichEditStrings->GetFormat(); }
void TVeltCustomRichEdit::SetStreamFormat(TRichStreamFormat Value) { FRichEditStrings->SetFormat(Value); }
TRichStreamModes TVeltCustomRichEdit::GetStreamMode() const { return FRichEditStrings->GetMode(); }
void TVeltCustomRichEdit::SetStreamMode(TRichStreamModes Value) { FRichEditStrings->SetMode(Value); }

// ---- window ----------------------------------------------------------------------

void TVeltCustomRichEdit::CreateParams(TCreateParams& Params) {
  // The inherited parameters come first; the lines below then replace the class name and correct
  // the styles it chose.
  TCustomMemo::CreateParams(Params);
  RegisterRichEditClasses();
  // Version 1 has its own window class; later versions share the Unicode one. The same version
  // number decides throughout this code which messages may be sent.
  Params.WinClassName = RichEditVersion == 1 ? u"RICHEDIT" : u"RichEdit20W";
  // Both scroll styles are cleared and then added back from FScrollBars, so nothing the base class
  // set survives. With ssBoth and word wrap on, the result is a vertical bar alone, because
  // wrapped lines need no horizontal one.
  Params.Style &= ~(WS_HSCROLL | WS_VSCROLL);
  Params.Style |= ES_SAVESEL | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !GetWordWrap()) Params.Style |= WS_HSCROLL;
  // The control hides bars it does not need by default; this style shows them disabled instead,
  // which is what a false FHideScrollBars asks for.
  if (!FHideScrollBars) Params.Style |= ES_DISABLENOSCROLL;
  if (FSelectionBar) Params.Style |= ES_SELECTIONBAR;
  if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
  Params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Brings a new window to the state held in the fields: event mask, colour, limits, options,
// callback, then any content DestroyWnd kept. The order matters: text mode and callback must be in
// place before content is loaded, and the modified flag is set last.
void TVeltCustomRichEdit::CreateWnd() {
  // Remembered because KeepingFormat overwrites the caller's format and mode while the content is
  // loaded; both are put back on success and on failure.
  TRichStreamFormat format = FRichEditStrings->GetFormat();
  TRichStreamModes mode = FRichEditStrings->GetMode();
  TCustomMemo::CreateWnd();
  if (IsFarEastNotJapanese()) GetFont()->SetCharset(DEFAULT_CHARSET);
  HWND h = GetHandle();
  // The control sends these notifications only when their mask bit is set. CNNotify relies on
  // them: without ENM_LINK, for example, no EN_LINK arrives and URLClick is never reached from
  // there.
  DWORD mask = ENM_CHANGE | ENM_SELCHANGE | ENM_REQUESTRESIZE | ENM_PROTECTED;
  if (RichEditVersion >= 2) mask |= ENM_LINK;
  SendMessage(h, EM_SETEVENTMASK, 0, LPARAM(mask));
  SendMessage(h, EM_SETBKGNDCOLOR, 0, LPARAM(ColorToRGB(GetColor())));
  // A new window starts with its own limit, so the stored one is sent before the content is
  // loaded.
  DoSetMaxLength(GetMaxLength());
  SetWordSelection(FWordSelection);
  if (RichEditVersion >= 2) {
    SendMessage(h, EM_AUTOURLDETECT, FAutoURLDetect ? 1 : 0, 0);
    // The control answers with the limit it really took, and that is kept. This comes before
    // UpdateTextModes, which derives single or multi-level undo from FUndoLimit.
    FUndoLimit = int(SendMessage(h, EM_SETUNDOLIMIT, WPARAM(FUndoLimit), 0));
    UpdateTextModes(FPlainText);
    SetLangOptions(FLangOptions);
  }
  // The callback is attached before the content returns, because the control asks it for help when
  // rich text with embedded objects is streamed in.
  if (FAllowObjects)
    SendMessage(h, EM_SETOLECALLBACK, 0,
                reinterpret_cast<LPARAM>(static_cast<IRichEditOleCallback*>(FCallback.get())));
  UpdateHostNames();
  if (FMemStream) {
    // The window is being recreated: the content comes back.
    try {
      // The first byte of the stream is the flag DestroyWnd wrote: 1 for plain text, 0 for rich
      // text. It must be read before loading, as it decides the format and is not part of the
      // content.
      BYTE plain = 0;
      FMemStream->Read(&plain, 1);
      KeepingFormat(plain != 0);
      FRichEditStrings->LoadFromStream(FMemStream.get());
    } catch (...) {
      // The kept content is dropped on failure, so a later CreateWnd does not try the same stream
      // again, and the error passes on.
      FMemStream.reset();
      FRichEditStrings->SetFormat(format);
      FRichEditStrings->SetMode(mode);
      throw;
    }
    FMemStream.reset();
  }
  FRichEditStrings->SetFormat(format);
  FRichEditStrings->SetMode(mode);
  // In version 1 the default attributes are applied through this message: Dispatch answers
  // WM_SETFONT by assigning the edit's font to FDefAttributes and ignores the handle passed.
  if (RichEditVersion < 2) SendMessage(h, WM_SETFONT, 0, 0);
  // Last, because loading the content and setting formats can mark the control as modified; this
  // restores the flag saved by DestroyWnd.
  SetModified(FModified);
}

// Saves the content into FMemStream before the window goes, as one flag byte followed by the text.
// CreateWnd reads the same layout, so the two must change together.
void TVeltCustomRichEdit::DestroyWnd() {
  if (GetComponentState().Contains(csDestroying)) {
    // Going for good: nothing to keep for a new window.
    TCustomMemo::DestroyWnd();
    return;
  }
  // Read while the old window still exists, since the flag lives in the control; CreateWnd hands
  // it to the next window.
  FModified = GetModified();
  FMemStream = std::make_unique<TMemoryStream>();
  TRichStreamFormat format = FRichEditStrings->GetFormat();
  TRichStreamModes mode = FRichEditStrings->GetMode();
  // At design time the content is carried as plain text even when FPlainText is false, so
  // character formatting does not pass to the new window there.
  const bool plain = GetComponentState().Contains(csDesigning) || FPlainText;
  BYTE flag = plain ? 1 : 0;
  FMemStream->Write(&flag, 1);
  KeepingFormat(plain);
  try {
    FRichEditStrings->SaveToStream(FMemStream.get());
    // Rewinds to the flag byte, because CreateWnd reads from the current position.
    FMemStream->SetPosition(0);
  } catch (...) {
    FRichEditStrings->SetFormat(format);
    FRichEditStrings->SetMode(mode);
    throw;
  }
  // The caller's format and mode return before the window goes; CreateWnd later reads them as the
  // ones to preserve.
  FRichEditStrings->SetFormat(format);
  FRichEditStrings->SetMode(mode);
  TCustomMemo::DestroyWnd();
}

// The content carried over to a new window or text mode is private: it
// goes whole, as Unicode plain text (no code page loses a character, and
// text that begins like RTF stays text) or as rich text with its objects,
// never only the selection.
void TVeltCustomRichEdit::KeepingFormat(bool Plain) {
  // Overwrites the format and mode in FRichEditStrings without saving them. Each caller must
  // remember both beforehand and restore them on every way out.
  FRichEditStrings->SetFormat(Plain ? sfPlainText : sfRichText);
  FRichEditStrings->SetMode(Plain ? TRichStreamModes{smUnicode} : TRichStreamModes{});
}

void TVeltCustomRichEdit::DoSetMaxLength(int Value) {
  // A limit of 0 means no limit set by the user, and is sent as 0xFFFFFF, that is 16,777,215
  // characters. Any other value is sent as it is.
  SendMessage(GetHandle(), EM_EXLIMITTEXT, 0, Value == 0 ? 0xFFFFFF : Value);
}

// Sends text mode and undo mode together, as the control takes them in one message. An undo limit
// of 0 or 1 gives single-level undo, 2 or more gives multi-level. The control accepts a mode
// change only while it holds no text, so callers do this before loading content.
void TVeltCustomRichEdit::UpdateTextModes(bool PlainText) {
  if (RichEditVersion < 2 || !HandleAllocated()) return;
  UINT mode = (PlainText ? TM_PLAINTEXT : TM_RICHTEXT) | (FUndoLimit < 2 ? TM_SINGLELEVELUNDO : TM_MULTILEVELUNDO);
  SendMessage(GetHandle(), EM_SETTEXTMODE, mode, 0);
}

// With a living window the content is saved, the control emptied, the mode switched and the
// content loaded again. Without one, or in version 1, just the field changes.
void TVeltCustomRichEdit::SetPlainText(bool Value) {
  if (Value == FPlainText) return;
  if (HandleAllocated() && RichEditVersion >= 2) {
    TMemoryStream temp;
    TRichStreamFormat format = FRichEditStrings->GetFormat();
    TRichStreamModes mode = FRichEditStrings->GetMode();
    // The target mode picks the format: going to plain text saves plain text, going to rich text
    // saves rich text.
    KeepingFormat(GetComponentState().Contains(csDesigning) || Value);
    try {
      FRichEditStrings->SaveToStream(&temp);
      temp.SetPosition(0);
      // Keeps the temporary emptying from being reported as a change by the user; notifications
      // are on again before the content is loaded.
      FRichEditStrings->EnableChange(false);
      // The control must be empty here, or it refuses the EM_SETTEXTMODE that UpdateTextModes
      // sends next.
      SendMessage(GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
      UpdateTextModes(Value);
      FPlainText = Value;
      FRichEditStrings->EnableChange(true);
      FRichEditStrings->LoadFromStream(&temp);
    } catch (...) {
      FRichEditStrings->SetFormat(format);
      FRichEditStrings->SetMode(mode);
      throw;
    }
    FRichEditStrings->SetFormat(format);
    FRichEditStrings->SetMode(mode);
  }
  FPlainText = Value;
}

// ---- selection, caret and text ------------------------------------------------------

CHARRANGE TVeltCustomRichEdit::GetSelection() {
  CHARRANGE r;
  SendMessage(GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Takes character positions, with the end not included. ScrollCaret false leaves the view where it
// is.
void TVeltCustomRichEdit::SetSelection(int StartPos, int EndPos, bool ScrollCaret) {
  CHARRANGE r{StartPos, EndPos};
  SendMessage(GetHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  if (ScrollCaret) SendMessage(GetHandle(), EM_SCROLLCARET_RE, 0, 0);
}

int TVeltCustomRichEdit::GetSelStart() { return GetSelection().cpMin; }

int TVeltCustomRichEdit::GetSelLength() {
  CHARRANGE r = GetSelection();
  return r.cpMax - r.cpMin;
}

// Collapses the selection to a caret at Value and does not scroll.
void TVeltCustomRichEdit::SetSelStart(int Value) { SetSelection(Value, Value, false); }

// Keeps the start and moves the end, so set the start first and the length second. With the start
// at 10, a length of 5 selects 10 to 15 and scrolls the caret into view.
void TVeltCustomRichEdit::SetSelLength(int Value) {
  int start = GetSelection().cpMin;
  SetSelection(start, start + Value, true);
}

UnicodeString TVeltCustomRichEdit::GetSelText() {
  CHARRANGE r = GetSelection();
  return GetTextRange(r.cpMin, r.cpMax);
}

// Copies at most BufSize - 1 characters and ends them with a zero. With 8 characters selected and
// a BufSize of 5, 4 are copied and 4 is returned. A null buffer or a size of 0 or less returns 0
// and writes nothing.
int TVeltCustomRichEdit::GetSelTextBuf(char16_t* Buffer, int BufSize) {
  if (!Buffer || BufSize <= 0) return 0;
  UnicodeString s = GetSelText();
  int n = std::min(int(s.size()), BufSize - 1);
  std::copy_n(s.data(), n, Buffer);
  Buffer[n] = 0;
  return n;
}

UnicodeString TVeltCustomRichEdit::GetTextRange(int StartPos, int EndPos) {
  if (EndPos < StartPos) return {};  // an end before the start: nothing
  // The buffer holds what the control will copy: the range after its clamps
  // (a negative end or one past the text stands for the end of the text).
  HWND h = GetHandle();
  int len = int(SendMessage(h, EM_GETTEXTLENGTHEX, 0, 0));
  int a = std::clamp(StartPos, 0, len);
  int b = EndPos < 0 ? len : std::clamp(EndPos, 0, len);
  if (b <= a) return {};
  // One place more than the range, for the zero the control writes after the text. For 3 to 8 the
  // buffer holds 6 characters, and the resize below cuts it to the at most 5 that were copied.
  UnicodeString buf(std::size_t(b - a) + 1, u'\0');
  TEXTRANGEW tr;
  tr.chrg = {a, b};
  tr.lpstrText = buf.data();
  int n = int(SendMessage(h, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)));
  buf.resize(std::size_t(std::clamp(n, 0, b - a)));
  return buf;
}

// Finds the word's start and end separately with the control's own word-break rules, then cuts out
// the range and trims it. If the start ends up at or past the end, GetTextRange gives an empty
// string.
UnicodeString TVeltCustomRichEdit::WordAtCursor() {
  if (!HandleAllocated()) return {};
  HWND h = GetHandle();
  int p = GetSelection().cpMin;
  int start = 0;
  if (p > 0) {
    // On a delimiter the search moves back to the previous word; inside a word it goes to that
    // word's beginning. At position 0 there is nothing to the left, so the start stays 0.
    bool delim = SendMessage(h, EM_FINDWORDBREAK, WB_ISDELIMITER, p) != 0;
    start = int(SendMessage(h, EM_FINDWORDBREAK, delim ? WB_MOVEWORDLEFT : WB_LEFT, p));
  }
  // The length bounds the loop below, which steps over delimiters in front of the word and would
  // otherwise have no end in a text made of delimiters.
  int len = int(SendMessage(h, WM_GETTEXTLENGTH, 0, 0));
  while (start < len && SendMessage(h, EM_FINDWORDBREAK, WB_ISDELIMITER, start) != 0) ++start;
  int end = int(SendMessage(h, EM_FINDWORDBREAK, WB_RIGHTBREAK, p));
  return Trim(GetTextRange(start, end));
}

// X is the column and Y the line, both counted from 0. With the caret at character 25 in a line
// that starts at 20, X is 5.
TPoint TVeltCustomRichEdit::GetCaretPos() {
  HWND h = GetHandle();
  CHARRANGE r = GetSelection();
  // A line number of -1 asks for the current line, so no line needs to be known beforehand.
  int lineStart = int(SendMessage(h, EM_LINEINDEX, WPARAM(-1), 0));
  int line = int(SendMessage(h, EM_EXLINEFROMCHAR, 0, r.cpMax));
  return {r.cpMax - lineStart, line};
}

TPoint TVeltCustomRichEdit::GetCharPos(int CharIndex) {
  if (!HandleAllocated()) return {};
  // Version 2 returns the point packed in the result, while the other versions fill a point passed
  // by address; the wrong form would yield garbage. The casts to SHORT keep the sign, as a
  // character scrolled out of view has negative coordinates: a low word of 0xFFF6 is -10.
  if (RichEditVersion == 2) {
    LRESULT r = SendMessage(GetHandle(), EM_POSFROMCHAR, WPARAM(CharIndex), 0);
    return {int(SHORT(LOWORD(r))), int(SHORT(HIWORD(r)))};
  }
  TPoint p;
  SendMessage(GetHandle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), CharIndex);
  return p;
}

int TVeltCustomRichEdit::LineFromChar(int CharIndex) {
  return int(SendMessage(GetHandle(), EM_EXLINEFROMCHAR, 0, CharIndex));
}
int TVeltCustomRichEdit::GetLineIndex(int Line) { return int(SendMessage(GetHandle(), EM_LINEINDEX, WPARAM(Line), 0)); }
int TVeltCustomRichEdit::GetLineLength(int CharIndex) {
  return int(SendMessage(GetHandle(), EM_LINELENGTH, WPARAM(CharIndex), 0));
}

// Embedded objects are closed before the text that holds them is removed. The modified flag is
// cleared last, after the change to the text.
void TVeltCustomRichEdit::Clear() {
  CloseObjects();
  SendMessage(GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  SetModified(false);
}

// Turns the control's bit mask into a set. Several members can be present at once; without a
// window, or with nothing selected, the set is empty.
TRichSelectionType TVeltCustomRichEdit::GetSelectionType() {
  TRichSelectionType t;
  if (!HandleAllocated()) return t;
  LRESULT r = SendMessage(GetHandle(), EM_SELECTIONTYPE, 0, 0);
  if (r & SEL_TEXT) t.Include(stText);
  if (r & SEL_OBJECT) t.Include(stObject);
  if (r & SEL_MULTICHAR) t.Include(stMultiChar);
  if (r & SEL_MULTIOBJECT) t.Include(stMultiObject);
  return t;
}

// ---- undo and state ----------------------------------------------------------------

bool TVeltCustomRichEdit::GetCanRedo() {
  return RichEditVersion >= 2 && HandleAllocated() && SendMessage(GetHandle(), EM_CANREDO, 0, 0) != 0;
}
bool TVeltCustomRichEdit::GetCanPaste() { return HandleAllocated() && SendMessage(GetHandle(), EM_CANPASTE, 0, 0) != 0; }
TUndoName TVeltCustomRichEdit::GetUndoName() {
  if (RichEditVersion < 2 || !HandleAllocated()) return unUnknown;
  // Clamped before the cast so that a code outside 0 to 5 still gives a valid enumeration value:
  // an answer of 7 becomes 5.
  return TUndoName(std::clamp<LRESULT>(SendMessage(GetHandle(), EM_GETUNDONAME, 0, 0), 0, 5));
}
TUndoName TVeltCustomRichEdit::GetRedoName() {
  if (RichEditVersion < 2 || !HandleAllocated()) return unUnknown;
  return TUndoName(std::clamp<LRESULT>(SendMessage(GetHandle(), EM_GETREDONAME, 0, 0), 0, 5));
}
void TVeltCustomRichEdit::Redo() { SendMessage(GetHandle(), EM_REDO, 0, 0); }
// Ends the current group of typed characters, so that what is typed next becomes an undo step of
// its own.
void TVeltCustomRichEdit::StopGroupTyping() {
  if (RichEditVersion >= 2 && HandleAllocated()) SendMessage(GetHandle(), EM_STOPGROUPTYPING, 0, 0);
}
void TVeltCustomRichEdit::SetUndoLimit(int Value) {
  if (Value == FUndoLimit) return;
  // Without a window the value is kept as given and CreateWnd sends it later. With one, a negative
  // value is sent as 0 and the field takes the limit the control reports, which may differ from
  // the request.
  FUndoLimit = Value;
  if (RichEditVersion >= 2 && HandleAllocated())
    FUndoLimit = int(SendMessage(GetHandle(), EM_SETUNDOLIMIT, WPARAM(std::max(Value, 0)), 0));
}

void TVeltCustomRichEdit::SetHideScrollBars(bool Value) {
  if (Value == FHideScrollBars) return;
  FHideScrollBars = Value;
  // The scroll bar style is read in CreateParams, so a new window is needed. DestroyWnd and
  // CreateWnd carry the content and the modified flag across. SetSelectionBar works the same way.
  RecreateWnd();
}
void TVeltCustomRichEdit::SetSelectionBar(bool Value) {
  if (Value == FSelectionBar) return;
  FSelectionBar = Value;
  RecreateWnd();
}
void TVeltCustomRichEdit::SetAllowObjects(bool Value) {
  if (Value == FAllowObjects) return;
  FAllowObjects = Value;
  // CreateWnd attaches the OLE callback only when FAllowObjects is set, so the window is made anew
  // to apply either value.
  RecreateWnd();
}
void TVeltCustomRichEdit::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  // Here the living window is told by message, with no new window. The field still matters, as
  // CreateParams derives ES_NOHIDESEL from it.
  if (HandleAllocated()) SendMessage(GetHandle(), EM_HIDESELECTION, Value ? 1 : 0, 1);
}

// At run time the control itself is asked. At design time, in version 1 or without a window, the
// stored value is the answer.
bool TVeltCustomRichEdit::GetAutoURLDetect() {
  if (!HandleAllocated() || GetComponentState().Contains(csDesigning) || RichEditVersion < 2) return FAutoURLDetect;
  return SendMessage(GetHandle(), EM_GETAUTOURLDETECT, 0, 0) != 0;
}
void TVeltCustomRichEdit::SetAutoURLDetect(bool Value) {
  if (Value == FAutoURLDetect) return;
  FAutoURLDetect = Value;
  if (RichEditVersion >= 2 && HandleAllocated()) SendMessage(GetHandle(), EM_AUTOURLDETECT, Value ? 1 : 0, 0);
}

bool TVeltCustomRichEdit::GetWordSelection() {
  if (!HandleAllocated()) return FWordSelection;
  return (SendMessage(GetHandle(), EM_GETOPTIONS, 0, 0) & ECO_AUTOWORDSELECTION) != 0;
}
// There is no early return for an unchanged value, because CreateWnd passes FWordSelection itself
// to bring a new window up to date.
void TVeltCustomRichEdit::SetWordSelection(bool Value) {
  FWordSelection = Value;
  if (!HandleAllocated()) return;
  // The present options are read first and one bit is changed, since ECOOP_SET replaces the whole
  // set and would otherwise clear the others.
  DWORD options = DWORD(SendMessage(GetHandle(), EM_GETOPTIONS, 0, 0));
  options = Value ? options | ECO_AUTOWORDSELECTION : options & ~DWORD(ECO_AUTOWORDSELECTION);
  SendMessage(GetHandle(), EM_SETOPTIONS, ECOOP_SET, LPARAM(options));
}

TRichLangOptions TVeltCustomRichEdit::GetLangOptions() {
  if (!HandleAllocated() || GetComponentState().Contains(csDesigning) || RichEditVersion < 2) return FLangOptions;
  DWORD bits = DWORD(SendMessage(GetHandle(), EM_GETLANGOPTIONS, 0, 0));
  TRichLangOptions r;
  for (int i = 0; i < 4; ++i)
    if (bits & (1u << i)) r.Include(TRichLangOption(i));
  return r;
}
// The ordinal of each option is its bit number, so the order of TRichLangOption must match the
// control's bits. Options 0 and 2 give 1 + 4 = 5. CreateWnd calls this with the stored value,
// hence no test for an unchanged one.
void TVeltCustomRichEdit::SetLangOptions(TRichLangOptions Value) {
  FLangOptions = Value;
  if (RichEditVersion < 2 || !HandleAllocated()) return;
  DWORD bits = 0;
  for (int i = 0; i < 4; ++i)
    if (Value.Contains(TRichLangOption(i))) bits |= 1u << i;
  SendMessage(GetHandle(), EM_SETLANGOPTIONS, 0, LPARAM(bits));
}

// ---- messages ------------------------------------------------------------------

void TVeltCustomRichEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The message is not passed on: the font goes into the default attributes instead of to the
    // control directly.
    case WM_SETFONT: FDefAttributes->Assign(GetFont()); break;
    case CM_FONTCHANGED:
      // The inherited handling runs first; the default attributes then take the font as it stands
      // afterwards.
      TCustomMemo::Dispatch(Message);
      FDefAttributes->Assign(GetFont());
      break;
    case CM_COLORCHANGED:
      TCustomMemo::Dispatch(Message);
      if (HandleAllocated()) SendMessage(GetHandle(), EM_SETBKGNDCOLOR, 0, LPARAM(ColorToRGB(GetColor())));
      break;
    case EM_REPLACESEL: EMReplaceSel(Message); break;
    case CN_NOTIFY: CNNotify(Message); break;
    case CM_DOCWINDOWACTIVATE:
      FCallback->DocWindowActivate(Message.WParam != 0);
      break;
    case WM_DESTROY:
      // The objects are closed while the window still exists, which also covers windows destroyed
      // by a route other than the destructor.
      CloseObjects();
      TCustomMemo::Dispatch(Message);
      break;
    default: TCustomMemo::Dispatch(Message); break;
  }
}

// Lets the control replace the selection, then selects the inserted text and scrolls to it. While
// FLinesUpdating is set, both the forced undo and the new selection are left out.
void TVeltCustomRichEdit::EMReplaceSel(TMessage& Message) {
  CHARRANGE r = GetSelection();
  const char16_t* text = reinterpret_cast<const char16_t*>(Message.LParam);
  // The range to select afterwards is worked out before the replacement, from the old start: "abc"
  // inserted at 10 gives 10 to 13. Null text counts as length 0 and leaves a caret at the start.
  r.cpMax = r.cpMin + LONG(text ? std::char_traits<char16_t>::length(text) : 0);
  // A WParam of 1 makes the replacement undoable, whatever the sender asked for, when multi-level
  // undo is in use.
  if (FUndoLimit >= 2 && RichEditVersion >= 2 && !FLinesUpdating) Message.WParam = 1;
  DefaultHandler(Message);
  if (!FLinesUpdating) {
    SendMessage(GetHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    SendMessage(GetHandle(), EM_SCROLLCARET_RE, 0, 0);
  }
}

// Unpacks the control's notifications and passes them to the event methods. For protected text and
// for the clipboard a result of 1 means refusal, so a false from ProtectChange or SaveClipboard is
// turned into 1.
void TVeltCustomRichEdit::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  if (!hdr) return;
  switch (hdr->code) {
    case EN_REQUESTRESIZE: RequestSize(reinterpret_cast<REQRESIZE*>(hdr)->rc); break;
    case EN_SELCHANGE: SelectionChange(); break;
    case EN_PROTECTED: {
      auto* ep = reinterpret_cast<ENPROTECTED*>(hdr);
      TMessage m(ep->msg, ep->wParam, ep->lParam);
      if (!ProtectChange(m, ep->chrg.cpMin, ep->chrg.cpMax)) Message.Result = 1;
      break;
    }
    case EN_SAVECLIPBOARD: {
      auto* sc = reinterpret_cast<ENSAVECLIPBOARD*>(hdr);
      if (!SaveClipboard(sc->cObjectCount, sc->cch)) Message.Result = 1;
      break;
    }
    case EN_LINK: {
      auto* el = reinterpret_cast<ENLINK*>(hdr);
      // A click on a link counts when press and release use the same button on the same link
      // range. The press is remembered in FClickRange and FClickBtn, and the release compares
      // against them.
      switch (el->msg) {
        case WM_LBUTTONDOWN:
          FClickRange = el->chrg;
          FClickBtn = mbLeft;
          break;
        case WM_RBUTTONDOWN:
          FClickRange = el->chrg;
          FClickBtn = mbRight;
          break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
          TMouseButton b = el->msg == WM_LBUTTONUP ? mbLeft : mbRight;
          bool same = FClickBtn == b && FClickRange.cpMin == el->chrg.cpMin && FClickRange.cpMax == el->chrg.cpMax;
          // Forgotten before the event runs, so one press cannot serve for a second release, and a
          // handler that changes the text leaves no old range behind.
          FClickRange = {-1, -1};
          if (same) URLClick(GetTextRange(el->chrg.cpMin, el->chrg.cpMax), b);
          break;
        }
        default: break;
      }
      break;
    }
    default: break;
  }
}

void TVeltCustomRichEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // OnMouseUp may free the edit.
  const std::shared_ptr<const bool> alive = AliveToken();
  TCustomMemo::MouseUp(Button, Shift, X, Y);
  // The token is tested first: if the edit is gone, FPopupMenu and the handle may no longer be
  // touched.
  if (!*alive || Button != mbRight || !FPopupMenu) return;
  // The commands are enabled afresh at each opening, as selection, undo and clipboard may have
  // changed since the last one.
  FPopupMenu->Init();
  TPoint p(X, Y);
  // The mouse position is relative to the edit, while the menu opens at a screen position.
  plat::ClientToScreen(GetHandle(), &p);
  FPopupMenu->Popup(p.X, p.Y);
}

// ---- the context menu ---------------------------------------------------------------

TPopupRichMenu::TPopupRichMenu(TComponent* AOwner) : TPopupMenu(AOwner) {
  using Caption = UnicodeString (*)();
  // The position in this array is the command's tag. The enabled list in Init and the cases in
  // MenuClick use the same numbers 0 to 10, so a new or moved command must be changed in all
  // three, along with the separator test below.
  static const Caption kCaptions[] = {&SUndoMenuCaption,      &SCutMenuCaption,         &SCopyMenuCaption,
                                      &SPasteMenuCaption,     &SDeleteMenuCaption,      &SSelAllMenuCaption,
                                      &SSuperscriptMenuCaption, &SSubscriptMenuCaption, &SLoadFromFileMenuCaption,
                                      &SSaveToFileMenuCaption, &SInsertObjectMenuCaption};
  // A separator after Undo, Delete, Select all and Subscript.
  for (int tag = 0; tag < 11; ++tag) {
    auto* item = new TMenuItem(this);
    item->SetCaption(kCaptions[tag]());
    item->SetTag(tag);
    item->OnClick = [this](TObject* Sender) { MenuClick(Sender); };
    GetItems()->Add(item);
    if (tag == 0 || tag == 4 || tag == 5 || tag == 7) {
      auto* line = new TMenuItem(this);
      line->SetCaption(u"-");
      GetItems()->Add(line);
    }
  }
  FOpenDialog = new TVeltOpenDialog(this);
  FSaveDialog = new TVeltSaveDialog(this);
}

// Finds a command by tag and not by position, because the separators shift the positions: Cut has
// tag 1 but is the third item. Separators are skipped, as they are given no tag. The result is
// null when no item matches.
TMenuItem* TPopupRichMenu::Command(int Tag) const {
  for (int i = 0; i < GetItems()->GetCount(); ++i) {
    TMenuItem* item = GetItems()->GetItem(i);
    if (!item->IsLine() && item->GetTag() == Tag) return item;
  }
  return nullptr;
}

// Needs every tag from 0 to 10 to be present in the menu, because the result of Command is used
// without a null test.
void TPopupRichMenu::Init() {
  if (!FRichEdit) return;
  bool selected = FRichEdit->GetSelLength() >= 1;
  bool hasText = !FRichEdit->GetText().empty();
  // In tag order: undo, cut, copy, paste, delete, select all, superscript, subscript, load, save,
  // insert object. Select all and save depend on there being text; load and insert object are
  // always enabled.
  const bool enabled[] = {FRichEdit->GetCanUndo(), selected, selected, FRichEdit->GetCanPaste(), selected, hasText,
                          selected, selected, true, hasText, true};
  for (int tag = 0; tag < 11; ++tag) Command(tag)->SetEnabled(enabled[tag]);
}

void TPopupRichMenu::MenuClick(TObject* Sender) {
  if (!FRichEdit) return;
  switch (static_cast<TComponent*>(Sender)->GetTag()) {
    case 0: FRichEdit->Undo(); break;
    case 1: FRichEdit->CutToClipboard(); break;
    case 2: FRichEdit->CopyToClipboard(); break;
    case 3: FRichEdit->PasteFromClipboard(); break;
    // Delete replaces the selection with empty text, which goes through EMReplaceSel and can be
    // undone.
    case 4: FRichEdit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"")); break;
    case 5: FRichEdit->SelectAll(); break;
    case 6: FRichEdit->GetSelAttributes()->SetSubscriptStyle(ssSuperscript); break;
    case 7: FRichEdit->GetSelAttributes()->SetSubscriptStyle(ssSubscript); break;
    case 8:
      if (FOpenDialog->Execute()) FRichEdit->GetRichLines()->LoadFromFile(FOpenDialog->GetFileName());
      break;
    case 9:
      if (FSaveDialog->Execute()) FRichEdit->GetRichLines()->SaveToFile(FSaveDialog->GetFileName());
      break;
    case 10: FRichEdit->InsertObjectDialog(); break;
    default: break;
  }
}

void TVeltCustomRichEdit::TextNotFound(TFindDialog* Dialog) {
  if (OnTextNotFound) OnTextNotFound(this, Dialog->GetFindText());
}
void TVeltCustomRichEdit::RequestSize(const TRect& Rect) {
  if (OnResizeRequest) OnResizeRequest(this, Rect);
}
void TVeltCustomRichEdit::CloseFindDialog(TFindDialog* Dialog) {
  if (OnCloseFindDialog) OnCloseFindDialog(this, Dialog);
}
void TVeltCustomRichEdit::URLClick(const UnicodeString& URLText, TMouseButton Button) {
  if (OnURLClick) OnURLClick(this, URLText, Button);
}
// Without a handler the answer is true, so the clipboard content is kept.
bool TVeltCustomRichEdit::SaveClipboard(int NumObj, int NumChars) {
  bool save = true;
  if (OnSaveClipboard) OnSaveClipboard(this, NumObj, NumChars, save);
  return save;
}
// The extended event takes precedence, and the plain one is asked only when it has no handler.
// With neither assigned the answer is false, so protected text stays unchanged.
bool TVeltCustomRichEdit::ProtectChange(const TMessage& Message, int StartPos, int EndPos) {
  bool allow = false;
  if (OnProtectChangeEx) OnProtectChangeEx(this, Message, StartPos, EndPos, allow);
  else if (OnProtectChange) OnProtectChange(this, StartPos, EndPos, allow);
  return allow;
}
void TVeltCustomRichEdit::SelectionChange() {
  if (OnSelectionChange) OnSelectionChange(this);
}

// ---- find and replace ----------------------------------------------------------------

int TVeltCustomRichEdit::FindText(const UnicodeString& SearchStr, int StartPos, int Length, TRichSearchTypes Options) {
  // Returns the position of the match, or a negative number when there is none. The sign of Length
  // is ignored. Start 10 and length 5 search 10 to 15, and backwards the same range is given as 15
  // to 10.
  FINDTEXTEXW ft;
  ft.chrg = {StartPos, StartPos + std::abs(Length)};
  DWORD flags = 0;
  // Version 1 cannot search backwards, so the option is dropped and the range stays in forward
  // order. Later versions search backwards unless FR_DOWN is given.
  if (RichEditVersion < 2) Options.Exclude(stBackward);
  else if (!Options.Contains(stBackward)) flags = FR_DOWN;
  if (Options.Contains(stWholeWord)) flags |= FR_WHOLEWORD;
  if (Options.Contains(stMatchCase)) flags |= FR_MATCHCASE;
  if (Options.Contains(stBackward)) ft.chrg = {StartPos + std::abs(Length), StartPos};
  ft.lpstrText = SearchStr.c_str();
  int r = int(SendMessage(GetHandle(), EM_FINDTEXTEXW, flags, reinterpret_cast<LPARAM>(&ft)));
  // The control reports the match in chrgText, which is selected here; the searched range in chrg
  // is a different one.
  if (r >= 0 && Options.Contains(stSetSelection)) {
    SendMessage(GetHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&ft.chrgText));
    SendMessage(GetHandle(), EM_SCROLLCARET_RE, 0, 0);
  }
  return r;
}

// Searches from the selection towards the end or the beginning of the text, as the dialog asks,
// and selects the match. AdjustPos moves the dialog off the match; Events reports a failed search
// through TextNotFound.
bool TVeltCustomRichEdit::FindEditText(TFindDialog* Dialog, bool AdjustPos, bool Events) {
  TRichSearchTypes options{stSetSelection};
  CHARRANGE sel = GetSelection();
  int start, length;
  plat::TFindOptions fo = Dialog->GetOptions();
  int textLen = int(SendMessage(GetHandle(), EM_GETTEXTLENGTHEX, 0, 0));
  if (fo.Contains(plat::frDown)) {
    // Starts behind the selection, so a match that is already selected is not found again. With a
    // text of 100 and a selection of 20 to 25, the start is 25 and the length 75, raised to 76
    // below.
    start = std::max(sel.cpMin, sel.cpMax);
    length = textLen - start;
  } else {
    options.Include(stBackward);
    start = std::min(sel.cpMin, sel.cpMax);
    length = start;
  }
  ++length;
  if (fo.Contains(plat::frMatchCase)) options.Include(stMatchCase);
  if (fo.Contains(plat::frWholeWord)) options.Include(stWholeWord);
  UnicodeString what = Dialog->GetFindText();
  // Backwards the range runs from 0 up to the selection's start, so for a selection at 20 the call
  // gets 0 and 20, and FindText turns them round.
  bool found = FindText(what, options.Contains(stBackward) ? 0 : start, options.Contains(stBackward) ? start : length,
                        options) >= 0;
  // Remembered even when nothing was found, so that FindNext can repeat the search; an empty
  // search text leaves the previous dialog in place.
  if (!what.empty()) FLastFind = Dialog;
  if (found && AdjustPos) AdjustFindDialogPosition(Dialog);
  if (!found && Events) TextNotFound(Dialog);
  return found;
}

// Moves the dialog only when a corner of the selected text lies under it. The comparison is made
// in screen coordinates, so both ends are converted first.
void TVeltCustomRichEdit::AdjustFindDialogPosition(TFindDialog* Dialog) {
  HWND dh = Dialog->GetHandle();
  if (!dh || !IsWindow(dh)) return;
  CHARRANGE sel = GetSelection();
  TPoint a = GetCharPos(sel.cpMin), b = GetCharPos(sel.cpMax);
  plat::ClientToScreen(GetHandle(), &a);
  plat::ClientToScreen(GetHandle(), &b);
  TRect text(a.X, a.Y, b.X, b.Y + 20);
  TRect dlg;
  GetWindowRect(dh, &dlg);
  auto inside = [&](TPoint p) { return p.X >= dlg.Left && p.X < dlg.Right && p.Y >= dlg.Top && p.Y < dlg.Bottom; };
  if (!inside(text.TopLeft()) && !inside(text.BottomRight())) return;
  int h = dlg.Height();
  TPoint to = dlg.TopLeft();
  // Above the text if there is room, otherwise below it; the horizontal position stays. For a
  // dialog 200 high, text at 500 puts it at 500 - 20 - 200 = 280, and text at 100 puts it at 140
  // if the screen is high enough.
  if (text.Top > h + 20) to.Y = text.Top - 20 - h;
  else if (text.Top + h < GetSystemMetrics(SM_CYSCREEN)) to.Y = text.Top + 40;
  Dialog->SetPosition(to);
}

void TVeltCustomRichEdit::SetupFindDialog(TFindDialog* Dialog, const UnicodeString& SearchStr,
                                          const UnicodeString& ReplaceStr) {
  // An empty string leaves the dialog's present text alone, so reopening it keeps the last search.
  if (!SearchStr.empty()) Dialog->SetFindText(SearchStr);
  // Version 1 searches forward only, so the direction is fixed to down and its choice is hidden.
  if (RichEditVersion == 1) {
    plat::TFindOptions o = Dialog->GetOptions();
    o.Include(plat::frDown);
    o.Include(plat::frHideUpDown);
    Dialog->SetOptions(o);
  }
  Dialog->OnFind = [this, Dialog](TObject*) { FindEditText(Dialog, true, true); };
  Dialog->OnClose = [this, Dialog](TObject*) { CloseFindDialog(Dialog); };
  // Compares with the field, so ReplaceDialog must have stored the new dialog in FReplaceDialog
  // before it calls this.
  if (Dialog == FReplaceDialog) {
    if (!ReplaceStr.empty()) FReplaceDialog->SetReplaceText(ReplaceStr);
    Dialog->OnReplace = [this](TObject*) { ReplaceFromDialog(FReplaceDialog); };
  }
}

// The dialog is made at first use, owned by the edit, and reused afterwards. A new one takes over
// the search text of the replace dialog if there is one; a non-empty SearchStr then overrides it.
TFindDialog* TVeltCustomRichEdit::FindDialog(const UnicodeString& SearchStr) {
  if (!FFindDialog) {
    FFindDialog = new TFindDialog(this);
    if (FReplaceDialog) FFindDialog->SetFindText(FReplaceDialog->GetFindText());
  }
  SetupFindDialog(FFindDialog, SearchStr, u"");
  FFindDialog->Execute();
  return FFindDialog;
}

// Mirrors FindDialog: a new dialog starts with the find dialog's text, and non-empty arguments
// replace what it shows.
TReplaceDialog* TVeltCustomRichEdit::ReplaceDialog(const UnicodeString& SearchStr, const UnicodeString& ReplaceStr) {
  if (!FReplaceDialog) {
    FReplaceDialog = new TReplaceDialog(this);
    if (FFindDialog) FReplaceDialog->SetFindText(FFindDialog->GetFindText());
  }
  SetupFindDialog(FReplaceDialog, SearchStr, ReplaceStr);
  FReplaceDialog->Execute();
  return FReplaceDialog;
}

bool TVeltCustomRichEdit::CanFindNext() {
  return HandleAllocated() && FLastFind && !FLastFind->GetFindText().empty();
}

// Repeats the last search with that dialog's present text and options. The dialog is not moved,
// but a failed search is reported.
bool TVeltCustomRichEdit::FindNext() { return CanFindNext() && FindEditText(FLastFind, false, true); }

// Every match from the selection on, in the dialog's direction, replaced in
// one pass and one edit; the number replaced.
int TVeltCustomRichEdit::ReplaceAllFrom(TReplaceDialog* Dialog, const UnicodeString& With) {
  plat::TFindOptions fo = Dialog->GetOptions();
  UnicodeString what = Dialog->GetFindText();
  if (!what.empty()) FLastFind = Dialog;
  CHARRANGE sel = GetSelection();
  bool down = fo.Contains(plat::frDown) || RichEditVersion < 2;
  DWORD flags = (down ? DWORD(FR_DOWN) : 0u) | (fo.Contains(plat::frMatchCase) ? DWORD(FR_MATCHCASE) : 0u) |
                (fo.Contains(plat::frWholeWord) ? DWORD(FR_WHOLEWORD) : 0u);
  REPLACEALLW ra;
  // Downwards the range runs from behind the selection to the end of the text, for which -1
  // stands; upwards it runs from the selection's start back to 0.
  ra.chrg = down ? CHARRANGE{std::max(sel.cpMin, sel.cpMax), -1} : CHARRANGE{std::min(sel.cpMin, sel.cpMax), 0};
  ra.lpstrFind = what.c_str();
  ra.lpstrReplace = With.c_str();
  return int(SendMessage(GetHandle(), EM_REPLACEALL_RE, flags, reinterpret_cast<LPARAM>(&ra)));
}

void TVeltCustomRichEdit::ReplaceFromDialog(TReplaceDialog* Dialog) {
  UnicodeString with = Dialog->GetReplaceText();
  plat::TFindOptions fo = Dialog->GetOptions();
  if (fo.Contains(plat::frReplaceAll)) {
    // The handler is taken out and change notifications are held back, so that replacing many
    // matches does not raise events for each. Both are put back on the normal way and when an
    // error passes through.
    TNotifyEvent saved = OnSelectionChange;
    OnSelectionChange = nullptr;
    FRichEditStrings->EnableChange(false);
    int count = 0;
    try {
      count = ReplaceAllFrom(Dialog, with);
    } catch (...) {
      FRichEditStrings->EnableChange(true);
      OnSelectionChange = saved;
      throw;
    }
    if (count == 0) TextNotFound(Dialog);
    else AdjustFindDialogPosition(Dialog);
    FRichEditStrings->EnableChange(true);
    OnSelectionChange = saved;
    // One change and one selection event stand for the whole replacement, sent after the handler
    // is back in place; with no match neither is sent.
    if (count > 0) {
      Change();
      SelectionChange();
    }
  } else if (fo.Contains(plat::frReplace)) {
    // FindEditText selects the match it finds, and the replacement then overwrites that selection.
    // When nothing is found, the text stays as it is.
    if (FindEditText(Dialog, true, true))
      SendMessage(GetHandle(), EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(with.c_str()));
  }
}

// ---- printing ----------------------------------------------------------------------

void TVeltCustomRichEdit::Print(const UnicodeString& Caption) {
  TPrinter* printer = Printer();
  printer->SetTitle(Caption);
  printer->BeginDoc();
  HDC dc = printer->GetHandle();
  HWND h = GetHandle();
  FORMATRANGE fr;
  fr.hdc = fr.hdcTarget = dc;
  int logX = GetDeviceCaps(dc, LOGPIXELSX), logY = GetDeviceCaps(dc, LOGPIXELSY);
  RECT page;
  if (FPageRect.IsEmpty()) {
    // The control measures in twips, 1440 to the inch. The product is formed before the division
    // to keep precision: 4800 pixels at 600 dots per inch give 4800 * 1440 / 600 = 11520, whereas
    // 1440 / 600 alone would be cut to 2.
    page = {0, 0, GetDeviceCaps(dc, PHYSICALWIDTH) * 1440 / logX, GetDeviceCaps(dc, PHYSICALHEIGHT) * 1440 / logY};
  } else {
    // FPageRect is in printer pixels and is converted the same way; when it is empty, the whole
    // physical page is used.
    page = {FPageRect.Left * 1440 / logX, FPageRect.Top * 1440 / logY, FPageRect.Right * 1440 / logX,
            FPageRect.Bottom * 1440 / logY};
  }
  fr.rc = page;
  fr.rcPage = page;
  GETTEXTLENGTHEX gl;
  LRESULT length = RichEditVersion >= 2 ? SendMessage(h, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0)
                                        : LRESULT(GetText().size());
  fr.chrg = {0, -1};
  int oldMap = SetMapMode(dc, MM_TEXT);
  // A null range makes the control drop formatting data cached from an earlier run. The same call
  // follows the last page and an error, to free what this run cached.
  SendMessage(h, EM_FORMATRANGE, 0, 0);
  try {
    LRESULT last = 0;
    do {
      // Each page begins with the full rectangle again, so nothing the previous pass left in it
      // carries over.
      fr.rc = page;
      fr.chrg.cpMin = LONG(last);
      // Returns the first character of the next page. With a length of 5000, an answer of 1800
      // starts a new page from 1800, and an answer of 5000 ends the loop. An answer of -1 ends it
      // as well.
      last = SendMessage(h, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr));
      if (last < length && last != -1) printer->NewPage();
    } while (last < length && last != -1);
    printer->EndDoc();
  } catch (...) {
    SendMessage(h, EM_FORMATRANGE, 0, 0);
    SetMapMode(dc, oldMap);
    // The print job is given up before the error passes on, so the printer is not left inside an
    // open document.
    printer->Abort();
    throw;
  }
  SendMessage(h, EM_FORMATRANGE, 0, 0);
}

}  // namespace velt
