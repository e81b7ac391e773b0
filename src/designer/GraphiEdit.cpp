/*
 * Edits a picture in a modal dialog that works on its own copy. Execute fills the dialog's Pic
 * from FPicture, the button handlers load into, save or clear Pic alone, and only mrOk copies the
 * result back. Whatever changes Pic must also invalidate the paint box and call UpdateButtons, or
 * the preview and buttons go on showing the former picture.
 */
#include "designer/GraphiEdit.h"

#include "designer/DialogFont.h"
#include "foundation/Veltconsts.h"

namespace velt {

using namespace plat;

namespace {

// Form owns the button and so frees it, while Parent is the control it sits in. Left and Top count
// from Parent, which is the group box for some buttons and the form for others.
TButton* MakeButton(TWinControl* Parent, TForm* Form, const UnicodeString& Name, const UnicodeString& Caption,
                    int Left, int Top) {
  auto* B = new TButton(Form);
  B->SetName(Name);
  B->SetParent(Parent);
  B->SetCaption(Caption);
  B->SetBounds(Left, Top, 75, 25);
  return B;
}

// A picture can hold no graphic at all or a graphic object with nothing in it; both count as no
// picture. The null test has to come first.
bool HasPicture(TPicture* Pic) {
  TGraphic* G = Pic->GetGraphic();
  return G && !G->GetEmpty();
}

}  // namespace

TPictureEditorDlg::TPictureEditorDlg(TComponent* AOwner) : TForm(AOwner), Pic(std::make_unique<TPicture>()) {
  SetName(u"PictureEditorDlg");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(384);
  SetClientHeight(283);
  SetCaption(SPicEditor());
  ApplyDialogFont(GetFont(), SPicFormFontName(), SPicFormFontSize());

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetName(u"GroupBox1");
  GroupBox1->SetParent(this);
  GroupBox1->SetBounds(8, 8, 288, 267);
  ImagePanel = new TPanel(this);
  ImagePanel->SetName(u"ImagePanel");
  ImagePanel->SetParent(GroupBox1);
  ImagePanel->SetCaption(UnicodeString());
  ImagePanel->SetBevelOuter(bvNone);
  ImagePanel->SetBorderStyle(bsSingle);
  ImagePanel->SetColor(clWindow);
  ImagePanel->SetBounds(8, 16, 272, 208);
  ImagePaintBox = new TPaintBox(this);
  ImagePaintBox->SetName(u"ImagePaintBox");
  ImagePaintBox->SetParent(ImagePanel);
  ImagePaintBox->SetAlign(alClient);
  ImagePaintBox->OnPaint = [this](TObject* S) { ImagePaintBoxPaint(S); };
  Load = MakeButton(GroupBox1, this, u"Load", SPicLoad(), 8, 232);
  Load->OnClick = [this](TObject* S) { LoadClick(S); };
  Save = MakeButton(GroupBox1, this, u"Save", SPicSave(), 88, 232);
  Save->OnClick = [this](TObject* S) { SaveClick(S); };
  Clear = MakeButton(GroupBox1, this, u"Clear", SPicClear(), 168, 232);
  Clear->OnClick = [this](TObject* S) { ClearClick(S); };
  OKButton = MakeButton(this, this, u"OKButton", SOK(), 304, 13);
  OKButton->SetDefault(true);
  OKButton->SetModalResult(mrOk);
  CancelButton = MakeButton(this, this, u"CancelButton", SCancel(), 304, 44);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);

  OpenDialog = new TOpenPictureDialog(this);
  OpenDialog->SetName(u"OpenDialog");
  SaveDialog = new TSavePictureDialog(this);
  SaveDialog->SetName(u"SaveDialog");
  Save->SetEnabled(false);
  AfterConstruction();
}

TPictureEditorDlg::~TPictureEditorDlg() {
  // The paint box belongs to the form as a component and outlives Pic, which goes as soon as this
  // body ends. Its handler reads Pic, so it is detached first.
  if (ImagePaintBox) ImagePaintBox->OnPaint = nullptr;
}

void TPictureEditorDlg::UpdateButtons() {
  const bool Has = HasPicture(Pic.get());
  Save->SetEnabled(Has);
  Clear->SetEnabled(Has);
}

