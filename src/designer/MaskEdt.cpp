/*
 * Builds an input-mask editor and keeps the views of one mask in step: its text, the save-literals
 * box, the blank character and a test edit. Control runs both ways. Typed text or a picked sample
 * is parsed by TEditMask, which sets the box and the blank; a change to the box or the blank
 * rewrites the end of the text through RebuildMask. Since setting one control can raise another's
 * event, the methods hold Updating true while they write, and the change handlers return at once
 * when they see it.
 */
#include "designer/MaskEdt.h"

#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

namespace {

struct TSample {
  const char16_t* Name;
  const char16_t* Sample;
  const char16_t* Mask;
};

// The constructor joins the three fields with " | " and SelMask and lsbSampleDrawItem split them
// again at "|", so no name or sample may hold that character.
constexpr TSample kSamples[] = {
    {u"Phone", u"075512345678", u"!\\(9999\\)000-00000;1;_"},
    {u"Mobile Phone", u"13512345678", u"00000000000;1;_"},
    {u"Extension", u"15450", u"!99999;1;_"},
    {u"Social Security", u"555555555", u"000\\-00\\-0000;1;_"},
    {u"Short Zip Code", u"90504", u"00000;1;_"},
    {u"Long Zip Code", u"905040000", u"00000\\-9999;1;_"},
    {u"Date", u"20050526", u"!9999/99/00;1;_"},
    {u"Long Time", u"090515PM", u"!90:00:00>LL;1;_"},
    {u"Number", u"1345", u"9999;0;_"},
};

// A ";" at I that separates fields: not escaped by a single "\" before
// it (a doubled "\\" is a literal backslash and escapes nothing).
bool IsSeparator(const UnicodeString& Mask, int I) {
  // The range test comes first, so callers may probe positions before the start of a short mask
  // and simply get false.
  if (I < 0 || I >= static_cast<int>(Mask.size()) || Mask[static_cast<std::size_t>(I)] != u';') return false;
  if (I >= 1 && Mask[static_cast<std::size_t>(I - 1)] == u'\\')
    return I >= 2 && Mask[static_cast<std::size_t>(I - 2)] == u'\\';
  // With one backslash, as in "0\;", the ";" is a mask character and the answer is false; with
  // two, as in "0\\;", it is a separator.
  return true;
}

// A restore of Updating when the scope ends, also on a throw.
class UpdatingScope {
 public:
  // FOld takes the flag's value before the body sets it, so a scope nested in another puts back
  // true, not false, and the outer one stays in force.
  explicit UpdatingScope(bool& Flag) : FFlag(Flag), FOld(Flag) { Flag = true; }
  ~UpdatingScope() { FFlag = FOld; }
  UpdatingScope(const UpdatingScope&) = delete;
  UpdatingScope& operator=(const UpdatingScope&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

TLabel* MakeLabel(TForm* Form, const UnicodeString& Name, const UnicodeString& Caption, int Left, int Top) {
  auto* L = new TLabel(Form);
  L->SetName(Name);
  L->SetParent(Form);
  L->SetCaption(Caption);
  L->SetBounds(Left, Top, 120, 13);
  return L;
}

}  // namespace

TfrmMasks::TfrmMasks(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frmMasks");
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  SetClientWidth(427);
  SetClientHeight(247);
  SetCaption(u"Input Mask Editor");

  Label1 = MakeLabel(this, u"Label1", u"&Input Mask:", 8, 8);
  edtInput = new TEdit(this);
  edtInput->SetName(u"edtInput");
  edtInput->SetParent(this);
  edtInput->SetBounds(8, 24, 145, 21);
  edtInput->SetText(UnicodeString());
  Label1->SetFocusControl(edtInput);

  Label2 = MakeLabel(this, u"Label2", u"Character For &Blanks:", 8, 56);
  edtChrBlank = new TEdit(this);
  edtChrBlank->SetName(u"edtChrBlank");
  edtChrBlank->SetParent(this);
  edtChrBlank->SetBounds(128, 52, 25, 21);
  // One character at most, so Rebuild can take the first character as the whole field.
  edtChrBlank->SetMaxLength(1);
  edtChrBlank->SetText(u"_");
  Label2->SetFocusControl(edtChrBlank);

  chkSave = new TCheckBox(this);
  chkSave->SetName(u"chkSave");
  chkSave->SetParent(this);
  chkSave->SetCaption(u"Save &Literal Characters");
  chkSave->SetBounds(8, 84, 145, 17);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName(u"GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 112, 145, 57);
  Label4 = MakeLabel(this, u"Label4", u"&Test Input:", 8, 16);
  // MakeLabel parents to the form; moving the label makes its position count from the group box,
  // like that of edtTest.
  Label4->SetParent(GroupBox1);
  edtTest = new TMaskEdit(this);
  edtTest->SetName(u"edtTest");
  edtTest->SetParent(GroupBox1);
  edtTest->SetBounds(8, 30, 129, 21);
  edtTest->SetText(UnicodeString());
  Label4->SetFocusControl(edtTest);

  Label3 = MakeLabel(this, u"Label3", u"&Sample Masks:", 164, 8);
  lsbSample = new TListBox(this);
  lsbSample->SetName(u"lsbSample");
  lsbSample->SetParent(this);
  lsbSample->SetBounds(164, 24, 255, 145);
  // Each item holds the full joined entry; owner drawing lets lsbSampleDrawItem show just the name
  // and the sample, in two columns.
  lsbSample->SetStyle(lbOwnerDrawFixed);
  Label3->SetFocusControl(lsbSample);
  for (const TSample& S : kSamples)
    lsbSample->GetItems()->Add(UnicodeString(S.Name) + u" | " + S.Sample + u" | " + S.Mask);

  btnOK = new TButton(this);
  btnOK->SetName(u"btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption(u"OK");
  btnOK->SetBounds(264, 212, 75, 25);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);
  btnCancel = new TButton(this);
  btnCancel->SetName(u"btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetBounds(344, 212, 75, 25);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);

  // Handlers are attached after the starting texts are set, so those assignments run none of them.
  lsbSample->OnClick = [this](TObject* S) { lsbSampleClick(S); };
  lsbSample->OnDrawItem = [this](TWinControl* C, int I, TRect R, TOwnerDrawState St) { lsbSampleDrawItem(C, I, R, St); };
  edtInput->OnChange = [this](TObject* S) { edtInputChange(S); };
  edtChrBlank->OnChange = [this](TObject* S) { edtChrBlankChange(S); };
  chkSave->OnClick = [this](TObject* S) { chkSaveClick(S); };
  AfterConstruction();
}

void TfrmMasks::SetTestMask(const UnicodeString& Mask) {
  // The old mask goes first, so the text is emptied free of its rules and the new mask starts on
  // an empty edit.
  edtTest->SetEditMask(UnicodeString());
  edtTest->SetText(UnicodeString());
  edtTest->SetEditMask(Mask);
}

void TfrmMasks::SelMask(const UnicodeString& Text) {
  UpdatingScope Scope(Updating);
  const auto First = Text.find(u'|');
  if (First == UnicodeString::npos) return;
  const auto Second = Text.find(u'|', First + 1);
  if (Second == UnicodeString::npos) return;
  // "Short Zip Code | 90504 | 00000;1;_" gives "00000;1;_", which ticks the box and sets the blank
  // to "_".
  const UnicodeString Mask = Trim(Text.substr(Second + 1));
  SetTestMask(Mask);
  edtInput->SetText(Mask);
  const TEditMask Parsed(Mask);
  chkSave->SetChecked(Parsed.SaveLiterals());
  edtChrBlank->SetText(UnicodeString(1, Parsed.Blank()));
}

void TfrmMasks::lsbSampleClick(TObject*) {
  // The index may lie outside the list, as when nothing is selected; such a click is ignored.
  const int I = lsbSample->GetItemIndex();
  if (I >= 0 && I < lsbSample->GetCount()) SelMask(lsbSample->GetItems()->Get(I));
}

void TfrmMasks::lsbSampleDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* C = lsbSample->GetCanvas();
  // Filled before the index test, so a row without an item still gets its background.
  C->FillRect(Rect);
  if (Index < 0 || Index >= lsbSample->GetCount()) return;
  const UnicodeString Text = lsbSample->GetItems()->Get(Index);
  UnicodeString Name = Text, Sample;
  const auto First = Text.find(u'|');
  if (First != UnicodeString::npos) {
    Name = Trim(Text.substr(0, First));
    const auto Second = Text.find(u'|', First + 1);
    // For "Date | 20050526 | ..." the bars stand at 5 and 16, so 16 - 5 - 1 = 10 characters are
    // taken and trimmed to the sample. Without a second bar the rest of the entry is the sample.
    Sample = Trim(Text.substr(First + 1, Second == UnicodeString::npos ? UnicodeString::npos : Second - First - 1));
  }
  // A clear brush keeps the text output from painting a box over the filled background.
  C->GetBrush()->SetStyle(bsClear);
  const int Y = Rect.Top + (Rect.Height() - C->TextHeight(u"Wg")) / 2;
  C->TextOut(Rect.Left + 2, Y, Name);
  C->TextOut(152, Y, Sample);
  C->GetPen()->SetColor(clBlack);
  C->MoveTo(150, Rect.Top);
  C->LineTo(150, Rect.Bottom);
}

void TfrmMasks::edtInputChange(TObject*) {
  // Without this test, a mask written by SelMask or Rebuild would be parsed and applied a second
  // time.
  if (Updating) return;
  UpdatingScope Scope(Updating);
  const UnicodeString Mask = edtInput->GetText();
  const TEditMask Parsed(Mask);
  chkSave->SetChecked(Parsed.SaveLiterals());
  // Under the scope this does not reach edtChrBlankChange, which would rewrite the mask while the
  // user is still typing it.
  edtChrBlank->SetText(UnicodeString(1, Parsed.Blank()));
  SetTestMask(Mask);
}

UnicodeString TfrmMasks::RebuildMask(const UnicodeString& Mask, WideChar Flag, WideChar Blank) {
  const int Length = static_cast<int>(Mask.size());
  int Found = 0, Earlier = -1;
  // Scans backwards, so Earlier ends as the leftmost of the two. In "00000;1;_" they are at 7 and
  // 5; the text up to 5 is kept, and Flag "0" with Blank "*" gives "00000;0;*". "9999" has none
  // and becomes "9999;0;*".
  for (int I = Length - 1; I >= std::max(0, Length - 5) && Found < 2; --I)
    if (IsSeparator(Mask, I)) {
      ++Found;
      Earlier = I;
    }
  const UnicodeString Tail = UnicodeString(1, Flag) + u";" + UnicodeString(1, Blank);
  if (Found == 2) return Mask.substr(0, static_cast<std::size_t>(Earlier) + 1) + Tail;
  return Mask + u";" + Tail;
}

void TfrmMasks::Rebuild(bool FromCheckBox) {
  UpdatingScope Scope(Updating);
  const UnicodeString BlankText = edtChrBlank->GetText();
  const WideChar Blank = BlankText.empty() ? u'_' : BlankText[0];
  // Only the check box path has to fill an empty field here; edtChrBlankChange calls with text
  // already in it.
  if (FromCheckBox && BlankText.empty()) edtChrBlank->SetText(u"_");
  const UnicodeString Mask = RebuildMask(edtInput->GetText(), chkSave->GetChecked() ? u'1' : u'0', Blank);
  edtInput->SetText(Mask);
  // Called directly because edtInputChange, which would update the test edit, is held off by the
  // scope.
  SetTestMask(Mask);
}

void TfrmMasks::chkSaveClick(TObject* Sender) {
  if (Updating) return;
  Rebuild(Sender == chkSave);
}

void TfrmMasks::edtChrBlankChange(TObject*) {
  if (Updating) return;
  if (!edtChrBlank->GetText().empty()) {
    Rebuild(false);
    return;
  }
  // Emptied: a mask that ends in an empty blank field ("...;1;") stays.
  const UnicodeString Mask = edtInput->GetText();
  const int Length = static_cast<int>(Mask.size());
  const int Last = Length - 2;
  const bool EndsInBlankField =
      IsSeparator(Mask, Last) && (IsSeparator(Mask, Last - 1) || IsSeparator(Mask, Last - 2));
  if (EndsInBlankField) return;
  {
    // Keeps the "_" from re-entering this handler. The block ends the scope before Rebuild opens
    // its own.
    UpdatingScope Scope(Updating);
    edtChrBlank->SetText(u"_");
  }
  Rebuild(false);
}

}  // namespace velt
