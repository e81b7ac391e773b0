/*
 * Shows a blob field in a tool window and moves its content between the field and files. Menu
 * items, and for loading a double-click too, lead to a check of the field and its dataset, then a
 * file dialog, then the transfer, with exceptions reported in a message box. The kind of picture
 * held is judged from the leading bytes, the kind of file to write from the name's extension;
 * where the two differ, a bitmap is the step between them. The menu actions work on the field last
 * given to SetField, and frmViewBlob is cleared when the form it points to is destroyed.
 */
#include "controls/ViewBlobForm.h"

#include <algorithm>
#include <cstring>

#include "foundation/Veltconsts.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

TfrmViewBlob* frmViewBlob = nullptr;

namespace {

// Reads up to n bytes at the stream's position and puts the position back
// to where it was (or to 0 when `rewindTo0`).
std::vector<BYTE> Peek(TStream* s, Int64 n, bool rewindTo0) {
  Int64 pos = s->GetPosition();
  std::vector<BYTE> b(static_cast<std::size_t>(std::max<Int64>(0, n)));
  int got = b.empty() ? 0 : s->Read(b.data(), static_cast<int>(b.size()));
  // A stream that ends early gives a shorter vector and a failed read an empty one, so callers
  // must check the size before they index into it.
  b.resize(static_cast<std::size_t>(std::max(got, 0)));
  s->SetPosition(rewindTo0 ? 0 : pos);
  return b;
}

// Lowest byte first: D7 CD C6 9A gives 0x9AC6CDD7. The top byte is widened to unsigned before its
// shift, since a value of 0x80 or more shifted by 24 would not fit a signed int. The caller
// guarantees that off + 3 lies inside the vector.
std::uint32_t U32(const std::vector<BYTE>& b, std::size_t off) {
  return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | std::uint32_t(b[off + 3]) << 24;
}
std::uint16_t U16(const std::vector<BYTE>& b, std::size_t off) { return std::uint16_t(b[off] | b[off + 1] << 8); }

// Folds only A to Z, which is enough for the comparisons with the fixed extensions below; the
// leading dot stays in the result.
UnicodeString LowerExt(const UnicodeString& FileName) {
  UnicodeString e = ExtractFileExt(FileName);
  for (auto& c : e)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return e;
}

// Expects the result of LowerExt. SaveField relies on this set: its last branch takes whatever is
// not GIF, JPEG or metafile to be .bmp, so a new extension here needs a branch there.
bool IsPictureExt(const UnicodeString& e) {
  return e == u".bmp" || e == u".jpg" || e == u".jpeg" || e == u".gif" || e == u".emf" || e == u".wmf";
}

// A bitmap from the field's own bytes (after the graphic header when present).
std::unique_ptr<TBitmap> BitmapOfField(TBlobField* f) {
  std::vector<BYTE> b = f->GetBytes();
  // The graphic header is 8 bytes long and the bitmap file starts right after it; without the skip
  // the decoder would start on the header.
  std::size_t skip = IsParadoxGraphic(f) ? 8 : 0;
  TMemoryStream s;
  s.WriteBuffer(b.data() + skip, Int64(b.size() - skip));
  s.SetPosition(0);
  auto bmp = std::make_unique<TBitmap>();
  bmp->LoadFromStream(&s);
  return bmp;
}

}  // namespace

bool IsBitmap(TStream* Stream) {
  if (Stream->GetSize() == 0) return false;
  bool ok = Stream->GetSize() >= 15;
  Stream->SetPosition(0);
  std::vector<BYTE> b = Peek(Stream, 14, true);
  // 0x4D42 is the letters "BM" read as a little-endian word. The size test asks for at least one
  // byte beyond the 14 of the file header.
  return ok && b.size() == 14 && U16(b, 0) == 0x4D42;
}

bool IsJpegImage(TStream* Stream) {
  if (Stream->GetSize() == 0) return false;
  bool ok = Stream->GetSize() >= 3;
  Stream->SetPosition(0);
  std::vector<BYTE> b = Peek(Stream, 2, true);
  return ok && b.size() == 2 && b[0] == 0xFF && b[1] == 0xD8;
}

bool IsGifImage(TStream* Stream) {
  if (Stream->GetSize() == 0) return false;
  bool ok = Stream->GetSize() >= 13;
  Stream->SetPosition(0);
  std::vector<BYTE> b = Peek(Stream, 12, true);
  if (!ok || b.size() < 3) return false;
  // The signature is compared without regard to case, so "gif" passes as well as "GIF"; the
  // version characters after it are not looked at.
  auto up = [](BYTE c) { return c >= 'a' && c <= 'z' ? BYTE(c - 32) : c; };
  return up(b[0]) == 'G' && up(b[1]) == 'I' && up(b[2]) == 'F';
}

