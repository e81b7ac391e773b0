// Buttons, check boxes, radio buttons, group boxes and labels.
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace plat {

// Implements the button components on top of the "BUTTON" window class, and a group box and a
// label that paint themselves. For the windowed buttons the component's own fields hold the state:
// CreateParams and CreateWnd carry it into a new window, and setters send it on when a handle
// exists. Clicks come back as CN_COMMAND with BN_CLICKED, and Dispatch turns them into Click,
// Toggle or SetChecked. The label has no window and measures its text to size itself, so changes
// of text, font or wrapping lead back to AdjustBounds.
TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FTabStop = true;
}

// ============================================================================
// TButton

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FColor = clBtnFace;
  FParentColor = false;
}

// Called here while the object is still a whole TButton; once the base destructors run, virtual
// calls no longer reach this class. The other destructors below do the same.
TButton::~TButton() { Destroying(); }

void TButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  // FDefault is read at creation, so a value set before the window exists is not lost.
  Params.Style |= FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  if (FHandle) SendMessage(FHandle, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
}

void TButton::Click() {
  // Set before the inherited Click, so whatever runs from there finds the form's result in place
  // and can still change it.
  if (TCustomForm* form = GetParentForm(this); form && FModalResult != 0) form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == BN_CLICKED) Click();
      break;
    // Enter works for the default button and Escape for the cancel button, both without modifier
    // keys and just when the button can take the focus. Result 1 marks the key as handled;
    // otherwise the message goes on to the base class.
    case CM_DIALOGKEY: {
      WORD key = LOWORD(Message.WParam);
      bool enter = key == VK_RETURN && FDefault;
      bool escape = key == VK_ESCAPE && FCancel;
      // Enter on another button clicks that button, not the default one.
      TCustomForm* form = GetParentForm(this);
      TWinControl* active = form ? form->GetActiveControl() : nullptr;
      // Escape is left alone here: a cancel button answers it even while another button is active.
      if (enter && active && active != this && dynamic_cast<TButton*>(active)) enter = false;
      if ((enter || escape) && KeyDataToShiftState(Message.LParam).empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
      }
      TButtonControl::Dispatch(Message);
      break;
    }
    default: TButtonControl::Dispatch(Message); break;
  }
}

// ============================================================================
// TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

TCustomCheckBox::~TCustomCheckBox() { Destroying(); }

void TCustomCheckBox::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  // The non-automatic style, so the window does not change its own mark on a click. Toggle picks
  // the next state and sends it back; an automatic style would advance the mark a second time.
  Params.Style |= BS_3STATE;
  if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  // A new window starts unchecked, also after RecreateWnd, so the state is sent again. The cast
  // relies on TCheckBoxState being numbered like the BST_ values: unchecked 0, checked 1, grayed
  // 2.
  SendMessage(FHandle, BM_SETCHECK, static_cast<WPARAM>(FState), 0);
}

// Setting the state from code also runs Click, unless FClicksDisabled is set. The field is stored
// first, so a handler sees the new state, and setting the same value again from there returns at
// once.
void TCustomCheckBox::SetState(TCheckBoxState Value) {
  if (FState == Value) return;
  FState = Value;
  if (FHandle) SendMessage(FHandle, BM_SETCHECK, static_cast<WPARAM>(Value), 0);
  if (!FClicksDisabled) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // The side of the text is a window style chosen in CreateParams, hence the new window.
  RecreateWnd();
}

// With FAllowGrayed the order is unchecked, grayed, checked, unchecked. Without it the grayed step
// is skipped, but a box set to grayed from code still moves on to checked.
void TCustomCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    // Click is not called here; it follows from SetState, so a user's click and a change from code
    // take the same path.
    if (HIWORD(Message.WParam) == BN_CLICKED) Toggle();
    return;
  }
  TButtonControl::Dispatch(Message);
}

// ============================================================================
// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 113;
  FHeight = 17;
}

