/*
 * Parses an edit mask into one entry per character position and keeps an edit's text in that
 * shape. TEditMask does the text work without touching a window: Format turns a value into edit
 * text, and Value turns it back. TCustomMaskEdit catches keys and clipboard messages before the
 * native edit acts on them, works out the new text in MaskedReplace or MaskedDelete, and writes it
 * through Store. OnChange may free the control during that write, so code running after it must
 * not rely on the object.
 */
#include "platform/stdctrls/MaskEdit.h"

#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"

namespace plat {

namespace {

// Characters from 0x80 up count as letters, but Upper and Lower change ASCII letters only, so a
// case rule lets an accented letter through unchanged.
bool IsLetter(WideChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C >= 0x80; }
bool IsDigit(WideChar C) { return C >= u'0' && C <= u'9'; }
WideChar Upper(WideChar C) { return C >= u'a' && C <= u'z' ? static_cast<WideChar>(C - 32) : C; }
WideChar Lower(WideChar C) { return C >= u'A' && C <= u'Z' ? static_cast<WideChar>(C + 32) : C; }
bool IsRule(WideChar C) { return UnicodeString(u"09#LlAaCc").find(C) != UnicodeString::npos; }

}  // namespace

// ============================================================================
// TEditMask

TEditMask::TEditMask(const UnicodeString& Mask) {
  // The fields: the rules up to the first unescaped ';', then save, blank.
  UnicodeString Rules;
  std::size_t I = 0;
  for (; I < Mask.size(); ++I) {
    // Keeps the backslash together with its character, so that an escaped ';' does not end the
    // rules and the second loop can still see the escape. The mask 99\;9;0;* splits into the rules
    // 99\;9, the save field 0 and the blank *.
    if (Mask[I] == u'\\' && I + 1 < Mask.size()) {
      Rules += Mask[I];
      Rules += Mask[++I];
      continue;
    }
    if (Mask[I] == u';') break;
    Rules += Mask[I];
  }
  if (I < Mask.size()) {
    UnicodeString Rest = Mask.substr(I + 1);
    std::size_t Semi = Rest.find(u';');
    UnicodeString Save = Rest.substr(0, Semi);
    // An empty save field leaves the default in force; any first character other than 0 means the
    // literals are saved.
    if (!Save.empty()) FSaveLiterals = Save[0] != u'0';
    if (Semi != UnicodeString::npos && Semi + 1 < Rest.size()) FBlank = Rest[Semi + 1];
  }
  // The case mode carries forward from position to position until another case mark changes it.
  // Only rule positions record it, so literals keep their own case.
  int Case = 0;
  for (std::size_t K = 0; K < Rules.size(); ++K) {
    WideChar C = Rules[K];
    Pos P;
    if (C == u'>') {
      if (K + 1 < Rules.size() && Rules[K + 1] == u'<') {
        Case = 0;
        ++K;
      } else {
        Case = 1;
      }
      continue;
    }
    if (C == u'<') {
      Case = 2;
      continue;
    }
    if (C == u'!') continue;
    if (C == u'\\' && K + 1 < Rules.size()) {
      // An escaped character gets no Rule, which makes it a literal even if it is a rule letter:
      // \0 stands for the character 0.
      P.Char = Rules[++K];
    } else if (C == u':') {
      // The separators are read when the mask is parsed, so a later change of FormatSettings does
      // not reach a mask already built.
      P.Char = FormatSettings.TimeSeparator;
    } else if (C == u'/') {
      P.Char = FormatSettings.DateSeparator;
    } else if (IsRule(C)) {
      P.Rule = C;
      P.Case = Case;
    } else {
      P.Char = C;
    }
    FPos.push_back(P);
  }
}

// The rules 0, L, A and C need a character; 9, #, l, a and c may stay blank.
bool TEditMask::Required(int I) const {
  WideChar R = FPos[I].Rule;
  return R == u'0' || R == u'L' || R == u'A' || R == u'C';
}

WideChar TEditMask::Accept(int I, WideChar Ch) const {
  const Pos& P = FPos[I];
  if (P.Case == 1) Ch = Upper(Ch);
  if (P.Case == 2) Ch = Lower(Ch);
  bool Ok = false;
  switch (P.Rule) {
    case u'0': Ok = IsDigit(Ch); break;
    case u'9': Ok = IsDigit(Ch) || Ch == u' '; break;
    case u'#': Ok = IsDigit(Ch) || Ch == u' ' || Ch == u'+' || Ch == u'-'; break;
    case u'L': Ok = IsLetter(Ch); break;
    case u'l': Ok = IsLetter(Ch) || Ch == u' '; break;
    case u'A': Ok = IsLetter(Ch) || IsDigit(Ch); break;
    case u'a': Ok = IsLetter(Ch) || IsDigit(Ch) || Ch == u' '; break;
    case u'C': Ok = Ch >= 0x20; break;
    case u'c': Ok = Ch >= 0x20; break;
    default: break;
  }
  return Ok ? Ch : 0;
}

UnicodeString TEditMask::EmptyText() const {
  UnicodeString S;
  for (const Pos& P : FPos) S += P.Rule ? FBlank : P.Char;
  return S;
}

// Starts from the blank text and fills in what the rules accept. For the mask 00-00, "12-34" with
// saved literals and "1234" without both give "12-34". A refused character still uses up its
// position: "1x34" without saved literals gives "1_-34".
UnicodeString TEditMask::Format(const UnicodeString& Value) const {
  UnicodeString S = EmptyText();
  std::size_t V = 0;
  for (int I = 0; I < Count() && V < Value.size(); ++I) {
    if (IsLiteral(I)) {
      // A saved literal takes up one character of the value, which is skipped without comparing
      // it.
      if (FSaveLiterals) ++V;
      continue;
    }
    WideChar C = Value[V++];
    if (C == u' ' || C == FBlank) continue;
    if (WideChar A = Accept(I, C)) S[static_cast<std::size_t>(I)] = A;
  }
  return S;
}

// The reverse of Format. For the mask 00-00, the text "1_-34" gives "1 -34" with saved literals,
// where the space holds the place so later characters stay lined up, and "134" without. Missing
// characters at the end count as blanks.
UnicodeString TEditMask::Value(const UnicodeString& EditText) const {
  UnicodeString S;
  for (int I = 0; I < Count(); ++I) {
    WideChar C = I < static_cast<int>(EditText.size()) ? EditText[static_cast<std::size_t>(I)] : FBlank;
    if (IsLiteral(I)) {
      if (FSaveLiterals) S += Literal(I);
    } else if (C == FBlank) {
      if (FSaveLiterals) S += u' ';
    } else {
      S += C;
    }
  }
  return S;
}

int TEditMask::NextEditable(int I) const {
  while (I < Count() && IsLiteral(I)) ++I;
  return std::min(I, Count());
}

int TEditMask::PriorEditable(int I) const {
  for (--I; I >= 0; --I)
    if (!IsLiteral(I)) return I;
  return -1;
}

// ============================================================================
// TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const UnicodeString& Value) {
  if (Value == FEditMask) return;
  // The old text has to be read before FMask changes, because GetText interprets the window text
  // by the current mask.
  UnicodeString Old = GetText();
  FEditMask = Value;
  FMask = TEditMask(Value);
  SetText(Old);
}

