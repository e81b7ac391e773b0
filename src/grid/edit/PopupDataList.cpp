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

// The inherited call comes first because PopupCreateParams replaces the extended and class styles
// outright; in the other order the base class could overwrite them.
void TPopupDataList::CreateParams(plat::TCreateParams& Params) {
  plat::TDBLookupListBox::CreateParams(Params);
  PopupCreateParams(Params);
}

void TPopupDataList::CreateWnd() {
  plat::TDBLookupListBox::CreateWnd();
  PopupAfterCreate(this);
  // The focus message goes straight to the default window procedure: the list's window acts as if
  // focused while the real keyboard focus stays where it was.
  plat::CallWindowProc(FDefWndProc, FHandle, plat::WM_SETFOCUS, 0, 0);
}

// Handles a left press itself and never passes it to the inherited Dispatch, which is why
// MouseDown is called by hand here.
void TPopupDataList::Dispatch(plat::TMessage& Message) {
  if (PopupMessage(Message)) return;
  if (Message.Msg == plat::WM_LBUTTONDOWN || Message.Msg == plat::WM_LBUTTONDBLCLK) {
    plat::TPoint P = plat::LParamToPoint(Message.LParam);
    const int Index = ItemAtPos(P, true);
    // A press below the last row finds no index and leaves the choice as it was.
    if (Index >= 0) SetItemIndex(Index);
    // With the mouse captured, a release outside the list still arrives here and reaches
    // OnMouseUp.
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

// The key fields of a lookup field in its own data set, one per lookup key
// field; empty when a name is no field (or the field itself), or the two
// lists differ in length.
std::vector<plat::TField*> KeyFieldsOf(plat::TField* Field) {
  plat::TDataSet* DS = Field ? Field->GetDataSet() : nullptr;
  if (!DS) return {};
  const std::vector<UnicodeString> Names = plat::SplitFieldNames(Field->GetKeyFields());
  // The two name lists pair up by position: "A;B" with "X;Y" gives two keys, while "A;B" with "X"
  // gives none, since B would have no counterpart.
  if (Names.empty() || Names.size() != plat::SplitFieldNames(Field->GetLookupKeyFields()).size()) return {};
  std::vector<plat::TField*> Keys;
  for (const UnicodeString& Name : Names) {
    plat::TField* Key = DS->FindField(Name);
    if (!Key || Key == Field) return {};
    Keys.push_back(Key);
  }
  return Keys;
}

// No keys at all counts as not modifiable, so callers that pass this test may use Keys.front()
// without another check.
bool AllModifiable(const std::vector<plat::TField*>& Keys) {
  if (Keys.empty()) return false;
  for (plat::TField* Key : Keys)
    if (!Key->CanModify()) return false;
  return true;
}

bool Editing(const plat::TDataSet* DS) {
  return DS && (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert);
}

UnicodeString ValueText(const plat::Variant& V) {
  if (V.IsNull() || V.IsEmpty()) return UnicodeString();
  try {
    return V.AsString();
  } catch (const plat::Exception&) {
    return UnicodeString();  // a key of no text (bytes): nothing to store
  }
}

}  // namespace

bool CanWriteKeys(plat::TField* Field) { return AllModifiable(KeyFieldsOf(Field)); }

// The master field wins over the body column. Master is reset first, so it is false both for a
// body field and for a nil result.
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
  if (!AllModifiable(KeyFieldsOf(F))) return nullptr;
  // The link has to be the one that feeds the field: the master link for a master cell, otherwise
  // the body link. WriteKey chooses the same way.
  plat::TDataLink* Link = Master ? static_cast<plat::TDataLink*>(Grid.DataBinding().GetMasterDataLink())
                                 : static_cast<plat::TDataLink*>(Grid.DataBinding().GetDataLink());
  if (!Link || !Link->GetActive() || Link->GetReadOnly() || Grid.DataBinding().RecordsReadOnly()) return nullptr;
  return F;
}

bool Fill(TCustomVeltGrid& Grid, int ARow, int ACol, plat::TDBLookupListBox* List, plat::TDataSource* Source,
          int Rows) {
  bool Master = false;
  plat::TField* Field = BoundField(Grid, ARow, ACol, Master);
  if (!Field || Field->GetFieldKind() != plat::fkLookup) return false;
  std::vector<plat::Variant> KeyValues;
  const std::vector<plat::TField*> Keys = KeyFieldsOf(Field);
  if (!Keys.empty()) {
    // A master cell gets -1 and is read from its data set's current record. A body cell may show
    // another record than the current one, so its keys are read inside WithRecord.
    const int Rec = Master ? -1 : Grid.GetDBNo(ARow, ACol);
    auto Read = [&] {
      for (plat::TField* Key : Keys) KeyValues.push_back(Key->GetValue());
    };
    if (Rec >= 0)
      Grid.DataBinding().WithRecord(Rec, [&] {
        Read();
        return 0;
      });
    else
      Read();
  }
  List->SetRowCount(Rows);
  // Data set, key field and list field are all set before the list source is attached, so the rows
  // are read with the right fields. The key values follow last, once the list has its rows.
  Source->SetDataSet(Field->GetLookupDataSet());
  List->SetKeyField(Field->GetLookupKeyFields());
  List->SetListField(Field->GetLookupResultField());
  // The result field's OnGetText runs for every row read and may free the
  // grid, and the list with it.
  const TEventToken Token = Grid.EventToken();
  List->SetListSource(Source);
  if (!Token.GridAlive()) return false;
  List->SetKeyValues(KeyValues);
  return true;
}

