// The object inspector: rows, values, selection, committing and the
// editor's events. Painting, scrolling, the mouse and the drop-down are in
// InspectorView.cpp.

#include "designer/Inspector.h"

#include <algorithm>
#include <utility>

#include "designer/DesignerGlyphs.h"
#include "designer/InspectorColors.h"
#include "designer/popuplb.h"
#include "controls/VeltDialogs.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

namespace {

// Shared failure path of the three parsers below. The text "abc" with "integer value" gives the
// message 'abc' is not a valid integer value. EditDblClick catches this exception type for rows
// whose text does not parse.
[[noreturn]] void NotANumber(const UnicodeString& Text, const char16_t* What) {
  throw EConvertError(u"'" + Text + u"' is not a valid " + What);
}

int IntOfText(const UnicodeString& Text) {
  int Value = 0;
  if (!TryStrToInt(Text, Value)) NotANumber(Text, u"integer value");
  return Value;
}

double FloatOfText(const UnicodeString& Text) {
  double Value = 0;
  if (!TryStrToFloat(Text, Value)) NotANumber(Text, u"floating point value");
  return Value;
}

// "True", "False", or a number (non-zero true); anything else raises.
bool BooleanOfText(const UnicodeString& Text) {
  if (SameText(Text, u"True")) return true;
  if (SameText(Text, u"False")) return false;
  Int64 Value = 0;
  if (!TryStrToInt64(Text, Value)) NotANumber(Text, u"boolean value");
  return Value != 0;
}

}  // namespace

// ============================================================================
// TProp

TProp::TProp(const Variant& Value, TDataTypes ADataType, TStrings* AEnum, const TEnumValues& AEnumValues,
             TNotifyEvent AEditor, const Variant& ADefaultVal, TSetsState AState)
    : DataType(ADataType), Editor(std::move(AEditor)), Enum(AEnum), EnumValues(AEnumValues), State(AState) {
  // SetValue reads DataType, Enum and EnumValues, so it has to run after the member initialisers.
  // If it raises, construction is abandoned, so a bad value cannot leave a half-made row in the
  // inspector.
  SetValue(Value);
  DefaultVal = ADefaultVal;
}

TProp::~TProp() { EnumValues.reset(); }

// The order of the tests is the priority of the kinds. A row with both dtString and dtInteger
// returns its text unparsed, and an enumeration without values returns before the code further
// down dereferences EnumValues.
Variant TProp::GetValue() const {
  if (DataType.Contains(dtString)) return Variant(Text);
  if (DataType.Contains(dtEnum) && IsEnumNull()) return Variant(Text);
  if (DataType.Contains(dtInteger)) return Variant(IntOfText(Text));
  if (DataType.Contains(dtFloat)) return Variant(FloatOfText(Text));
  if (DataType.Contains(dtBoolean)) return Variant(Text.empty() ? false : BooleanOfText(Text));
  if (DataType.Contains(dtColor)) return Variant(static_cast<int>(ColorOfText(Text)));
  if (DataType.Contains(dtEnum)) {
    // With the names Left and Right standing for 0 and 2, the text "Right" is found at index 1 and
    // yields 2. A text that is not in the list, such as "7", falls through to the integer parse
    // and yields 7.
    const int I = Enum ? Enum->IndexOf(Text) : -1;
    if (I >= 0 && I < static_cast<int>(EnumValues->size())) return (*EnumValues)[static_cast<std::size_t>(I)];
    return Variant(IntOfText(Text));
  }
  return Null();
}

// The new text is built in a local and stored last, so a conversion that raises leaves the row
// unchanged. Plain integer rows have no branch here: their text is stored unchecked, and a bad one
// raises later, in GetValue.
void TProp::SetValue(const Variant& Value) {
  UnicodeString T = VarToStr(Value);
  if (!T.empty()) {
    if (DataType.Contains(dtFloat)) {
      T = FloatToStrF(FloatOfText(T), ffFixed, 4, 2);
    } else if (DataType.Contains(dtBoolean)) {
      T = BooleanOfText(T) ? u"True" : u"False";
    } else if (DataType.Contains(dtColor)) {
      // The incoming value has to read as an integer here; colour names are accepted in the other
      // direction, by GetValue. A value of 0x123456 without a name in the table is stored as
      // "$123456".
      const int V = IntOfText(T);
      const UnicodeString Name = ColorNameOf(V);
      T = !Name.empty() ? Name : u"$" + IntToHex(V, 6);
    } else if (DataType.Contains(dtEnum) && !IsEnumNull()) {
      const int V = IntOfText(T);
      if (Enum)
        for (int I = 0; I < Enum->GetCount() && I < static_cast<int>(EnumValues->size()); ++I) {
          // The loop runs on after a match, which is why the last of several names with the same
          // value wins. Null and empty entries are skipped before the comparison.
          const Variant& E = (*EnumValues)[static_cast<std::size_t>(I)];
          if (!E.IsNull() && !E.IsEmpty() && VarCompareValue(E, Variant(V)) == vrEqual) T = Enum->Get(I);
        }
    }
  }
  Text = T;
}

