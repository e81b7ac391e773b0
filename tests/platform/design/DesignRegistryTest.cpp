// The form designer's side: component classes and their ancestry, the
// editor registry with its look-up by nearest ancestor and its removal per
// package, the default property editors, and the design host.
#include <gtest/gtest.h>

#include "platform/design/DesignHost.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

// Tries out a form designer's registration and editing calls on a few small component classes.
// Each test starts from a fixture that selects the headless host, publishes the gadget properties
// and empties a shared verb log; afterwards it unregisters the named packages, because
// registrations live outside the fixture. The registry tests add editors between a begin and an
// end call, look them up by component or property, then remove a package and look again to see
// what takes over. Editors report changes to a designer that counts them. The last two tests go
// through the design host, which has its own form and modification count.
enum TMode { mdOff, mdOn, mdAuto };

class TGadget : public TComponent {
 public:
  explicit TGadget(TComponent* AOwner) : TComponent(AOwner) {}
  int GetCount() const { return FCount; }
  void SetCount(int Value) { FCount = Value; }
  UnicodeString GetCaption() const { return FCaption; }
  void SetCaption(const UnicodeString& Value) { FCaption = Value; }
  TMode GetMode() const { return FMode; }
  void SetMode(TMode Value) { FMode = Value; }
  bool GetFlag() const { return FFlag; }
  void SetFlag(bool Value) { FFlag = Value; }
  double GetRatio() const { return FRatio; }
  void SetRatio(double Value) { FRatio = Value; }

 private:
  // These starting values equal the defaults given in ListClasses, and tests read them back as
  // text (3, first, mdOn, False, 1.5), so change both places together.
  int FCount = 3;
  UnicodeString FCaption = u"first";
  TMode FMode = mdOn;
  bool FFlag = false;
  double FRatio = 1.5;
};

// Adds nothing to its base, so any difference in the editor it gets comes from its class alone.
class TBigGadget : public TGadget {
 public:
  using TGadget::TGadget;
};

// Stands outside the gadget branch, so editors registered for gadgets must not reach it.
class TWidget : public TControl {
 public:
  explicit TWidget(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 50, 20); }
};

// The pure virtual method means this class can be described by a TComponentClass but not
// constructed, which is the case Create has to refuse.
class TAbstractGadget : public TComponent {
 public:
  using TComponent::TComponent;
  virtual void Run() = 0;
};

// The static's initialiser runs once per process, so every SetUp may call this without publishing
// the classes twice. TGadget comes before TBigGadget, which inherits its properties, and the enum
// names follow the order of the TMode values.
void ListClasses() {
  static const bool Done = [] {
    TPublished<TGadget>(u"TGadget")
        .Inherits<TComponent>()
        .Integer(u"Count", &TGadget::GetCount, &TGadget::SetCount, 3)
        .String(u"Caption", &TGadget::GetCaption, &TGadget::SetCaption)
        .Enum(u"Mode", &TGadget::GetMode, &TGadget::SetMode, {u"mdOff", u"mdOn", u"mdAuto"}, mdOn)
        .Boolean(u"Flag", &TGadget::GetFlag, &TGadget::SetFlag, false)
        .Float(u"Ratio", &TGadget::GetRatio, &TGadget::SetRatio, 1.5);
    TPublished<TBigGadget>(u"TBigGadget").Inherits<TGadget>();
    return true;
  }();
  (void)Done;
}

const TComponentClass Gadget = TComponentClass::Of<TGadget>(u"TGadget");
const TComponentClass BigGadget = TComponentClass::Of<TBigGadget>(u"TBigGadget");
const TComponentClass Widget = TComponentClass::Of<TWidget>(u"TWidget");

// A component editor that names itself in its one verb and logs what runs.
std::vector<UnicodeString>& Log() {
  // Built on first use and shared by all editors in the process, so entries last until someone
  // clears them.
  static std::vector<UnicodeString> L;
  return L;
}
class TNamedEditor : public TComponentEditor {
 public:
  TNamedEditor(TComponent* C, IDesigner* D, UnicodeString Name) : TComponentEditor(C, D), FName(std::move(Name)) {}
  int GetVerbCount() override { return 1; }
  UnicodeString GetVerb(int Index) override { return Index == 0 ? FName : UnicodeString(); }
  void ExecuteVerb(int Index) override {
    // An index past the single verb does nothing: no log entry and no Modified call. The design
    // host test counts on that when it runs verb 1.
    if (Index != 0) return;
    Log().push_back(FName + u" on " + GetComponent()->GetName());
    GetDesigner()->Modified();
  }

