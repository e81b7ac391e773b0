#pragma once
// TVeltOleContainer: the grid's OLE container, anchored to a cell by the
// anchor fields it carries itself.

#include "controls/OleContainer.h"
#include "platform/ole/Ole.h"

namespace velt {

class TCustomVeltGrid;

// The optional adapter of an OLE container: detached from the old container
// and attached to the new one by SetOleAdapter.
struct IOleAdapter : public virtual plat::IInterface {
  virtual void Attach(class TVeltOleContainer* Container) = 0;
  virtual void Detach() = 0;
};
using IOleAdapterRef = plat::TInterfaceRef<IOleAdapter>;

class TVeltOleContainer : public TCustomOleContainer {
 public:
  // A container that allows neither in-place nor document activation.
  explicit TVeltOleContainer(plat::TComponent* AOwner);
  // Sets FUpdating first, so that the moves of its destruction re-anchor
  // nothing.
  ~TVeltOleContainer() override;

  // Places the container over its anchor cell plus the offset, with
  // FUpdating set around the move.
  void SetPosition();
  void SetOleAdapter(IOleAdapterRef Adapter);
  const IOleAdapterRef& GetOleAdapter() const { return FOleAdaper; }
  void Dispatch(plat::TMessage& Message) override;

  int FRow = -1;
  int FCol = -1;
  int X = 0;
  int Y = 0;
  TCustomVeltGrid* FGrid = nullptr;
  bool FFixPosSize = false;
  bool FUpdating = false;

 protected:
  // An empty container opens the insert-object dialog; one that holds an
  // object activates as the base container does.
  void DblClick() override;
  // Unless the object is active in place, a press takes the grid's current
  // cell away and brings its heading panels to the front.
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

 private:
  IOleAdapterRef FOleAdaper;
};

}  // namespace velt
