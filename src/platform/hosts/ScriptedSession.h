#pragma once
// Test support: a scripted session. Steps (clicks, double clicks, keys,
// typed text, answers given to the window that is active at that moment,
// any code) are queued first; then the code under test runs, and whenever
// a message loop runs idle (the innermost modal loop, waiting for input)
// the session runs its next step, one per idle turn. A step that opens a
// modal window therefore drives that window with the following steps, so
// nested dialogs run through their real code. A loop that goes idle once
// the steps are used up raises EInvalidOperation instead of waiting (it
// would wait for ever on timers such as a caret's blink): a script names
// every step up to the last window's close.
//
// The session is the idle step source while it lives (one at a time).
// Controls are named by a finder that runs when the step runs, since a
// dialog's controls do not exist when the script is written.

#include <deque>
#include <functional>

#include "platform/hosts/HeadlessHost.h"

namespace plat {

class TScriptedSession {
 public:
  using TTarget = std::function<TWinControl*()>;
  using TStep = std::function<void()>;

  TScriptedSession();
  ~TScriptedSession();
  TScriptedSession(const TScriptedSession&) = delete;
  TScriptedSession& operator=(const TScriptedSession&) = delete;

  // A left click (or double click) at a client point of the control the
  // target finds; a target that finds nothing raises EInvalidOperation.
  TScriptedSession& Click(TTarget Target, int X, int Y);
  TScriptedSession& DoubleClick(TTarget Target, int X, int Y);
  // A key with its character, to the focused window.
  TScriptedSession& Key(WORD Vk, TShiftState Shift = {});
  TScriptedSession& Type(const UnicodeString& Text);
  // Runs Answer with the active form (null when none is active).
  TScriptedSession& Answer(std::function<void(TCustomForm* Form)> Step);
  TScriptedSession& Do(TStep Step);

  int Pending() const { return static_cast<int>(FSteps.size()); }
  // Runs the next step now; false when none is left.
  bool RunNext();

  // Finders: the active form's component of that name (at any depth of
  // ownership); the active form itself.
  static TTarget Named(const UnicodeString& Name);
  static TTarget ActiveForm();

 private:
  std::deque<TStep> FSteps;
};

}  // namespace plat