bool IsEmfImage(TStream* Stream) {
  if (Stream->GetSize() - Stream->GetPosition() <= 100) return false;
  std::vector<BYTE> b = Peek(Stream, 100, false);
  // A header record has type 1 in its first four bytes and the signature " EMF" at offset 40. Both
  // are required, since a leading 1 alone is common in other data.
  return b.size() == 100 && U32(b, 0) == 1 && U32(b, 40) == 0x464D4520;
}

bool IsWmfImage(TStream* Stream) {
  if (Stream->GetSize() - Stream->GetPosition() <= 22) return false;
  std::vector<BYTE> b = Peek(Stream, 22, false);
  if (b.size() != 22 || U32(b, 0) != 0x9AC6CDD7) return false;
  // Only metafiles with the placeable header are recognised. Its checksum is the XOR of the first
  // ten 16-bit words and must equal the eleventh, at offset 20.
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= U16(b, std::size_t(2 * i));
  return sum == U16(b, 20);
}

bool IsParadoxGraphic(TField* Field) {
  auto* f = dynamic_cast<TBlobField*>(Field);
  if (!f || f->GetBlobSize() <= 0) return false;
  std::vector<BYTE> b = f->GetBytes();
  // The header is the words 1 and 256 followed by the length of the rest: a blob of 1008 bytes
  // must store 1000 at offset 4. The size test comes first because the reads after it need 8
  // bytes.
  return b.size() >= 8 && U16(b, 0) == 1 && U16(b, 2) == 256 && U32(b, 4) == b.size() - 8;
}

// ---- The form ------------------------------------------------------------------------------
TfrmViewBlob::TfrmViewBlob(TComponent* AOwner) : TForm(AOwner) {
  auto* owner = dynamic_cast<TWinControl*>(AOwner);
  if (!owner) throw EInvalidOperation(u"The blob viewer needs a windowed control as its owner");
  // CreateParams and MessageBox use this handle, so it is taken before anything here could make
  // the form's own window.
  AHandle = owner->GetHandle();
  SetBorderStyle(bsSizeToolWin);
  SetBounds(GetLeft(), GetTop(), 285, 199);
  SetColor(clWhite);
  GetFont()->SetName(u"MS Sans Serif");
  GetFont()->SetHeight(-11);
  auto item = [](TPopupMenu* m, const UnicodeString& caption, std::function<void(TObject*)> click) {
    auto* i = new TMenuItem(m);
    i->SetCaption(caption);
    // Separators pass a null handler and are left without one. Each item is owned by its menu and
    // goes away with it.
    if (click) i->OnClick = click;
    m->GetItems()->Add(i);
    return i;
  };
  pmenBlob = new TPopupMenu(this);
  menLoadImage = item(pmenBlob, u"", [this](TObject* s) { menLoadImageClick(s); });
  N1 = item(pmenBlob, u"-", nullptr);
  menSaveImage = item(pmenBlob, u"", [this](TObject* s) { menSaveImageClick(s); });
  pmenImage = new TPopupMenu(this);
  menLImg = item(pmenImage, u"", [this](TObject* s) { menLImgClick(s); });
  MenuItem2 = item(pmenImage, u"-", nullptr);
  menSImg = item(pmenImage, u"", [this](TObject* s) { menSImgClick(s); });

  // The four surfaces each fill the whole client area, so they lie over one another and at most
  // one should be visible. FormCreate hides them all; whoever shows the form picks one.
  Image1 = new TImage(this);
  Image1->SetParent(this);
  Image1->SetAlign(alClient);
  Image1->SetPopupMenu(pmenImage);
  Image1->OnDblClick = [this](TObject* s) { menLImgClick(s); };
  DBMemo1 = new TDBMemo(this);
  DBMemo1->SetParent(this);
  DBMemo1->SetAlign(alClient);
  DBMemo1->SetScrollBars(ssVertical);
  DBMemo1->SetWantTabs(true);
  DBImage1 = new TDBImage(this);
  DBImage1->SetParent(this);
  DBImage1->SetAlign(alClient);
  DBImage1->SetPopupMenu(pmenBlob);
  DBImage1->OnDblClick = [this](TObject* s) { menLoadImageClick(s); };
  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetColor(clWhite);
  Panel1->SetPopupMenu(pmenImage);
  dlgOpenBlob = new TOpenPictureDialog(this);
  dlgOpenBlob->SetFilter(
      u"All Image File(*.jpg,*.jpeg,*.bmp,*.gif,*.emf,*.wmf)|*.jpg;*.jpeg;*.bmp;*.gif;*.emf;*.wmf|JPEG Image File "
      u"(*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|GIF Image (*.gif)|*.gif|Enhanced "
      u"Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|Any File(*.*)|*.*");
  dlgSaveImage = new TSavePictureDialog(this);
  dlgSaveImage->SetFilter(
      u"JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|CompuServe GIF Image "
      u"(*.gif)|*.gif|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|Any File (*.*)|*.*");
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  // Called directly so that captions are set and the surfaces hidden by the time the constructor
  // returns.
  FormCreate(this);
}

