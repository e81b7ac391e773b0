// The find command of the grid's find dialog: searches the current column
// from the row after (before) the current one for the dialog's text, with
// or without case, as a whole text or a part, and makes the first match the
// current row. Texts are compared in UTF-16, and rows of height 0 (hidden
// or filtered) are passed over, so the focus never lands on a row nobody
// sees.

#include "controls/VeltDialogs.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridNavigation.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace velt {

void TGridNavigation::DoFind(plat::TObject* /*Sender*/) {
  if (G.ErrorRowCol(G.FView.Row(), G.FView.Col()) || !G.FFindDialog) return;
  const TFindOptions Options = G.FFindDialog->GetOptions();
  const bool MatchCase = Options.Contains(frMatchCase);
  const bool WholeWord = Options.Contains(frWholeWord);
  const int Step = Options.Contains(frDown) ? 1 : -1;
  plat::UnicodeString Text = G.FFindDialog->GetFindTextW();
  if (!MatchCase) Text = plat::AnsiLowerCase(Text);
  const int Col = G.FView.Col();
  // OnGetText runs for each row passed: the rows stay where they are until
  // the find is done (its handler's structure edits wait), and a handler
  // that frees the grid ends the find.
  TOperationScope Scope(G);
  for (int R = G.FView.Row() + Step; R >= 0 && R < G.FRows; R += Step) {
    if (G.FGeometry->ShownRowHeight(R) == 0) continue;
    plat::UnicodeString S = G.GetCellText(R, Col);
    if (G.OnGetText) {
      G.OnGetText(&G, R, Col, S);
      if (!Scope.GridAlive()) return;
    }
    if (!MatchCase) S = plat::AnsiLowerCase(S);
    bool Match = WholeWord ? S == Text : !Text.empty() && S.find(Text) != plat::UnicodeString::npos;
    if (!Match) continue;
    G.SetRow(R);
    if (Scope.GridAlive() && G.FView.Row() == R) G.ShowCell(R, Col);
    return;
  }
}

bool TCustomVeltGrid::ShowFindDialog() { return FFindDialog && FFindDialog->Execute(); }

}  // namespace velt
