#pragma once
// The Cell Designer's floating property window: a sizeable tool window
// owned by the designer window, with a combo box of objects at the top and
// a page control with the tabs "Cell", "Column", "Grid" and "Report", each
// filled by one object inspector. The designer fills and drives the four
// inspectors and shows and hides the window; the window itself only builds
// them, keeps its font, remembers its place and size in the registry,
// routes the mouse wheel to the inspector of the active page and commits a
// pending edit when it loses activation.
//
// The place is kept under HKEY_LOCAL_MACHINE "SOFTWARE\VeltLib", integer
// values "Left", "Top", "Width" and "Height" (outer edges in pixels).

#include "designer/Inspector.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TfrmInspForm : public plat::TForm {
 public:
  // ParentHandle: the window that owns this one (the designer window);
  // null for none. The form is built and its creation handler has run when
  // the constructor returns.
  TfrmInspForm(plat::TComponent* AOwner, plat::HWND ParentHandle);
  ~TfrmInspForm() override;

  TInspector* GetGridInspector() const { return FGridInspector; }
  TInspector* GetCellInspector() const { return FCellInspector; }
  TInspector* GetColumnInspector() const { return FColumnInspector; }
  TInspector* GetReportInspector() const { return FReportInspector; }
  // The inspector of the active page (the Report inspector for any page
  // but the other three).
  TInspector* ActiveInspector() const;

  // Reads the stored place and size (run when the window shows). A
  // missing key, or a missing, unreadable or wrongly typed value, leaves
  // that part of the window as it is; a stored width or height below 1 or
  // beyond the desktop's is not taken. A left edge below 0 or beyond the screen width - 10 becomes
  // 10, a top edge below 0 or beyond the screen height - 20 becomes 30.
  void Localize();
  // Writes the place and size (run on close and on destruction); nothing
  // when the key cannot be opened for writing.
  void SaveLayout();

  // The designer assigns the page control's change event and the form's
  // hide event and fills the combo box.
  plat::TPanel* pnlClient = nullptr;
  plat::TPageControl* PageControl1 = nullptr;
  plat::TTabSheet* TabCell = nullptr;
  plat::TTabSheet* TabGrid = nullptr;
  plat::TTabSheet* TabColumn = nullptr;
  plat::TComboBox* cbbObject = nullptr;
  plat::TTabSheet* TabReport = nullptr;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;

 private:
  void FormCreate(plat::TObject* Sender);
  void FormClose(plat::TObject* Sender, plat::TCloseAction& Action);
  void FormDestroy(plat::TObject* Sender);
  void FormDeactivate(plat::TObject* Sender);
  void FormShow(plat::TObject* Sender);
  void FormResize(plat::TObject* Sender);
  void FormMouseWheel(bool Down, bool& Handled);
  TInspector* MakeInspector(plat::TTabSheet* Sheet, const plat::UnicodeString& Name);

  plat::HWND FParentHandle = nullptr;
  TInspector* FGridInspector = nullptr;
  TInspector* FCellInspector = nullptr;
  TInspector* FColumnInspector = nullptr;
  TInspector* FReportInspector = nullptr;
  // Shown once: the window has a place of its own to store.
  bool FPlaced = false;
};

}  // namespace velt