TfrmViewBlob::~TfrmViewBlob() {
  FormDestroy(this);
  // The handler captures this; clearing it keeps the base destructor from calling into a form
  // whose own part is already gone.
  OnDestroy = nullptr;
}

void TfrmViewBlob::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // Set after the inherited call, which would otherwise have the last word on the parent window.
  Params.WndParent = AHandle;
}

void TfrmViewBlob::FormCreate(TObject*) {
  menLoadImage->SetCaption(SLoadFromFileMenuCaption());
  menLImg->SetCaption(SLoadFromFileMenuCaption());
  menSImg->SetCaption(SSaveToFileMenuCaption());
  menSaveImage->SetCaption(SSaveToFileMenuCaption());
  FField = nullptr;
  DBImage1->SetDataField(u"");
  DBImage1->SetDataSource(nullptr);
  DBMemo1->SetDataField(u"");
  DBMemo1->SetDataSource(nullptr);
  DBMemo1->SetVisible(false);
  DBImage1->SetVisible(false);
  Image1->SetVisible(false);
  Panel1->SetVisible(false);
  SetCaption(u"");
}

// Closing only hides the form, so the same object, its field and its bounds can be used again.
void TfrmViewBlob::FormClose(TObject*, TCloseAction& Action) { Action = caHide; }

void TfrmViewBlob::FormDestroy(TObject*) {
  // The test matters when another viewer has taken over the global pointer: destroying this one
  // must not clear it.
  if (frmViewBlob == this) frmViewBlob = nullptr;
}

int TfrmViewBlob::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, UINT Flags) {
  // Before the form has a window the owner's is used, so that showing a message does not create
  // the form's window as a side effect.
  return MessageBoxW(HandleAllocated() ? GetHandle() : AHandle, Text, Caption, Flags);
}

void TfrmViewBlob::SaveField(TField* Field, const UnicodeString& FileName) {
  auto* f = dynamic_cast<TBlobField*>(Field);
  if (!f) return;
  UnicodeString ext = LowerExt(FileName);
  // An extension that names no picture format means a plain byte copy, and so does an empty field,
  // which gives an empty file.
  if (!IsPictureExt(ext) || f->GetBlobSize() == 0) {
    TFileStream out(FileName, fmCreate);
    f->SaveToStream(&out);
    return;
  }
  TMemoryStream content;
  f->SaveToStream(&content);
  content.SetPosition(0);
  std::unique_ptr<TBitmap> b;
  bool jpg = ext == u".jpg" || ext == u".jpeg";
  // The order of the tests matters: the JPEG and GIF tests leave the position at 0, which the EMF
  // and WMF tests need because they read from the current position.
  if (IsJpegImage(&content)) {
    try {
      TJPEGImage img;
      img.LoadFromStream(&content);
      // Source and target are the same format, so the detour through a bitmap is skipped.
      if (jpg) return img.SaveToFile(FileName);
      b = std::make_unique<TBitmap>();
      b->Assign(&img);
    } catch (const Exception&) {
      // an undecodable picture falls through to the raw save
    }
  } else if (IsGifImage(&content)) {
    try {
      TGIFImage img;
      img.LoadFromStream(&content);
      if (ext == u".gif") return img.SaveToFile(FileName);
      b = std::make_unique<TBitmap>();
      b->Assign(img.GetBitmap());
    } catch (const Exception&) {
    }
  } else if (IsEmfImage(&content) || IsWmfImage(&content)) {
    // A metafile saved to a file of its own kind keeps its bytes; other
    // targets are drawn from it.
    if ((ext == u".emf" && IsEmfImage(&content)) || (ext == u".wmf" && IsWmfImage(&content))) {
      TFileStream out(FileName, fmCreate);
      out.WriteBuffer(content.Memory(), content.GetSize());
      return;
    }
    TMetafile mf;
    mf.LoadFromStream(&content);
    if (ext == u".wmf" || ext == u".emf") return mf.SaveToFile(FileName);
    b = std::make_unique<TBitmap>();
    b->SetSize(mf.GetWidth(), mf.GetHeight());
    b->GetCanvas()->Draw(0, 0, &mf);
  } else if (IsParadoxGraphic(f) || IsBitmap(&content)) {
    try {
      // Read from the field and not from content, because BitmapOfField also drops the graphic
      // header.
      b = BitmapOfField(f);
    } catch (const Exception&) {
      return;  // not a picture after all: nothing is saved
    }
    if (ext == u".bmp") return b->SaveToFile(FileName);
  }
  // No bitmap means that the content was not recognised or not decoded; the field's bytes are then
  // written unchanged, whatever the extension says.
  if (!b) {
    TFileStream out(FileName, fmCreate);
    f->SaveToStream(&out);
    return;
  }
  if (ext == u".gif") {
    TGIFImage gif;
    gif.Assign(b.get());
    gif.SaveToFile(FileName);
  } else if (jpg) {
    TJPEGImage img;
    img.Assign(b.get());
    img.SaveToFile(FileName);
  } else if (ext == u".emf" || ext == u".wmf") {
    TMetafile mf;
    mf.SetWidth(b->GetWidth());
    mf.SetHeight(b->GetHeight());
    {
      // The inner block ends the canvas before the save: a metafile receives its recorded drawing
      // only when its canvas is destroyed.
      TMetafileCanvas canvas(&mf, nullptr);
      canvas.Draw(0, 0, b.get());
    }
    mf.SaveToFile(FileName);
  } else {
    b->SaveToFile(FileName);
  }
}

