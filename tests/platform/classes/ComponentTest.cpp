#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/Component.h"

using namespace plat;

namespace {

// Records its destruction and the notifications it receives in a shared log.
class TProbe : public TComponent {
 public:
  TProbe(TComponent* owner, std::string id, std::vector<std::string>* log)
      : TComponent(owner), Id(std::move(id)), Log(log) {}
  ~TProbe() override { Log->push_back("free " + Id); }

  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    auto* probe = dynamic_cast<TProbe*>(AComponent);
    std::string other = probe ? probe->Id : "?";
    Log->push_back(Id + (Operation == opInsert ? " +" : " -") + other);
    if (Operation == opRemove && AComponent == Partner) Partner = nullptr;
  }

  std::string Id;
  std::vector<std::string>* Log;
  TComponent* Partner = nullptr;
};

// A component that holds a reference to another and drops it when told.
class TLinked : public TComponent {
 public:
  explicit TLinked(TComponent* owner) : TComponent(owner) {}
  ~TLinked() override { SetPartner(nullptr); }
  void SetPartner(TComponent* p) {
    if (Partner) Partner->RemoveFreeNotification(this);
    Partner = p;
    if (Partner) Partner->FreeNotification(this);
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Partner) {
      Partner = nullptr;
      ++Removals;
    }
  }
  TComponent* Partner = nullptr;
  int Removals = 0;
};

}  // namespace

TEST(TComponentTest, OwnerFreesOwnedComponentsLastInsertedFirst) {
  std::vector<std::string> log;
  auto* owner = new TProbe(nullptr, "owner", &log);
  new TProbe(owner, "a", &log);
  auto* b = new TProbe(owner, "b", &log);
  new TProbe(b, "b1", &log);
  new TProbe(owner, "c", &log);
  ASSERT_EQ(owner->GetComponentCount(), 3);
  EXPECT_EQ(owner->GetComponent(1), b);
  EXPECT_EQ(b->GetOwner(), owner);
  EXPECT_EQ(b->GetComponentIndex(), 1);
  log.clear();
  delete owner;
  // Each destructor body logs before ~TComponent frees what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free c", "free b", "free b1", "free a"}));
}

TEST(TComponentTest, ComponentFreedEarlyLeavesItsOwnerAndOwnerIsNotified) {
  std::vector<std::string> log;
  TProbe owner(nullptr, "owner", &log);
  auto* a = new TProbe(&owner, "a", &log);
  auto* b = new TProbe(&owner, "b", &log);
  // Insertion happens inside TComponent's constructor, before the derived
  // part exists: the owner sees a plain TComponent ("?").
  EXPECT_EQ(log, (std::vector<std::string>{"owner +?", "a +?", "owner +?"}));
  log.clear();
  delete a;
  ASSERT_EQ(owner.GetComponentCount(), 1);
  EXPECT_EQ(owner.GetComponent(0), b);
  // The owner and its remaining components hear of the removal.
  EXPECT_NE(std::find(log.begin(), log.end(), "owner -?"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "b -?"), log.end());
  EXPECT_THROW(owner.GetComponent(1), EListError);
  try {
    owner.GetComponent(-1);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
  }
}

TEST(TComponentTest, InsertAndRemoveMoveComponentsBetweenOwners) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  c->SetName(u"Child");
  second.InsertComponent(c);
  EXPECT_EQ(first.GetComponentCount(), 0);
  EXPECT_EQ(second.FindComponent(u"child"), c);
  second.RemoveComponent(c);
  EXPECT_EQ(c->GetOwner(), nullptr);
  EXPECT_EQ(second.GetComponentCount(), 0);
  delete c;  // no owner any more: freed by hand
  EXPECT_THROW(first.InsertComponent(&first), EComponentError);  // would own itself
  auto* outer = new TComponent(&first);
  auto* inner = new TComponent(outer);
  EXPECT_THROW(inner->InsertComponent(outer), EComponentError);  // would own its owner
  EXPECT_EQ(outer->GetOwner(), &first);
  EXPECT_EQ(inner->GetComponentCount(), 0);
}

