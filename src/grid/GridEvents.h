#pragma once
// The grid's rule for users' event handlers.
//
// A handler the grid raises may delete rows and columns, clear the grid,
// release the form (whose loop may then free the grid), move the current
// cell, change a cell's type or open another editor. So:
//
//  1. Before raising an event, take a TEventToken. After the handler
//     returns, go on only when the token says the grid stands, and only from
//     what is re-read by position (row, column) through the grid: never from
//     a cell, column or editor pointer held across the call
//     (TCustomVeltGrid::CellAfterEvent does the re-reading).
//  2. An editor is never deleted while one of its own members may be on the
//     stack: TCustomVeltGrid::RetireEditor hides it and frees it after the
//     outermost message, from the grid's own queue.
//  3. Painting never sees the rows and columns change under it: structure
//     edits a handler makes while the grid paints (the paint message or a
//     cell repainted at once) wait until the current message has ended
//     (TCustomVeltGrid::DeferWhilePainting).

#include <memory>

#include "platform/windows/Messages.h"

namespace velt {

// The grid's own messages: 1134 is never posted; 1135, posted, opens the
// editor once the key that asked for it is done.
inline constexpr plat::UINT WM_RELEASEMOUSE = plat::WM_USER + 110;  // 1134
inline constexpr plat::UINT WM_SHOWEDITOR = plat::WM_USER + 111;    // 1135
// Posted to the grid: frees the editors RetireEditor set aside and runs
// the structure edits that waited for a paint to end.
inline constexpr plat::UINT WM_GRIDDEFERRED = plat::WM_USER + 112;  // 1136

// The grid's alive token, held across a user's handler.
class TEventToken {
 public:
  explicit TEventToken(std::shared_ptr<bool> Alive) : FAlive(std::move(Alive)) {}
  // False once the grid is being destroyed or has gone.
  bool GridAlive() const { return FAlive && *FAlive; }

 private:
  std::shared_ptr<bool> FAlive;
};

class TCustomVeltGrid;

// Marks a paint of the grid (the paint message, a cell repainted at once, a
// printed page). The structure edits that waited run after the outermost
// scope has ended. A grid freed inside the scope is not touched again.
class TPaintScope {
 public:
  explicit TPaintScope(TCustomVeltGrid& Grid);
  ~TPaintScope();
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;

 private:
  TCustomVeltGrid& FGrid;
  TEventToken FToken;
};

}  // namespace velt
