#pragma once
// The form designer's registry: the palette's pages with their component
// classes, the component editors and the property editors, as the design
// packages' Register routines enter them.
//
// Every entry belongs to the package whose Register was running when it
// was made (BeginPackageRegistration names it; entries made outside one
// belong to no package); unloading a package removes exactly its entries.
//
// Look-ups take the nearest registered ancestor: the entry whose class is
// the instance's own, else its parent's, and so on; among entries for the
// same class the last registration wins. A property editor registered for
// any class counts as the farthest ancestor.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/design/DesignEditors.h"

namespace plat {

using TComponentEditorFactory = std::function<std::unique_ptr<TComponentEditor>(TComponent*, IDesigner*)>;
using TPropertyEditorFactory = std::function<std::unique_ptr<TPropertyEditor>(IDesigner*, int PropCount)>;

// Puts Classes on the palette page Page (made when it does not exist), after
// the classes it holds; a class already on the page moves to the end.
void RegisterComponents(const UnicodeString& Page, const std::vector<TComponentClass>& Classes);
// The editor of the components of Class and of the classes derived from it.
void RegisterComponentEditor(const TComponentClass& Class, TComponentEditorFactory Factory);
// The editor of the properties of kind Kind named Name (empty: any name;
// letter case ignored) of the components of Class (nullopt: any class).
void RegisterPropertyEditor(TPropKind Kind, const std::optional<TComponentClass>& Class, const UnicodeString& Name,
                            TPropertyEditorFactory Factory);

// The package whose entries are being made; EndPackageRegistration goes
// back to none.
void BeginPackageRegistration(const UnicodeString& Package);
void EndPackageRegistration();
// Removes every entry that Package made (a page left empty goes too).
void UnregisterPackage(const UnicodeString& Package);

// The palette's pages in the order they were made, and a page's classes.
std::vector<UnicodeString> PalettePages();
std::vector<TComponentClass> PaletteClasses(const UnicodeString& Page);
// The palette's class of that name (letter case ignored), or nullopt.
std::optional<TComponentClass> FindPaletteClass(const UnicodeString& ClassName);

// A new editor for Component (the verb-less default when none is
// registered for its class).
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IDesigner* Designer);
// A new editor for property Prop of Instance (the kind's default when none
// is registered), set up on that one entry.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(TPersistent* Instance, const TPropInfo* Prop, IDesigner* Designer);

}  // namespace plat