// ============================================================================
// TEditex and TPaintBox

TEditex::TEditex(TComponent* AOwner) : TEdit(AOwner) {}

// FOwner stays null until the inspector's constructor assigns it, hence the test. The message
// still goes on to the base class, so closing the list does not replace the edit's own handling.
void TEditex::Dispatch(TMessage& Message) {
  // The inspector closes its list on a cancel-mode message from any other
  // control.
  if (Message.Msg == CM_CANCELMODE && FOwner) FOwner->CancelMode(reinterpret_cast<TControl*>(Message.LParam));
  TEdit::Dispatch(Message);
}

void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

// ============================================================================
// TInspector: construction

TInspector::TInspector(TComponent* AOwner)
    : TCustomControl(AOwner),
      FItems(std::make_unique<TStringList>()),
      FDisplayItems(std::make_unique<TStringList>()) {
  RegisterDesignerGlyphs();
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  FColor = clBtnFace;
  FParentColor = false;
  FWidth = 200;
  FHeight = 300;
  // Grow goes back to this height, so it has to be taken after FHeight is set.
  DefHeight = FHeight;
  SetDoubleBuffered(true);
  SetTabStop(true);

  Edit1 = new TEditex(this);
  Edit1->FOwner = this;
  Edit1->SetBorderStyle(bsNone);
  Edit1->SetAutoSize(false);
  Edit1->SetVisible(false);
  Edit1->SetParent(this);
  Edit1->OnDblClick = [this](TObject* S) { EditDblClick(S); };
  Edit1->OnKeyDown = [this](TObject* S, WORD& K, TShiftState Sh) { EditKeyDown(S, K, Sh); };
  Edit1->OnKeyPress = [this](TObject* S, WideChar& K) { EditKeyPress(S, K); };
  Edit1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    EditMouseDown(S, B, Sh, X, Y);
  };
  Edit1->OnExit = [this](TObject* S) { EditExit(S); };
  Edit1->OnMouseWheelDown = [this](TObject*, TShiftState, TPoint, bool& Handled) { EditWheel(true, Handled); };
  Edit1->OnMouseWheelUp = [this](TObject*, TShiftState, TPoint, bool& Handled) { EditWheel(false, Handled); };

  EditPanel = new TPanel(this);
  EditPanel->SetBevelOuter(bvNone);
  EditPanel->SetBounds(0, 0, 14, 14);
  EditPanel->SetVisible(false);
  EditPanel->SetParent(this);
  EditBtn = new TSpeedButton(this);
  EditBtn->SetBounds(0, 0, 14, 14);
  EditBtn->GetGlyph()->LoadFromResourceName(HInstance, u"Dot");
  EditBtn->SetMargin(0);
  EditBtn->SetParent(EditPanel);
  EditBtn->OnClick = [this](TObject* S) { EditBtnClick(S); };

  ComboPanel = new TPanel(this);
  ComboPanel->SetBevelOuter(bvNone);
  ComboPanel->SetBounds(0, 0, 14, 14);
  ComboPanel->SetVisible(false);
  ComboPanel->SetParent(this);
  ComboBtn = new TSpeedButton(this);
  ComboBtn->SetBounds(0, 0, 14, 14);
  ComboBtn->GetGlyph()->LoadFromResourceName(HInstance, u"DropDownArrow");
  ComboBtn->SetMargin(0);
  ComboBtn->SetParent(ComboPanel);
  // The drop-down button acts on the press, while the ellipsis button above acts on the completed
  // click.
  ComboBtn->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    ComboBtnMouseDown(S, B, Sh, X, Y);
  };

  // The list has no component owner, so the unique_ptr alone decides when it goes. Its parent is
  // Edit1, and the destructor resets the list while Edit1 still exists.
  LB1 = std::make_unique<TPopupListBox>(nullptr);
  LB1->SetVisible(false);
  LB1->SetParent(Edit1);
  LB1->OnClick = [this](TObject* S) { ListClick(S); };

  bmpExpand = std::make_unique<TBitmap>();
  bmpExpand->LoadFromResourceName(HInstance, u"Expand");
  bmpClose = std::make_unique<TBitmap>();
  bmpClose->LoadFromResourceName(HInstance, u"Close");
  bmpLine = std::make_unique<TBitmap>();
  bmpLine->LoadFromResourceName(HInstance, u"Line");
  FLineBmp = std::make_unique<TBitmap>();
}