void TPictureEditorDlg::LoadClick(TObject*) {
  OpenDialog->SetTitle(SLoadPictureTitle());
  if (!OpenDialog->Execute()) return;
  // Read into a picture of its own first: a file that cannot be read
  // leaves the picture being edited as it was.
  auto Loaded = std::make_unique<TPicture>();
  Loaded->LoadFromFile(OpenDialog->GetFileName());
  Pic->Assign(Loaded.get());
  ImagePaintBox->Invalidate();
  UpdateButtons();
}

void TPictureEditorDlg::SaveClick(TObject*) {
  TGraphic* G = Pic->GetGraphic();
  if (!G) return;
  SaveDialog->SetTitle(SSavePictureTitle());
  // The class is the dynamic type of the graphic held, so the offered extension and filter match
  // what will be written. They replace the ones Execute gave the dialog. The null test above must
  // stay ahead of this, as typeid throws on a dereferenced null pointer.
  const std::type_index Class = typeid(*G);
  SaveDialog->SetDefaultExt(TPicture::GraphicExtension(Class));
  SaveDialog->SetFilter(TPicture::GraphicFilter(Class));
  if (SaveDialog->Execute()) Pic->SaveToFile(SaveDialog->GetFileName());
}

void TPictureEditorDlg::ClearClick(TObject*) {
  Pic->SetGraphic(nullptr);
  ImagePaintBox->Invalidate();
  UpdateButtons();
}

// In a 272 by 200 box, a 544 by 208 picture is limited by its width and gives (0, 0, 272, 104),
// and a 100 by 400 one by its height and gives (0, 0, 50, 200). One of 72 by 100 fits and is
// centred at (100, 50, 172, 150).
TRect TPictureEditorDlg::PreviewRect(int PictureWidth, int PictureHeight, int BoxWidth, int BoxHeight) {
  if (PictureWidth > BoxWidth || PictureHeight > BoxHeight) {
    // Scaled by the side that makes all of it fit: the width when the
    // picture is wider than the box in proportion, else the height.
    if (static_cast<long long>(PictureWidth) * BoxHeight > static_cast<long long>(PictureHeight) * BoxWidth)
      return TRect(0, 0, BoxWidth, MulDiv(PictureHeight, BoxWidth, PictureWidth));
    return TRect(0, 0, MulDiv(PictureWidth, BoxHeight, PictureHeight), BoxHeight);
  }
  const int Left = (BoxWidth - PictureWidth) / 2, Top = (BoxHeight - PictureHeight) / 2;
  return TRect(Left, Top, Left + PictureWidth, Top + PictureHeight);
}

void TPictureEditorDlg::ImagePaintBoxPaint(TObject*) {
  TCanvas* C = ImagePaintBox->GetCanvas();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(ImagePanel->GetColor());
  const TRect Box(0, 0, ImagePaintBox->GetWidth(), ImagePaintBox->GetHeight());
  // The fill comes before the early return, so a cleared picture is wiped from the box, as is the
  // margin around one that does not cover it.
  C->FillRect(Box);
  TGraphic* G = Pic->GetGraphic();
  if (!G || G->GetWidth() < 1 || G->GetHeight() < 1) return;
  C->StretchDraw(PreviewRect(G->GetWidth(), G->GetHeight(), Box.Right, Box.Bottom), G);
}

TPictureEditor::TPictureEditor(TComponent* AOwner)
    : TComponent(AOwner), FGraphicClass(typeid(TGraphic)), FPicture(std::make_unique<TPicture>()) {
  // One dialog serves every run and keeps its state between them, which is why Execute sets up the
  // picture, options and buttons afresh each time.
  FPicDlg = new TPictureEditorDlg(this);
}

TPictureEditor::~TPictureEditor() = default;

bool TPictureEditor::Execute() {
  FPicDlg->Pic->Assign(FPicture.get());
  const TOpenOptions Options{ofHideReadOnly, ofShowHelp, ofFileMustExist};
  const UnicodeString Filter = TPicture::GraphicFilter(FGraphicClass);
  const UnicodeString Extension = TPicture::GraphicExtension(FGraphicClass);
  for (TOpenDialog* D : {static_cast<TOpenDialog*>(FPicDlg->OpenDialog), static_cast<TOpenDialog*>(FPicDlg->SaveDialog)}) {
    D->SetOptions(Options);
    D->SetDefaultExt(Extension);
    D->SetFilter(Filter);
  }
  FPicDlg->UpdateButtons();
  FPicDlg->ImagePaintBox->Invalidate();
  if (FPicDlg->ShowModal() != mrOk) return false;
  FPicture->Assign(FPicDlg->Pic.get());
  return true;
}

}  // namespace velt
