/*
 * Drives a design form from code: packages fill the shared registry, palette classes found there
 * become components on the form, and verbs and properties are worked through editors. Each verb or
 * property call first checks that the form owns the component, then asks the registry for a new
 * editor, uses it and destroys it before returning. Editors receive the host as their designer, so
 * their changes come back as Modified calls and raise the count. The palette and editors live in
 * the registry, not in the host, which keeps just the names of the packages it loaded.
 */
#include "platform/design/DesignHost.h"

#include <algorithm>

#include "platform/system/SysUtils.h"

namespace plat {

TDesignHost::TDesignHost() {
  // The form has no owner, so the destructor must delete it.
  FForm = new TForm(nullptr);
  FForm->SetName(u"Form1");
  FForm->SetCaption(u"Form1");
  FForm->SetBounds(0, 0, 640, 480);
  FForm->AfterConstruction();
  // Shown before it takes the design state: a designing control leaves its
  // showing state alone when its visibility changes.
  FForm->Show();
  FForm->SetDesigning(true);
}

TDesignHost::~TDesignHost() {
  // Components go first, while their packages' entries are still registered; the packages then
  // leave in reverse order of loading.
  delete FForm;
  // Packages loaded through the host leave with it.
  for (auto It = FPackages.rbegin(); It != FPackages.rend(); ++It) UnregisterPackage(*It);
}

void TDesignHost::LoadPackage(const UnicodeString& Package, const std::function<void()>& Register) {
  // Loading a package again replaces its entries instead of adding a second set.
  UnregisterPackage(Package);
  BeginPackageRegistration(Package);
  try {
    if (Register) Register();
  } catch (...) {
    // Registration is closed before the cleanup, so that later registrations are not credited to
    // the failed package. Unregistering then removes whatever Register had added before it raised.
    EndPackageRegistration();
    UnregisterPackage(Package);
    throw;
  }
  EndPackageRegistration();
  // A reload keeps the package's first position, so each name is held once.
  if (std::find(FPackages.begin(), FPackages.end(), Package) == FPackages.end()) FPackages.push_back(Package);
}

void TDesignHost::UnloadPackage(const UnicodeString& Package) {
  UnregisterPackage(Package);
  std::erase(FPackages, Package);
}

std::vector<UnicodeString> TDesignHost::GetPages() const { return PalettePages(); }

std::vector<UnicodeString> TDesignHost::GetPageClasses(const UnicodeString& Page) const {
  std::vector<UnicodeString> Names;
  for (const TComponentClass& C : PaletteClasses(Page)) Names.push_back(C.ClassName());
  return Names;
}

TComponent* TDesignHost::DropComponent(const UnicodeString& ClassName, int X, int Y) {
  // The class is held as a copy, so it stays valid even if creating the component changes the
  // palette.
  const std::optional<TComponentClass> Class = FindPaletteClass(ClassName);
  if (!Class) throw EComponentError(u"Class " + ClassName + u" is not on the palette");
  // The name the form gives it: the class name without its "T", numbered.
  UnicodeString Base = Class->ClassName();
  // The length test keeps a class called just "T" from ending up with an empty base name.
  if (Base.size() > 1 && (Base[0] == u'T' || Base[0] == u't')) Base.erase(0, 1);
  UnicodeString Name;
  // Takes the lowest free number: with VeltGrid1 and VeltGrid3 on the form, the next TVeltGrid
  // becomes VeltGrid2.
  for (int N = 1;; ++N) {
    Name = Base + IntToStr(N);
    if (!FForm->FindComponent(Name)) break;
  }
  TComponent* C = Class->Create(FForm);
  try {
    // The design state is set before the name and parent, so the component is already designing
    // when those setters run.
    C->SetDesigning(true);
    C->SetName(Name);
    // Only controls have a parent and a position; other components are just owned by the form. The
    // control keeps the width and height it was built with.
    if (auto* Control = dynamic_cast<TControl*>(C)) {
      Control->SetParent(FForm);
      Control->SetBounds(X, Y, Control->GetWidth(), Control->GetHeight());
    }
  } catch (...) {
    // A component that fails during setup is removed, so a failed drop leaves nothing behind and
    // is not counted as a change.
    delete C;
    throw;
  }
  Modified();
  return C;
}

TComponent* TDesignHost::FindComponent(const UnicodeString& Name) const { return FForm->FindComponent(Name); }

// Must run before anything dereferences the pointer. Null matches no owned component and raises as
// well.
void TDesignHost::CheckOwned(TComponent* Component) const {
  // Compared by address only: a pointer to a freed component is never read.
  for (int I = 0; I < FForm->GetComponentCount(); ++I)
    if (FForm->GetComponent(I) == Component) return;
  throw EComponentError(u"The component is not on the design form");
}

std::vector<UnicodeString> TDesignHost::GetVerbs(TComponent* Component) {
  CheckOwned(Component);
  std::unique_ptr<TComponentEditor> Editor = GetComponentEditor(Component, this);
  std::vector<UnicodeString> Verbs;
  const int Count = Editor->GetVerbCount();
  for (int I = 0; I < Count; ++I) Verbs.push_back(Editor->GetVerb(I));
  return Verbs;
}

void TDesignHost::ExecuteVerb(TComponent* Component, int Index) {
  CheckOwned(Component);
  std::unique_ptr<TComponentEditor> Editor = GetComponentEditor(Component, this);
  // The index is passed on unchecked; ignoring one without a verb is up to the editor, as the base
  // class does.
  Editor->ExecuteVerb(Index);
}

void TDesignHost::DoubleClick(TComponent* Component) {
  CheckOwned(Component);
  std::unique_ptr<TComponentEditor> Editor = GetComponentEditor(Component, this);
  Editor->Edit();
}

std::unique_ptr<TPropertyEditor> TDesignHost::EditorOf(TComponent* Component, const UnicodeString& Name) {
  CheckOwned(Component);
  const TClassInfo* Info = GetClassInfo(Component);
  // A component without class information is treated like one that lacks the property, so both end
  // in the same error.
  const TPropInfo* Prop = Info ? Info->FindProperty(Name) : nullptr;
  if (!Prop) throw EPropertyError(u"Property " + Name + u" does not exist");
  return GetPropertyEditor(Component, Prop, this);
}

TPropertyAttributes TDesignHost::GetPropertyAttributes(TComponent* Component, const UnicodeString& Name) {
  return EditorOf(Component, Name)->GetAttributes();
}

UnicodeString TDesignHost::GetPropertyValue(TComponent* Component, const UnicodeString& Name) {
  // The temporary editor lives until the end of this statement, and the text is returned by value,
  // so nothing refers to it afterwards.
  return EditorOf(Component, Name)->GetValue();
}

std::vector<UnicodeString> TDesignHost::GetPropertyValues(TComponent* Component, const UnicodeString& Name) {
  std::unique_ptr<TPropertyEditor> Editor = EditorOf(Component, Name);
  std::vector<UnicodeString> Values;
  // An editor that does not announce a value list is not asked for one, and the result stays
  // empty.
  if (Editor->GetAttributes().Contains(paValueList))
    Editor->GetValues([&](const UnicodeString& S) { Values.push_back(S); });
  return Values;
}

void TDesignHost::SetPropertyValue(TComponent* Component, const UnicodeString& Name, const UnicodeString& Text) {
  std::unique_ptr<TPropertyEditor> Editor = EditorOf(Component, Name);
  // The host enforces paReadOnly itself, so an editor's SetValue override is not reached. With the
  // default editor this stops sets, objects and component references.
  if (Editor->GetAttributes().Contains(paReadOnly)) throw EPropertyError(u"Property " + Name + u" is read-only");
  Editor->SetValue(Text);
}

void TDesignHost::EditProperty(TComponent* Component, const UnicodeString& Name) {
  // The editor is destroyed as soon as Edit returns, so its work must be finished by then.
  EditorOf(Component, Name)->Edit();
}

}  // namespace plat
