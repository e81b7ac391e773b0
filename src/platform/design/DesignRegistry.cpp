/*
 * Keeps one process-wide registry of palette pages, component editors and property editors, each
 * entry tagged with the package being registered at the time. Registration runs between
 * BeginPackageRegistration and EndPackageRegistration, and UnregisterPackage later removes entries
 * by that tag. Lookups choose the entry whose class is nearest to the instance's own, with a later
 * registration winning a tie, and fall back to the default editors when nothing fits or a factory
 * returns null.
 */
#include "platform/design/DesignRegistry.h"

#include <algorithm>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {

struct TPaletteEntry {
  UnicodeString Page;
  TComponentClass Class;
  UnicodeString Package;
};
struct TComponentEditorEntry {
  TComponentClass Class;
  TComponentEditorFactory Factory;
  UnicodeString Package;
};
struct TPropertyEditorEntry {
  TPropKind Kind;
  // No class means the entry fits an instance of any class; likewise an empty Name below fits any
  // property of the kind.
  std::optional<TComponentClass> Class;
  UnicodeString Name;
  TPropertyEditorFactory Factory;
  UnicodeString Package;
};

struct TRegistry {
  std::vector<UnicodeString> Pages;
  std::vector<TPaletteEntry> Palette;
  std::vector<TComponentEditorEntry> ComponentEditors;
  std::vector<TPropertyEditorEntry> PropertyEditors;
  UnicodeString CurrentPackage;
};

TRegistry& Registry() {
  // Built on first use, so registrations made during static initialization find it ready whatever
  // the order of the source files.
  static TRegistry R;
  return R;
}

bool IsInstanceOf(const TPersistent* Instance, const TComponentClass& Class) {
  // An instance that is no component casts to null, which IsInstance answers with false.
  return Class.IsInstance(dynamic_cast<const TComponent*>(Instance));
}

}  // namespace

void RegisterComponents(const UnicodeString& Page, const std::vector<TComponentClass>& Classes) {
  TRegistry& R = Registry();
  // Pages match without regard to case, and the first spelling registered is the one shown.
  if (std::none_of(R.Pages.begin(), R.Pages.end(), [&](const UnicodeString& P) { return SameText(P, Page); }))
    R.Pages.push_back(Page);
  for (const TComponentClass& C : Classes) {
    if (!C.Assigned()) continue;
    // Registering a class again on the same page moves it to the end and hands it to the current
    // package. The same class may still stand on several pages.
    std::erase_if(R.Palette, [&](const TPaletteEntry& E) { return SameText(E.Page, Page) && E.Class == C; });
    R.Palette.push_back({Page, C, R.CurrentPackage});
  }
}

void RegisterComponentEditor(const TComponentClass& Class, TComponentEditorFactory Factory) {
  // An unassigned class or empty factory is ignored without an error, so lookups can call a stored
  // factory directly.
  if (!Class.Assigned() || !Factory) return;
  Registry().ComponentEditors.push_back({Class, std::move(Factory), Registry().CurrentPackage});
}

void RegisterPropertyEditor(TPropKind Kind, const std::optional<TComponentClass>& Class, const UnicodeString& Name,
                            TPropertyEditorFactory Factory) {
  if (!Factory) return;
  Registry().PropertyEditors.push_back({Kind, Class, Name, std::move(Factory), Registry().CurrentPackage});
}

// There is a single current package, not a stack: a second Begin replaces the first, and End
// clears it without restoring an earlier one.
void BeginPackageRegistration(const UnicodeString& Package) { Registry().CurrentPackage = Package; }

void EndPackageRegistration() { Registry().CurrentPackage.clear(); }

void UnregisterPackage(const UnicodeString& Package) {
  TRegistry& R = Registry();
  // Package names must match exactly, including case, unlike page and class names.
  auto Mine = [&](const auto& E) { return E.Package == Package; };
  std::erase_if(R.Palette, Mine);
  std::erase_if(R.ComponentEditors, Mine);
  std::erase_if(R.PropertyEditors, Mine);
  // Runs after the palette entries are gone. A page survives while another package still has a
  // class on it; any page left without classes is dropped, whoever added it.
  std::erase_if(R.Pages, [&](const UnicodeString& Page) {
    return std::none_of(R.Palette.begin(), R.Palette.end(),
                        [&](const TPaletteEntry& E) { return SameText(E.Page, Page); });
  });
}

std::vector<UnicodeString> PalettePages() { return Registry().Pages; }

std::vector<TComponentClass> PaletteClasses(const UnicodeString& Page) {
  std::vector<TComponentClass> Out;
  for (const TPaletteEntry& E : Registry().Palette)
    if (SameText(E.Page, Page)) Out.push_back(E.Class);
  return Out;
}

// The name ignores case, and a class standing on several pages is found at its earliest entry. The
// copy returned does not depend on the registry.
std::optional<TComponentClass> FindPaletteClass(const UnicodeString& ClassName) {
  for (const TPaletteEntry& E : Registry().Palette)
    if (SameText(E.Class.ClassName(), ClassName)) return E.Class;
  return std::nullopt;
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IDesigner* Designer) {
  const TComponentEditorEntry* Best = nullptr;
  // With B derived from A and a B component, B's entry replaces A's, and A's cannot replace B's,
  // so registration order does not matter. For the same class InheritsFrom is true, so the later
  // entry wins.
  for (const TComponentEditorEntry& E : Registry().ComponentEditors)
    if (E.Class.IsInstance(Component) && (!Best || E.Class.InheritsFrom(Best->Class))) Best = &E;
  // A copy: the factory may register or unload while it runs.
  if (Best) {
    const TComponentEditorFactory Factory = Best->Factory;
    if (std::unique_ptr<TComponentEditor> Editor = Factory(Component, Designer)) return Editor;
  }
  return std::make_unique<TComponentEditor>(Component, Designer);
}

std::unique_ptr<TPropertyEditor> GetPropertyEditor(TPersistent* Instance, const TPropInfo* Prop, IDesigner* Designer) {
  if (!Instance || !Prop) throw EPropertyError(u"No property to edit");
  const TPropertyEditorEntry* Best = nullptr;
  for (const TPropertyEditorEntry& E : Registry().PropertyEditors) {
    // Kind must match exactly. A name only filters; it gives an entry no priority over an unnamed
    // one for the same class.
    if (E.Kind != Prop->Kind || (!E.Name.empty() && !SameText(E.Name, Prop->Name))) continue;
    if (E.Class && !IsInstanceOf(Instance, *E.Class)) continue;
    // Nearer or equal: any class is the farthest ancestor of all.
    if (!Best || !Best->Class || (E.Class && E.Class->InheritsFrom(*Best->Class))) Best = &E;
  }
  std::unique_ptr<TPropertyEditor> Editor;
  if (Best) {
    const TPropertyEditorFactory Factory = Best->Factory;
    // The factory is asked for an editor of one property, because entry 0 is filled below. An
    // editor built with no entries would make SetPropEntry raise EListError.
    Editor = Factory(Designer, 1);
  }
  if (!Editor) Editor = std::make_unique<TPropertyEditor>(Designer, 1);
  // Done here for custom and default editors alike, so factories need not know the instance. The
  // editor keeps plain pointers, so the instance and its property information must outlive it.
  Editor->SetPropEntry(0, Instance, Prop);
  return Editor;
}

}  // namespace plat
