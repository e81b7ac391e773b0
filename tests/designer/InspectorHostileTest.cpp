// Owners' handlers that remove rows, rebuild them or free the form while
// the user commits a value: every way in (keys, clicks, the drop-down, the
// double-click, the colour dialog, the owner's own row changes) against
// every hostile handler. What survives is checked: the rows left keep
// their texts, the edited row holds what was typed, nothing else moved.

#include <map>
#include <memory>

#include "InspectorFixture.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/stdctrls/StdCtrls.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::UnicodeString;
using plat::Variant;

enum class THostile { None, RemoveFirstRow, RemoveEditedRow, ClearRows, RebuildReversed, ReleaseForm, DeleteForm };

const char* HostileName(THostile H) {
  switch (H) {
    case THostile::None: return "none";
    case THostile::RemoveFirstRow: return "remove first row";
    case THostile::RemoveEditedRow: return "remove edited row";
    case THostile::ClearRows: return "clear rows";
    case THostile::RebuildReversed: return "rebuild reversed";
    case THostile::ReleaseForm: return "release form";
    case THostile::DeleteForm: return "delete form";
  }
  return "?";
}

// A component of the form that notes the form's end.
struct TWatch : plat::TComponent {
  std::shared_ptr<bool> Gone;
  TWatch(plat::TComponent* Owner, std::shared_ptr<bool> G) : plat::TComponent(Owner), Gone(std::move(G)) {}
  ~TWatch() override { *Gone = true; }
};

class InspectorHostile : public InspectorFixture {
 protected:
  void SetUp() override {
    InspectorFixture::SetUp();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
    Other = new plat::TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, 320, 100, 21);
    Insp->BeginUpdate();
    AddRows();
    Insp->SetItemIndex(0);
    Insp->EndUpdate();
    HeadlessHost::RunUntilIdle();
    Expected = Texts();
  }
  void TearDown() override {
    plat::ClearDialogAnswers();
    if (*FormGone) {
      HeadlessHost::RunUntilIdle();
      plat::ResetWindowSystem();
      Form = nullptr;
      return;
    }
    InspectorFixture::TearDown();
  }
  void AddRows() {
    Add(u"A", Variant(10), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(0));
    Add(u"B", Variant(20), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(0));
    Add(u"Flag", Variant(false), TDataTypes{dtBoolean}, nullptr, std::nullopt, nullptr, Variant(false));
    Add(u"Color", Variant(255), TDataTypes{dtColor}, nullptr, std::nullopt, nullptr, Variant(0));
    Add(u"C", Variant(40), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(0));
    Add(u"D", Variant(50), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(0));
  }
  std::map<UnicodeString, UnicodeString> Texts() const {
    std::map<UnicodeString, UnicodeString> M;
    for (int I = 0; I < Insp->GetCount(); ++I) M[Insp->GetItems()->Get(I)] = Insp->GetItemValue(I);
    return M;
  }
  int IndexOf(const UnicodeString& Name) const { return Insp->GetItems()->IndexOf(Name); }
  bool Gone() const { return *FormGone; }

  // The hostile action, once, from the owner's OnModify.
  void Arm(THostile H) {
    OnModify = [this, H](int Item) {
      if (Struck) return;
      Struck = true;
      switch (H) {
        case THostile::None: break;
        case THostile::RemoveFirstRow:
          Removed.push_back(Insp->GetItems()->Get(0));
          Insp->RemoveItem(0);
          break;
        case THostile::RemoveEditedRow:
          Removed.push_back(Insp->GetItems()->Get(Item));
          Insp->RemoveItem(Item);
          break;
        case THostile::ClearRows:
          Cleared = true;
          Insp->ClearProperties();
          break;
        case THostile::RebuildReversed: {
          const auto Now = Texts();
          Insp->ClearProperties();
          for (auto It = Now.rbegin(); It != Now.rend(); ++It) {
            const UnicodeString& Name = It->first;
            const TDataTypes Types = Name == u"Flag"    ? TDataTypes{dtBoolean}
                                     : Name == u"Color" ? TDataTypes{dtColor}
                                                        : TDataTypes{dtInteger};
            Insp->AddProperty(Name, Variant(), Types, nullptr, std::nullopt, nullptr, Variant(0), ssOpen, u"");
            Insp->GetProp(Insp->GetCount() - 1)->Text = It->second;
          }
          // As a page fill does (ignored while a commit runs).
          Insp->SetItemIndex(0);
          break;
        }
        case THostile::ReleaseForm: Form->Release(); break;
        case THostile::DeleteForm: delete Form; break;
      }
    };
  }
  // What must hold once the dust settles: unless the form went, every row
  // left holds its text from before, the edited row (when it is left) what
  // the commit gave it, and no rows went but those the handler removed.
  void CheckSurvivors(const UnicodeString& Edited, const UnicodeString& EditedText, const char* Label) {
    HeadlessHost::RunUntilIdle();
    if (Gone()) return;
    auto Want = Expected;
    if (!Edited.empty()) Want[Edited] = EditedText;
    for (const auto& R : Removed) Want.erase(R);
    if (Cleared) Want.clear();
    for (const auto& R : OwnerRemoved) Want.erase(R);
    for (const auto& R : OwnerAdded) Want[R.first] = R.second;
    EXPECT_EQ(Texts(), Want) << Label;
    EXPECT_EQ(Insp->GetItems()->GetCount(), Insp->GetDisplayItems()->GetCount()) << Label;
    if (Insp->GetCount() > 0 && !Cleared) {
      EXPECT_GE(Insp->GetItemIndex(), 0) << Label;
    }
  }

  std::shared_ptr<bool> FormGone;
  plat::TEdit* Other = nullptr;
  std::map<UnicodeString, UnicodeString> Expected;
  std::vector<UnicodeString> Removed, OwnerRemoved;
  std::map<UnicodeString, UnicodeString> OwnerAdded;
  bool Struck = false, Cleared = false;
};

