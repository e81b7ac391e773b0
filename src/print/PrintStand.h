#pragma once
// What a print, a page or a preview stands on.
//
// Users' handlers raised while a report prints or draws a page may free the
// grid, the report, the composite, the form that owns them, the preview or
// the progress dialog, and message loops (the printer's abort procedure
// between pages, the progress dialog's and the preview's loops) may run
// handlers of their own. So every operation of the printer keeps a
// TPrintStand on its stack, holding the alive tokens of the objects it uses,
// and after every handler and every message loop calls TPrintStand::Check().
// When an object has gone, Check throws EPrintObjectGone; the operation's
// entry (PrintReport, DrawPage, the dialog's and the preview's message
// handlers) catches it and ends at once, touching nothing that has gone: a
// print aborts its job, a page stays as far as it got. The entry's caller
// checks its own stand in turn.

#include <memory>
#include <vector>

#include "platform/system/Exceptions.h"

namespace plat {
class TComponent;
class TControl;
}

namespace velt {

class TVeltPrint;
class TVeltCompositePrint;
class TCustomVeltGrid;

// An object of an operation under way has gone (see above). The
// operation's entry catches it; were one to slip through, it is silent.
struct EPrintObjectGone : plat::EAbort {
  EPrintObjectGone() : plat::EAbort(u"An object of the print has gone") {}
};

class TPrintStand {
 public:
  // Stands on nothing yet (Watch adds).
  TPrintStand();
  // Stands on Report and its grid (when it has one).
  explicit TPrintStand(TVeltPrint* Report);
  // Stands on Composite.
  explicit TPrintStand(TVeltCompositePrint* Composite);
  ~TPrintStand();
  TPrintStand(const TPrintStand&) = delete;
  TPrintStand& operator=(const TPrintStand&) = delete;

  // Adds an object's alive token (nil adds nothing).
  void Watch(std::shared_ptr<const bool> Token);
  void Watch(const plat::TControl* Control);
  void Watch(TVeltPrint* Report);  // and its grid
  void Watch(TVeltCompositePrint* Composite);
  // True while every object of this stand is there.
  bool Stands() const;
  // Runs Body: true when it ran to its end, false when it ended because an
  // object of an operation under way went (the exception stops here).
  template <class F>
  bool Run(F&& Body) {
    try {
      Body();
      return true;
    } catch (const EPrintObjectGone&) {
      return false;
    }
  }
  // Throws EPrintObjectGone when an object of any operation under way on
  // this thread has gone; nothing outside an operation.
  static void Check();

 private:
  std::vector<std::shared_ptr<const bool>> FTokens;
  TPrintStand* FOuter = nullptr;
};

// For a report or composite being destroyed: its forms (preview, progress
// dialog) that have a window leave their modal loops and are released
// instead of freed (one of them may be on the stack, drawing a page or
// running the print); the others go with it.
void RetireOwnedForms(plat::TComponent* Owner);

}  // namespace velt
