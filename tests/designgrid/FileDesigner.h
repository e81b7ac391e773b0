// A designer window as file design opens it: shown, its grid Rows x Cols with
// each row's number in column 0, nothing modified yet.
#pragma once

#include "designer/DesignGrid.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {

inline TfrmDesign* ShowFileDesigner(int Rows, int Cols) {
  auto* D = new TfrmDesign(nullptr);
  D->SetInternalDesign(false);
  D->Show();
  plat::HeadlessHost::RunUntilIdle();
  TVeltGrid* G = D->VeltGrid1;
  G->SetRows(Rows);
  G->SetCols(Cols);
  for (int R = 0; R < Rows; ++R) G->Cells(R, 0)->SetText(plat::IntToStr(R));
  D->Context().Modified = false;
  return D;
}

}  // namespace velt::testing
