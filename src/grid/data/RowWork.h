#pragma once
// What sorting and grouping share: the guard of a run that rearranges
// rows.

#include <exception>

#include "grid/VeltGrid.h"
#include "platform/windows/Forms.h"

namespace velt {

// One run of sorting or grouping: sets the grid's re-entrance flag and the
// application-start cursor; on every way out (an exception included) the
// update block it opened is closed, and the flag and the cursor are
// restored. A handler may free the grid meanwhile: then only the cursor is
// restored. The run is an operation scope: structure edits handlers ask
// for run after it, once the flag is down and the update block closed.
class TRowsBusy {
 public:
  TRowsBusy(TCustomVeltGrid& Grid, bool& Flag)
      : FScope(Grid), FGrid(Grid), FFlag(Flag), FToken(Grid.EventToken()), FExceptions(std::uncaught_exceptions()) {
    FFlag = true;
    FCursor = plat::Screen ? plat::Screen->GetCursor() : plat::crDefault;
    if (plat::Screen) plat::Screen->SetCursor(plat::crAppStart);
  }
  TRowsBusy(const TRowsBusy&) = delete;
  TRowsBusy& operator=(const TRowsBusy&) = delete;
  ~TRowsBusy() noexcept(false) {
    if (plat::Screen) plat::Screen->SetCursor(FCursor);
    if (!FToken.GridAlive()) return;
    FFlag = false;
    if (!FUpdating) return;
    FUpdating = false;
    if (std::uncaught_exceptions() > FExceptions) {
      try {
        FGrid.EndUpdate();
      } catch (...) {
      }
    } else {
      FGrid.EndUpdate();
    }
  }
  void BeginUpdate() {
    FGrid.BeginUpdate();
    FUpdating = true;
  }
  // Closes the update block now (its end may run handlers).
  void EndUpdate() {
    if (!FUpdating) return;
    FUpdating = false;
    FGrid.EndUpdate();
  }
  bool Alive() const { return FToken.GridAlive(); }

 private:
  TOperationScope FScope;  // ends after the destructor's body
  TCustomVeltGrid& FGrid;
  bool& FFlag;
  TEventToken FToken;
  int FExceptions;
  plat::TCursor FCursor = plat::crDefault;
  bool FUpdating = false;
};

}  // namespace velt
