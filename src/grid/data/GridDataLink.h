#pragma once
// TVeltGridDataLink: the grid's connection to a data source. A grid has a
// body link (one record per row) and a master link (single cells bound by
// their own field name); each passes its data source's notifications on to
// the grid's data binding (data/GridDataBinding.h).

#include <memory>

#include "grid/GridEvents.h"
#include "grid/GridTypes.h"
#include "platform/db/DataSet.h"

namespace velt {

class TCustomVeltGrid;
class TGridDataBinding;

class TVeltGridDataLink : public plat::TDataLink {
 public:
  // A link of Grid's data binding.
  explicit TVeltGridDataLink(TCustomVeltGrid* Grid);
  ~TVeltGridDataLink() override;

  TCustomVeltGrid* GetGrid() const { return FGrid; }
  // Set when the text typed for a bound cell differs from the field's text;
  // cleared once the field has it (the editor's commit paths keep it).
  bool GetModified() const;
  void SetModified(bool Value);

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int Distance) override;
  void EditingChanged() override;
  void FocusControl(plat::TField** Field) override;
  void LayoutChanged() override;
  void UpdateData() override;

 private:
  bool GridGone() const;
  bool& ModifiedFlag() const;
  TCustomVeltGrid* FGrid;
  TGridDataBinding* FBinding;
};

namespace datalink {

// Runs Body with a flag set; the flag comes back on every path unless the
// grid went away.
template <class F>
void WithFlag(bool& Flag, const TEventToken& Token, F&& Body) {
  Flag = true;
  try {
    Body();
  } catch (...) {
    if (Token.GridAlive()) Flag = false;
    throw;
  }
  if (Token.GridAlive()) Flag = false;
}

// Disables a data set's controls for a scope; they are enabled again on
// every path unless the data set went away.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(plat::TDataSet* DS) : FDataSet(DS) {
    if (FDataSet) {
      FFree = std::make_shared<bool>(false);
      FDataSet->DisableControls();
      FDataSet->FreeNotification(&FWatch);
      FWatch.Gone = FFree;
    }
  }
  ~TControlsDisabled() {
    if (!FDataSet || *FFree) return;
    FDataSet->RemoveFreeNotification(&FWatch);
    try {
      FDataSet->EnableControls();
    } catch (...) {
    }
  }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;

 private:
  struct TWatch : plat::TComponent {
    TWatch() : plat::TComponent(nullptr) {}
    std::shared_ptr<bool> Gone;
    void Notification(plat::TComponent* C, plat::TOperation Op) override {
      plat::TComponent::Notification(C, Op);
      if (Op == plat::opRemove && Gone) *Gone = true;
    }
  };
  plat::TDataSet* FDataSet;
  std::shared_ptr<bool> FFree;
  TWatch FWatch;
};

}  // namespace datalink

}  // namespace velt