 private:
  UnicodeString FName;
};
TComponentEditorFactory Named(const UnicodeString& Name) {
  // The name is captured by value, because the factory is kept by the registry and called after
  // the argument is gone.
  return [Name](TComponent* C, IDesigner* D) { return std::make_unique<TNamedEditor>(C, D, Name); };
}

// A property editor that shows a fixed text naming itself.
class TTaggedProperty : public TPropertyEditor {
 public:
  TTaggedProperty(IDesigner* D, int N, UnicodeString Tag) : TPropertyEditor(D, N), FTag(std::move(Tag)) {}
  // Leaves the property unread, so the text shown tells which registration won the look-up.
  UnicodeString GetValue() override { return FTag; }

 private:
  UnicodeString FTag;
};
TPropertyEditorFactory Tagged(const UnicodeString& Tag) {
  return [Tag](IDesigner* D, int N) { return std::make_unique<TTaggedProperty>(D, N, Tag); };
}

struct TCounter : IDesigner {
  int Count = 0;
  // The count runs on through a whole test; compare it with an earlier reading or account for all
  // changes so far.
  void Modified() override { ++Count; }
};

class DesignRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ListClasses();
    // An entry left by an earlier test would break the exact comparisons of the log.
    Log().clear();
  }
  void TearDown() override {
    // Runs over all three names whether or not the test used them, so a test that stops halfway
    // leaves no editors of these packages to the next one.
    for (const char16_t* P : {u"P1", u"P2", u"P3"}) UnregisterPackage(P);
  }
  // Makes a new editor on each call, so the answer reflects the registrations of that moment. An
  // editor with zero verbs is reported as "(none)", the sign that the default editor was chosen.
  UnicodeString VerbOf(TComponent* C) {
    std::unique_ptr<TComponentEditor> E = GetComponentEditor(C, &Designer);
    return E->GetVerbCount() ? E->GetVerb(0) : u"(none)";
  }
  UnicodeString ShownBy(TPersistent* Instance, const UnicodeString& Prop) {
    // The property is looked up in the instance's own class information, so an inherited property
    // is edited as one of the descendant. The editor lives until the end of this statement, which
    // is long enough because the text is returned by value.
    return GetPropertyEditor(Instance, GetClassInfo(Instance)->FindProperty(Prop), &Designer)->GetValue();
  }
  TCounter Designer;
};

TEST_F(DesignRegistry, ClassesKnowTheirAncestryWithoutAnInstance) {
  struct Case {
    const TComponentClass* Class;
    const TComponentClass* Base;
    bool Inherits;
  } Cases[] = {
      {&BigGadget, &Gadget, true},   {&Gadget, &Gadget, true},  {&Gadget, &BigGadget, false},
      {&Widget, &Gadget, false},     {&Gadget, &Widget, false},
  };
  // The rows cover a descendant, the class itself, the reverse direction and two unrelated
  // classes. A class counts as inheriting from itself.
  for (const Case& C : Cases)
    EXPECT_EQ(C.Class->InheritsFrom(*C.Base), C.Inherits)
        << UnicodeToUtf8(C.Class->ClassName()) << " from " << UnicodeToUtf8(C.Base->ClassName());
  // A default-constructed class value names no class and so has no ancestors.
  EXPECT_FALSE(TComponentClass().InheritsFrom(Gadget));
  TComponent Owner(nullptr);
  TComponent* Made = BigGadget.Create(&Owner);
  // Create returns the base type; the cast proves that the descendant itself was built.
  EXPECT_NE(dynamic_cast<TBigGadget*>(Made), nullptr);
  EXPECT_EQ(Made->GetOwner(), &Owner);
  EXPECT_TRUE(Gadget.IsInstance(Made));
  EXPECT_FALSE(Widget.IsInstance(Made));
  EXPECT_THROW(TComponentClass::Of<TAbstractGadget>(u"TAbstractGadget").Create(&Owner), EComponentError);
  // Still the one component made above, so the refused abstract class left nothing in the owner.
  EXPECT_EQ(Owner.GetComponentCount(), 1);
}

