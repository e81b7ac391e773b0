// Field values in data-aware mode: a field read as text and written from
// text, the texts and check states of bound positions, posting the body
// data set's pending edit, the blob viewer and blob fields as pictures.

#include <functional>
#include <memory>
#include <vector>

#include "controls/ViewBlobForm.h"
#include "grid/GridInternals.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDataBinding.h"
#include "grid/data/GridDataLink.h"
#include "grid/data/GridDocument.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/PopupDataList.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/Fields.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Graphics.h"
#include "platform/windows/Desktop.h"

namespace velt {

using plat::UnicodeString;

namespace {

bool StringLike(plat::TFieldType T) {
  return T == plat::ftString || T == plat::ftMemo || T == plat::ftFmtMemo || T == plat::ftFixedChar ||
         T == plat::ftWideString;
}

bool Scalar(plat::TFieldType T) { return (T >= plat::ftSmallint && T <= plat::ftDateTime) || T == plat::ftLargeint; }

bool Editing(const plat::TDataSet* DS) {
  return DS && (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert);
}

// Puts a field's data set into edit state with the grid's own editing
// notice held back. The data set's BeforeEdit and AfterEdit may free the
// grid, and its notice flag with it.
void EnsureEditing(plat::TDataSet* DS, bool& EditChanging, const TEventToken& Token) {
  if (!DS || Editing(DS)) return;
  EditChanging = true;
  try {
    DS->Edit();
  } catch (...) {
    if (Token.GridAlive()) EditChanging = false;
    throw;
  }
  if (Token.GridAlive()) EditChanging = false;
}

void EnsureEditing(TCustomVeltGrid& Grid, plat::TDataSet* DS) {
  EnsureEditing(DS, Grid.EditSession().EditChangingFlag(), Grid.EventToken());
}

}  // namespace

bool TGridDataBinding::FieldStands(const plat::TDataLink* Link, const plat::TDataSet* DS, const plat::TField* Field) {
  // The link is asked first: a data set freed under it is no longer its.
  if (!Link || !DS || Link->GetDataSet() != DS || !DS->GetActive()) return false;
  for (int I = 0; I < DS->GetFieldCount(); ++I)
    if (DS->GetField(I) == Field) return true;
  return false;
}

namespace {

}  // namespace

// ---- Texts ------------------------------------------------------------------------

UnicodeString TGridDataBinding::GetFieldText(plat::TField* Field) {
  if (!Field) return UnicodeString();
  if (!StringLike(Field->GetDataType())) return Field->GetDisplayText();
  if (Field->OnGetText) {
    UnicodeString Text;
    Field->OnGetText(Field, Text, false);
    return Text;
  }
  if (Field->IsNull()) return UnicodeString();
  return Field->GetAsString();
}

void TGridDataBinding::SetFieldText(plat::TField* Field, const UnicodeString& Text) {
  if (!Field) return;
  // A lookup field holds no value: the text names the record whose key
  // goes into its key field.
  if (Field->GetFieldKind() == plat::fkLookup) {
    lookuplist::SetLookupText(Field, Text);
    return;
  }
  const plat::TFieldType T = Field->GetDataType();
  if (StringLike(T)) {
    if (Field->OnSetText)
      Field->OnSetText(Field, Text);
    else
      Field->SetAsString(Text);
  } else if (Scalar(T) && Field->GetEditText() != Text) {
    Field->SetEditText(Text);
  }
}

UnicodeString TGridDataBinding::GetCellText(int ARow, int ACol) {
  if (FGrid.ErrorRowCol(ARow, ACol)) return UnicodeString();
  if (TCellInfo* Cell = FGrid.PeekCell(ARow, ACol)) return Cell->GetText();
  if (plat::TField* F = MasterDBField(ARow, ACol)) return GetFieldText(F);
  const int Rec = GetDBNo(ARow, ACol);
  if (Rec < 0) return UnicodeString();
  plat::TField* F = FGrid.Columns(ACol)->GetField();
  return WithRecord(Rec, [&] { return GetFieldText(F); });
}

void TGridDataBinding::SetCellText(int ARow, int ACol, const UnicodeString& Text) {
  if (FGrid.ErrorRowCol(ARow, ACol)) return;
  if (TCellInfo* Cell = FGrid.PeekCell(ARow, ACol)) {
    Cell->SetText(Text);
    return;
  }
  if (FRecordsReadOnly) return;
  if (plat::TField* F = MasterDBField(ARow, ACol)) {
    const TEventToken Token = FGrid.EventToken();
    plat::TDataSet* DS = F->GetDataSet();
    EnsureEditing(FGrid, DS);
    // The edit's handlers may free the grid, or close the data set and
    // free its fields.
    if (!Token.GridAlive() || !FieldStands(FMasterDataLink.get(), DS, F)) return;
    SetFieldText(F, Text);
    return;
  }
  const int Rec = GetDBNo(ARow, ACol);
  plat::TField* F = Rec >= 0 ? FGrid.Columns(ACol)->GetField() : nullptr;
  if (!F || !F->CanModify()) return;
  const TEventToken Token = FGrid.EventToken();
  WriteBodyField(Rec, F, [&] { SetFieldText(F, Text); });
  if (!Token.GridAlive()) return;
  if (FGrid.GetEditorMode() && FGrid.ViewState().Row() == ARow && FGrid.ViewState().Col() == ACol && FGrid.GetEditor()) {
    FGrid.EditSession().SetBeforeText(Text);
    FGrid.GetEditor()->SetText(Text);
  }
  if (FGrid.HandleAllocated() && FGrid.GetUpdateCount() == 0) FGrid.InvalidateRect(FGrid.GetCellRect(ARow, ACol));
}

bool TGridDataBinding::GetCellChecked(int ARow, int ACol) {
  if (FGrid.ErrorRowCol(ARow, ACol)) return false;
  if (TCellInfo* Cell = FGrid.PeekCell(ARow, ACol)) return Cell->GetChecked();
  TVeltColumn* Column = FGrid.Columns(ACol);
  auto Checked = [&](plat::TField* F) {
    if (F->GetDataType() == plat::ftBoolean) return F->GetAsBoolean();
    if (Column->GetValueChecked() != Column->GetValueUnChecked()) return GetFieldText(F) == Column->GetValueChecked();
    return false;
  };
  if (plat::TField* F = MasterDBField(ARow, ACol)) return Checked(F);
  const int Rec = GetDBNo(ARow, ACol);
  if (Rec < 0) return false;
  plat::TField* F = Column->GetField();
  return WithRecord(Rec, [&] { return Checked(F); });
}

void TGridDataBinding::WriteBodyField(int Rec, plat::TField* Field, const std::function<void()>& Write) {
  plat::TDataSet* DS = Field->GetDataSet();
  if (!DS || !FDataLink || FRecordsReadOnly) return;
  const TEventToken Token = FGrid.EventToken();
  const int OldRecord = FDataLink->GetActiveRecord(), OldRecNo = DS->GetRecNo();
  if (OldRecord == Rec) {
    EnsureEditing(FGrid, DS);
    // The edit's handlers may free the grid, or close the data set and
    // free its fields.
    if (!Token.GridAlive() || !FieldStands(FDataLink.get(), DS, Field)) return;
    Write();
    return;
  }
  // Another record: it is edited and posted, then the data set goes back to
  // the current record, the grid not following any of it. The flags, the
  // controls and the active record come back on every path.
  auto Back = [&] {
    if (!Token.GridAlive() || !FDataLink || FDataLink->GetDataSet() != DS || !DS->GetActive()) return;
    if (Editing(DS)) DS->Cancel();
    if (DS->GetRecNo() != OldRecNo) DS->SetRecNo(OldRecNo);
    FDataLink->SetActiveRecord(OldRecord);
  };
  FInSetRow = true;
  try {
    WithBufferCountChange(DS, [&] {
      try {
        // A pending edit of the current record is posted first.
        PostDataSet();
        if (!Token.GridAlive() || !FDataLink || FDataLink->GetDataSet() != DS || !DS->GetActive()) return;
        FDataLink->SetActiveRecord(Rec);
        EnsureEditing(FGrid, DS);
        if (Token.GridAlive() && FieldStands(FDataLink.get(), DS, Field)) {
          Write();
          if (Token.GridAlive() && Editing(DS)) DS->Post();
        }
      } catch (...) {
        Back();
        throw;
      }
      Back();
    });
  } catch (...) {
    if (Token.GridAlive()) FInSetRow = false;
    throw;
  }
  if (Token.GridAlive()) FInSetRow = false;
}

// ---- Posting ----------------------------------------------------------------------

void TGridDataBinding::PostDataSet() {
  plat::TDataSet* DS = FDataLink ? FDataLink->GetDataSet() : nullptr;
  if (!Editing(DS)) return;
  const TEventToken Token = FGrid.EventToken();
  DS->UpdateRecord();
  if (!Token.GridAlive() || !Editing(DS)) return;
  // The data set's own post: the check-browse-mode notice, the before-post
  // event, the store retried while its post-error event answers retry, then
  // browse state and the after-post event; the link keeps its window.
  DS->Post();
}

// ---- Blobs -----------------------------------------------------------------------

void TGridDataBinding::ShowBlob() {
  if (frmViewBlob) {
    frmViewBlob->SetField(nullptr);
    frmViewBlob->DBMemo1->SetDataSource(nullptr);
    frmViewBlob->DBMemo1->SetDataField(u"");
    frmViewBlob->DBImage1->SetDataSource(nullptr);
    frmViewBlob->DBImage1->SetDataField(u"");
    frmViewBlob->DBMemo1->SetVisible(false);
    frmViewBlob->DBImage1->SetVisible(false);
    frmViewBlob->Image1->SetVisible(false);
    frmViewBlob->Panel1->SetVisible(false);
    frmViewBlob->SetCaption(u"");
  }
  if (!FGrid.GetAutoShowBlobField() || FGrid.GetComponentState().Contains(plat::csDesigning) || FGrid.ErrorRowCol(FGrid.ViewState().Row(), FGrid.ViewState().Col())) return;
  plat::TField* F = MasterDBField(FGrid.ViewState().Row(), FGrid.ViewState().Col());
  plat::TDataSource* Source = FMasterDataSource;
  int Rec = -1;
  if (!F) {
    Rec = GetDBNo(FGrid.ViewState().Row(), FGrid.ViewState().Col());
    if (Rec < 0) return;
    F = FGrid.Columns(FGrid.ViewState().Col())->GetField();
    Source = FDataSource;
  }
  if (!F || !F->IsBlob()) return;
  if (!frmViewBlob) {
    frmViewBlob = new TfrmViewBlob(&FGrid);
    plat::TRect Work;
    plat::SystemParametersInfo(plat::SPI_GETWORKAREA, 0, &Work, 0);
    frmViewBlob->SetBounds(Work.Right - frmViewBlob->GetWidth(), Work.Bottom - frmViewBlob->GetHeight(),
                           frmViewBlob->GetWidth(), frmViewBlob->GetHeight());
  }
  std::unique_ptr<plat::TGraphic> Picture;
  auto Show = [&] {
    if (IsParadoxGraphic(F)) {
      frmViewBlob->DBImage1->SetDataSource(Source);
      frmViewBlob->DBImage1->SetDataField(F->GetFieldName());
      frmViewBlob->DBImage1->SetVisible(true);
    } else if (F->GetDataType() == plat::ftMemo || F->GetDataType() == plat::ftFmtMemo) {
      frmViewBlob->DBMemo1->SetDataSource(Source);
      frmViewBlob->DBMemo1->SetDataField(F->GetFieldName());
      frmViewBlob->DBMemo1->SetVisible(true);
    } else {
      plat::TGraphic* G = nullptr;
      if (IsGraphiField(F, G)) {
        Picture.reset(G);
        frmViewBlob->Image1->GetPicture()->Assign(Picture.get());
        frmViewBlob->Image1->SetVisible(true);
      } else {
        auto* Blob = static_cast<plat::TBlobField*>(F);
        frmViewBlob->Panel1->SetCaption(Blob->GetBlobSize() == 0 ? u"( Empty )" : u"( Unknow )");
        frmViewBlob->Panel1->SetVisible(true);
      }
    }
  };
  if (Rec >= 0)
    WithRecord(Rec, Show);
  else
    Show();
  frmViewBlob->SetCaption(F->GetDisplayLabel());
  frmViewBlob->SetField(F);
  if (!frmViewBlob->GetVisible()) frmViewBlob->Show();
}

bool TGridDataBinding::IsGraphiField(plat::TField* Field, plat::TGraphic*& Graphic) {
  auto* Blob = dynamic_cast<plat::TBlobField*>(Field);
  if (!Blob || Blob->GetBlobSize() < 1) return false;
  plat::TMemoryStream Data;
  Blob->SaveToStream(&Data);
  struct TKind {
    bool (*Test)(plat::TStream*);
    const char16_t* Ext;
  };
  // The content tests in the order stored pictures are recognised.
  const TKind Kinds[] = {{&IsJpegImage, u".jpg"}, {&IsGifImage, u".gif"}, {&IsEmfImage, u".emf"},
                         {&IsWmfImage, u".wmf"},  {&IsBitmap, u".bmp"}};
  for (const TKind& K : Kinds) {
    Data.SetPosition(0);
    if (!K.Test(&Data)) continue;
    const plat::TGraphicClass* Class = plat::TPicture::FindFileFormat(K.Ext);
    if (!Class) continue;
    try {
      std::unique_ptr<plat::TGraphic> G = Class->Create();
      Data.SetPosition(0);
      G->LoadFromStream(&Data);
      delete Graphic;
      Graphic = G.release();
      return true;
    } catch (const plat::Exception&) {
      // Not this kind after all: the next test decides.
    }
  }
  if (IsParadoxGraphic(Field)) {
    try {
      // The database graphic: a bitmap behind an 8-byte header.
      auto Bmp = std::make_unique<plat::TBitmap>();
      Data.SetPosition(8);
      Bmp->LoadFromStream(&Data);
      delete Graphic;
      Graphic = Bmp.release();
      return true;
    } catch (const plat::Exception&) {
    }
  }
  return false;
}

plat::TGraphic* TGridDataBinding::GetDBCellGraphic(int ARow, int ACol) {
  if (!FGrid.GetAutoShowBlobField() || FGrid.ErrorRowCol(ARow, ACol)) return nullptr;
  plat::TField* F = MasterDBField(ARow, ACol);
  int Rec = -1;
  if (!F) {
    Rec = GetDBNo(ARow, ACol);
    if (Rec < 0) return nullptr;
    F = FGrid.Columns(ACol)->GetField();
  }
  if (!F || !F->IsBlob()) return nullptr;
  plat::TGraphic* Graphic = nullptr;
  auto Read = [&] { return IsGraphiField(F, Graphic); };
  const bool Found = Rec >= 0 ? WithRecord(Rec, Read) : Read();
  return Found ? Graphic : nullptr;
}

}  // namespace velt

