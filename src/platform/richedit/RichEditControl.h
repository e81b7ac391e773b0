#pragma once
// The rich edit window: one object per window of the classes "RichEdit20W"
// and "RICHEDIT", holding the document, its screen layout, the selection,
// undo and redo, and answering the rich edit messages. Private to the module.

#include <memory>
#include <vector>

#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichOle.h"
#include "platform/richedit/RichStream.h"
#include "platform/windows/WinApi.h"

namespace plat {

class RichEditControl {
 public:
  explicit RichEditControl(HWND h);
  ~RichEditControl();
  RichEditControl(const RichEditControl&) = delete;
  RichEditControl& operator=(const RichEditControl&) = delete;
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);
  // The window's text (what GetWindowText answers), with CR LF, made when asked.
  UnicodeString WindowText() const;
  bool Destroyed = false;

 private:
  // What the last copy left on the clipboard: the clipboard's sequence
  // number after it (0: nothing copied) and its counts, asked about when
  // the window goes (EN_SAVECLIPBOARD).
  DWORD ClipSeq = 0;
  LONG ClipObjects = 0, ClipChars = 0;
  void SaveClipboardOnDestroy();
  struct UndoStep {
    int Start = 0;
    RichDocument Removed;
    int InsertedLen = 0;
    UINT Name = UID_UNKNOWN;
    int SelA = 0, SelB = 0;
  };
  enum class Track { None, Chars, Words, Lines };

  // ---- state ----
  DWORD Style() const { return DWORD(GetWindowLong(H, GWL_STYLE)); }
  bool ReadOnly() const { return (Options & ECO_READONLY) != 0; }
  bool PlainMode() const { return (TextMode & TM_PLAINTEXT) != 0; }
  int Len() const { return Doc.GetLength(); }
  int SelMin() const { return std::min(Anchor, Caret); }
  int SelMax() const { return std::max(Anchor, Caret); }
  TRect FormatRect();
  int SelectionBarWidth() const { return (Style() & ES_SELECTIONBAR) ? 8 : 0; }

  // ---- editing (RichEditEditing.cpp) ----
  // Replaces [a, b) by `frag`. `user`: typing, pasting and the like, which
  // protected text and the text limit can refuse. False when refused.
  bool Edit(int a, int b, const RichDocument& frag, UINT undoName, bool user, bool undoable = true);
  bool EditText(int a, int b, std::u16string_view text, UINT undoName, bool user);
  bool ProtectedRefuses(int a, int b);
  void AfterChange(int a, int end);
  void DetectUrls(int firstPara, int lastPara);
  void PushUndo(UndoStep step);
  void UndoRedo(bool redo);
  void SetSelection(int anchor, int caret, bool scroll = true);
  RichCharFormat InsertionFormat() const;
  // False when protected text refuses the change.
  bool SetCharFormat(WPARAM scope, const CHARFORMAT2W& cf);
  bool SetParaFormat(const PARAFORMAT2& pf);
  void SnapshotForFormat(int a, int b);
  void SetPlainText(std::u16string_view text);
  LRESULT StreamIn(UINT format, EDITSTREAM* es);
  LRESULT StreamOut(UINT format, EDITSTREAM* es);

  // ---- notifications ----
  LRESULT Notify(UINT code, NMHDR* hdr);
  void Command(WORD code);
  void SelChanged();

  // ---- view (RichEditView.cpp) ----
  void Relayout();
  void Paint(HDC dc);
  void Invalidate() { InvalidateRect(H, nullptr, FALSE); }
  void ScrollCaret();
  void ScrollTo(int x, int y);
  void UpdateScrollBars();
  TPoint ClientPosOf(int cp, int* height = nullptr);
  int CharAt(TPoint client);
  bool LinkAt(TPoint client, CHARRANGE& range);

  // ---- input (RichEditInput.cpp) ----
  void KeyDown(int vk);
  void Char(char16_t c);
  void MouseDown(TPoint p, WPARAM keys, bool dbl);
  void MouseMove(TPoint p);
  void MouseUp(TPoint p);
  bool LinkNotify(UINT msg, WPARAM wp, LPARAM lp);
  int WordBreak(int code, int cp) const;
  int Classify(int cp) const;
  void Copy();
  void Cut();
  bool Paste(UINT format);
  bool CanPaste(UINT format) const;
  LONG Find(DWORD flags, CHARRANGE range, std::u16string_view what, CHARRANGE* found) const;
  // Every match in the range replaced in one edit; the number replaced.
  LRESULT ReplaceAll(DWORD flags, CHARRANGE range, std::u16string_view what, std::u16string_view with);

  // ---- OLE objects (RichOle.cpp) ----
  friend class RichEditOle;
  friend class RichObjectSite;
  // EM_SETOLECALLBACK and EM_GETOLEINTERFACE.
  LRESULT OleMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  // Turns the objects read from RTF in [a, b) into live objects.
  void RealizeObjects(int a, int b);
  // The positions of the object characters that hold objects, in order.
  std::vector<int> ObjectPositions() const;
  TInterfaceRef<IRichEditOleCallback> OleCallback;
  TInterfaceRef<IRichEditOle> OleIntf;
  std::string HostApp, HostDoc;

  // ---- messages (RichEditControl.cpp) ----
  LRESULT TextMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  LRESULT LineMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  LRESULT FormatMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  LRESULT OptionMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled);
  LRESULT WindowMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled);

  HWND H;
  RichDocument Doc;
  RichLayout Layout;
  RichFormatCache FormatCache;
  RichCharFormat DefaultFmt;
  RichCharFormat InsertFmt;
  bool HaveInsertFmt = false;
  int Anchor = 0, Caret = 0;
  // End on a wrapped line leaves the caret at that line's end, which is the
  // same position as the next line's start: the position it was left at
  // (-1: none); any other move or a new layout ends it.
  int EolCaret = -1;
  char16_t PendingHigh = 0;  // the first half of a character typed in two messages
  // The line the caret shows on.
  RichLine CaretRow();
  int LastSelA = 0, LastSelB = 0;
  double GoalX = -1;
  DWORD EventMask = 0;
  DWORD Options = ECO_AUTOWORDSELECTION;
  DWORD LangOptions = IMF_AUTOFONT;
  UINT TextMode = TM_RICHTEXT | TM_MULTILEVELUNDO;
  bool AutoUrl = false;
  int Limit = 32767;
  bool Modified = false;
  bool Focused = false;
  bool HideSel = true;
  bool NoWrapTarget = false;
  COLORREF Back = 0;
  bool BackSystem = true;
  TRect UserRect;
  bool HaveUserRect = false;
  int LeftMargin = 1, RightMargin = 1;
  int ScrollX = 0, ScrollY = 0;
  Track Tracking = Track::None;
  int TrackA = 0, TrackB = 0;
  CHARRANGE LinkDown{-1, -1};
  std::vector<UndoStep> UndoStack, RedoStack;
  int UndoLimit = 100;
  bool TypingOpen = false;
  HFONT Font = nullptr;
  // The message being handled (for EN_PROTECTED).
  UINT CurMsg = 0;
  WPARAM CurW = 0;
  LPARAM CurL = 0;
};

// Text of a window message or record in the ANSI code page, as UTF-16.
UnicodeString RichAnsiText(const char* s);

}  // namespace plat