TEST_F(DesignRegistry, ComponentEditorsComeFromTheNearestAncestorAndLeaveWithTheirPackage) {
  TComponent Owner(nullptr);
  auto* Small = new TGadget(&Owner);
  auto* Big = new TBigGadget(&Owner);
  auto* Other = new TWidget(&Owner);
  // What is registered up to the matching end call belongs to this package, and UnregisterPackage
  // later removes it by that name.
  BeginPackageRegistration(u"P1");
  RegisterComponentEditor(Gadget, Named(u"base of P1"));
  EndPackageRegistration();
  BeginPackageRegistration(u"P2");
  RegisterComponentEditor(BigGadget, Named(u"big of P2"));
  RegisterComponentEditor(Gadget, Named(u"base of P2"));  // later for the same class: wins
  EndPackageRegistration();
  EXPECT_EQ(VerbOf(Small), u"base of P2");
  EXPECT_EQ(VerbOf(Big), u"big of P2") << "the nearer class wins over a later registration of an ancestor";
  EXPECT_EQ(VerbOf(Other), u"(none)");
  // Removing P2 uncovers P1's entry for the same class, so a later registration hides an earlier
  // one and does not replace it. Big loses its own entry too and falls back to its ancestor's.
  UnregisterPackage(u"P2");
  EXPECT_EQ(VerbOf(Small), u"base of P1");
  EXPECT_EQ(VerbOf(Big), u"base of P1");
  UnregisterPackage(u"P1");
  EXPECT_EQ(VerbOf(Big), u"(none)");
  // The default editor has no verbs, and Edit runs nothing.
  std::unique_ptr<TComponentEditor> E = GetComponentEditor(Big, &Designer);
  // The default editor takes an index beyond its verbs: the text is empty here, and running verb 5
  // below does nothing.
  EXPECT_EQ(E->GetVerb(0), u"");
  E->Edit();
  E->ExecuteVerb(5);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DesignRegistry, PropertyEditorsMatchKindNameAndClass) {
  TComponent Owner(nullptr);
  auto* Small = new TGadget(&Owner);
  auto* Big = new TBigGadget(&Owner);
  BeginPackageRegistration(u"P1");
  // With std::nullopt no class is asked for, so this entry can serve both gadgets.
  RegisterPropertyEditor(pkInteger, std::nullopt, u"", Tagged(u"any integer"));
  // The lower-case name must still find the published Count, since property names are compared
  // without regard to case.
  RegisterPropertyEditor(pkInteger, BigGadget, u"count", Tagged(u"big count"));
  RegisterPropertyEditor(pkString, Gadget, u"Caption", Tagged(u"caption"));
  EndPackageRegistration();
  BeginPackageRegistration(u"P2");
  RegisterPropertyEditor(pkInteger, std::nullopt, u"", Tagged(u"later any integer"));
  // This entry has the right kind and class but another name, and the next has the right class and
  // name but another kind. Both come later than P1's caption editor and would win if either check
  // were missing.
  RegisterPropertyEditor(pkString, Gadget, u"Other", Tagged(u"other name"));
  RegisterPropertyEditor(pkBoolean, Gadget, u"Caption", Tagged(u"wrong kind"));
  EndPackageRegistration();
  EXPECT_EQ(ShownBy(Small, u"Count"), u"later any integer");
  EXPECT_EQ(ShownBy(Big, u"Count"), u"big count") << "a class beats any class, registered earlier or not";
  EXPECT_EQ(ShownBy(Big, u"Caption"), u"caption") << "found through the ancestor";
  EXPECT_EQ(ShownBy(Big, u"Flag"), u"False") << "the kind's own editor";
  UnregisterPackage(u"P2");
  EXPECT_EQ(ShownBy(Small, u"Count"), u"any integer");
  UnregisterPackage(u"P1");
  // With both packages gone the default editors are back, showing the stored values and no longer
  // a tag.
  EXPECT_EQ(ShownBy(Big, u"Count"), u"3");
  EXPECT_EQ(ShownBy(Small, u"Caption"), u"first");
  EXPECT_THROW(GetPropertyEditor(Small, nullptr, &Designer), EPropertyError);
}