TInspector::~TInspector() {
  // Sets csDestroying, which makes Deactivate return at once, so a focus change during teardown
  // cannot commit an edit.
  Destroying();
  // Nothing the editor does while it goes reaches the owner any more.
  OnModify = nullptr;
  Edit1->OnExit = nullptr;
  // The list lives outside the control's children: it goes first.
  LB1.reset();
  // The string list does not free its objects. Each place that drops rows therefore deletes the
  // TProp objects itself before it clears or deletes the entries.
  for (int I = 0; I < FItems->GetCount(); ++I) delete FItems->GetObject(I);
  FItems->Clear();
  FDisplayItems->Clear();
}

void TInspector::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_TABSTOP | WS_VSCROLL;
  // Windows sends double-click messages only to window classes that have this style.
  Params.WindowClassStyle |= CS_DBLCLKS;
  // One frame or the other: the sunken client edge replaces the plain border, and setting both
  // would draw two frames.
  if (NewStyleControls && GetCtl3D()) {
    Params.Style &= ~WS_BORDER;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  } else {
    Params.Style |= WS_BORDER;
  }
}

// ============================================================================
// Rows

TProp* TInspector::MakeRow(const Variant& Value, TDataTypes DataType, TStrings* Enum, const TEnumValues& EnumValues,
                           TNotifyEvent Editor, const Variant& DefaultVal, TSetsState State) {
  return new TProp(Value, DataType, Enum, EnumValues, std::move(Editor), DefaultVal, State);
}

void TInspector::AfterRowsChanged() {
  // Inside an update block the work is left to EndUpdate, so filling many rows costs one range
  // update instead of one per row.
  if (FUpdateCount > 0) return;
  // While BusyFlag is set Deactivate does nothing, so no commit can start from within the range
  // update. The flag is cleared on the exception path too; left set, it would block later commits
  // through Deactivate.
  BusyFlag = true;
  try {
    UpdateScrollRange();
  } catch (...) {
    BusyFlag = false;
    throw;
  }
  BusyFlag = false;
  Invalidate();
}

void TInspector::AddProperty(const UnicodeString& Name, const Variant& Value, TDataTypes DataType, TStrings* Enum,
                             const TEnumValues& EnumValues, TNotifyEvent Editor, const Variant& DefaultVal,
                             TSetsState State, const UnicodeString& Caption) {
  // The token is shared and outlives the control. Deactivate may run OnModify, whose handler may
  // free the inspector; after that the token reads false and no member may be touched. The other
  // methods that run handlers use it the same way.
  auto alive = AliveToken();
  Deactivate();
  if (!*alive) return;
  std::unique_ptr<TProp> Row(MakeRow(Value, DataType, Enum, EnumValues, std::move(Editor), DefaultVal, State));
  FDisplayItems->Add(Caption.empty() ? Name : Caption);
  FItems->AddObject(Name, Row.release());
  AfterRowsChanged();
}

void TInspector::InsertProperty(int Index, const UnicodeString& Name, const Variant& Value, TDataTypes DataType,
                                TStrings* Enum, const TEnumValues& EnumValues, TNotifyEvent Editor,
                                const Variant& DefaultVal, TSetsState State, const UnicodeString& Caption) {
  if (Index < 0) return;
  // Past the end: appended.
  Index = std::min(Index, GetCount());
  // The row is made before the selection or the lists are touched, so a value that its kinds
  // cannot take raises with nothing changed.
  std::unique_ptr<TProp> Row(MakeRow(Value, DataType, Enum, EnumValues, std::move(Editor), DefaultVal, State));
  // The row to insert before and the selected row, known by what they are:
  // committing the open edit runs the owner's handler, which may change
  // the rows.
  const TRowRef Before = RefOf(Index);
  const TRowRef Selected = RefOf(FItemIndex);
  // A selected row at or after the insertion point shifts down by one. With row 5 selected and an
  // insertion at 2, the selection is dropped first and FindRow later finds the same row at 6.
  const bool Moves = FItemIndex >= Index;
  auto alive = AliveToken();
  if (Moves) SetItemIndex(-1);
  if (!*alive) return;
  // Covers a selection before Index, which was not left above and may still hold an open edit.
  Deactivate();
  if (!*alive) return;
  // When appending there is no row to insert before, so FindRow returns -1 and Index stays as it
  // was. The clamp that follows matters if the handler removed rows in the meantime.
  if (const int Now = FindRow(Before); Now >= 0) Index = Now;
  Index = std::min(Index, GetCount());
  FDisplayItems->Insert(Index, Caption.empty() ? Name : Caption);
  // The pointer is released only after the list has taken it, so a failed insertion still frees
  // the row.
  FItems->InsertObject(Index, Name, Row.get());
  Row.release();
  AfterRowsChanged();
  if (Moves) {
    const int Again = FindRow(Selected);
    SetItemIndex(Again >= 0 ? Again : Index + 1);
  }
}

