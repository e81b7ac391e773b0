/*
 * Binds a memo, an image and a lookup list to a data set through data links. TFieldDataLink finds
 * its field by name and calls OnDataChange, on which the memo reloads its text and the image its
 * bitmap. The lookup list has a link of its own that rereads the rows when the data set opens,
 * closes or changes, and then selects the row holding the stored key. Field handlers run during
 * that reading may free the list, so an alive token is tested before its members are used again.
 */
#include "platform/db/DBCtrls.h"

#include <algorithm>

#include "platform/graphics/Bitmap.h"

namespace plat {

void TFieldDataLink::SetFieldName(const UnicodeString& Value) {
  if (FFieldName == Value) return;
  FFieldName = Value;
  UpdateField();
}

// Reports even when no field is found, so that the control empties itself when the link closes,
// the name is cleared or the data set has no such field.
void TFieldDataLink::UpdateField() {
  TDataSet* ds = GetDataSet();
  FField = GetActive() && ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr;
  if (OnDataChange) OnDataChange();
}

// A null Field stands for the whole record and so concerns the bound field too; a change to some
// other field is ignored.
void TFieldDataLink::RecordChanged(TField* Field) {
  if ((!Field || Field == FField) && OnDataChange) OnDataChange();
}

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->OnDataChange = [this] { LoadMemo(); };
}

TDBMemo::~TDBMemo() {
  // The callback goes first: unlinking an active link runs UpdateField, which would otherwise call
  // into a control being destroyed.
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
  // Cleared before anything is read, so a field that is missing, is no blob or holds no bytes
  // leaves no old picture behind.
  FPicture->Assign(nullptr);
  auto* f = dynamic_cast<TBlobField*>(FDataLink->GetField());
  if (f && f->GetBlobSize() > 0) {
    std::vector<BYTE> b = f->GetBytes();
    // With 108 bytes whose first four are 1, 0, 0, 1 and whose next four are 100, 0, 0, 0, the
    // size matches 108 - 8 and 8 bytes are skipped. Any mismatch reads from the first byte.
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

// ---- TDBLookupListBox ------------------------------------------------------

class TDBLookupListBox::TListSourceLink : public TDataLink {
 public:
  explicit TListSourceLink(TDBLookupListBox* List) : FList(List) {}

 protected:
  void ActiveChanged() override { FList->ReadRows(); }
  void DataSetChanged() override { FList->ReadRows(); }
  void LayoutChanged() override { FList->ReadRows(); }
  // The records stay what they were when only the cursor moved.
  void DataSetScrolled(int) override {}

 private:
  TDBLookupListBox* FList;
};

TDBLookupListBox::TDBLookupListBox(TComponent* AOwner)
    : TCustomListBox(AOwner), FListLink(std::make_unique<TListSourceLink>(this)) {}

TDBLookupListBox::~TDBLookupListBox() { FListLink->SetDataSource(nullptr); }

TDataSource* TDBLookupListBox::GetListSource() const { return FListLink->GetDataSource(); }

void TDBLookupListBox::SetListSource(TDataSource* Value) {
  if (Value == GetListSource()) return;
  if (TDataSource* Old = GetListSource()) Old->RemoveFreeNotification(this);
  // The rows the link reads as it becomes active run the list field's
  // OnGetText, which may free this list.
  const std::shared_ptr<const bool> Alive = AliveToken();
  // Going from one open data set to another leaves the link active, so no ActiveChanged comes and
  // the rows must be read below.
  const bool WasActive = FListLink->GetActive();
  FListLink->SetDataSource(Value);
  if (!*Alive) return;
  if (Value) Value->FreeNotification(this);
  // A link that became active or inactive has read the rows already.
  if (FListLink->GetActive() == WasActive) ReadRows();
}

void TDBLookupListBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomListBox::Notification(AComponent, Operation);
  if (Operation == opRemove && FListLink && AComponent == GetListSource()) {
    const std::shared_ptr<const bool> Alive = AliveToken();
    const bool WasActive = FListLink->GetActive();
    FListLink->SetDataSource(nullptr);
    if (*Alive && FListLink->GetActive() == WasActive) ReadRows();
  }
}

void TDBLookupListBox::SetKeyField(const UnicodeString& Value) {
  if (Value == FKeyField) return;
  FKeyField = Value;
  ReadRows();
}

void TDBLookupListBox::SetListField(const UnicodeString& Value) {
  if (Value == FListField) return;
  FListField = Value;
  ReadRows();
}

void TDBLookupListBox::SetRowCount(int Value) {
  FRowCount = Value < 1 ? 1 : Value;
  SetClientHeight(FRowCount * GetItemHeight());
}

Variant TDBLookupListBox::GetKeyValue() {
  const std::vector<Variant> Values = GetKeyValues();
  return Values.empty() ? Variant::MakeNull() : Values.front();
}

void TDBLookupListBox::SetKeyValue(const Variant& Value) { SetKeyValues({Value}); }

// A selected row overrides and replaces the stored key. With no row selected the stored key is
// returned, even one that no record holds.
std::vector<Variant> TDBLookupListBox::GetKeyValues() {
  const int Index = GetItemIndex();
  if (Index >= 0 && Index < static_cast<int>(FKeys.size())) FKeyValue = FKeys[static_cast<std::size_t>(Index)];
  return FKeyValue;
}

void TDBLookupListBox::SetKeyValues(const std::vector<Variant>& Values) {
  FKeyValue = Values;
  // One Null part voids the whole key: 5 with Null selects no row. The loop runs over Values
  // because FKeyValue is emptied inside it.
  for (const Variant& V : Values)
    if (V.IsNull() || V.IsEmpty()) FKeyValue.clear();
  SelectKey();
}

// Selects the first row whose parts all equal the stored key, so of duplicate keys the upper row
// wins. Keys with a different number of parts never match.
void TDBLookupListBox::SelectKey() {
  auto Same = [](const std::vector<Variant>& A, const std::vector<Variant>& B) {
    if (A.size() != B.size()) return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
      if (A[I].IsNull() || B[I].IsNull()) return false;
      try {
        if (A[I] != B[I]) return false;
      } catch (const Exception&) {
        return false;  // a key that does not compare with the value is not it
      }
    }
    return true;
  };
  int Found = -1;
  if (!FKeyValue.empty())
    for (std::size_t I = 0; I < FKeys.size() && Found < 0; ++I)
      if (Same(FKeys[I], FKeyValue)) Found = static_cast<int>(I);
  SetItemIndex(Found);
}

