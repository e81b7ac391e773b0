/*
 * Queues closures and runs them one at a time whenever a message loop goes idle. The builder
 * methods only append to the queue and return the session for chaining; targets and active forms
 * are looked up when a step runs. The constructor installs a callback that refers to this object,
 * and the destructor removes it.
 */
#include "platform/hosts/ScriptedSession.h"

#include "platform/system/Exceptions.h"

namespace plat {

namespace {

TWinControl* Resolve(const TScriptedSession::TTarget& Target) {
  TWinControl* c = Target ? Target() : nullptr;
  if (!c) throw EInvalidOperation(u"The scripted step finds no control");
  return c;
}

TComponent* FindDeep(TComponent* Owner, const UnicodeString& Name) {
  if (!Owner) return nullptr;
  // A component owned directly wins over one of the same name deeper down; after that the search
  // goes depth first.
  if (TComponent* c = Owner->FindComponent(Name)) return c;
  for (int i = 0; i < Owner->GetComponentCount(); ++i)
    if (TComponent* c = FindDeep(Owner->GetComponent(i), Name)) return c;
  return nullptr;
}

}  // namespace

TScriptedSession::TScriptedSession() {
  SetIdleStepSource([this] {
    // A loop that waits once the script is used up would wait on timers
    // (a caret's blink) for ever: the script is short of a step.
    if (FSteps.empty())
      throw EInvalidOperation(u"A message loop waits, and the scripted session has no step left");
    return RunNext();
  });
}

TScriptedSession::~TScriptedSession() { SetIdleStepSource(nullptr); }

bool TScriptedSession::RunNext() {
  if (FSteps.empty()) return false;
  // The step leaves the queue before it runs, because it may open a modal loop that comes back
  // into RunNext. That inner call must find the following step at the front, not this one again.
  TStep step = std::move(FSteps.front());
  FSteps.pop_front();
  step();
  return true;
}

TScriptedSession& TScriptedSession::Click(TTarget Target, int X, int Y) {
  FSteps.push_back([Target, X, Y] { HeadlessHost::Click(Resolve(Target), X, Y); });
  return *this;
}

TScriptedSession& TScriptedSession::DoubleClick(TTarget Target, int X, int Y) {
  FSteps.push_back([Target, X, Y] { HeadlessHost::DoubleClick(Resolve(Target), X, Y); });
  return *this;
}

TScriptedSession& TScriptedSession::Key(WORD Vk, TShiftState Shift) {
  FSteps.push_back([Vk, Shift] {
    HeadlessHost::KeyPress(Vk, Shift);
    HeadlessHost::RunUntilIdle();
  });
  return *this;
}

TScriptedSession& TScriptedSession::Type(const UnicodeString& Text) {
  FSteps.push_back([Text] {
    HeadlessHost::TypeText(Text);
    HeadlessHost::RunUntilIdle();
  });
  return *this;
}

TScriptedSession& TScriptedSession::Answer(std::function<void(TCustomForm* Form)> Step) {
  // The active form is read when the step runs, so it is the window open at that moment.
  FSteps.push_back([Step] { Step(Screen->GetActiveForm()); });
  return *this;
}

TScriptedSession& TScriptedSession::Do(TStep Step) {
  FSteps.push_back(std::move(Step));
  return *this;
}

TScriptedSession::TTarget TScriptedSession::Named(const UnicodeString& Name) {
  return [Name]() -> TWinControl* {
    TCustomForm* f = Screen->GetActiveForm();
    if (!f) return nullptr;
    // A component of that name that is no windowed control gives null here, which Resolve turns
    // into EInvalidOperation.
    return dynamic_cast<TWinControl*>(FindDeep(f, Name));
  };
}

TScriptedSession::TTarget TScriptedSession::ActiveForm() {
  return []() -> TWinControl* { return Screen->GetActiveForm(); };
}

}  // namespace plat