TRadioButton::~TRadioButton() { Destroying(); }

void TRadioButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  CreateSubClass(Params, u"BUTTON");
  Params.Style |= BS_RADIOBUTTON;
  if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
  TButtonControl::CreateWnd();
  SendMessage(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// When B is set while A is checked, B stores its value and marks its window, then calls
// A.SetChecked(false). That call skips the block below, so it neither loops back nor runs Click,
// and just B reports a click.
void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // The tab stop follows the mark, so Tab enters a group at its checked button.
  FTabStop = Value;
  if (FHandle) SendMessage(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
  if (Value) {
    if (TWinControl* p = GetParent())
      for (int i = 0; i < p->GetControlCount(); ++i)
        if (auto* sib = dynamic_cast<TRadioButton*>(p->GetControl(i)); sib && sib != this) sib->SetChecked(false);
    if (!FClicksDisabled) Click();
  }
}

void TRadioButton::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  RecreateWnd();
}

void TRadioButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    // Clicking a button that is already checked ends at SetChecked's first line, with no second
    // Click.
    if (HIWORD(Message.WParam) == BN_CLICKED) SetChecked(true);
    return;
  }
  TButtonControl::Dispatch(Message);
}

// ============================================================================
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                csReplicatable};
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
  FParentColor = false;
}

TCustomGroupBox::~TCustomGroupBox() { Destroying(); }

void TCustomGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
  TCanvas* c = GetCanvas();
  c->GetFont()->Assign(FFont.get());
  // Without a window the text is not measured and the font height stands in. A negative Height
  // gives the character size, so -11 becomes 11.
  int h = HandleAllocated() ? c->TextHeight(u"0") : -FFont->GetHeight();
  Rect.Top += h;
  Rect.Left += 2;
  // Keeps a very small box from giving an inverted area: with Left 0 and Right 3, Left becomes 2
  // and Right stays at 2 instead of 1.
  Rect.Right = std::max(Rect.Left, Rect.Right - 2);
  Rect.Bottom = std::max(Rect.Top, Rect.Bottom - 2);
  TCustomControl::AlignControls(AControl, Rect);
}

void TCustomGroupBox::Paint() {
  TCanvas* c = GetCanvas();
  c->GetFont()->Assign(FFont.get());
  c->GetBrush()->SetColor(FColor);
  c->GetBrush()->SetStyle(bsSolid);
  TRect client = GetClientRect();
  c->FillRect(client);
  int h = c->TextHeight(u"0");
  // Puts the frame's top line through the middle of the caption: a text height of 13 gives 5.
  TRect r(0, h / 2 - 1, client.Width(), client.Height());
  DrawEdge(c->GetHandle(), &r, EDGE_ETCHED, BF_RECT);
  UnicodeString text = GetText();
  if (text.empty()) return;
  TRect tr(8, 0, 0, h);
  DrawTextW(c->GetHandle(), text.c_str(), -1, &tr, DT_SINGLELINE | DT_CALCRECT);
  // Wipes the frame behind the caption. It must come after DrawEdge and before the text, and tr
  // has its real width only after the measuring call.
  c->FillRect(tr);
  SetBkMode(c->GetHandle(), TRANSPARENT);
  SetTextColor(c->GetHandle(), ColorToRGB(GetEnabled() ? FFont->GetColor() : clGrayText));
  DrawTextW(c->GetHandle(), text.c_str(), -1, &tr, DT_SINGLELINE);
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_ENABLEDCHANGED) {
    Invalidate();
    if (Message.Msg == CM_TEXTCHANGED) return;
  }
  // The top inset in AlignControls depends on the font, so the children are laid out again.
  if (Message.Msg == CM_FONTCHANGED) Realign();
  TCustomControl::Dispatch(Message);
}

// ============================================================================
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csReplicatable);
  FWidth = 65;
  FHeight = 17;
}