void TInspector::RemoveItem(int Index) {
  if (Index < 0 || Index >= GetCount()) return;
  // The row to remove and the selected row, known by what they are: the
  // selection is left first, which commits an open edit and runs the
  // owner's handler, and that may change the rows.
  const TRowRef Target = RefOf(Index);
  const TRowRef Selected = RefOf(FItemIndex);
  const bool Leaves = FItemIndex >= Index;
  auto alive = AliveToken();
  if (Leaves) SetItemIndex(-1);
  if (!*alive) return;
  // The index passed in may be stale after the commit, so the target is looked up again before
  // anything is deleted.
  Index = FindRow(Target);
  if (Index < 0) {
    // The handler removed it already.
    if (Leaves) {
      const int Again = FindRow(Selected);
      SetItemIndex(Again >= 0 ? Again : 0);
    }
    return;
  }
  delete FItems->GetObject(Index);
  FItems->Delete(Index);
  FDisplayItems->Delete(Index);
  BusyFlag = true;
  UpdateScrollRange();
  BusyFlag = false;
  Invalidate();
  if (!Leaves) return;
  // A selection after the row stays on its row; a removed selected row
  // gives way to the row now at its index (the last row when it was the
  // last).
  const int Again = Selected.Row == Target.Row ? -1 : FindRow(Selected);
  // Removing the last of five rows, index 4, leaves four, so row 3 is selected. Removing the only
  // row gives -1; SetItemIndex then returns early, and the selection was already cleared above.
  SetItemIndex(Again >= 0 ? Again : std::min(Index, GetCount() - 1));
}

// An edit in progress is dropped, not committed, because its row goes away. LastProp is kept, so
// when the owner refills the list, ItemsChanged can return to the row of the same name.
void TInspector::ClearProperties() {
  HidePopup();
  for (int I = 0; I < FItems->GetCount(); ++I) delete FItems->GetObject(I);
  FItems->Clear();
  FDisplayItems->Clear();
  Edit1->SetVisible(false);
  EditPanel->SetVisible(false);
  ComboPanel->SetVisible(false);
  FItemIndex = -1;
  UpdateScrollRange();
  if (FUpdateCount == 0) Invalidate();
}

void TInspector::SetItems(TStrings* Value) {
  auto alive = AliveToken();
  HidePopup();
  SetItemIndex(-1);  // commits an open edit
  if (!*alive) return;
  // The copies are made before the old rows go: the list given may be this
  // inspector's own.
  std::vector<std::pair<UnicodeString, std::unique_ptr<TProp>>> Copies;
  if (Value)
    for (int I = 0; I < Value->GetCount(); ++I) {
      // An entry whose object is missing or is not a TProp gives null here and becomes an empty
      // text row. Real rows are copied as they stand, without normalising their text again.
      auto* Source = dynamic_cast<TProp*>(Value->GetObject(I));
      Copies.emplace_back(Value->Get(I), Source ? std::make_unique<TProp>(*Source)
                                                : std::make_unique<TProp>(Variant(), TDataTypes{dtString}, nullptr,
                                                                          std::nullopt, nullptr,
                                                                          Variant(UnicodeString()), ssOpen));
    }
  for (int I = 0; I < FItems->GetCount(); ++I) delete FItems->GetObject(I);
  FItems->Clear();
  FDisplayItems->Clear();
  for (auto& [Name, Row] : Copies) {
    FDisplayItems->Add(Name);
    FItems->AddObject(Name, Row.get());
    Row.release();
  }
  UpdateScrollRange();
  Invalidate();
  SetItemIndex(0);
}

TProp* TInspector::GetProp(int Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  // The cast is unchecked: it relies on each object in FItems being a TProp, as the methods that
  // add rows here ensure.
  return static_cast<TProp*>(FItems->GetObject(Index));
}

TProp* TInspector::CurItem() const { return FItemIndex < 0 ? nullptr : GetProp(FItemIndex); }

// Only the stored name is trimmed, so a row named "  Left" is found by "left" but not by "  Left".
// Callers that hold a raw row name trim it first. Of several equal names the first wins.
int TInspector::IndexOfName(const UnicodeString& Name) const {
  for (int I = 0; I < GetCount(); ++I)
    if (SameText(Trim(FItems->Get(I)), Name)) return I;
  return -1;
}

TInspector::TRowRef TInspector::RefOf(int Index) const {
  TProp* P = GetProp(Index);
  return P ? TRowRef{P, FItems->Get(Index)} : TRowRef{};
}

