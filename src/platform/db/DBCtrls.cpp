#include "platform/db/DBCtrls.h"

#include "platform/graphics/Bitmap.h"

namespace plat {

void TFieldDataLink::SetFieldName(const UnicodeString& Value) {
  if (FFieldName == Value) return;
  FFieldName = Value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TDataSet* ds = GetDataSet();
  FField = GetActive() && ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::RecordChanged(TField* Field) {
  if ((!Field || Field == FField) && OnDataChange) OnDataChange();
}

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->OnDataChange = [this] { LoadMemo(); };
}

TDBMemo::~TDBMemo() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->SetDataSource(nullptr);
}

void TDBMemo::LoadMemo() {
  TField* f = FDataLink->GetField();
  SetText(f && !f->GetIsNull() ? f->GetAsString() : UnicodeString());
}

TDBImage::TDBImage(TComponent* AOwner)
    : TCustomControl(AOwner), FDataLink(std::make_unique<TFieldDataLink>()), FPicture(std::make_unique<TPicture>()) {
  SetBounds(GetLeft(), GetTop(), 105, 105);
  FDataLink->OnDataChange = [this] { LoadPicture(); };
}

TDBImage::~TDBImage() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->SetDataSource(nullptr);
}

void TDBImage::LoadPicture() {
  FPicture->Assign(nullptr);
  auto* f = dynamic_cast<TBlobField*>(FDataLink->GetField());
  if (f && f->GetBlobSize() > 0) {
    std::vector<BYTE> b = f->GetBytes();
    std::size_t skip = 0;
    // The database graphic header: count 1, type 256, size of the rest.
    if (b.size() >= 8 && b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 1 &&
        (b[4] | b[5] << 8 | b[6] << 16 | std::uint32_t(b[7]) << 24) == b.size() - 8)
      skip = 8;
    TMemoryStream s;
    s.WriteBuffer(b.data() + skip, Int64(b.size() - skip));
    s.SetPosition(0);
    try {
      TBitmap bmp;
      bmp.LoadFromStream(&s);
      FPicture->Assign(&bmp);
    } catch (const Exception&) {
      FPicture->Assign(nullptr);  // not a bitmap: nothing to show
    }
  }
  Invalidate();
}

void TDBImage::Paint() {
  TCanvas* c = GetCanvas();
  c->GetBrush()->SetColor(GetColor());
  c->FillRect(GetClientRect());
  if (FPicture->GetGraphic() && !FPicture->GetGraphic()->GetEmpty()) c->StretchDraw(GetClientRect(), FPicture->GetGraphic());
}

}  // namespace plat
