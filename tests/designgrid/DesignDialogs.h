// The designer's commands that ask through a small dialog, run with the
// dialog answered and OK pressed.
#pragma once

#include <gtest/gtest.h>

#include "designer/DesignGrid.h"
#include "designer/InsertCountForm.h"
#include "designer/TableRCForm.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/windows/Menus.h"

namespace velt::testing {

// File > New with the size dialog answered Rows x Cols.
inline void NewSheetByDialog(TfrmDesign* D, const plat::UnicodeString& Rows, const plat::UnicodeString& Cols) {
  plat::TScriptedSession S;
  S.Answer([&](plat::TCustomForm* F) {
    auto* Dlg = dynamic_cast<TfrmTableRC*>(F);
    ASSERT_NE(Dlg, nullptr);
    Dlg->edtRows->SetText(Rows);
    Dlg->edtCols->SetText(Cols);
    Dlg->btnOK->Click();
  });
  D->menFileNew->Click();
}

// A command whose count dialog is answered with Text.
inline void RunWithCount(plat::TMenuItem* Item, const plat::UnicodeString& Text) {
  plat::TScriptedSession S;
  S.Answer([Text](plat::TCustomForm* F) {
    auto* Dlg = dynamic_cast<TdlgInsertCount*>(F);
    ASSERT_NE(Dlg, nullptr);
    Dlg->edtCount->SetText(Text);
    Dlg->btnOK->Click();
  });
  Item->Click();
}

}  // namespace velt::testing