// Each kind's default editor: what it shows, what it takes, and a text it
// refuses (the value kept, the designer not told).
TEST_F(DesignRegistry, DefaultPropertyEditorsRoundTripAndRefuseBadTexts) {
  struct Case {
    const char16_t* Prop;
    const char16_t* Shown;
    const char16_t* Typed;
    // Differs from the typed text where the editor normalises it: " 42 " is shown as 42 and MDAUTO
    // as mdAuto.
    const char16_t* ShownAfter;
    // Null for the string property, which has no text to refuse in this table.
    const char16_t* Bad;
    // An empty list also means that the editor must not offer the paValueList attribute.
    std::vector<UnicodeString> Values;
  } Cases[] = {
      {u"Count", u"3", u" 42 ", u"42", u"foo", {}},
      {u"Caption", u"first", u"二", u"二", nullptr, {}},
      {u"Mode", u"mdOn", u"MDAUTO", u"mdAuto", u"mdNever", {u"mdOff", u"mdOn", u"mdAuto"}},
      {u"Flag", u"False", u"true", u"True", u"yes", {u"False", u"True"}},
      {u"Ratio", u"1.5", u"2.25", u"2.25", u"1e999x", {}},
  };
  TComponent Owner(nullptr);
  for (const Case& C : Cases) {
    SCOPED_TRACE(UnicodeToUtf8(C.Prop));
    // A new gadget for each row, so the shown value is the initial one whatever earlier rows
    // changed.
    auto* G = new TGadget(&Owner);
    std::unique_ptr<TPropertyEditor> E = GetPropertyEditor(G, GetClassInfo(G)->FindProperty(C.Prop), &Designer);
    EXPECT_EQ(E->GetName(), C.Prop);
    EXPECT_EQ(E->GetValue(), C.Shown);
    std::vector<UnicodeString> Values;
    E->GetValues([&](const UnicodeString& S) { Values.push_back(S); });
    EXPECT_EQ(Values, C.Values);
    EXPECT_EQ(E->GetAttributes().Contains(paValueList), !C.Values.empty());
    // The designer is shared by the rows, so each row measures from its own starting count.
    const int Before = Designer.Count;
    if (C.Bad) {
      // The bad text goes first, so the good one after it also proves that the editor still works
      // after a refusal.
      EXPECT_THROW(E->SetValue(C.Bad), EPropertyError);
      EXPECT_EQ(E->GetValue(), C.Shown);
      EXPECT_EQ(Designer.Count, Before);
    }
    E->SetValue(C.Typed);
    EXPECT_EQ(E->GetValue(), C.ShownAfter);
    EXPECT_EQ(Designer.Count, Before + 1);
  }
}

TEST_F(DesignRegistry, OrdinalPropertiesSetEveryComponentAndReportOnce) {
  TComponent Owner(nullptr);
  auto* A = new TGadget(&Owner);
  auto* B = new TBigGadget(&Owner);
  // The record found on TGadget serves B as well, because TBigGadget inherits the property.
  const TPropInfo* Count = GetClassInfo(A)->FindProperty(u"Count");
  TOrdinalProperty E(&Designer, 2);
  E.SetPropEntry(0, A, Count);
  E.SetPropEntry(1, B, Count);
  // The editor was made for two entries, so index 2 is out of range and must be refused, not
  // stored.
  EXPECT_THROW(E.SetPropEntry(2, A, Count), EListError);
  // Letters, a number with a tail and one too large for 64 bits must all be refused before either
  // component is written.
  for (const char16_t* Bad : {u"foo", u"", u"9x", u"99999999999999999999999"}) {
    EXPECT_THROW(E.SetValue(Bad), EPropertyError) << UnicodeToUtf8(Bad);
  }
  EXPECT_EQ(A->GetCount(), 3);
  EXPECT_EQ(Designer.Count, 0);
  // One call writes both components but tells the designer once, so the count becomes 1 and not 2.
  E.SetValue(u"-7");
  EXPECT_EQ(A->GetCount(), -7);
  EXPECT_EQ(B->GetCount(), -7);
  EXPECT_EQ(E.GetValue(), u"-7");
  EXPECT_EQ(Designer.Count, 1);
  // With zero entries there is no component to read from, so GetValue throws.
  TPropertyEditor Empty(&Designer, 0);
  EXPECT_THROW(Empty.GetValue(), EPropertyError);
}

