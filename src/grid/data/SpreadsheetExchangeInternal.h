#pragma once
// What the spreadsheet export and import share: the guard against a nested
// exchange, the progress and cursor of a run, the screen resolution, and
// the closing calls on the application.

#include <functional>

#include "grid/GridEvents.h"
#include "grid/GridTypes.h"
#include "platform/windows/Controls.h"
#include "platform/spreadsheet/Automation.h"

namespace plat {
class TProgressBar;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

// Marks a grid as inside an exchange; Entered() is false when it already was.
class TExchangeGuard {
 public:
  explicit TExchangeGuard(const TCustomVeltGrid* Grid);
  ~TExchangeGuard();
  TExchangeGuard(const TExchangeGuard&) = delete;
  TExchangeGuard& operator=(const TExchangeGuard&) = delete;
  bool Entered() const { return FEntered; }

 private:
  const TCustomVeltGrid* FGrid;
  bool FEntered;
};

// The application-start cursor, the progress bar and OnImportExportProgress
// of one run. Steps and messages raise EAbort once the grid has gone.
class TExchangeProgress {
 public:
  TExchangeProgress(TCustomVeltGrid& Grid, plat::TProgressBar* Bar, int Max);
  void Step();
  // Processes pending messages.
  void Messages();
  void CheckAlive() const;
  bool Alive() const { return FToken.GridAlive(); }
  // Restores the cursor and the bar, and reports the end.
  void Close();

 private:
  TCustomVeltGrid& FGrid;
  TEventToken FToken;
  plat::TProgressBar* FBar;
  int FMax, FCount = 0;
  plat::TCursor FCursor = 0;
  bool FWasHidden = false;
};

// The screen's horizontal pixels per inch.
int ScreenDpi();
// Saved := true, Close, WorkBooks.Close, Quit.
void CloseWorkbook(const plat::OleVariant& App, const plat::OleVariant& Book);
// Runs Body, then, whether it raised or not, closes the progress and the
// workbook; Body's failure is the one that passes on.
void RunThenClose(TExchangeProgress& P, const plat::OleVariant& App, const plat::OleVariant& Book,
                  const std::function<void()>& Body);

}  // namespace velt