// A typed value, committed in each of the ways a user commits.
enum class TCommit { Enter, Down, ClickRow, LeaveEditor, OwnerRemovesAnother, OwnerInserts, OwnerAdds };

const char* CommitName(TCommit C) {
  switch (C) {
    case TCommit::Enter: return "enter";
    case TCommit::Down: return "down";
    case TCommit::ClickRow: return "click another row";
    case TCommit::LeaveEditor: return "leave the editor";
    case TCommit::OwnerRemovesAnother: return "owner removes a row";
    case TCommit::OwnerInserts: return "owner inserts a row";
    case TCommit::OwnerAdds: return "owner adds a row";
  }
  return "?";
}

struct TypedCase {
  TCommit Commit;
  THostile Hostile;
};

class TypedCommits : public InspectorHostile, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedCommits, RowsSurviveTheOwnersHandler) {
  const TypedCase P = GetParam();
  const std::string Label = std::string(CommitName(P.Commit)) + " / " + HostileName(P.Hostile);
  Arm(P.Hostile);
  ClickRow(IndexOf(u"C"));
  ClickEditor();
  Retype(u"77");
  ASSERT_TRUE(Insp->GetEditor()->GetModified());
  switch (P.Commit) {
    case TCommit::Enter: Key(plat::VK_RETURN); break;
    case TCommit::Down: Key(plat::VK_DOWN); break;
    case TCommit::ClickRow: ClickRow(IndexOf(u"A")); break;
    case TCommit::LeaveEditor: HeadlessHost::Click(Other, 5, 5); break;
    case TCommit::OwnerRemovesAnother:
      OwnerRemoved.push_back(u"B");
      Insp->RemoveItem(IndexOf(u"B"));
      break;
    case TCommit::OwnerInserts:
      OwnerAdded[u"New"] = u"5";
      Insp->InsertProperty(IndexOf(u"B"), u"New", Variant(5), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr,
                           Variant(0), ssOpen, u"");
      break;
    case TCommit::OwnerAdds:
      OwnerAdded[u"New"] = u"5";
      Insp->AddProperty(u"New", Variant(5), TDataTypes{dtInteger}, nullptr, std::nullopt, nullptr, Variant(0), ssOpen,
                        u"");
      break;
  }
  CheckSurvivors(u"C", u"77", Label.c_str());
  // The row moved to is the one the user went for, wherever it is now.
  const UnicodeString Target = P.Commit == TCommit::Down ? u"D" : P.Commit == TCommit::ClickRow ? u"A" : u"";
  if (!Gone() && !Target.empty() && IndexOf(Target) >= 0) {
    EXPECT_EQ(Insp->GetItemIndex(), IndexOf(Target)) << Label;
  }
  // An inserted row stands before the row it was inserted before.
  if (!Gone() && P.Commit == TCommit::OwnerInserts && IndexOf(u"B") >= 0) {
    EXPECT_EQ(IndexOf(u"New"), IndexOf(u"B") - 1) << Label;
  }
}

