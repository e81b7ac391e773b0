/*
 * Builds a dialog in code for editing a list of strings, one string to a memo line. The
 * constructor creates the controls, wires their events to the methods and ends with a first status
 * update; after that, edits in the memo reach UpdateStatus through OnChange. Loading and saving
 * move the memo's lines from and to a file, and the open dialog's file name is the link between
 * them. OK and Cancel have no handlers here: they carry modal results.
 */
#include "designer/ItemsEdit.h"

#include <memory>

#include "designer/DialogFont.h"
#include "foundation/Veltconsts.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

namespace {

// Pairs of a description and its patterns, split by "|"; inside one pair ";" joins patterns, as in
// "*.SYS;*.INI". Both dialogs use it, so a new pair shows up in each.
const char16_t* const kFilter =
    u"Text files (*.TXT)|*.TXT|Config files (*.SYS;*.INI)|*.SYS;*.INI|Batch files (*.BAT)|*.BAT|All files (*.*)|*.*";

TButton* MakeButton(TForm* Form, const UnicodeString& Name, const UnicodeString& Caption, int Left, int Top) {
  auto* B = new TButton(Form);
  B->SetName(Name);
  B->SetParent(Form);
  B->SetCaption(Caption);
  B->SetBounds(Left, Top, 75, 25);
  return B;
}

}  // namespace

TItemEditForm::TItemEditForm(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"ItemEditForm");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(429);
  SetClientHeight(278);
  SetCaption(u"String list editor");
  ApplyDialogFont(GetFont(), SStringsFormFontName(), SStringsFormFontSize());

  LineCount = new TLabel(this);
  LineCount->SetName(u"LineCount");
  LineCount->SetParent(this);
  LineCount->SetBounds(16, 10, 169, 13);

  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName(u"OpenDialog");
  OpenDialog->SetFilter(kFilter);
  OpenDialog->SetDefaultExt(u"TXT");
  OpenDialog->SetTitle(u"Load string list");
  OpenDialog->SetOptions(TOpenOptions{ofHideReadOnly, ofShowHelp, ofPathMustExist, ofFileMustExist});
  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetName(u"SaveDialog");
  SaveDialog->SetFilter(kFilter);
  SaveDialog->SetTitle(u"Save string list");
  SaveDialog->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofShowHelp, ofPathMustExist});

  LoadBtn = MakeButton(this, u"LoadBtn", SStringsLoad(), 16, 240);
  LoadBtn->OnClick = [this](TObject* S) { FileOpen(S); };
  SaveBtn = MakeButton(this, u"SaveBtn", SStringSave(), 96, 240);
  SaveBtn->OnClick = [this](TObject* S) { FileSave(S); };
  OKBtn = MakeButton(this, u"OKBtn", SOK(), 178, 240);
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(mrOk);
  CancelBtn = MakeButton(this, u"CancelBtn", SCancel(), 258, 240);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  HelpBtn = MakeButton(this, u"HelpBtn", SHelp(), 338, 240);
  HelpBtn->OnClick = [this](TObject* S) { HelpBtnClick(S); };
  // These words must be set before the UpdateStatus call at the end, which puts one of them in the
  // caption.
  SingleLine = SSingleLine();
  MultipleLines = SMultipleLines();

  Memo = new TMemo(this);
  Memo->SetName(u"Memo");
  Memo->SetParent(this);
  Memo->SetBounds(16, 28, 397, 201);
  Memo->SetScrollBars(ssBoth);
  // Cleared before OnChange is assigned, so this step cannot run UpdateStatus on a half-built
  // form.
  Memo->GetLines()->Clear();
  Memo->OnChange = [this](TObject* S) { UpdateStatus(S); };
  Memo->OnKeyDown = [this](TObject* S, WORD& K, TShiftState Sh) { MemoKeyDown(S, K, Sh); };
  // The sender is ignored, so null will do.
  UpdateStatus(nullptr);
  AfterConstruction();
}

void TItemEditForm::UpdateStatus(TObject*) {
  const int Count = Memo->GetLines()->GetCount();
  // Only a count of exactly 1 takes SingleLine; 0 and 2 both take MultipleLines.
  LineCount->SetCaption(Format(u"%d %s", {Count, Count == 1 ? SingleLine : MultipleLines}));
}

void TItemEditForm::FileOpen(TObject*) {
  if (!OpenDialog->Execute()) return;
  // Read whole first: a file that cannot be read leaves the memo as it was.
  auto Lines = std::make_unique<TStringList>();
  Lines->LoadFromFile(OpenDialog->GetFileName());
  Memo->GetLines()->Assign(Lines.get());
  // Keeps the counter right whether or not Assign raises OnChange.
  UpdateStatus(nullptr);
}

void TItemEditForm::FileSave(TObject*) {
  // Runs on each save, so a name chosen in an earlier save is replaced by the open dialog's
  // current one.
  SaveDialog->SetFileName(OpenDialog->GetFileName());
  if (!SaveDialog->Execute()) return;
  Memo->GetLines()->SaveToFile(SaveDialog->GetFileName());
}

void TItemEditForm::MemoKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE) {
    // A zero key marks the press as handled, so Escape is not processed a second time after the
    // click below.
    Key = 0;
    CancelBtn->Click();
  }
}

void TItemEditForm::HelpBtnClick(TObject*) { Application->HelpContext(FHelpContext); }

}  // namespace velt