UnicodeString TCustomMaskEdit::GetEditText() { return TControl::GetText(); }

void TCustomMaskEdit::SetEditText(const UnicodeString& Value) {
  if (!IsMasked()) {
    TControl::SetText(Value);
    return;
  }
  UnicodeString S = Value;
  // Pads or cuts the text to one character per position, then writes the literals over whatever
  // stood there. With the mask 00-00, "1" becomes "1_-__".
  S.resize(static_cast<std::size_t>(FMask.Count()), FMask.Blank());
  for (int I = 0; I < FMask.Count(); ++I)
    if (FMask.IsLiteral(I)) S[static_cast<std::size_t>(I)] = FMask.Literal(I);
  TControl::SetText(S);
}

UnicodeString TCustomMaskEdit::GetText() {
  UnicodeString S = TControl::GetText();
  return IsMasked() ? FMask.Value(S) : S;
}

// The qualified call sets the window text directly; calling SetText there would format the value
// again without end.
void TCustomMaskEdit::SetText(const UnicodeString& Value) {
  TControl::SetText(IsMasked() ? FMask.Format(Value) : Value);
}

bool TCustomMaskEdit::Validate() {
  if (!IsMasked()) return true;
  UnicodeString S = GetEditText();
  // Text shorter than the mask counts as blank in the missing positions.
  for (int I = 0; I < FMask.Count(); ++I)
    if (FMask.Required(I) && (I >= static_cast<int>(S.size()) || S[static_cast<std::size_t>(I)] == FMask.Blank()))
      return false;
  return true;
}

