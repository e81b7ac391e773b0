#pragma once
// The picture editor: a dialog that shows a picture in a preview box and
// loads, saves and clears it (TPictureEditorDlg), and the component that
// runs it on a picture of its own (TPictureEditor). A picture larger than
// the preview is scaled down into it, keeping its aspect, at the box's
// top-left; a smaller one is drawn at its own size, centred.

#include <memory>
#include <typeindex>

#include "platform/dialogs/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TPictureEditorDlg : public plat::TForm {
 public:
  explicit TPictureEditorDlg(plat::TComponent* AOwner);
  ~TPictureEditorDlg() override;

  // Loads a picture file (its format by the extension) into Pic. A file
  // that cannot be read raises, and Pic keeps its picture.
  void LoadClick(plat::TObject* Sender);
  // Saves Pic's graphic to the chosen file (nothing without a graphic).
  void SaveClick(plat::TObject* Sender);
  // Empties Pic.
  void ClearClick(plat::TObject* Sender);
  void ImagePaintBoxPaint(plat::TObject* Sender);
  // Where a picture of that size lands in a box of that size.
  static plat::TRect PreviewRect(int PictureWidth, int PictureHeight, int BoxWidth, int BoxHeight);
  // Save and Clear enabled exactly when Pic holds a graphic that is not
  // empty.
  void UpdateButtons();

  plat::TButton* OKButton = nullptr;
  plat::TButton* CancelButton = nullptr;
  plat::TGroupBox* GroupBox1 = nullptr;
  plat::TPanel* ImagePanel = nullptr;
  plat::TPaintBox* ImagePaintBox = nullptr;
  plat::TButton* Load = nullptr;
  plat::TButton* Save = nullptr;
  plat::TButton* Clear = nullptr;
  std::unique_ptr<plat::TPicture> Pic;
  plat::TOpenPictureDialog* OpenDialog = nullptr;
  plat::TSavePictureDialog* SaveDialog = nullptr;
};

class TPictureEditor : public plat::TComponent {
 public:
  explicit TPictureEditor(plat::TComponent* AOwner);
  ~TPictureEditor() override;

  // Shows the dialog on a copy of Picture; true on OK, when the dialog's
  // picture is copied back. Otherwise Picture is untouched.
  bool Execute();
  plat::TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(plat::TPicture* Value) { FPicture->Assign(Value); }
  // The graphic class whose files the dialogs offer (TGraphic: every
  // registered format).
  std::type_index GetGraphicClass() const { return FGraphicClass; }
  void SetGraphicClass(std::type_index Value) { FGraphicClass = Value; }
  TPictureEditorDlg* GetDialog() const { return FPicDlg; }

 private:
  std::type_index FGraphicClass;
  std::unique_ptr<plat::TPicture> FPicture;
  TPictureEditorDlg* FPicDlg = nullptr;  // owned as a component
};

}  // namespace velt