namespace velt {

// ---- The editor's bound field -------------------------------------------------------

plat::TField* TGridDataBinding::BoundField(int ARow, int ACol) {
  if (plat::TField* F = MasterDBField(ARow, ACol)) return F;
  if (IsBodyDBCell(ARow, ACol))
    if (TVeltColumn* Column = FGrid.Columns(ACol)) return Column->GetField();
  return nullptr;
}

UnicodeString TGridDataBinding::FieldTextForEdit(int ARow, int ACol) {
  plat::TField* F = BoundField(ARow, ACol);
  if (!F) return UnicodeString();
  LinkModified(MasterDBField(ARow, ACol) == nullptr) = false;
  return GetFieldText(F);
}

void TGridDataBinding::BeginFieldEdit(int ARow, int ACol) {
  if (FRecordsReadOnly) return;
  if (!TakeFirstRecord(ARow, ACol)) return;
  plat::TField* F = BoundField(ARow, ACol);
  if (!F) return;
  plat::TDataSet* DS = F->GetDataSet();
  bool Blob = F->IsBlob() && F->GetDataType() != plat::ftMemo && F->GetDataType() != plat::ftFmtMemo;
  // A lookup field is written through its key fields.
  const bool Writable = F->GetLookup() ? !F->GetReadOnly() && lookuplist::CanWriteKeys(F) : F->CanModify();
  if (!Writable || Blob || !DS) return;
  // The data set's handlers may free the grid: nothing of it is touched then.
  const TEventToken Token = FGrid.EventToken();
  FGrid.EditSession().SetEditChanging(true);
  try {
    DS->Edit();
  } catch (...) {
    if (Token.GridAlive()) FGrid.EditSession().SetEditChanging(false);
    throw;
  }
  if (Token.GridAlive()) FGrid.EditSession().SetEditChanging(false);
}

void TGridDataBinding::StoreEditedText(int ARow, int ACol, const UnicodeString& Value, bool Write) {
  plat::TField* F = BoundField(ARow, ACol);
  if (!F) return;
  bool& Modified = LinkModified(MasterDBField(ARow, ACol) == nullptr);
  // An editor holds a text up to its first 0 character: a value whose bytes
  // begin with 0 comes back shortened though nothing was typed.
  const UnicodeString Text = GetFieldText(F);
  const bool Differs = Text != Value && Text.substr(0, Text.find(u'\0')) != Value;
  if (Differs) Modified = true;
  plat::TDataSet* DS = F->GetDataSet();
  if (!Write || !Editing(DS) || FRecordsReadOnly) return;
  // The same text written back would mark an untouched new record as
  // changed, and it would be posted empty. The field's handlers may free
  // the grid, and this binding with it.
  const TEventToken Token = FGrid.EventToken();
  if (Differs) SetFieldText(F, Value);
  if (Token.GridAlive()) LinkModified(MasterDBField(ARow, ACol) == nullptr) = false;
}

}  // namespace velt