void TCustomMaskEdit::ValidateEdit() {
  if (Validate()) return;
  UnicodeString S = GetEditText();
  int I = 0;
  while (I < FMask.Count() && !(FMask.Required(I) && S[static_cast<std::size_t>(I)] == FMask.Blank())) ++I;
  if (HandleAllocated()) SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(I), I);
  throw EDBEditError(u"Invalid input value.  Use escape key to abandon changes");
}

// Writes the new text and places the caret. The handle is fetched first, so that the messages
// after SetText need no member of the edit. Text that has not changed is not written, and only the
// caret moves.
void TCustomMaskEdit::Store(UnicodeString Text, int Caret) {
  HWND H = GetHandle();
  if (Text != TControl::GetText()) {
    // OnChange may free the edit: nothing of it is touched then.
    const std::shared_ptr<const bool> alive = AliveToken();
    TControl::SetText(Text);
    if (!*alive) return;
    // Setting the text of an edit control clears its modified flag, so it is set again, as this
    // change came from the user.
    SendMessage(H, EM_SETMODIFY, 1, 0);
  }
  // Has to follow SetText, because replacing the text moves the caret to the start.
  SendMessage(H, EM_SETSEL, static_cast<WPARAM>(Caret), Caret);
}

// Works on a copy and stores it once at the end, so OnChange does not see the steps between.
// Pasting "1234" at position 0 of an empty 00-00 fills 0 and 1, steps over the dash, fills 3 and
// 4, and leaves the caret at 5.
bool TCustomMaskEdit::MaskedReplace(const UnicodeString& Text, bool Typed) {
  UnicodeString S = GetEditText();
  S.resize(static_cast<std::size_t>(FMask.Count()), FMask.Blank());
  int A = GetSelStart(), B = A + GetSelLength();
  int P = A;
  // A typed character equal to the literal at the caret steps over it.
  if (Typed && A == B && Text.size() == 1 && A < FMask.Count() && FMask.IsLiteral(A) && FMask.Literal(A) == Text[0]) {
    Store(S, A + 1);
    return true;
  }
  UnicodeString Out = S;
  for (int I = A; I < B && I < FMask.Count(); ++I)
    if (!FMask.IsLiteral(I)) Out[static_cast<std::size_t>(I)] = FMask.Blank();
  bool Ok = true;
  for (WideChar C : Text) {
    // Lets a paste contain the literals: in "12-34" the dash matches the one in the mask and is
    // passed over.
    if (P < FMask.Count() && FMask.IsLiteral(P) && FMask.Literal(P) == C) {
      ++P;
      continue;
    }
    P = FMask.NextEditable(P);
    WideChar Accepted = P < FMask.Count() ? FMask.Accept(P, C) : 0;
    if (!Accepted) {
      Ok = false;
      break;
    }
    Out[static_cast<std::size_t>(P++)] = Accepted;
  }
  // A refused typed character changes nothing, the selection included.
  if (!Ok && Typed) {
    MessageBeep(0);
    return false;
  }
  // The caret goes to the next editable position: typing the second digit of 00-00 puts it at 3,
  // past the dash. When none is left it stays behind the last character entered. A paste that was
  // cut short keeps what it had entered so far.
  Store(Out, FMask.NextEditable(P) < FMask.Count() ? FMask.NextEditable(P) : P);
  return Ok;
}