// A handler that frees the form outright is tried where the owner's own
// call started the commit; under the user's input the platform's message
// code is on the stack, and a handler must release the form instead.
std::vector<TypedCase> AllTyped() {
  std::vector<TypedCase> V;
  for (TCommit C : {TCommit::Enter, TCommit::Down, TCommit::ClickRow, TCommit::LeaveEditor,
                    TCommit::OwnerRemovesAnother, TCommit::OwnerInserts, TCommit::OwnerAdds}) {
    for (THostile H : {THostile::None, THostile::RemoveFirstRow, THostile::RemoveEditedRow, THostile::ClearRows,
                       THostile::RebuildReversed, THostile::ReleaseForm})
      V.push_back({C, H});
    if (C >= TCommit::OwnerRemovesAnother) V.push_back({C, THostile::DeleteForm});
  }
  return V;
}

INSTANTIATE_TEST_SUITE_P(Inspector, TypedCommits, ::testing::ValuesIn(AllTyped()),
                         [](const ::testing::TestParamInfo<TypedCase>& I) {
                           return "c" + std::to_string(static_cast<int>(I.param.Commit)) + "h" +
                                  std::to_string(static_cast<int>(I.param.Hostile));
                         });

// Values picked rather than typed: the drop-down, the double-click toggle
// and the colour dialog.
enum class TPick { DropDown, DoubleClick, ColourDialog, ColourDialogMeanwhile };

struct PickCase {
  TPick Pick;
  THostile Hostile;
};

class PickedCommits : public InspectorHostile, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickedCommits, RowsSurviveTheOwnersHandler) {
  const PickCase P = GetParam();
  const std::string Label = std::to_string(static_cast<int>(P.Pick)) + " / " + HostileName(P.Hostile);
  Arm(P.Hostile);
  switch (P.Pick) {
    case TPick::DropDown: {
      ClickRow(IndexOf(u"Flag"));
      HeadlessHost::Click(Insp->GetComboPanel(), 7, 7);
      auto* List = Insp->GetPopupList();
      ASSERT_TRUE(List->GetVisible());
      HeadlessHost::Click(List, 10, List->GetItemHeight() + List->GetItemHeight() / 2);  // "True"
      CheckSurvivors(u"Flag", u"True", Label.c_str());
      break;
    }
    case TPick::DoubleClick:
      ClickRow(IndexOf(u"Flag"));
      DoubleClickEditor();
      CheckSurvivors(u"Flag", u"True", Label.c_str());
      break;
    case TPick::ColourDialog: {
      ClickRow(IndexOf(u"Color"));
      plat::DialogAnswer Answer;
      Answer.Kind = plat::DialogKind::Color;
      Answer.Color = 0x00FF00;
      plat::PushDialogAnswer(Answer);
      DoubleClickEditor();
      CheckSurvivors(u"Color", u"clLime", Label.c_str());
      break;
    }
    case TPick::ColourDialogMeanwhile: {
      // The hostile action comes while the dialog is open (a timer of the
      // owner, a message it posted); the user then confirms the colour.
      ClickRow(IndexOf(u"Color"));
      auto Strike = OnModify;
      OnModify = nullptr;
      plat::DialogAnswer Answer;
      Answer.Kind = plat::DialogKind::Color;
      Answer.Drive = [&](plat::HWND Dialog) {
        Strike(IndexOf(u"Color"));
        if (!Gone()) plat::SendMessage(Dialog, plat::WM_KEYDOWN, plat::VK_RETURN, 0);
      };
      plat::PushDialogAnswer(Answer);
      DoubleClickEditor();
      // The colour confirmed is the one the dialog started from: red. It
      // goes to the colour row or nowhere, never to another row.
      CheckSurvivors(u"Color", u"clRed", Label.c_str());
      break;
    }
  }
}

