#pragma once
// The designer window's fixture: a shown grid with two texts, the designer
// installed, temporary files counted in a folder of the test's own, and
// helpers that drive the open designer through real clicks and keys.
#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "designgrid/DocumentBytes.h"

#include "designer/DesignGrid.h"
#include "designer/InspForm.h"
#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "grid/GridEvents.h"
#include "grid/GridFixture.h"
#include "platform/hosts/ScriptedSession.h"

namespace velt::testing {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

// Temporary files of the design (a braced GUID and ".tmp") now present.
inline int TempFiles() {
  const std::string Dir = plat::UnicodeToUtf8(plat::GetTempPath());
  int N = 0;
  if (DIR* D = opendir(Dir.c_str())) {
    while (dirent* E = readdir(D)) {
      const std::string Name = E->d_name;
      if (Name.size() > 5 && Name[0] == '{' && Name.substr(Name.size() - 4) == ".tmp") ++N;
    }
    closedir(D);
  }
  return N;
}

class DesignCellsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(6, 4);
    Grid->Cells(1, 1)->SetText(u"B2");
    Grid->Cells(3, 2)->SetText(u"C4");
    Show();
    DesignGridInitialize();
    // A folder of this test's own: other test programs running beside this
    // one make and remove temporary files in the shared folder, and the
    // count below must see only the designer's.
    if (const char* Old = std::getenv("TMPDIR")) OldTmp = Old, HadTmp = true;
    std::string Templ = (std::filesystem::temp_directory_path() / "design-cells-XXXXXX").string();
    ASSERT_NE(mkdtemp(Templ.data()), nullptr);
    OwnTmp = Templ;
    setenv("TMPDIR", OwnTmp.c_str(), 1);
    Temps = TempFiles();
  }
  void TearDown() override {
    DesignGridFinalize();
    GridFixture::TearDown();
    if (HadTmp) setenv("TMPDIR", OldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
    std::error_code Ec;
    if (!OwnTmp.empty()) std::filesystem::remove_all(OwnTmp, Ec);
  }
  std::string OldTmp, OwnTmp;
  bool HadTmp = false;
  // The first step of a session: finds the open designer.
  void FindDesigner(TScriptedSession& S) {
    S.Answer([this](plat::TCustomForm* F) {
      D = dynamic_cast<TfrmDesign*>(F);
      if (!D && F) D = dynamic_cast<TfrmDesign*>(F->GetOwner());
      ASSERT_NE(D, nullptr);
    });
  }
  void ClickButton(plat::TToolButton* B) {
    HeadlessHost::Click(static_cast<plat::TWinControl*>(B->GetParent()), B->GetLeft() + 5, B->GetTop() + 5);
  }
  // Types Text into a row of an inspector page and presses Enter.
  void EditRow(TInspector* I, const UnicodeString& Name, const UnicodeString& Text) {
    int K = -1;
    for (int J = 0; J < I->GetCount(); ++J)
      if (DispatchKey(I->GetItems()->Get(J)) == DispatchKey(Name)) K = J;
    ASSERT_GE(K, 0);
    TfrmInspForm* F = D->GetInspForm();
    F->PageControl1->SetActivePage(I == D->Context().CellInspector     ? F->TabCell
                                   : I == D->Context().ColumnInspector ? F->TabColumn
                                   : I == D->Context().GridInspector   ? F->TabGrid
                                                                       : F->TabReport);
    I->SetItemIndex(K);
    I->GetEditor()->SetFocus();
    I->GetEditor()->SelectAll();
    HeadlessHost::TypeText(Text);
    HeadlessHost::KeyPress(plat::VK_RETURN);
  }
  // Opens the designer from wherever the test stands: the user does Edit in
  // it, then Before (when given), then presses OK. Answer holds what
  // DesignCells answered; Refused, whether it was refused as busy.
  void DesignAndConfirm(const TScriptedSession::TStep& Edit, const TScriptedSession::TStep& Before, bool& Answer,
                        bool& Refused) {
    TScriptedSession S;
    FindDesigner(S);
    S.Do(Edit);
    if (Before) S.Do(Before);
    S.Do([&] { ClickButton(D->btnOK); });
    try {
      Answer = Grid->DesignCells(true, u"");
    } catch (const EGridBusy&) {
      Refused = true;
    }
  }
  void ClickDesignerCell(int Row, int Col) {
    plat::TRect R = D->VeltGrid1->CellRect(Row, Col);
    HeadlessHost::Click(D->VeltGrid1, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  }

  TfrmDesign* D = nullptr;
  int Temps = 0;
};

}  // namespace velt::testing