void TfrmViewBlob::LoadFromFile(bool GraphicSurface) {
  if (!FField) return;
  TDataSet* ds = FField->GetDataSet();
  if (!ds || !ds->GetActive() || ds->GetRecordCount() == 0) return;
  auto* blob = dynamic_cast<TBlobField*>(FField);
  // The database image asks whether the dataset can be modified and the field is a blob; the other
  // surfaces ask the field itself.
  if (GraphicSurface ? !(ds->CanModify() && FField->IsBlob()) : !(blob && FField->CanModify())) return;
  if (!dlgOpenBlob->Execute() || !FileExists(dlgOpenBlob->GetFileName())) return;
  UnicodeString name = dlgOpenBlob->GetFileName();
  // A graphic field accepts only bitmap files. This is tested before Edit, so a refused file
  // leaves the record untouched; a file that cannot be opened counts as refused too.
  if (dynamic_cast<TGraphicField*>(FField)) {
    bool bitmap = false;
    try {
      TFileStream in(name, fmOpenRead | fmShareDenyWrite);
      bitmap = IsBitmap(&in);
    } catch (const Exception&) {
    }
    if (!bitmap) {
      MessageBox(u"Invalid format type for " + GetCaption(), SErrorCaption(), MB_ICONINFORMATION);
      return;
    }
  }
  try {
    ds->Edit();
    TFileStream in(name, fmOpenRead | fmShareDenyWrite);
    blob->LoadFromStream(&in);
    ds->Post();
  } catch (const Exception& e) {
    // A failure after Edit, whether in opening, loading or posting, leaves the dataset in an edit
    // state; Cancel drops the half-made change. If Edit itself failed there is nothing to cancel.
    if (ds->GetState() == dsEdit || ds->GetState() == dsInsert) ds->Cancel();
    MessageBox(e.Message(), SErrorCaption(), MB_ICONINFORMATION);
  }
}

void TfrmViewBlob::SaveToFile(bool GraphicSurface) {
  if (!FField) return;
  TDataSet* ds = FField->GetDataSet();
  if (!ds || !ds->GetActive() || ds->GetRecordCount() == 0) return;
  if (GraphicSurface ? !dynamic_cast<TGraphicField*>(FField) : !dynamic_cast<TBlobField*>(FField)) return;
  if (!dlgSaveImage->Execute()) return;
  UnicodeString name = dlgSaveImage->GetFileName();
  // The filter's extension goes on names that carry no picture extension
  // (a name already ending in .emf or .wmf keeps its own).
  if (!IsPictureExt(LowerExt(name))) {
    // Must stay in the order of the save dialog's filter, whose index counts from 1: with filter
    // 4, "photo" becomes "photo.gif". Filter 7, any file, adds nothing, and SaveField then writes
    // the raw bytes.
    static const char16_t* const kExt[] = {u".jpg", u".jpeg", u".bmp", u".gif", u".emf", u".wmf"};
    int i = dlgSaveImage->GetFilterIndex();
    if (i >= 1 && i <= 6) name += kExt[i - 1];
  }
  try {
    SaveField(FField, name);
  } catch (const Exception& e) {
    MessageBox(e.Message(), SErrorCaption(), MB_ICONINFORMATION);
  }
}

void TfrmViewBlob::menLoadImageClick(TObject*) { LoadFromFile(true); }
void TfrmViewBlob::menLImgClick(TObject*) { LoadFromFile(false); }
void TfrmViewBlob::menSaveImageClick(TObject*) { SaveToFile(true); }
void TfrmViewBlob::menSImgClick(TObject*) { SaveToFile(false); }

}  // namespace velt