int TInspector::FindRow(const TRowRef& Ref) const {
  if (!Ref.Row) return -1;
  // The row object itself while it still carries its name; a row of that
  // name when the rows were built anew.
  const int Count = GetCount();
  // Ref.Row may point to a freed row, so it is compared and not dereferenced. The name test keeps
  // a new row that happens to sit at the old address from being taken for the old one.
  for (int I = 0; I < Count; ++I)
    if (FItems->GetObject(I) == Ref.Row && FItems->Get(I) == Ref.Name) return I;
  for (int I = 0; I < Count; ++I)
    if (FItems->Get(I) == Ref.Name) return I;
  return -1;
}

// ============================================================================
// Values

Variant TInspector::GetPropValue(int Index) const {
  TProp* P = GetProp(Index);
  return P ? P->GetValue() : Null();
}

Variant TInspector::GetPropValueByName(const UnicodeString& Name) const {
  const int I = IndexOfName(Name);
  return I < 0 ? Null() : GetPropValue(I);
}

void TInspector::SetPropValue(int Index, const Variant& Value) {
  TProp* P = GetProp(Index);
  if (!P) return;
  P->SetValue(Value);
  if (Index == FItemIndex && Edit1->GetVisible()) {
    // The editor has to follow the new value, or it would go on showing the old one. Clearing the
    // modified flag keeps a later change of selection from committing this text as if the user had
    // typed it.
    Edit1->SetText(P->Text);
    Edit1->FOldText = P->Text;
    Edit1->SetModified(false);
  }
  InvalidateRow(Index);
}

void TInspector::SetPropValueByName(const UnicodeString& Name, const Variant& Value) {
  const int I = IndexOfName(Name);
  if (I >= 0) SetPropValue(I, Value);
}

UnicodeString TInspector::GetItemValue(int Index) const {
  TProp* P = GetProp(Index);
  return P ? P->Text : UnicodeString();
}

// The commit path: store the text, run OnModify, then reselect. FUpdating blocks a nested commit
// started by the handler. The text is stored before the call so that the handler can read the new
// value through GetPropValue.
void TInspector::SetItemValue(const UnicodeString& Value) {
  if (HideProperties || FUpdating) return;
  TProp* P = CurItem();
  if (!P) return;
  auto alive = AliveToken();
  FUpdating = true;
  const UnicodeString Previous = P->Text;
  // The name is copied because the handler may free the row; from here on the row is found by this
  // copy and not through P.
  const UnicodeString Name = FItems->Get(FItemIndex);
  P->Text = Value;
  int Index = FItemIndex;
  // Makes SetItemIndex return at once, so a handler that rebuilds the rows and ends an update
  // block does not move the selection halfway through the commit.
  BusyFlag1 = true;
  try {
    if (OnModify) OnModify(Index);
  } catch (...) {
    // The handler refused the text: the row gets its text back (the row
    // of that name, should the handler have rebuilt the rows).
    if (!*alive) return;
    const int Same = GetProp(Index) && FItems->Get(Index) == Name ? Index : IndexOfName(Trim(Name));
    if (TProp* Q = GetProp(Same)) Q->Text = Previous;
  }
  if (!*alive) return;
  // Reloads the editor from the row, so the user sees the text as the handler left it, for
  // instance normalised through SetPropValue or put back after a refusal.
  ItemsChanged();
  // The row that was edited stays selected, found by its name: the handler
  // may have rebuilt the rows in another order.
  if (const int ByName = IndexOfName(Trim(Name)); ByName >= 0) Index = ByName;
  if (Index >= GetCount()) Index = 0;
  // Both flags have to be cleared before the final SetItemIndex, which would otherwise return
  // without selecting.
  BusyFlag1 = false;
  FUpdating = false;
  SetItemIndex(Index);
}

// ============================================================================
// Selection

