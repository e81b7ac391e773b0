#pragma once
// The editing tests' fixture: the grid fixture with a shown, focused grid
// of 6 x 4 cells, a recorder of the editing events, and the current cell
// set directly.

#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/edit/InplaceEditor.h"
#include "platform/windows/Clipbrd.h"

namespace velt::testing {

class EditFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    plat::ResetClipboard();
    Resize(6, 4);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
    Grid->OnChange = [this](plat::TObject*, int R, int C) { Log("Change", R, C); };
    Grid->OnSetText = [this](plat::TObject*, int R, int C, plat::UnicodeString&) { Log("SetText", R, C); };
    Grid->OnUpdateData = [this](plat::TObject*, int R, int C) { Log("UpdateData", R, C); };
    Grid->OnAfterEdit = [this](plat::TObject*, int R, int C) { Log("AfterEdit", R, C); };
    Grid->OnShowEditor = [this](plat::TObject*, int R, int C) { Log("ShowEditor", R, C); };
  }

  // Makes (R, C) the current cell.
  void Focus(int R, int C) {
    Grid->SetFocusCell(R, C);
    plat::HeadlessHost::RunUntilIdle();
  }
  void Log(const char* What, int R, int C) {
    Events.push_back(std::string(What) + "(" + std::to_string(R) + "," + std::to_string(C) + ")");
  }
  int Count(const std::string& What) const {
    int N = 0;
    for (const auto& E : Events)
      if (E.rfind(What + "(", 0) == 0) ++N;
    return N;
  }
  plat::UnicodeString Text(int R, int C) { return Grid->Cells(R, C)->GetText(); }
  TInplaceEditor* Editor() { return Grid->GetEditor(); }
  bool EditorShown() { return Editor() && Editor()->Visible(); }

  std::vector<std::string> Events;
};

}  // namespace velt::testing