// The list is detached before the source drops its data set, so it does not follow the source
// through that change.
void Release(plat::TDBLookupListBox* List, plat::TDataSource* Source) {
  List->SetListSource(nullptr);
  Source->SetDataSet(nullptr);
}

std::vector<plat::Variant> KeyValues(plat::TDBLookupListBox* List) { return List->GetKeyValues(); }

// A Null part contributes an empty text but keeps its separator: 5 and Null give "5;", and a
// single Null gives an empty text.
UnicodeString KeyText(const std::vector<plat::Variant>& Keys) {
  UnicodeString Text;
  for (std::size_t I = 0; I < Keys.size(); ++I) {
    if (I > 0) Text += u";";
    Text += ValueText(Keys[I]);
  }
  return Text;
}

UnicodeString KeyText(plat::TDBLookupListBox* List) { return KeyText(List->GetKeyValues()); }

// With two key fields "5;7" gives "5" and "7", "5;" gives "5" and an empty text, and "5;7;9" fails
// with Keys left empty. With one key field "5;7" stays a single value, separator included.
bool KeysOfText(plat::TField* Field, const UnicodeString& Text, std::vector<plat::Variant>& Keys) {
  Keys.clear();
  if (Text.empty()) return true;
  const std::size_t Count = plat::SplitFieldNames(Field ? Field->GetKeyFields() : UnicodeString()).size();
  if (Count <= 1) {
    Keys.emplace_back(Text);
    return true;
  }
  std::size_t From = 0;
  for (;;) {
    const std::size_t At = Text.find(u';', From);
    Keys.emplace_back(Text.substr(From, At == UnicodeString::npos ? UnicodeString::npos : At - From));
    if (At == UnicodeString::npos) break;
    From = At + 1;
  }
  if (Keys.size() == Count) return true;
  Keys.clear();
  return false;
}

// The list's own values are preferred because text can lose digits or the type. Comparing texts
// first makes sure the list still stands on the key that was picked; if not, the text alone
// decides.
bool ChosenKeys(plat::TDBLookupListBox* List, plat::TField* Field, const UnicodeString& KeyText,
                std::vector<plat::Variant>& Keys) {
  if (List) {
    std::vector<plat::Variant> Listed = List->GetKeyValues();
    if (!Listed.empty() && lookuplist::KeyText(Listed) == KeyText) {
      Keys = std::move(Listed);
      return true;
    }
  }
  return KeysOfText(Field, KeyText, Keys);
}

// Finds the record by key and takes its text inside ReadRecord. An inactive lookup data set, an
// empty key or an unknown result field gives an empty text instead of an error.
UnicodeString ResultText(TCustomVeltGrid& Grid, plat::TField* Field, const std::vector<plat::Variant>& Keys) {
  plat::TDataSet* Lookup = Field ? Field->GetLookupDataSet() : nullptr;
  if (!Lookup || !Lookup->GetActive() || Keys.empty()) return UnicodeString();
  plat::TField* Result = Lookup->FindField(Field->GetLookupResultField());
  if (!Result) return UnicodeString();
  UnicodeString Text;
  try {
    const int Index = Lookup->LookupRecord(Field->GetLookupKeyFields(), Keys);
    Lookup->ReadRecord(Index, [&] { Text = Grid.GetFieldText(Result); });
  } catch (const plat::EDatabaseError&) {
    return UnicodeString();  // a lookup key field the lookup data set lacks
  }
  return Text;
}

UnicodeString ResultText(TCustomVeltGrid& Grid, plat::TField* Field, const UnicodeString& KeyText) {
  std::vector<plat::Variant> Keys;
  if (!KeysOfText(Field, KeyText, Keys)) return UnicodeString();
  return ResultText(Grid, Field, Keys);
}

