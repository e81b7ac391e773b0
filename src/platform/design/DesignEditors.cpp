/*
 * Converts property values to text and back for a property list, and lets component classes create
 * instances and compare their ancestry. A property editor must be filled through SetPropEntry
 * first, since names, reads and writes go through First, which raises EPropertyError while entry 0
 * is unset. Reads use that first entry; writes go to each entry that has a setter and then reach
 * the designer through a single Modified call. SetValue parses the whole text before it writes, so
 * a refused text leaves the values alone.
 */
#include "platform/design/DesignEditors.h"

#include "platform/system/SysUtils.h"

namespace plat {

namespace {
const UnicodeString kInvalidValue = u"Invalid property value";
}

TComponent* TComponentClass::Create(TComponent* Owner) const {
  // FCreate stays empty for an abstract class, for one without a constructor taking an owner, and
  // for a default-constructed TComponentClass.
  if (!FCreate) throw EComponentError(u"Cannot create a component of class " + FClassName);
  return FCreate(Owner);
}

// Unassigned classes are related to nothing, not even to each other, which also keeps the empty
// FCatches and FThrowNull from being called.
bool TComponentClass::InheritsFrom(const TComponentClass& Base) const {
  if (!Assigned() || !Base.Assigned()) return false;
  if (FType == Base.FType) return true;
  // This class throws a null pointer of its type and Base tries to catch it as its own pointer
  // type. With B derived from A, B.InheritsFrom(A) throws a B* that the A* handler catches, giving
  // true; A.InheritsFrom(B) throws an A* that falls to the catch-all, giving false.
  return Base.FCatches(FThrowNull);
}

void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

// A negative count becomes zero entries instead of wrapping to a huge size in the cast. Entries
// start as null pairs until SetPropEntry fills them.
TPropertyEditor::TPropertyEditor(IDesigner* Designer, int PropCount)
    : FDesigner(Designer), FEntries(static_cast<std::size_t>(PropCount > 0 ? PropCount : 0)) {}

void TPropertyEditor::SetPropEntry(int Index, TPersistent* Instance, const TPropInfo* Prop) {
  if (Index < 0 || Index >= GetPropCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  FEntries[static_cast<std::size_t>(Index)] = {Instance, Prop};
}

const TPropertyEditor::TEntry& TPropertyEditor::First() const {
  if (FEntries.empty() || !FEntries[0].Instance || !FEntries[0].Prop)
    throw EPropertyError(u"The property editor edits no property");
  return FEntries[0];
}

const TPropInfo* TPropertyEditor::Prop() const { return First().Prop; }

const UnicodeString& TPropertyEditor::GetName() const { return First().Prop->Name; }

// Out-of-range indexes give null here, whereas SetPropEntry raises; an entry not yet filled gives
// null too.
TPersistent* TPropertyEditor::GetComponent(int Index) const {
  if (Index < 0 || Index >= GetPropCount()) return nullptr;
  return FEntries[static_cast<std::size_t>(Index)].Instance;
}

Int64 TPropertyEditor::GetOrdValue() const {
  const TEntry& E = First();
  if (!E.Prop->GetOrd) throw EPropertyError(u"Property " + E.Prop->Name + u" is not ordinal");
  return E.Prop->GetOrd(E.Instance);
}

void TPropertyEditor::SetOrdValue(Int64 Value) {
  const TEntry& E = First();
  // Checked on the first entry before the loop, so a property without a setter raises with nothing
  // written. Later entries that are unfilled or have no setter are skipped silently.
  if (!E.Prop->SetOrd) throw EPropertyError(u"Property " + E.Prop->Name + u" is read-only");
  for (const TEntry& Each : FEntries)
    if (Each.Instance && Each.Prop && Each.Prop->SetOrd) Each.Prop->SetOrd(Each.Instance, Value);
  Modified();
}

UnicodeString TPropertyEditor::GetStrValue() const {
  const TEntry& E = First();
  if (!E.Prop->GetString) throw EPropertyError(u"Property " + E.Prop->Name + u" is not a string");
  return E.Prop->GetString(E.Instance);
}

void TPropertyEditor::SetStrValue(const UnicodeString& Value) {
  const TEntry& E = First();
  if (!E.Prop->SetString) throw EPropertyError(u"Property " + E.Prop->Name + u" is read-only");
  for (const TEntry& Each : FEntries)
    if (Each.Instance && Each.Prop && Each.Prop->SetString) Each.Prop->SetString(Each.Instance, Value);
  Modified();
}

// An editor may work without a designer; the change is then simply not reported.
void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

// The first entry's kind alone decides. A missing setter is not reflected here; it surfaces as an
// EPropertyError when a value is set.
TPropertyAttributes TPropertyEditor::GetAttributes() {
  switch (Prop()->Kind) {
    case pkBoolean:
    case pkEnumeration:
      return {paValueList};
    case pkSet:
    case pkObject:
    case pkComponent:
      return {paReadOnly};
    default:
      return {};
  }
}

UnicodeString TPropertyEditor::GetValue() {
  const TPropInfo* P = Prop();
  switch (P->Kind) {
    case pkInteger:
      return IntToStr(GetOrdValue());
    case pkBoolean:
      return GetOrdValue() ? u"True" : u"False";
    case pkEnumeration: {
      const Int64 V = GetOrdValue();
      // An ordinal beyond the identifiers is shown as a number rather than read past the list:
      // with three identifiers, 1 gives Idents[1] and 3 gives "3".
      if (V >= 0 && V < static_cast<Int64>(P->Idents.size())) return P->Idents[static_cast<std::size_t>(V)];
      return IntToStr(V);
    }
    case pkFloat:
      return FloatToStr(P->GetFloat(First().Instance));
    case pkString:
      return GetStrValue();
    case pkComponent: {
      TComponent* C = P->GetComponent ? P->GetComponent(First().Instance) : nullptr;
      // An unset reference shows as empty text.
      return C ? C->GetName() : UnicodeString();
    }
    default:
      // Sets, objects and other kinds have no text form, so the property name stands in: Font
      // shows as "(Font)".
      return u"(" + P->Name + u")";
  }
}

void TPropertyEditor::SetValue(const UnicodeString& Text) {
  const TPropInfo* P = Prop();
  switch (P->Kind) {
    case pkInteger: {
      Int64 V = 0;
      // Surrounding blanks are dropped, so " 42 " sets 42. Boolean texts below are compared
      // untrimmed, though in either letter case.
      if (!TryStrToInt64(Trim(Text), V)) throw EPropertyError(kInvalidValue);
      SetOrdValue(V);
      return;
    }
    case pkBoolean:
      if (SameText(Text, u"True")) return SetOrdValue(1);
      if (SameText(Text, u"False")) return SetOrdValue(0);
      throw EPropertyError(kInvalidValue);
    case pkEnumeration: {
      const int V = P->IdentOrdinal(Text);
      // A negative ordinal from IdentOrdinal means the text names no identifier.
      if (V < 0) throw EPropertyError(kInvalidValue);
      SetOrdValue(V);
      return;
    }
    case pkFloat: {
      double V = 0;
      // There is no shared float setter helper, so this case does its own check, loop and Modified
      // call. A missing setter gives the same error as a bad number.
      if (!TryStrToFloat(Trim(Text), V) || !P->SetFloat) throw EPropertyError(kInvalidValue);
      for (const TEntry& Each : FEntries)
        if (Each.Instance && Each.Prop && Each.Prop->SetFloat) Each.Prop->SetFloat(Each.Instance, V);
      Modified();
      return;
    }
    case pkString:
      SetStrValue(Text);
      return;
    default:
      throw EPropertyError(u"Property " + P->Name + u" is read-only");
  }
}

// Values come in ordinal order, matching the way GetValue indexes Idents; kinds without a fixed
// list never call Proc.
void TPropertyEditor::GetValues(const TGetStrProc& Proc) {
  const TPropInfo* P = Prop();
  if (P->Kind == pkBoolean) {
    Proc(u"False");
    Proc(u"True");
  } else if (P->Kind == pkEnumeration) {
    for (const UnicodeString& Ident : P->Idents) Proc(Ident);
  }
}

// Bypasses the kind switch of the base class, so an enumeration with ordinal 2 shows "2" instead
// of its identifier.
UnicodeString TOrdinalProperty::GetValue() { return IntToStr(GetOrdValue()); }

void TOrdinalProperty::SetValue(const UnicodeString& Text) {
  Int64 V = 0;
  if (!TryStrToInt64(Trim(Text), V)) throw EPropertyError(kInvalidValue);
  SetOrdValue(V);
}

}  // namespace plat