TCustomLabel::~TCustomLabel() { Destroying(); }

void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  UnicodeString text = GetText();
  // Gives an empty caption, or a lone accelerator mark that draws nothing, the height of one line
  // when measured. Without it an auto-sized label would collapse.
  if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == u"&"))) text += u" ";
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  TCanvas* c = GetCanvas();
  c->GetFont()->Assign(FFont.get());
  HDC dc = c->GetHandle();
  SetBkMode(dc, TRANSPARENT);
  if (!GetEnabled()) {
    // Disabled text looks engraved: a light copy one pixel down and right, then the shadow colour
    // on top. Measuring skips the light copy.
    TRect shifted(Rect.Left + 1, Rect.Top + 1, Rect.Right + 1, Rect.Bottom + 1);
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    if (!(Flags & DT_CALCRECT)) DrawTextW(dc, text.c_str(), -1, &shifted, Flags);
    SetTextColor(dc, ColorToRGB(clBtnShadow));
  } else {
    SetTextColor(dc, ColorToRGB(FFont->GetColor()));
  }
  // With DT_CALCRECT this draws nothing and changes Rect, which is how the callers receive the
  // size.
  DrawTextW(dc, text.c_str(), -1, &Rect, Flags);
}

void TCustomLabel::Paint() {
  // Indexed by FAlignment, so the order must match TAlignment: left, right, centre.
  static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  TCanvas* c = GetCanvas();
  TRect r = GetClientRect();
  if (!GetTransparent()) {
    c->GetBrush()->SetColor(FColor);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(r);
  }
  UINT flags = DT_EXPANDTABS | (FWordWrap ? static_cast<UINT>(DT_WORDBREAK) : 0u) | alignments[FAlignment];
  // DT_VCENTER works for single lines only, so the text block is measured and moved down instead.
  // In a height of 40 with text 13 high, dy is 27 for the bottom and 13 for the centre.
  if (FLayout != tlTop) {
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int dy = r.Height() - calc.Height();
    if (FLayout == tlCenter) dy /= 2;
    r.Top += dy;
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize || GetComponentState().Contains(csLoading)) return;
  if (!FParent || !FParent->HandleAllocated()) {
    if (!FParent) return;
  }
  static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  // The current width goes into the measurement, and with word wrap it is the width at which lines
  // break.
  TRect r = GetClientRect();
  // A label has no window of its own, so the canvas borrows the screen's DC. It must let go of the
  // handle before ReleaseDC, or it would keep a released one.
  HDC dc = GetDC(nullptr);
  TCanvas* c = GetCanvas();
  c->SetHandle(dc);
  DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? static_cast<UINT>(DT_WORDBREAK) : 0u) | alignments[FAlignment]);
  c->SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  int x = FLeft;
  // Keeps the aligned edge in place while the width changes. With left 10, width 65 and text 40
  // wide, x becomes 35 and the right edge stays at 75; centred, x becomes 22.
  if (FAlignment == taRightJustify) x += FWidth - r.Right;
  if (FAlignment == taCenter) x += (FWidth - r.Right) / 2;
  SetBounds(x, FTop, r.Right, r.Bottom);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  // Does nothing when the value was just turned off, so the label keeps its last size.
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  // Needed even after AdjustBounds, since the lines can break differently while the bounds stay
  // the same or auto-size is off.
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (GetTransparent() == Value) return;
  // Transparency is kept as the absence of csOpaque; the constructor includes that flag, so labels
  // start out opaque.
  if (Value)
    FControlStyle.Exclude(csOpaque);
  else
    FControlStyle.Include(csOpaque);
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  Invalidate();
}

void TCustomLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TGraphicControl::Dispatch(Message);
      // Comes before AdjustBounds so that the old area is marked for repainting before the label
      // may shrink or move.
      Invalidate();
      AdjustBounds();
      break;
    default: TGraphicControl::Dispatch(Message); break;
  }
}

}  // namespace plat
