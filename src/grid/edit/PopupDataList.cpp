#include "grid/edit/PopupDataList.h"

#include <utility>

#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridDataBinding.h"
#include "grid/data/GridDataLink.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/PopupListbox.h"

namespace velt {

using plat::UnicodeString;

TPopupDataList::TPopupDataList(plat::TComponent* AOwner) : plat::TDBLookupListBox(AOwner) {}

TPopupDataList* TPopupDataList::Make(plat::TComponent* Owner, plat::TWinControl* Parent, plat::TMouseEvent OnRelease) {
  auto* List = new TPopupDataList(Owner);
  List->SetVisible(false);
  List->SetParent(Parent);
  List->OnMouseUp = std::move(OnRelease);
  List->SetIntegralHeight(true);
  return List;
}

void TPopupDataList::CreateParams(plat::TCreateParams& Params) {
  plat::TDBLookupListBox::CreateParams(Params);
  PopupCreateParams(Params);
}

void TPopupDataList::CreateWnd() {
  plat::TDBLookupListBox::CreateWnd();
  PopupAfterCreate(this);
  plat::CallWindowProc(FDefWndProc, FHandle, plat::WM_SETFOCUS, 0, 0);
}

void TPopupDataList::Dispatch(plat::TMessage& Message) {
  if (PopupMessage(Message)) return;
  if (Message.Msg == plat::WM_LBUTTONDOWN || Message.Msg == plat::WM_LBUTTONDBLCLK) {
    plat::TPoint P = plat::LParamToPoint(Message.LParam);
    const int Index = ItemAtPos(P, true);
    if (Index >= 0) SetItemIndex(Index);
    plat::SetCapture(GetHandle());
    MouseDown(plat::mbLeft, plat::KeysToShiftState(Message.WParam), P.X, P.Y);
    return;
  }
  plat::TDBLookupListBox::Dispatch(Message);
}

void TPopupDataList::MouseMove(plat::TShiftState Shift, int X, int Y) {
  // A drag from the button into the list follows the mouse.
  if (Shift.Contains(plat::ssLeft)) {
    const int Index = ItemAtPos(plat::TPoint(X, Y), true);
    if (Index >= 0 && Index != GetItemIndex()) SetItemIndex(Index);
  }
  plat::TDBLookupListBox::MouseMove(Shift, X, Y);
}

namespace lookuplist {

namespace {

plat::TField* KeyFieldOf(plat::TField* Field) {
  plat::TDataSet* DS = Field ? Field->GetDataSet() : nullptr;
  return DS ? DS->FindField(Field->GetKeyFields()) : nullptr;
}

bool Editing(const plat::TDataSet* DS) {
  return DS && (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert);
}

}  // namespace

plat::TField* BoundField(TCustomVeltGrid& Grid, int ARow, int ACol, bool& Master) {
  Master = false;
  if (Grid.ErrorRowCol(ARow, ACol)) return nullptr;
  if (plat::TField* F = Grid.MasterDBField(ARow, ACol)) {
    Master = true;
    return F;
  }
  if (Grid.IsBodyDBCell(ARow, ACol))
    if (TVeltColumn* Column = Grid.Columns(ACol)) return Column->GetField();
  return nullptr;
}

plat::TField* ListField(TCustomVeltGrid& Grid, int ARow, int ACol) {
  bool Master = false;
  plat::TField* F = BoundField(Grid, ARow, ACol, Master);
  if (!F || F->GetFieldKind() != plat::fkLookup || F->GetReadOnly()) return nullptr;
  plat::TField* Key = KeyFieldOf(F);
  if (!Key || !Key->CanModify()) return nullptr;
  plat::TDataLink* Link = Master ? static_cast<plat::TDataLink*>(Grid.GetMasterDataLink())
                                 : static_cast<plat::TDataLink*>(Grid.GetDataLink());
  if (!Link || !Link->GetActive() || Link->GetReadOnly() || Grid.DataBinding().RecordsReadOnly()) return nullptr;
  return F;
}

bool Fill(TCustomVeltGrid& Grid, int ARow, int ACol, plat::TDBLookupListBox* List, plat::TDataSource* Source,
          int Rows) {
  bool Master = false;
  plat::TField* Field = BoundField(Grid, ARow, ACol, Master);
  if (!Field || Field->GetFieldKind() != plat::fkLookup) return false;
  plat::TField* Key = KeyFieldOf(Field);
  plat::Variant KeyValue = plat::Variant::MakeNull();
  if (Key) {
    const int Rec = Master ? -1 : Grid.GetDBNo(ARow, ACol);
    KeyValue = Rec >= 0 ? Grid.WithRecord(Rec, [&] { return Key->GetValue(); }) : Key->GetValue();
  }
  List->SetRowCount(Rows);
  Source->SetDataSet(Field->GetLookupDataSet());
  List->SetKeyField(Field->GetLookupKeyFields());
  List->SetListField(Field->GetLookupResultField());
  List->SetListSource(Source);
  List->SetKeyValue(KeyValue);
  return true;
}

void Release(plat::TDBLookupListBox* List, plat::TDataSource* Source) {
  List->SetListSource(nullptr);
  Source->SetDataSet(nullptr);
}

UnicodeString KeyText(plat::TDBLookupListBox* List) {
  const plat::Variant Key = List->GetKeyValue();
  if (Key.IsNull() || Key.IsEmpty()) return UnicodeString();
  try {
    return Key.AsString();
  } catch (const plat::Exception&) {
    return UnicodeString();  // a key of no text (bytes): nothing to store
  }
}

plat::Variant ChosenKey(plat::TDBLookupListBox* List, const UnicodeString& KeyText) {
  if (List) {
    const plat::Variant Key = List->GetKeyValue();
    if (!Key.IsNull() && !Key.IsEmpty() && lookuplist::KeyText(List) == KeyText) return Key;
  }
  return KeyText.empty() ? plat::Variant::MakeNull() : plat::Variant(KeyText);
}

UnicodeString ResultText(TCustomVeltGrid& Grid, plat::TField* Field, const plat::Variant& Key) {
  plat::TDataSet* Lookup = Field ? Field->GetLookupDataSet() : nullptr;
  if (!Lookup || !Lookup->GetActive() || Key.IsNull() || Key.IsEmpty()) return UnicodeString();
  plat::TField* Result = Lookup->FindField(Field->GetLookupResultField());
  if (!Result) return UnicodeString();
  UnicodeString Text;
  try {
    const int Index = Lookup->LookupRecord(Field->GetLookupKeyFields(), {Key});
    Lookup->ReadRecord(Index, [&] { Text = Grid.GetFieldText(Result); });
  } catch (const plat::EDatabaseError&) {
    return UnicodeString();  // a lookup key field the lookup data set lacks
  }
  return Text;
}

bool WriteKey(TCustomVeltGrid& Grid, int ARow, int ACol, const plat::Variant& KeyValue) {
  bool Master = false;
  plat::TField* Field = BoundField(Grid, ARow, ACol, Master);
  plat::TField* Key = Field && Field->GetFieldKind() == plat::fkLookup ? KeyFieldOf(Field) : nullptr;
  if (!Key || !Key->CanModify() || Grid.DataBinding().RecordsReadOnly()) return false;
  plat::TDataLink* Link = Master ? static_cast<plat::TDataLink*>(Grid.GetMasterDataLink())
                                 : static_cast<plat::TDataLink*>(Grid.GetDataLink());
  plat::TDataSet* DS = Key->GetDataSet();
  if (!Link || !Link->GetActive() || Link->GetReadOnly() || Link->GetDataSet() != DS) return false;
  plat::TDataSource* Source = Link->GetDataSource();
  if (!Editing(DS) && (!Source || !Source->GetAutoEdit())) return false;
  auto Write = [&] {
    if (KeyValue.IsNull() || KeyValue.IsEmpty())
      Key->Clear();
    else if (KeyValue.VarType() == plat::varString)
      Key->SetAsString(KeyValue.AsString());
    else
      Key->SetValue(KeyValue);
  };
  const TEventToken Token = Grid.EventToken();
  if (Master) {
    if (!Editing(DS)) {
      // The grid's own edit: its editing notice is held back.
      Grid.EditSession().SetEditChanging(true);
      try {
        Link->Edit();
      } catch (...) {
        if (Token.GridAlive()) Grid.EditSession().SetEditChanging(false);
        throw;
      }
      if (!Token.GridAlive()) return false;
      Grid.EditSession().SetEditChanging(false);
      if (!Editing(DS)) return false;
    }
    Write();
  } else {
    // The record the cell shows (another one than the current record is
    // posted at once).
    const int Rec = Grid.GetDBNo(ARow, ACol);
    if (Rec < 0) return false;
    Grid.DataBinding().WriteBodyField(Rec, Key, Write);
  }
  if (!Token.GridAlive()) return false;
  Grid.DataBinding().LinkModified(!Master) = false;
  return true;
}

void SetLookupText(plat::TField* Field, const UnicodeString& Text) {
  plat::TField* Key = KeyFieldOf(Field);
  if (!Key || !Key->CanModify() || !Editing(Key->GetDataSet())) return;
  if (Text.empty()) {
    if (!Key->IsNull()) Key->Clear();
    return;
  }
  plat::TDataSet* Lookup = Field->GetLookupDataSet();
  plat::TField* Result = Lookup && Lookup->GetActive() ? Lookup->FindField(Field->GetLookupResultField()) : nullptr;
  const std::vector<UnicodeString> Names = plat::SplitFieldNames(Field->GetLookupKeyFields());
  plat::TField* LookupKey = Result && Names.size() == 1 ? Lookup->FindField(Names[0]) : nullptr;
  plat::Variant Found = plat::Variant::MakeNull();
  if (LookupKey) {
    const int Count = Lookup->GetRecordCount();
    for (int I = 0; I < Count && Found.IsNull(); ++I)
      Lookup->ReadRecord(I, [&] {
        if (TGridDataBinding::GetFieldText(Result) == Text) Found = LookupKey->GetValue();
      });
  }
  if (Found.IsNull())
    throw plat::EDatabaseError(u"'" + Text + u"' is not a valid value for field '" + Field->GetFieldName() + u"'");
  Key->SetValue(Found);
}

}  // namespace lookuplist

}  // namespace velt
