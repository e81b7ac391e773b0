/*
 * Builds a small modal form with one edit and an OK button that closes it with mrOk, leaving the
 * typed text unchecked in edtCount.
 */
#include "designer/InsertCountForm.h"

#include "designer/DialogFont.h"
#include "foundation/Veltconsts.h"

namespace velt {

using namespace plat;

TdlgInsertCount::TdlgInsertCount(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"dlgInsertCount");
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  SetClientWidth(302);
  SetClientHeight(75);
  SetCaption(u"插入行");

  Label1 = new TLabel(this);
  Label1->SetName(u"Label1");
  Label1->SetParent(this);
  Label1->SetCaption(u"输入行数：");
  Label1->SetBounds(16, 16, 72, 13);

  edtCount = new TEdit(this);
  edtCount->SetName(u"edtCount");
  edtCount->SetParent(this);
  edtCount->SetBounds(16, 36, 185, 21);
  // The edit starts empty, so a caller can meet an empty string as well as text that is no number.
  edtCount->SetText(UnicodeString());
  Label1->SetFocusControl(edtCount);

  btnOK = new TButton(this);
  btnOK->SetName(u"btnOK");
  btnOK->SetParent(this);
  btnOK->SetCaption(u"确定");
  btnOK->SetBounds(214, 34, 75, 25);
  btnOK->SetDefault(true);
  btnOK->SetModalResult(mrOk);

  // The handler has to be in place before AfterConstruction, which is where a VCL form raises
  // OnCreate.
  OnCreate = [this](TObject* S) { FormCreate(S); };
  AfterConstruction();
}

void TdlgInsertCount::FormCreate(TObject*) {
  ApplyDialogFont(GetFont(), SInsertCountDlgFontName(), SInsertCountDlgFontSize());
}

}  // namespace velt
