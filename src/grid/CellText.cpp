// A cell's text and its side effects, the two-part text, rich text, check
// and list values, value types and digits, names and the edit mask.

#include <exception>
#include <memory>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "controls/VeltRichEdit.h"
#include "grid/CellInfo.h"
#include "grid/GridRichPool.h"
#include "grid/InnerPanel.h"
#include "grid/OperationQueue.h"
#include "grid/VeltColumn.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/data/GridDataBinding.h"
#include "grid/data/GridDataLink.h"
#include "platform/db/Fields.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"

#include <cstdlib>

namespace velt {

using plat::UnicodeString;

namespace {
// Puts the field's data set into edit state unless it is editing already.
void EnsureEditing(plat::TField* F) {
  plat::TDataSet* D = F->GetDataSet();
  if (D && D->GetState() != plat::dsEdit && D->GetState() != plat::dsInsert) D->Edit();
}
}  // namespace


UnicodeString TCellInfo::GetText() const {
  if (plat::TField* F = FOwner->MasterDBField(GetRow(), FCol)) return FOwner->GetFieldText(F);
  if (!GetFieldName().empty()) return UnicodeString();
  // A body row shows its record's field.
  if (const int Rec = FOwner->GetDBNo(GetRow(), FCol); Rec >= 0) {
    plat::TField* F = FOwner->Columns(FCol)->GetField();
    return FOwner->DataBinding().WithRecord(Rec, [&] { return FOwner->GetFieldText(F); });
  }
  if (GetCellType() != ctRichEdit) return FText;
  // The rich editor open on the cell holds its text until the commit.
  if (TInplaceRichEdit* Open = FOwner->EditSession().RichEditorOn(GetRow(), FCol); Open && Open->Visible())
    return Open->GetText();
  TPooledRich Edit(FOwner);
  AssignToRich(Edit.Get());
  return Edit->GetText();
}

// A record or master-bound cell of a grid showing its records read-only.
bool TCellInfo::HeldDataCell() const {
  return FOwner->DataBinding().RecordsReadOnly() &&
         (FOwner->MasterDBField(GetRow(), FCol) || FOwner->GetDBNo(GetRow(), FCol) >= 0);
}

void TCellInfo::SetText(const UnicodeString& Value) { WriteText(Value, twAll); }

namespace {
// A text that needs more room than the cell's takes a buffer of its own
// length: an assignment would leave room to grow (a third more on each text
// of a grid filled or loaded cell by cell), which no cell text uses.
void AssignAtLength(UnicodeString& To, const UnicodeString& Value) {
  if (Value.size() > To.capacity())
    To = UnicodeString(Value);
  else
    To = Value;
}
}  // namespace

void TCellInfo::WriteText(const UnicodeString& Value, unsigned How) {
  if (How & twStore) {
    if (How & twMakeRecord) CheckNil();
    const bool Lists = (How & twFormulaLists) != 0;
    if (Lists && IsFormulaText(FText)) FOwner->DeleteFormulaCellList(GetRow(), FCol, FText, false);
    AssignAtLength(FText, Value);
    if (Lists && IsFormulaText(FText)) FOwner->AddFormulaCellList(GetRow(), FCol, FText);
    if (How & twNotNumber) SetNumber(false);
    return;
  }
  if (Value == GetText() || HeldDataCell()) return;
  // The text, its data set write and the recalculation run handlers
  // (OnEvaluate, OnChange, the data set's) while this cell is held: their
  // structure edits wait for the end, and a grid they free is not touched.
  std::exception_ptr Failure;
  {
    TOperationScope Scope(*FOwner);
    // A handler may free the grid, or this cell with the grid standing (a
    // data set it frees or closes rebuilds the rows at once): after each,
    // the cell goes on only when it still stands where it stood.
    const std::shared_ptr<bool> Standing = FOwner->FAliveFlag.Alive;
    TCustomVeltGrid* const Grid = FOwner;
    const int Row = GetRow(), Col = FCol;
    auto PlacedHere = [&] { return !Grid->ErrorRowCol(Row, Col) && Grid->PeekCell(Row, Col) == this; };
    const bool Placed = PlacedHere();  // a cell not in the grid's store is followed by the grid alone
    auto Held = [&] { return *Standing && (!Placed || PlacedHere()); };
    [&] {
      SetNumber(false);
      if (!FOwner->GetAssigning()) {
        if (plat::TField* F = FOwner->MasterDBField(GetRow(), FCol)) {
          // The edit's handlers may free the grid (this cell with it), or
          // close the data set and free the field.
          const plat::TDataSet* DS = F->GetDataSet();
          EnsureEditing(F);
          if (!Held()) return;
          if (!TGridDataBinding::FieldStands(Grid->DataBinding().GetMasterDataLink(), DS, F)) return;
          Grid->SetFieldText(F, Value);
          if (!Held()) return;
        } else if (const int Rec = FOwner->GetDBNo(GetRow(), FCol); Rec >= 0) {
          plat::TField* BodyField = FOwner->Columns(FCol)->GetField();
          const std::shared_ptr<bool> Alive = FOwner->FAliveFlag.Alive;
          if (BodyField->CanModify()) FOwner->DataBinding().WriteBodyField(Rec, BodyField, [&] { FOwner->SetFieldText(BodyField, Value); });
          if (!*Alive) return;
        }
      }
      UnicodeString Old = FText;
      if (IsFormulaText(Old)) {
        if (!IsFormulaText(Value)) FOwner->DeleteFormulaCell(this);
        FOwner->DeleteFormulaCellList(GetRow(), FCol, Old, false);
      }
      AssignAtLength(FText, Value);
      // Only a record that holds side texts is written (a shared one
      // would be copied for nothing).
      if (!Value.empty() && FData && (!FData->FLeftText.empty() || !FData->FRightText.empty())) {
        TCellRec& R = Rec();
        R.FLeftText.clear();
        R.FRightText.clear();
      }
      bool Assigning = FOwner->GetAssigning();
      if (!Assigning && GetCellType() == ctCombo && FItems) Rec().FItemIndex = FItems->IndexOf(FText);
      if (!Assigning && GetCellType() == ctRichEdit && !FOwner->EditSession().RichEditorTakesText(GetRow(), FCol, FText))
        SetRichText(FText);
      DrawSelf();
      if (!Held()) return;  // a paint handler freed the grid or the cell
      // An editor open on the cell shows the program's text, and the commit
      // keeps it.
      FOwner->EditSession().EditorTakesText(GetRow(), FCol, FText);
      if (!Assigning && FCol == FOwner->GetSortCol()) {
        FOwner->SetSortCol(-1);
        if (FOwner->GetTopPanel()) FOwner->GetTopPanel()->Invalidate();
      }
      SetNumber(false);
      // A formula that fails, or a cycle, is reported once its readers have
      // followed.
      if (IsFormulaText(Value)) {
        FOwner->AddFormulaCell(this);
        FOwner->AddFormulaCellList(Row, Col, Value);
        if (FOwner->GetUpdateCount() == 0) {
          try {
            EvaluateFormula();
          } catch (...) {
            Failure = std::current_exception();
          }
          if (!Held()) return;
        }
      }
      if (FOwner->GetUpdateCount() == 0) {
        FOwner->GetFormulaUpdatedList()->Clear();
        try {
          FOwner->UpdateFormulaFromCell(Row, Col);
        } catch (...) {
          if (!Failure) Failure = std::current_exception();
        }
        if (!Held()) return;
        FOwner->GetFormulaUpdatedList()->Clear();
      }
      FireChange();
    }();
  }
  if (Failure) std::rethrow_exception(Failure);
}

namespace {
const UnicodeString& EmptyText() {
  static const UnicodeString Empty;
  return Empty;
}
}  // namespace

const UnicodeString& TCellInfo::GetLeftText() const { return FData ? FData->FLeftText : EmptyText(); }
const UnicodeString& TCellInfo::GetRightText() const { return FData ? FData->FRightText : EmptyText(); }

void TCellInfo::SetLeftText(const UnicodeString& Value) {
  if (Value != GetLeftText()) SetSideText(&TCellRec::FLeftText, Value);
}

void TCellInfo::SetRightText(const UnicodeString& Value) {
  if (Value != GetRightText()) SetSideText(&TCellRec::FRightText, Value);
}

void TCellInfo::SetSideText(UnicodeString TCellRec::*Side, const UnicodeString& Value) {
  CheckNil();
  if (!HideEditor()) return;
  Rec().*Side = Value;
  // Emptying the text raises its handlers: they may free this cell.
  if (!Value.empty() && !SetTextStanding(UnicodeString())) return;
  DrawSelf();
}

// ---- Rich text: the cell stores and replays the rich edit's stream ----

void TCellInfo::SaveRichTextToStream(plat::TStream* S) const {
  if (!FRichStream || !S) return;
  FRichStream->SetPosition(0);
  if (FRichStream->GetSize() > 0) S->CopyFrom(FRichStream.get(), FRichStream->GetSize());
}

void TCellInfo::LoadRichTextFromStream(plat::TStream* S) {
  if (!S) return;
  if (!FRichStream) FRichStream = std::make_unique<plat::TMemoryStream>();
  FRichStream->Clear();
  S->SetPosition(0);
  if (S->GetSize() > 0) FRichStream->CopyFrom(S, S->GetSize());
  if (GetCellType() == ctRichEdit) {
    DrawSelf();
    FireChange();
  }
}

void TCellInfo::LoadRichTextFromFile(const UnicodeString& FileName) {
  if (!plat::FileExists(FileName)) return;
  plat::TFileStream F(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
  LoadRichTextFromStream(&F);
}

void TCellInfo::SaveRichTextToFile(const UnicodeString& FileName) const {
  if (plat::FileExists(FileName)) DeleteFile(FileName);
  plat::TFileStream F(FileName, plat::fmCreate);
  SaveRichTextToStream(&F);
}

void TCellInfo::AssignRich(TVeltCustomRichEdit* RichEdit) {
  if (!RichEdit) return;
  if (!FRichStream) FRichStream = std::make_unique<plat::TMemoryStream>();
  FRichStream->Clear();
  RichEdit->GetLines()->SaveToStream(FRichStream.get());
}

void TCellInfo::AssignToRich(TVeltCustomRichEdit* RichEdit) const {
  if (!RichEdit) return;
  if (!FRichStream) {
    RichEdit->SetText(UnicodeString());
    return;
  }
  FRichStream->SetPosition(0);
  RichEdit->GetLines()->LoadFromStream(FRichStream.get());
}

void TCellInfo::LoadRichTextFromRichEdit(TVeltCustomRichEdit* RichEdit) {
  if (!RichEdit) return;
  plat::TMemoryStream S;
  RichEdit->GetLines()->SaveToStream(&S);
  LoadRichTextFromStream(&S);
}

void TCellInfo::SetRichText(const UnicodeString& Value) {
  TPooledRich Edit(FOwner);
  UseFont(Edit.Get(), GetFont());
  Edit->SetText(Value);
  AssignRich(Edit.Get());
}

void TCellInfo::PasteFromClipboard() {
  if (GetCellType() == ctRichEdit) {
    TPooledRich Edit(FOwner);
    Edit->Clear();
    Edit->PasteFromClipboard();
    AssignRich(Edit.Get());
    DrawSelf();
    return;
  }
  plat::TClipboard* Clip = plat::Clipboard();
  if (Clip->HasFormat(plat::CF_TEXT) || Clip->HasFormat(plat::CF_UNICODETEXT)) SetText(Clip->GetAsText());
}

// ---- Cell type ----

TCellType TCellInfo::GetCellType() const {
  return FData ? FData->CellType() : FOwner->GetDefaultCellType(GetRow(), FCol);
}

void TCellInfo::SetCellType(TCellType Value) {
  TCellType Old = GetCellType();
  if (Old == Value) return;
  CheckNil();
  if (!HideEditor()) return;
  Rec().SetCellType(Value);
  if (!FOwner->GetAssigning()) {
    if (Value == ctRichEdit) {
      // The rich text is made from the plain text in the cell's font.
      TPooledRich Edit(FOwner);
      UseFont(Edit.Get(), FFont ? FFont.get() : FOwner->GetFont());
      Edit->SetText(FText);
      AssignRich(Edit.Get());
    } else if (Old == ctRichEdit) {
      // Back to plain text: the rich text's characters become the text.
      UnicodeString Plain;
      {
        TPooledRich Edit(FOwner);
        AssignToRich(Edit.Get());
        Plain = Edit->GetText();
      }
      SetText(Plain);
      if (FRichStream) FRichStream->SetSize(0);
    }
  }
  DrawSelf();
}

// ---- Check box and list value ----

// A master field, else a body row's record, answers before the stored bit.
bool TCellInfo::GetChecked() const {
  bool Stored = FData && FData->Bool(TCellRec::bChecked);
  auto Read = [&](plat::TField* F) {
    if (F->GetDataType() == plat::ftBoolean) return F->GetAsBoolean();
    // The field's OnGetText may free the grid with this cell: its states
    // are read first.
    const UnicodeString Checked = GetValueChecked();
    if (Checked != GetValueUnChecked()) return FOwner->GetFieldText(F) == Checked;
    return Stored;
  };
  if (plat::TField* F = FOwner->MasterDBField(GetRow(), FCol)) return Read(F);
  if (const int Rec = FOwner->GetDBNo(GetRow(), FCol); Rec >= 0) {
    plat::TField* F = FOwner->Columns(FCol)->GetField();
    return FOwner->DataBinding().WithRecord(Rec, [&] { return Read(F); });
  }
  return Stored;
}

void TCellInfo::SetChecked(bool Value) {
  if (GetChecked() == Value || HeldDataCell()) return;
  Rec().SetBool(TCellRec::bChecked, Value);
  plat::TField* F = FOwner->MasterDBField(GetRow(), FCol);
  if (F && F->CanModify()) {
    EnsureEditing(F);
    if (F->GetDataType() != plat::ftBoolean && GetValueChecked() != GetValueUnChecked())
      FOwner->SetFieldText(F, Value ? GetValueChecked() : GetValueUnChecked());
    else
      F->SetAsBoolean(Value);
  }
  if (GetCellType() == ctCheckBox) {
    DrawSelf();
    FireChange();
  }
}

int TCellInfo::GetItemIndex() const {
  if (GetCellType() == ctCombo && FItems) return FItems->IndexOf(FText);
  return FData ? FData->FItemIndex : -1;
}

void TCellInfo::SetItemIndex(int Value) {
  // Nothing to choose from: no list is made for the cell.
  if (!FItems && (!Column().GetItems() || Column().GetItems()->GetCount() == 0)) return;
  TVeltStrings* Items = GetItems();
  if (Items->GetCount() == 0 || Value == GetItemIndex() || HeldDataCell()) return;
  int Stored = Value > Items->GetCount() - 1 ? Items->GetCount() - 1 : Value < 0 ? -1 : Value;
  Rec().FItemIndex = Stored;
  TCellType T = GetCellType();
  bool Assigning = FOwner->GetAssigning();
  if (T == ctCombo && !Assigning) {
    UnicodeString Text = Stored >= 0 ? Items->Get(Stored) : UnicodeString();
    // OnSetText may free this cell: what follows goes by the position.
    TCustomVeltGrid* Grid = FOwner;
    const int Row = GetRow(), Col = FCol;
    const TEventToken Token = Grid->EventToken();
    if (Grid->OnSetText) Grid->OnSetText(Grid, Row, Col, Text);
    TCellInfo* Self = Token.GridAlive() ? Grid->Queue().CellAfterEvent(Token, Row, Col) : nullptr;
    if (!Self) return;
    Self->WriteText(Text, twStore);
    plat::TField* F = Grid->MasterDBField(Row, Col);
    if (F && F->CanModify()) {
      EnsureEditing(F);
      Grid->SetFieldText(F, Text);
    }
    Self->DrawSelf();
    Grid->EditSession().EditorTakesText(Row, Col, Text);
    return;
  }
  if (T == ctCombo || T == ctRadioButton) {
    DrawSelf();
    if (T == ctRadioButton) FireChange();
  }
}

// ---- Name ----

const UnicodeString& TCellInfo::GetName() const { return FData ? FData->FName : EmptyText(); }

void TCellInfo::SetName(const UnicodeString& Value) {
  if (Value == GetName()) return;
  TNameList* Names = FOwner->GetNameList();
  if (!Value.empty()) {
    UnicodeString Key = plat::AnsiUpperCase(Value);
    void* Data = nullptr;
    if (Names->Find(Key, Data) && Data && *static_cast<TCellInfo**>(Data) != this) {
      if (!FLoading) {
        FOwner->MessageBox(plat::Format(SDuplicateCellName(), {Value}), SErrorCaption(), plat::MB_ICONINFORMATION);
        return;
      }
      (*static_cast<TCellInfo**>(Data))->SetName(UnicodeString());
    }
    if (!GetName().empty()) Names->Delete(plat::AnsiUpperCase(GetName()));
    auto* Block = static_cast<TCellInfo**>(std::malloc(sizeof(TCellInfo*)));
    *Block = this;
    if (!Names->Insert(Key, Block)) std::free(Block);  // a case variant of our own name
  } else {
    Names->Delete(plat::AnsiUpperCase(GetName()));
  }
  Rec().FName = Value;
}

// ---- Edit mask ----

// A bound field keeps the mask: the master field, else a body row's
// column field.
UnicodeString TCellInfo::GetMask() const {
  if (plat::TField* F = FOwner->MasterDBField(GetRow(), FCol)) return F->GetEditMask();
  if (FOwner->IsBodyDBCell(GetRow(), FCol)) return FOwner->Columns(FCol)->GetField()->GetEditMask();
  return FData ? FData->FMask : Column().GetMask();
}

void TCellInfo::SetMask(const UnicodeString& Value) {
  if (Value == GetMask()) return;
  plat::TField* F = FOwner->MasterDBField(GetRow(), FCol);
  if (!F && FOwner->IsBodyDBCell(GetRow(), FCol)) F = FOwner->Columns(FCol)->GetField();
  if (F) {
    F->SetEditMask(Value);
    return;
  }
  Rec().FMask = Value;
  FOwner->EditSession().EditorTakesMask(GetRow(), FCol, Value);
}

// ---- Value type and digits ----

TValueType TCellInfo::GetValueType() const { return FData ? FData->ValueType() : Column().GetValueType(); }

namespace {
// The stored text normalised for a value type; conversion failures read 0.
UnicodeString Normalised(const UnicodeString& Text, TValueType T) {
  switch (T) {
    case vtWord: {
      // Whole non-negative numbers: 12.7 -> 12; anything that is not a
      // run of digits before the first "." (so -3 or 1e5) -> empty.
      UnicodeString Whole = Text.substr(0, Text.find(u'.'));
      if (Whole.empty()) return UnicodeString();
      for (char16_t C : Whole)
        if (C < u'0' || C > u'9') return UnicodeString();
      return plat::IntToStr(plat::StrToInt64Def(Whole, 0));
    }
    case vtInteger: return plat::IntToStr(plat::StrToIntDef(Text, 0));
    case vtFloat:
    case vtCurrency: return plat::FloatToStr(plat::StrToFloatDef(Text, 0));
    case vtNegInt: {
      int V = plat::StrToIntDef(Text, 0);
      return plat::IntToStr(V >= 1 ? 0 : V);
    }
    case vtPosFloat: {
      double V = plat::StrToFloatDef(Text, 0);
      return plat::FloatToStr(V < 0 ? 0 : V);
    }
    case vtNegFloat: {
      double V = plat::StrToFloatDef(Text, 0);
      return plat::FloatToStr(V > 0 ? 0 : V);
    }
    default: return Text;
  }
}
}  // namespace

void TCellInfo::SetValueType(TValueType Value) {
  if (GetValueType() == Value) return;
  Rec().SetValueType(Value);
  if (!FText.empty() && !FOwner->GetAssigning() && !IsFormulaText(FText))
    WriteText(Normalised(FText, Value), twStore);
  DrawSelf();
}

int TCellInfo::GetDigits() const { return FData ? FData->Digits() : Column().GetDigits(); }

void TCellInfo::SetDigits(int Value) {
  CheckNil();
  if (Value < 0) Value = 0;
  if (Value == GetDigits()) return;
  Rec().SetDigits(Value);
  TValueType T = GetValueType();
  bool FloatLike = T == vtFloat || T == vtNegInt || T == vtPosFloat || T == vtNegFloat || T == vtCurrency;
  if (FloatLike && !IsFormulaText(FText)) {
    UnicodeString Fmt = u"%." + (Value == 0 ? UnicodeString() : plat::IntToStr(Value)) + u"f";
    WriteText(plat::Format(Fmt, {plat::StrToFloatDef(FText, 0)}), twStore);
  }
  DrawSelf();
}

}  // namespace velt
