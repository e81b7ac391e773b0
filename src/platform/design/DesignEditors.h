#pragma once
// The editors a component class brings to the form designer: a component
// editor (the verbs of its context menu, and what a double click does) and
// property editors (how a published property shows and takes its value in
// the designer's property list).

#include <functional>
#include <vector>

#include "platform/classes/Set.h"
#include "platform/classes/TypInfo.h"
#include "platform/design/DesignIntf.h"

namespace plat {

// What a component's verbs act on: the component selected in the designer.
class TComponentEditor {
 public:
  TComponentEditor(TComponent* Component, IDesigner* Designer) : FComponent(Component), FDesigner(Designer) {}
  virtual ~TComponentEditor() = default;
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;

  // The verbs of the component's context menu, in order (none here).
  virtual int GetVerbCount() { return 0; }
  // The caption of verb Index; empty for an index without a verb.
  virtual UnicodeString GetVerb(int Index) { return UnicodeString(); }
  // Runs verb Index; an index without a verb does nothing.
  virtual void ExecuteVerb(int Index) {}
  // A double click on the component: the first verb, when there is one.
  virtual void Edit();

  TComponent* GetComponent() const { return FComponent; }
  IDesigner* GetDesigner() const { return FDesigner; }

 private:
  TComponent* FComponent;
  IDesigner* FDesigner;
};

enum TPropertyAttribute {
  paValueList,  // a drop-down of fixed values (GetValues)
  paDialog,     // an ellipsis button that runs Edit
  paReadOnly    // the text cannot be typed over
};
using TPropertyAttributes = Set<TPropertyAttribute>;

using TGetStrProc = std::function<void(const UnicodeString&)>;

// One property of the selected components (PropCount of them, all of one
// published property) as the property list shows it. The default text
// forms follow the property's kind: integers in decimal, booleans as
// "True"/"False", enumerations by their identifiers, strings as they are.
// A text the property cannot take raises EPropertyError and changes
// nothing. Every successful set tells the designer (Modified).
class TPropertyEditor {
 public:
  TPropertyEditor(IDesigner* Designer, int PropCount);
  virtual ~TPropertyEditor() = default;
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;

  // The host's: entry Index (0 .. PropCount - 1) is Prop of Instance.
  void SetPropEntry(int Index, TPersistent* Instance, const TPropInfo* Prop);

  virtual TPropertyAttributes GetAttributes();
  // The value of the first component, as text.
  virtual UnicodeString GetValue();
  // Sets the value of every component from Text.
  virtual void SetValue(const UnicodeString& Text);
  // The drop-down's values, each passed to Proc in order: the identifiers
  // of an enumeration, "False" and "True" for a boolean, none otherwise.
  virtual void GetValues(const TGetStrProc& Proc);
  // The ellipsis button's dialog (nothing here).
  virtual void Edit() {}

  const UnicodeString& GetName() const;
  int GetPropCount() const { return static_cast<int>(FEntries.size()); }
  TPersistent* GetComponent(int Index) const;
  IDesigner* GetDesigner() const { return FDesigner; }

  // Ordinal and string access: Get reads the first component, Set writes
  // all of them and then reports Modified.
  Int64 GetOrdValue() const;
  void SetOrdValue(Int64 Value);
  UnicodeString GetStrValue() const;
  void SetStrValue(const UnicodeString& Value);

 protected:
  void Modified();
  const TPropInfo* Prop() const;

 private:
  struct TEntry {
    TPersistent* Instance = nullptr;
    const TPropInfo* Prop = nullptr;
  };
  const TEntry& First() const;
  IDesigner* FDesigner;
  std::vector<TEntry> FEntries;
};

// An ordinal property shown and typed as a decimal integer.
class TOrdinalProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  UnicodeString GetValue() override;
  // EPropertyError "Invalid property value" for a text that is no integer.
  void SetValue(const UnicodeString& Text) override;
};

}  // namespace plat