std::vector<PickCase> AllPicked() {
  std::vector<PickCase> V;
  for (TPick K : {TPick::DropDown, TPick::DoubleClick, TPick::ColourDialog, TPick::ColourDialogMeanwhile})
    for (THostile H : {THostile::None, THostile::RemoveFirstRow, THostile::RemoveEditedRow, THostile::ClearRows,
                       THostile::RebuildReversed, THostile::ReleaseForm})
      V.push_back({K, H});
  return V;
}

INSTANTIATE_TEST_SUITE_P(Inspector, PickedCommits, ::testing::ValuesIn(AllPicked()),
                         [](const ::testing::TestParamInfo<PickCase>& I) {
                           return "p" + std::to_string(static_cast<int>(I.param.Pick)) + "h" +
                                  std::to_string(static_cast<int>(I.param.Hostile));
                         });

// ---- Handlers of the inspector's own controls that free it ----

// The inspector takes the focus by Tab; its OnEnter frees it (or its form).
class InspectorEnterFrees : public InspectorHostile, public ::testing::WithParamInterface<bool> {};

TEST_P(InspectorEnterFrees, TheFocusChangeEndsWithoutTouchingIt) {
  const bool WholeForm = GetParam();
  HeadlessHost::Click(Other, 5, 5);
  ASSERT_TRUE(Other->Focused());
  auto Alive = Insp->AliveToken();
  int Entered = 0;
  Insp->OnEnter = [&](plat::TObject*) {
    ++Entered;
    // The handler is the inspector's: nothing of it is read after the delete.
    if (WholeForm) {
      delete Form;
    } else {
      TInspector* Self = Insp;
      Insp = nullptr;
      delete Self;
    }
  };
  HeadlessHost::KeyPress(plat::VK_TAB);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Entered, 1);
  EXPECT_FALSE(*Alive);
  if (WholeForm) {
    EXPECT_TRUE(Gone());
    return;
  }
  // The form goes on: its other control takes keys.
  HeadlessHost::Click(Other, 5, 5);
  HeadlessHost::TypeText(u"ok");
  EXPECT_EQ(Other->GetText(), u"ok");
}

INSTANTIATE_TEST_SUITE_P(Freed, InspectorEnterFrees, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "TheForm" : "TheInspector"; });

// The pointer over the open drop-down list; the list's OnMouseMove frees
// the inspector that owns it.
TEST_F(InspectorHostile, AListMouseMoveThatFreesTheInspectorEndsTheMove) {
  ClickRow(IndexOf(u"Flag"));
  HeadlessHost::Click(Insp->GetComboPanel(), 7, 7);
  auto* List = Insp->GetPopupList();
  ASSERT_TRUE(List->GetVisible());
  auto Alive = List->AliveToken();
  int Moves = 0;
  List->OnMouseMove = [&](plat::TObject*, plat::TShiftState, int, int) {
    ++Moves;
    TInspector* Self = Insp;
    Insp = nullptr;
    delete Self;
  };
  HeadlessHost::MouseMove(List, 10, List->GetItemHeight() + List->GetItemHeight() / 2);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Moves, 1);
  EXPECT_FALSE(*Alive);
  HeadlessHost::Click(Other, 5, 5);
  HeadlessHost::TypeText(u"ok");
  EXPECT_EQ(Other->GetText(), u"ok");
}

}  // namespace
}  // namespace velt::testing