void TInspector::SetItemIndex(int Index) {
  if (BusyFlag1) return;
  // With no rows the range is -1 to -1, which is still valid for clamp, and the next line then
  // leaves everything as it is.
  Index = std::clamp(Index, -1, GetCount() - 1);
  if (GetCount() == 0) return;
  auto alive = AliveToken();
  // A modified edit of the row left is committed first. The owner's
  // handler may change the rows: the row to select is found again.
  if (FItemIndex >= 0 && Edit1->GetModified() && CurItem()) {
    // The target is remembered before the commit. If the user moves from row 1 to row 4 and the
    // handler inserts two rows between them, FindRow returns 6 and the intended row is selected.
    const TRowRef Target = RefOf(Index);
    // An emptied editor is acceptable for text rows only; other kinds get back the text they had
    // when the row was selected.
    if (Edit1->GetText().empty() && !CurItem()->DataType.Contains(dtString)) Edit1->SetText(Edit1->FOldText);
    SetItemValue(Edit1->GetText());
    if (!*alive) return;
    if (const int Again = FindRow(Target); Again >= 0) Index = Again;
    Index = std::clamp(Index, -1, GetCount() - 1);
    if (GetCount() == 0) return;
  }
  const int Old = FItemIndex;
  FItemIndex = Index;
  if (Index == -1) {
    HidePopup();
    EditPanel->SetVisible(false);
    ComboPanel->SetVisible(false);
    Edit1->SetVisible(false);
    InvalidateRow(Old);
    return;
  }
  HidePopup();
  PlaceEditor();
  // FOldText is the text to fall back on if the user empties the editor, so it is taken after
  // PlaceEditor has loaded the new row.
  Edit1->FOldText = Edit1->GetText();
  Edit1->SelectAll();
  Edit1->SetModified(false);
  LastProp = FItems->Get(FItemIndex);
  InvalidateRow(Old);
  InvalidateRow(FItemIndex);
  // Into view.
  const int Top = RowTop(FItemIndex) + 1;
  const int ClientHeight = GetClientHeight();
  // With 16-pixel rows and position 40, row 2 has Top = -40 + 32 + 1 = -7, so the position becomes
  // 33. Below the view, with a client height of 100 and position 0, row 6 has Top 97 and the
  // position becomes 97 + 16 - 100 = 13. Code 255 then applies the new position.
  if (Top <= 0) {
    SetPosition(GetScrollPosition() + Top);
    ScrollMessage(255, 0);
  } else if (Top + FRowHeight >= ClientHeight && ClientHeight > FRowHeight) {
    SetPosition(GetScrollPosition() + Top + FRowHeight - ClientHeight);
    ScrollMessage(255, 0);
  }
}

// The buttons, the editor's read-only state, colour, place and text for
// the selected row.
void TInspector::PlaceEditor(bool LoadText) {
  TProp* P = CurItem();
  if (!P) return;
  const bool HasEditor = static_cast<bool>(P->Editor);
  const bool HasList =
      P->DataType.Contains(dtBoolean) || P->DataType.Contains(dtColor) || P->DataType.Contains(dtEnum);
  const bool ShowEdit = HasEditor && !HideProperties;
  const bool ShowCombo = HasList && !HideProperties;
  const TDataTypes Typed{dtString, dtInteger, dtFloat, dtBoolean, dtColor};
  // A row with an ellipsis editor can be typed into only if it also has one of the Typed kinds.
  // With dtHasEditor alone, or together with dtEnum, it is read-only.
  bool ReadOnly = P->DataType.Contains(dtHasEditor) && (P->DataType * Typed).empty();
  const int Top = RowTop(FItemIndex) + 1;
  const int ClientWidth = GetClientWidth();
  // With a client width of 200 and the splitter at 80 this is 118. One button takes 15 more,
  // leaving 103: the editor then spans 82 to 185 and the button starts at 186.
  int Width = ClientWidth - w1 - 2;
  if (ShowEdit) {
    UpdateLoc(EditPanel, ClientWidth - 14, Top, 14, FRowHeight - 2);
    Width -= 15;
  }
  if (LoadText) Edit1->SetText(P->Text);
  if (ShowCombo) {
    UpdateLoc(ComboPanel, ClientWidth - 14, Top, 14, FRowHeight - 2);
    Width -= 15;
  }
  if (P->DataType.Contains(dtSets)) {
    ReadOnly = true;
    Edit1->SetColor(clBtnFace);
  } else if (Edit1->GetColor() != clWindow) {
    // Undoes the grey left by a set row, since one edit box serves all rows.
    Edit1->SetColor(clWindow);
  }
  if (Edit1->GetReadOnly() != ReadOnly) Edit1->SetReadOnly(ReadOnly);
  Edit1->SetBounds(w1 + 2, Top, std::max(Width, 0), FRowHeight - 2);
  Edit1->SetVisible(GetCount() > 0 && !HideProperties);
  EditPanel->SetVisible(ShowEdit);
  ComboPanel->SetVisible(ShowCombo);
}

