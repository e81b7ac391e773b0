#pragma once
// TfrmViewBlob: the small dockable tool window in which the data-aware grid
// shows the blob field of its current cell (a memo field as text, a graphic
// field through a database image, another blob as a picture when its content
// is one, else a caption panel), and loads and saves a field's content from
// and to files, converting pictures by the target file's extension.

#include "platform/db/DBCtrls.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

namespace velt {

// Content tests (little-endian). The stream tests of BMP, JPEG and GIF leave
// the position at 0 (untouched for an empty stream); those of EMF and WMF
// look at the bytes from the current position and leave it there.
bool IsBitmap(plat::TStream* Stream);
bool IsJpegImage(plat::TStream* Stream);
bool IsGifImage(plat::TStream* Stream);
bool IsEmfImage(plat::TStream* Stream);
bool IsWmfImage(plat::TStream* Stream);
// A blob field whose content starts with the database graphic header.
bool IsParadoxGraphic(plat::TField* Field);

class TfrmViewBlob : public plat::TForm {
 public:
  // AOwner must be a windowed control: its window owns the viewer's.
  explicit TfrmViewBlob(plat::TComponent* AOwner);
  ~TfrmViewBlob() override;

  plat::TImage* Image1 = nullptr;
  plat::TDBMemo* DBMemo1 = nullptr;
  plat::TDBImage* DBImage1 = nullptr;
  plat::TPanel* Panel1 = nullptr;
  plat::TPopupMenu* pmenBlob = nullptr;
  plat::TMenuItem* menLoadImage = nullptr;
  plat::TMenuItem* N1 = nullptr;
  plat::TMenuItem* menSaveImage = nullptr;
  plat::TPopupMenu* pmenImage = nullptr;
  plat::TMenuItem* menLImg = nullptr;
  plat::TMenuItem* MenuItem2 = nullptr;
  plat::TMenuItem* menSImg = nullptr;
  plat::TOpenPictureDialog* dlgOpenBlob = nullptr;
  plat::TSavePictureDialog* dlgSaveImage = nullptr;

  plat::TField* GetField() const { return FField; }
  void SetField(plat::TField* Value) { FField = Value; }
  plat::HWND GetOwnerHandle() const { return AHandle; }

  // Writes the field's content to the file in the format its extension
  // names (see the unit's rules); raises on failures to convert or write.
  void SaveField(plat::TField* Field, const plat::UnicodeString& FileName);
  int MessageBox(const plat::UnicodeString& Text, const plat::UnicodeString& Caption, plat::UINT Flags);

  void menLoadImageClick(plat::TObject* Sender);
  void menSaveImageClick(plat::TObject* Sender);
  void menLImgClick(plat::TObject* Sender);
  void menSImgClick(plat::TObject* Sender);
  void FormCreate(plat::TObject* Sender);
  void FormClose(plat::TObject* Sender, plat::TCloseAction& Action);
  void FormDestroy(plat::TObject* Sender);
  void FormEndDock(plat::TObject*) {}

 protected:
  void CreateParams(plat::TCreateParams& Params) override;

 private:
  void LoadFromFile(bool GraphicSurface);
  void SaveToFile(bool GraphicSurface);
  plat::TField* FField = nullptr;
  plat::HWND AHandle = nullptr;
};

// The one viewer, made by the grid on first need; nil after it is destroyed.
extern TfrmViewBlob* frmViewBlob;

}  // namespace velt