// All conditions that can be tested up front are tested before the first field is touched, so a
// refused key leaves the record unchanged.
bool WriteKey(TCustomVeltGrid& Grid, int ARow, int ACol, const std::vector<plat::Variant>& KeyValues) {
  bool Master = false;
  plat::TField* Field = BoundField(Grid, ARow, ACol, Master);
  const std::vector<plat::TField*> Keys =
      Field && Field->GetFieldKind() == plat::fkLookup ? KeyFieldsOf(Field) : std::vector<plat::TField*>();
  if (!AllModifiable(Keys) || Grid.DataBinding().RecordsReadOnly()) return false;
  if (!KeyValues.empty() && KeyValues.size() != Keys.size()) return false;
  plat::TDataLink* Link = Master ? static_cast<plat::TDataLink*>(Grid.DataBinding().GetMasterDataLink())
                                 : static_cast<plat::TDataLink*>(Grid.DataBinding().GetDataLink());
  plat::TDataSet* DS = Keys.front()->GetDataSet();
  // The key fields must belong to the data set this link drives; otherwise putting the link into
  // edit state would not open the record being written.
  if (!Link || !Link->GetActive() || Link->GetReadOnly() || Link->GetDataSet() != DS) return false;
  plat::TDataSource* Source = Link->GetDataSource();
  // A data set not yet in edit or insert state is only put there when its source allows automatic
  // editing.
  if (!Editing(DS) && (!Source || !Source->GetAutoEdit())) return false;
  const TEventToken Token = Grid.EventToken();
  // Every key field takes its part of the chosen key (an empty key clears
  // them all). A key field's OnChange may free the grid, or close the data
  // set and free the key fields: the writing stops there.
  auto Write = [&] {
    for (std::size_t I = 0; I < Keys.size(); ++I) {
      if (I > 0 && (!Token.GridAlive() || !TGridDataBinding::FieldStands(Link, DS, Keys[I]))) return;
      const plat::Variant& V = KeyValues.empty() ? plat::Variant::MakeNull() : KeyValues[I];
      if (V.IsNull() || V.IsEmpty())
        Keys[I]->Clear();
      else if (V.VarType() == plat::varString)
        Keys[I]->SetAsString(V.AsString());
      else
        Keys[I]->SetValue(V);
    }
  };
  if (Master) {
    if (!Editing(DS)) {
      // The grid's own edit: its editing notice is held back.
      Grid.EditSession().SetEditChanging(true);
      try {
        Link->Edit();
      } catch (...) {
        // The flag must not stay set after a failed edit, but it may only be reset while the grid
        // that owns it still exists.
        if (Token.GridAlive()) Grid.EditSession().SetEditChanging(false);
        throw;
      }
      if (!Token.GridAlive()) return false;
      Grid.EditSession().SetEditChanging(false);
      // BeforeEdit or AfterEdit may have closed or freed the data set.
      if (!TGridDataBinding::FieldStands(Link, DS, Keys.front()) || !Editing(DS)) return false;
    }
    Write();
  } else {
    // The record the cell shows (another one than the current record is
    // posted at once).
    const int Rec = Grid.GetDBNo(ARow, ACol);
    if (Rec < 0) return false;
    Grid.DataBinding().WriteBodyField(Rec, Keys.front(), Write);
  }
  if (!Token.GridAlive()) return false;
  // LinkModified takes true for the body link, hence the negated Master.
  Grid.DataBinding().LinkModified(!Master) = false;
  return true;
}

bool WriteKey(TCustomVeltGrid& Grid, int ARow, int ACol, const UnicodeString& KeyText) {
  bool Master = false;
  plat::TField* Field = BoundField(Grid, ARow, ACol, Master);
  std::vector<plat::Variant> Keys;
  if (!Field || !KeysOfText(Field, KeyText, Keys)) return false;
  return WriteKey(Grid, ARow, ACol, Keys);
}

void SetLookupText(plat::TField* Field, const UnicodeString& Text) {
  const std::vector<plat::TField*> Keys = KeyFieldsOf(Field);
  // Outside edit or insert state the text is dropped silently; the exception further down is kept
  // for text that matches no record.
  if (!AllModifiable(Keys) || !Editing(Keys.front()->GetDataSet())) return;
  if (Text.empty()) {
    for (plat::TField* Key : Keys)
      if (!Key->IsNull()) Key->Clear();
    return;
  }
  plat::TDataSet* Lookup = Field->GetLookupDataSet();
  plat::TField* Result = Lookup && Lookup->GetActive() ? Lookup->FindField(Field->GetLookupResultField()) : nullptr;
  std::vector<plat::TField*> LookupKeys;
  if (Result)
    for (const UnicodeString& Name : plat::SplitFieldNames(Field->GetLookupKeyFields())) {
      plat::TField* K = Lookup->FindField(Name);
      if (!K) {
        // One missing lookup key field empties the whole list. Keys is not empty here, so the size
        // test below then fails, the search is skipped and the exception follows.
        LookupKeys.clear();
        break;
      }
      LookupKeys.push_back(K);
    }
  std::vector<plat::Variant> Found;
  if (LookupKeys.size() == Keys.size()) {
    const int Count = Lookup->GetRecordCount();
    // Records are tried in order and the first exact match ends the search: if records 2 and 5
    // show the same text, the key of record 2 is stored.
    for (int I = 0; I < Count && Found.empty(); ++I)
      Lookup->ReadRecord(I, [&] {
        if (TGridDataBinding::GetFieldText(Result) != Text) return;
        for (plat::TField* K : LookupKeys) Found.push_back(K->GetValue());
      });
  }
  if (Found.empty())
    throw plat::EDatabaseError(u"'" + Text + u"' is not a valid value for field '" + Field->GetFieldName() + u"'");
  for (std::size_t I = 0; I < Keys.size(); ++I) Keys[I]->SetValue(Found[I]);
}

}  // namespace lookuplist

}  // namespace velt
