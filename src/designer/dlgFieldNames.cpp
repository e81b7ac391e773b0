/*
 * Lays out a modal list with OK and Cancel; a double-click sets the same modal result as the OK
 * button.
 */
#include "designer/dlgFieldNames.h"

namespace velt {

using namespace plat;

TfrmFieldNames::TfrmFieldNames(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"frmFieldNames");
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  SetClientWidth(232);
  SetClientHeight(256);
  SetCaption(u"Fields");

  Label1 = new TLabel(this);
  Label1->SetName(u"Label1");
  Label1->SetParent(this);
  Label1->SetCaption(u"Fields:");
  Label1->SetBounds(8, 8, 40, 13);

  ListBox1 = new TListBox(this);
  ListBox1->SetName(u"ListBox1");
  ListBox1->SetParent(this);
  ListBox1->SetBounds(8, 24, 216, 192);
  // The handler captures this, which holds because the form owns the list box.
  ListBox1->OnDblClick = [this](TObject* S) { ListBox1DblClick(S); };
  Label1->SetFocusControl(ListBox1);

  btnOK = new TButton(this);
  btnOK->SetName(u"btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption(u"OK");
  btnOK->SetBounds(68, 224, 75, 25);
  btnOK->SetModalResult(mrOk);
  btnOK->SetDefault(true);

  btnCancel = new TButton(this);
  btnCancel->SetName(u"btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetCaption(u"Cancel");
  btnCancel->SetBounds(149, 224, 75, 25);
  btnCancel->SetModalResult(mrCancel);
  btnCancel->SetCancel(true);
  AfterConstruction();
}

// Neither this nor btnOK looks at the selection, so the caller has to allow for an OK with no
// entry selected.
void TfrmFieldNames::ListBox1DblClick(TObject*) { SetModalResult(mrOk); }

}  // namespace velt