TEST_F(DesignRegistry, TheDesignHostDropsVerbsAndCountsModifications) {
  TDesignHost Host;
  // The host runs the callback on behalf of P1, so the callback registers without begin and end
  // calls of its own.
  Host.LoadPackage(u"P1", [] {
    RegisterComponents(u"Gadgets", {Gadget, BigGadget});
    RegisterComponents(u"Controls", {Widget});
    RegisterComponentEditor(Gadget, Named(u"Tune"));
  });
  EXPECT_EQ(Host.GetPages(), (std::vector<UnicodeString>{u"Gadgets", u"Controls"}));
  EXPECT_EQ(Host.GetPageClasses(u"Gadgets"), (std::vector<UnicodeString>{u"TGadget", u"TBigGadget"}));
  TComponent* G1 = Host.DropComponent(u"TGadget");
  // The class is found without regard to case. The name given drops the leading T and adds the
  // next number, so two gadgets become Gadget1 and Gadget2.
  TComponent* G2 = Host.DropComponent(u"tgadget");
  TComponent* W = Host.DropComponent(u"TWidget", 30, 40);
  EXPECT_EQ(G1->GetName(), u"Gadget1");
  EXPECT_EQ(G2->GetName(), u"Gadget2");
  EXPECT_TRUE(G2->GetComponentState().Contains(csDesigning));
  EXPECT_EQ(static_cast<TControl*>(W)->GetParent(), Host.GetForm());
  EXPECT_EQ(static_cast<TControl*>(W)->GetLeft(), 30);
  EXPECT_EQ(Host.GetModifiedCount(), 3);
  EXPECT_THROW(Host.DropComponent(u"TNothing"), EComponentError);
  EXPECT_EQ(Host.GetForm()->GetComponentCount(), 3);

  EXPECT_EQ(Host.GetVerbs(G1), std::vector<UnicodeString>{u"Tune"});
  EXPECT_TRUE(Host.GetVerbs(W).empty());
  // TNamedEditor does not override Edit, so the double click reaches verb 0 through the base
  // class.
  Host.DoubleClick(G2);
  Host.ExecuteVerb(G1, 0);
  Host.ExecuteVerb(G1, 1);
  Host.DoubleClick(W);
  EXPECT_EQ(Log(), (std::vector<UnicodeString>{u"Tune on Gadget2", u"Tune on Gadget1"}));
  // Three drops and two executed verbs make 5. Verb 1 and the double click on the widget add
  // nothing.
  EXPECT_EQ(Host.GetModifiedCount(), 5);

  Host.SetPropertyValue(G1, u"Mode", u"mdOff");
  EXPECT_EQ(static_cast<TGadget*>(G1)->GetMode(), mdOff);
  EXPECT_EQ(Host.GetPropertyValues(G1, u"Mode").size(), 3u);
  EXPECT_TRUE(Host.GetPropertyValues(G1, u"Count").empty());
  EXPECT_THROW(Host.GetPropertyValue(G1, u"Nothing"), EPropertyError);
  EXPECT_THROW(Host.SetPropertyValue(G1, u"Count", u"x"), EPropertyError);
  // The accepted Mode change takes 5 to 6; the refused Count text is not counted.
  EXPECT_EQ(Host.GetModifiedCount(), 6);

  // A component the form does not own is refused before it is used.
  TGadget Stranger(nullptr);
  EXPECT_THROW(Host.GetVerbs(&Stranger), EComponentError);
  EXPECT_THROW(Host.SetPropertyValue(&Stranger, u"Count", u"1"), EComponentError);
  EXPECT_EQ(Stranger.GetCount(), 3);

  // Unloading takes the palette and the editors; the components stay.
  Host.UnloadPackage(u"P1");
  EXPECT_TRUE(Host.GetPages().empty());
  EXPECT_TRUE(Host.GetVerbs(G1).empty());
  EXPECT_EQ(Host.FindComponent(u"Gadget1"), G1);
}

TEST_F(DesignRegistry, APackageWhoseRegisterRaisesLeavesNothing) {
  TDesignHost Host;
  Host.LoadPackage(u"P1", [] { RegisterComponents(u"Gadgets", {Gadget}); });
  EXPECT_THROW(Host.LoadPackage(u"P2",
                                [] {
                                  // P1 already has this page, so undoing the load must take out
                                  // one class and keep the page, while the Broken page has to
                                  // vanish altogether.
                                  RegisterComponents(u"Gadgets", {BigGadget});
                                  RegisterComponents(u"Broken", {Widget});
                                  throw Exception(u"register failed");
                                }),
               Exception);
  EXPECT_EQ(Host.GetPages(), std::vector<UnicodeString>{u"Gadgets"});
  EXPECT_EQ(Host.GetPageClasses(u"Gadgets"), std::vector<UnicodeString>{u"TGadget"});
  // Entries made after a package's registration belong to none.
  RegisterComponents(u"Loose", {Widget});
  Host.UnloadPackage(u"P1");
  // The Gadgets page goes with its last class, and the loose entry survives because it was made
  // outside both loads.
  EXPECT_EQ(Host.GetPages(), std::vector<UnicodeString>{u"Loose"});
}

}  // namespace