// Gathers keys and texts in locals and puts them in place only after the reading, so that FKeys
// and the items keep the same row numbers.
void TDBLookupListBox::ReadRows() {
  std::vector<std::vector<Variant>> Keys;
  std::vector<UnicodeString> Texts;
  TDataSet* DS = FListLink->GetActive() ? FListLink->GetDataSet() : nullptr;
  std::vector<TField*> KeyFields;
  // An unknown name adds a null pointer here, which makes the test below fail and leaves the list
  // empty.
  if (DS)
    for (const UnicodeString& Name : SplitFieldNames(FKeyField)) KeyFields.push_back(DS->FindField(Name));
  const bool KeysFound =
      !KeyFields.empty() && std::find(KeyFields.begin(), KeyFields.end(), nullptr) == KeyFields.end();
  TField* List = DS ? DS->FindField(FListField.empty() ? FKeyField : FListField) : nullptr;
  FListActive = KeysFound && List;
  if (FListActive) {
    // The list field's OnGetText may free this list (its owner with it) or
    // the data set: the reading stops there.
    const std::shared_ptr<const bool> Alive = AliveToken();
    const int Count = DS->GetRecordCount();
    for (int I = 0; I < Count; ++I) {
      DS->ReadRecord(I, [&] {
        std::vector<Variant> Key;
        for (TField* F : KeyFields) Key.push_back(F->GetValue());
        Keys.push_back(std::move(Key));
        Texts.push_back(List->GetDisplayText());
      });
      if (!*Alive) return;
      // The link is compared first, so DS is not touched once the link has let go of it. Rows read
      // so far are dropped rather than shown as a partial list.
      if (FListLink->GetDataSet() != DS || !DS->GetActive()) {
        FListActive = false;
        Keys.clear();
        Texts.clear();
        break;
      }
    }
  }
  FKeys = std::move(Keys);
  TStrings* Items = GetItems();
  Items->BeginUpdate();
  try {
    Items->Clear();
    for (const UnicodeString& T : Texts) Items->Add(T);
  } catch (...) {
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
  SelectKey();
}

}  // namespace plat
