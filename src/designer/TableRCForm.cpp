/*
 * Builds a dialog wholly in code: two file-local helpers make the spinners and the buttons, and
 * the constructor places them around a panel holding one row for rows and one for columns. The
 * constructor only sets the controls up; the numbers stay in the two edits and the closing result
 * comes from the buttons.
 */
#include "designer/TableRCForm.h"

#include "designer/DialogFont.h"
#include "foundation/Veltconsts.h"

namespace velt {

using namespace plat;

namespace {

// Edit must already have its parent, since the spinner is put into the same one. The range is set
// before Start, which has to lie within 1 to 32.
TUpDown* Spinner(TForm* Form, TEdit* Edit, const UnicodeString& Name, int Start) {
  auto* U = new TUpDown(Form);
  U->SetName(Name);
  U->SetParent(Edit->GetParent());
  U->SetMin(1);
  U->SetMax(32);
  U->SetAssociate(Edit);
  U->SetPosition(Start);
  return U;
}

// Left and width are fixed: 196 + 75 = 271 leaves a margin of 8 in the client width of 279.
TButton* Button(TForm* Form, const UnicodeString& Name, const UnicodeString& Caption, int Top, int Result) {
  auto* B = new TButton(Form);
  B->SetName(Name);
  B->SetParent(Form);
  B->SetCaption(Caption);
  B->SetBounds(196, Top, 75, 25);
  B->SetModalResult(Result);
  return B;
}

}  // namespace

TfrmTableRC::TfrmTableRC(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frmTableRC");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(279);
  SetClientHeight(98);
  SetCaption(STableRCCaption());
  ApplyDialogFont(GetFont(), STableRCFontName(), STableRCFontSize(), true);

  Panel1 = new TPanel(this);
  Panel1->SetName(u"Panel1");
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption(UnicodeString());
  Panel1->SetBounds(8, 8, 177, 82);

  lblRows = new TLabel(this);
  lblRows->SetName(u"lblRows");
  lblRows->SetParent(Panel1);
  lblRows->SetCaption(STableRCRowsLabel());
  lblRows->SetBounds(12, 16, 70, 13);
  edtRows = new TEdit(this);
  edtRows->SetName(u"edtRows");
  edtRows->SetParent(Panel1);
  edtRows->SetBounds(84, 12, 65, 21);
  UpDown1 = Spinner(this, edtRows, u"UpDown1", 8);
  lblRows->SetFocusControl(edtRows);

  lblCols = new TLabel(this);
  lblCols->SetName(u"lblCols");
  lblCols->SetParent(Panel1);
  lblCols->SetCaption(STableRCColsLabel());
  lblCols->SetBounds(12, 52, 70, 13);
  edtCols = new TEdit(this);
  edtCols->SetName(u"edtCols");
  edtCols->SetParent(Panel1);
  edtCols->SetBounds(84, 48, 65, 21);
  UpDown2 = Spinner(this, edtCols, u"UpDown2", 5);
  lblCols->SetFocusControl(edtCols);

  btnOK = Button(this, u"btnOK", SOK(), 12, mrOk);
  btnOK->SetDefault(true);
  btnCancel = Button(this, u"btnCancel", SCancel(), 48, mrCancel);
  btnCancel->SetCancel(true);
  // Runs last, when every control exists.
  AfterConstruction();
}

}  // namespace velt
