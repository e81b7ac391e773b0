#pragma once
// TDesignHost: a small form designer of our own, as the demo and the tests
// drive it. It holds a design form whose components carry csDesigning,
// loads design packages (calling their Register), shows the palette, drops
// a palette class onto the form, runs a component's verbs (a double click
// runs Edit), and shows, drops down, sets and edits each published property
// through its property editor. It counts the editors' Modified calls.
//
// Components are named as on the palette: "TVeltGrid" drops "VeltGrid1",
// then "VeltGrid2". Calls that name a component the design form does not
// own raise EComponentError; unknown properties raise EPropertyError.

#include <functional>
#include <memory>
#include <vector>

#include "platform/design/DesignRegistry.h"
#include "platform/windows/Forms.h"

namespace plat {

class TDesignHost : public IDesigner {
 public:
  TDesignHost();
  ~TDesignHost() override;
  TDesignHost(const TDesignHost&) = delete;
  TDesignHost& operator=(const TDesignHost&) = delete;

  // The design form (owned by the host), shown from the start.
  TForm* GetForm() const { return FForm; }

  // Loads a design package: Register runs with its entries counted as
  // Package's. A Register that raises leaves none of its entries and passes
  // the error on.
  void LoadPackage(const UnicodeString& Package, const std::function<void()>& Register);
  // Removes the package's palette classes and editors; the components
  // already on the form stay.
  void UnloadPackage(const UnicodeString& Package);

  std::vector<UnicodeString> GetPages() const;
  // The class names of a palette page, in order.
  std::vector<UnicodeString> GetPageClasses(const UnicodeString& Page) const;
  // A new component of a palette class on the form, at X, Y when it is a
  // control. EComponentError for a class the palette does not hold.
  TComponent* DropComponent(const UnicodeString& ClassName, int X = 8, int Y = 8);
  // The form's component of that name, or nil.
  TComponent* FindComponent(const UnicodeString& Name) const;

  // The component's verbs, and running one (through a fresh editor each
  // time, as the designer's context menu does).
  std::vector<UnicodeString> GetVerbs(TComponent* Component);
  void ExecuteVerb(TComponent* Component, int Index);
  // A double click on the component: its editor's Edit.
  void DoubleClick(TComponent* Component);

  // A property through its editor: attributes, the shown text, the
  // drop-down's values, a typed text (EPropertyError when the editor
  // refuses it or the property is read-only; the value stays) and the
  // ellipsis button.
  TPropertyAttributes GetPropertyAttributes(TComponent* Component, const UnicodeString& Name);
  UnicodeString GetPropertyValue(TComponent* Component, const UnicodeString& Name);
  std::vector<UnicodeString> GetPropertyValues(TComponent* Component, const UnicodeString& Name);
  void SetPropertyValue(TComponent* Component, const UnicodeString& Name, const UnicodeString& Text);
  void EditProperty(TComponent* Component, const UnicodeString& Name);

  // How many times an editor reported the design modified.
  int GetModifiedCount() const { return FModifiedCount; }
  void Modified() override { ++FModifiedCount; }

 private:
  void CheckOwned(TComponent* Component) const;
  std::unique_ptr<TPropertyEditor> EditorOf(TComponent* Component, const UnicodeString& Name);

  TForm* FForm = nullptr;
  std::vector<UnicodeString> FPackages;
  int FModifiedCount = 0;
};

}  // namespace plat