TEST(TComponentTest, NamesAreIdentifiersAndUniqueAmongSiblings) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName(u"Grid1");
  EXPECT_EQ(owner.FindComponent(u"GRID1"), a);
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
  try {
    b->SetName(u"grid1");
    FAIL() << "no exception";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), u"A component named grid1 already exists");
  }
  EXPECT_EQ(b->GetName(), u"");
  a->SetName(u"GRID1");  // a case change of its own name is allowed
  EXPECT_EQ(a->GetName(), u"GRID1");
  for (const char16_t* bad : {u"1abc", u"a b", u"a-b", u"名字"}) {
    EXPECT_THROW(b->SetName(bad), EComponentError) << UnicodeToUtf8(bad);
  }
  b->SetName(u"_x9");
  b->SetName(u"");  // clearing is fine
  // An unnamed component, or one without owner, never clashes.
  TComponent loose(nullptr);
  loose.SetName(u"Grid1");

  auto* moved = new TComponent(nullptr);
  moved->SetName(u"grid1");
  EXPECT_THROW(owner.InsertComponent(moved), EComponentError);
  EXPECT_EQ(moved->GetOwner(), nullptr);
  delete moved;
}

TEST(TComponentTest, LoadingAndDesigningState) {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  owner.SetDesigning(true);
  EXPECT_TRUE(child->ComponentState().Contains(csDesigning));
  auto* late = new TComponent(&owner);  // inserted into a designing owner
  EXPECT_TRUE(late->ComponentState().Contains(csDesigning));
  owner.SetLoading(true);
  EXPECT_TRUE(owner.ComponentState().Contains(csLoading));
  owner.Loaded();
  EXPECT_FALSE(owner.ComponentState().Contains(csLoading));
  EXPECT_TRUE(owner.ComponentState().Contains(csDesigning));
  owner.SetTag(-5);
  EXPECT_EQ(owner.GetTag(), -5);
}

TEST(TComponentTest, FreeNotificationClearsReferencesWhicheverSideDiesFirst) {
  // Unrelated components.
  auto* target = new TComponent(nullptr);
  TLinked holder(nullptr);
  holder.SetPartner(target);
  EXPECT_TRUE(target->ComponentState().Contains(csFreeNotification));
  delete target;
  EXPECT_EQ(holder.Partner, nullptr);
  EXPECT_EQ(holder.Removals, 1);

  // The holder dies first: the target must not notify a freed holder later.
  auto* target2 = new TComponent(nullptr);
  auto* holder2 = new TLinked(nullptr);
  holder2->SetPartner(target2);
  delete holder2;
  delete target2;  // would touch freed memory if the link were still there

  // Removing the link stops the notification.
  auto* target3 = new TComponent(nullptr);
  holder.SetPartner(target3);
  holder.SetPartner(nullptr);
  delete target3;
  EXPECT_EQ(holder.Removals, 1);
}

TEST(TComponentTest, SiblingsThatReferenceEachOtherAreSafeWhenTheOwnerDies) {
  // Each holder refers to a sibling created after it, so the owner frees the
  // referenced sibling first, without an owner broadcast.
  auto* owner = new TComponent(nullptr);
  auto* h1 = new TLinked(owner);
  auto* h2 = new TLinked(owner);
  auto* h3 = new TLinked(owner);
  h1->SetPartner(h2);
  h2->SetPartner(h3);
  h3->SetPartner(h1);
  delete owner;  // each ~TLinked calls SetPartner(nullptr): a dangling partner would crash under ASan
  SUCCEED();
}

TEST(TComponentTest, NotificationHandlerMayFreeOtherComponents) {
  // When "trigger" is removed, the killer frees "victim", a sibling that the
  // owner's broadcast has not reached yet.
  struct TKiller : TComponent {
    using TComponent::TComponent;
    TComponent* Trigger = nullptr;
    TComponent* Victim = nullptr;
    void Notification(TComponent* c, TOperation op) override {
      TComponent::Notification(c, op);
      if (op == opRemove && c == Trigger && Victim) {
        TComponent* v = Victim;
        Victim = nullptr;
        delete v;
      }
    }
  };
  TComponent owner(nullptr);
  new TComponent(&owner);
  auto* victim = new TComponent(&owner);
  auto* killer = new TKiller(&owner);
  auto* trigger = new TComponent(&owner);
  killer->Trigger = trigger;
  killer->Victim = victim;
  delete trigger;
  EXPECT_EQ(owner.GetComponentCount(), 2);
  EXPECT_EQ(owner.GetComponent(1), killer);
}