void TInspector::UpdateLoc(TWinControl* Control, int Left, int Top, int Width, int Height) {
  HWND H = Control->GetHandle();
  ValidateRect(H, nullptr);
  InvalidateRect(H, nullptr, TRUE_);
  Control->SetBounds(Left, Top, Width, Height);
  // Brings the control to the front of its siblings without moving, resizing or activating it.
  if (Control->GetVisible()) SetWindowPos(H, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TInspector::ItemsChanged() {
  // With no row selected, SetItemIndex sees nothing to commit. Typed text that was not committed
  // is replaced by the row's own text when a row is selected.
  FItemIndex = -1;
  UpdateScrollRange();
  const int I = IndexOfName(Trim(LastProp));
  const bool Busy = BusyFlag1;
  // SetItemValue calls this with BusyFlag1 set, which would make SetItemIndex return. The flag is
  // lifted for this one call and then put back.
  BusyFlag1 = false;
  SetItemIndex(I < 0 ? 0 : I);
  BusyFlag1 = Busy;
  Invalidate();
}

void TInspector::EndUpdate() {
  // Blocks nest, and only the call that brings the count to zero goes on. Selecting the same index
  // again reloads the editor from the row, which may have changed during the block.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FUpdateCount > 0) return;
  UpdateScrollRange();
  SetItemIndex(FItemIndex);
  Invalidate();
}

void TInspector::Deactivate() {
  if (BusyFlag || FUpdateCount > 0 || GetComponentState().Contains(csDestroying)) return;
  HidePopup();
  TProp* P = CurItem();
  if (!P || !Edit1->GetModified()) return;
  // If the user clears an integer row that showed 12, "12" is put back and committed, so OnModify
  // runs with the old value.
  if (Edit1->GetText().empty() && !P->DataType.Contains(dtString)) Edit1->SetText(Edit1->FOldText);
  if (!FUpdating) SetItemValue(Edit1->GetText());
}

void TInspector::Grow() {
  if (GetClientHeight() >= 20) return;
  auto alive = AliveToken();
  SetHeight(DefHeight);
  ItemsChanged();
  if (!*alive) return;
  Edit1->SetText(Edit1->GetText());
  Edit1->SetModified(false);
  if (OnHeightChanged) OnHeightChanged(this);
}

void TInspector::SetSplitterPos(int Value) {
  if (Value == w1) return;
  w1 = Value;
  // False keeps the text being typed; only the geometry changes. PlaceEditor holds the editor's
  // width at zero or more when the splitter leaves no room.
  if (FItemIndex >= 0) PlaceEditor(false);
  Invalidate();
}

void TInspector::SetHideProperties(bool Value) {
  if (HideProperties == Value) return;
  HideProperties = Value;
  if (Value) {
    HidePopup();
    Edit1->SetVisible(false);
    EditPanel->SetVisible(false);
    ComboPanel->SetVisible(false);
  } else if (FItemIndex >= 0) {
    PlaceEditor(false);
  }
  Invalidate();
}

// ============================================================================
// Editing

void TInspector::EditKeyDown(TObject*, WORD& Key, TShiftState) {
  if (HideProperties) return;
  auto alive = AliveToken();
  switch (Key) {
    case VK_ESCAPE:
      // Clearing the modified flag after the undo means that leaving the row commits nothing.
      Edit1->Undo();
      Edit1->SetModified(false);
      Key = 0;
      break;
    // The key is consumed even at the first row, so the edit box does not move its caret instead.
    // Down does the same at the last row.
    case VK_UP:
      if (FItemIndex > 0) SetItemIndex(FItemIndex - 1);
      Key = 0;
      break;
    case VK_DOWN:
      if (FItemIndex < GetCount() - 1) SetItemIndex(FItemIndex + 1);
      Key = 0;
      break;
    case VK_RETURN: {
      Key = 0;
      TProp* P = CurItem();
      if (!P) break;
      // On a row with an ellipsis editor Enter runs that editor and does not commit typed text;
      // other rows commit only a modified edit.
      if (P->DataType.Contains(dtHasEditor)) {
        RunEditor();
      } else if (Edit1->GetModified()) {
        SetItemValue(Edit1->GetText());
        if (!*alive) return;
        Edit1->SetModified(false);
      }
      if (*alive) Edit1->SelectAll();
      break;
    }
    default:
      break;
  }
}

// A single-line edit would beep at these two characters if they reached it.
void TInspector::EditKeyPress(TObject*, WideChar& Key) {
  // Enter and Esc did their work on the key-down.
  if (Key == u'\r' || Key == 27) Key = 0;
}

void TInspector::EditMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft) return;
  // A press on the editor soon after a press on its row is the second half
  // of a double-click.
  const bool Second = FRowPressed && GetTickCount() - FTickCount <= GetDoubleClickTime();
  FRowPressed = false;
  if (Second) EditDblClick(Sender);
}

void TInspector::EditExit(TObject*) {
  // Focus moving to the drop-down list is still part of editing the row; calling Deactivate here
  // would close the list before a choice could be made.
  if (LB1 && LB1->HandleAllocated() && GetFocus() == LB1->GetHandle()) return;
  Deactivate();
}

void TInspector::EditWheel(bool Down, bool& Handled) {
  // An open list takes the wheel, one line a step and not above its first entry; otherwise the
  // rows scroll. The event counts as handled in both cases, so it goes no further.
  if (LB1->GetVisible()) {
    const int Top = LB1->GetTopIndex();
    LB1->SetTopIndex(std::max(0, Top + (Down ? 1 : -1)));
  } else {
    ScrollMessage(Down ? SB_LINEDOWN : SB_LINEUP, 0);
  }
  Handled = true;
}