void TCustomMaskEdit::MaskedDelete(bool Back) {
  UnicodeString S = GetEditText();
  S.resize(static_cast<std::size_t>(FMask.Count()), FMask.Blank());
  int A = GetSelStart(), B = A + GetSelLength();
  if (A == B) {
    // With "12-34" and the caret at 3, Backspace passes over the dash, blanks position 1 and moves
    // the caret there. With the caret at 2, Delete blanks position 3 and the caret stays put.
    int P = Back ? FMask.PriorEditable(A) : FMask.NextEditable(A);
    if (P < 0 || P >= FMask.Count()) return;
    S[static_cast<std::size_t>(P)] = FMask.Blank();
    Store(S, Back ? P : A);
    return;
  }
  for (int I = A; I < B && I < FMask.Count(); ++I)
    if (!FMask.IsLiteral(I)) S[static_cast<std::size_t>(I)] = FMask.Blank();
  Store(S, A);
}

// Copies from the edit text, so literals and blanks in the selection are included. Without a
// selection the clipboard keeps its contents.
void TCustomMaskEdit::MaskedCopy() {
  UnicodeString S = GetEditText();
  int A = GetSelStart(), N = GetSelLength();
  if (N > 0) Clipboard()->SetAsText(S.substr(static_cast<std::size_t>(A), static_cast<std::size_t>(N)));
}

void TCustomMaskEdit::KeyDown(WORD& Key, TShiftState Shift) {
  // OnKeyDown and OnKeyPress may free the edit.
  const std::shared_ptr<const bool> alive = AliveToken();
  TCustomEdit::KeyDown(Key, Shift);
  // A Key of 0 means a handler has already dealt with it. The token comes first in the test, since
  // IsMasked reads a member.
  if (!*alive || !IsMasked() || Key == 0) return;
  if (Key == VK_DELETE && !GetReadOnly()) {
    if (Shift == TShiftState{ssShift}) {
      MaskedCopy();
      MaskedDelete(false);
    } else if (Shift.empty()) {
      MaskedDelete(false);
    }
    // Clearing Key keeps the native edit from deleting as well, which would shift the characters
    // out of their positions.
    Key = 0;
  } else if (Key == VK_INSERT && Shift == TShiftState{ssShift}) {
    if (!GetReadOnly()) Perform(WM_PASTE, 0, 0);
    Key = 0;
  }
}

void TCustomMaskEdit::KeyPress(WideChar& Key) {
  // OnKeyDown and OnKeyPress may free the edit.
  const std::shared_ptr<const bool> alive = AliveToken();
  TCustomEdit::KeyPress(Key);
  if (!*alive || !IsMasked() || Key == 0) return;
  switch (Key) {
    // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+A arrive as the control characters 3, 22, 24 and 1.
    case 3: MaskedCopy(); Key = 0; return;
    case 22: Perform(WM_PASTE, 0, 0); Key = 0; return;
    case 24: Perform(WM_CUT, 0, 0); Key = 0; return;
    case 1: SelectAll(); Key = 0; return;
    case u'\b':
      if (!GetReadOnly()) MaskedDelete(true);
      Key = 0;
      return;
    default: break;
  }
  // Other control characters, such as Enter and Escape, pass on with Key unchanged.
  if (Key < 0x20) return;
  if (!GetReadOnly()) MaskedReplace(UnicodeString(1, Key), true);
  // Key belongs to the caller, so this is valid even if OnChange freed the edit during
  // MaskedReplace. A refused character is cleared too, or the native edit would insert it.
  Key = 0;
}

// Takes over the messages by which the native edit would change the text without regard to the
// mask. An edit without a mask or a window gets the inherited handling.
void TCustomMaskEdit::Dispatch(TMessage& Message) {
  if (IsMasked() && HandleAllocated()) {
    switch (Message.Msg) {
      case WM_PASTE:
        if (!GetReadOnly()) MaskedReplace(Clipboard()->GetAsText(), false);
        return;
      case WM_CUT:
        // Copying has to precede the deletion, which blanks the selection. A read-only edit still
        // copies but keeps its text.
        MaskedCopy();
        if (!GetReadOnly()) MaskedDelete(false);
        return;
      case WM_CLEAR:
        if (!GetReadOnly()) MaskedDelete(false);
        return;
      default: break;
    }
  }
  TCustomEdit::Dispatch(Message);
}

}  // namespace plat