void TInspector::CommitText(const UnicodeString& Text) {
  auto alive = AliveToken();
  Edit1->SetText(Text);
  SetItemValue(Text);
  if (!*alive) return;
  // Keeps the same value from being committed a second time when the row is left.
  Edit1->SetModified(false);
  Edit1->SelectAll();
}

void TInspector::EditDblClick(TObject*) {
  if (HideProperties) return;
  TProp* P = CurItem();
  if (!P) return;
  if (P->DataType.Contains(dtHasEditor)) {
    RunEditor();
    return;
  }
  UnicodeString Next;
  if (P->DataType.Contains(dtColor)) {
    TColor Current = clBlack;
    TryColorOfText(P->Text, Current);
    const UnicodeString Name = FItems->Get(FItemIndex);
    auto alive = AliveToken();
    // The dialog is a local without an owner, so it stays valid even if the inspector is freed
    // while it is open.
    TVeltColorDialog Dialog(nullptr);
    Dialog.SetColor(Current);
    const bool Ok = Dialog.Execute();
    // The dialog's loop may have changed the rows, or freed the control:
    // the colour goes to the row it was chosen for, or nowhere.
    if (!*alive || !Ok || !CurItem() || FItems->Get(FItemIndex) != Name) return;
    const TColor Chosen = Dialog.GetColor();
    Next = ColorNameOf(Chosen);
    if (Next.empty()) Next = u"$" + IntToHex(Chosen, 6);
  } else if (P->DataType.Contains(dtBoolean)) {
    bool Value = false;
    try {
      // Text that does not parse leaves Value false, so the double-click sets "True", as it does
      // for an empty text.
      Value = P->GetValue().AsBoolean();
    } catch (const EConvertError&) {
    }
    Next = Value ? u"False" : u"True";
  } else if (P->DataType.Contains(dtEnum)) {
    if (!P->Enum || P->Enum->GetCount() == 0) return;
    const int Count = P->Enum->GetCount();
    int I = -1;
    if (P->IsEnumNull()) {
      I = P->Enum->IndexOf(P->Text);
    } else {
      Variant Current;
      try {
        Current = P->GetValue();
      } catch (const EConvertError&) {
      }
      for (int K = 0; K < static_cast<int>(P->EnumValues->size()); ++K)
        if (!Current.IsEmpty() && VarCompareValue((*P->EnumValues)[static_cast<std::size_t>(K)], Current) == vrEqual) {
          I = K;
          break;
        }
    }
    // Steps to the next name and wraps: with three names, index 2 gives 3 % 3 = 0. An unknown
    // current value, -1, also leads to the first name.
    Next = P->Enum->Get((I + 1) % Count);
  } else {
    return;
  }
  CommitText(Next);
}

void TInspector::RunEditor() {
  if (HideProperties) return;
  TProp* P = CurItem();
  if (!P || !P->Editor) return;
  TNotifyEvent Editor = P->Editor;  // the handler may free the row
  auto alive = AliveToken();
  Editor(CurObject);
  if (!*alive) return;
  if (Edit1->GetVisible()) Edit1->SelectAll();
}

void TInspector::EditBtnClick(TObject*) { RunEditor(); }

void TInspector::ClickNote() {
  TProp* P = CurItem();
  if (!P || !OnClickSetsPropEvent) return;
  const int Index = FItemIndex;
  const UnicodeString Name = FItems->Get(Index);
  // The handler receives this copy by reference and may change it. Writing to P afterwards would
  // not do, because the handler may have freed that row.
  TSetsState State = P->State;
  auto alive = AliveToken();
  OnClickSetsPropEvent(this, Index, Name, State);
  if (!*alive) return;
  // The handler may have rebuilt the rows: the state goes to the row of
  // that name.
  if (TProp* Q = GetProp(Index); Q && FItems->Get(Index) == Name) Q->State = State;
  Invalidate();
}

void TInspector::CancelMode(TControl* Sender) {
  // The inspector's own parts do not close the list. The drop-down button toggles it, so hiding
  // the list here first would make the same press open it again.
  if (Sender == Edit1 || Sender == LB1.get() || Sender == ComboBtn) return;
  HidePopup();
}

void TInspector::DoEnter() {
  // OnEnter may free the inspector (its form, say).
  const std::shared_ptr<const bool> Alive = AliveToken();
  TCustomControl::DoEnter();
  if (!*Alive) return;
  // Passes the focus on to the in-place editor, so typing goes straight into the selected row's
  // value.
  if (Edit1->GetVisible() && Edit1->GetEnabled() && Edit1->CanFocus()) Edit1->SetFocus();
}

}  // namespace velt
