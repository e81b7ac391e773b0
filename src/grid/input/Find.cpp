// The find command of the grid's find dialog: searches the current column
// from the row after (before) the current one for the dialog's text, with
// or without case, as a whole text or a part, and makes the first match the
// current row. Texts are compared in UTF-16, and rows of height 0 (hidden
// or filtered) are passed over, so the focus never lands on a row nobody
// sees.

#include "controls/VeltDialogs.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace velt {

void TCustomVeltGrid::DoFind(plat::TObject* /*Sender*/) {
  if (ErrorRowCol(FView.Row(), FView.Col()) || !FFindDialog) return;
  const TFindOptions Options = FFindDialog->GetOptions();
  const bool MatchCase = Options.Contains(frMatchCase);
  const bool WholeWord = Options.Contains(frWholeWord);
  const int Step = Options.Contains(frDown) ? 1 : -1;
  plat::UnicodeString Text = FFindDialog->GetFindTextW();
  if (!MatchCase) Text = plat::AnsiLowerCase(Text);
  const int Col = FView.Col();
  // OnGetText runs for each row passed: the rows stay where they are until
  // the find is done (its handler's structure edits wait), and a handler
  // that frees the grid ends the find.
  TOperationScope Scope(*this);
  for (int R = FView.Row() + Step; R >= 0 && R < FRows; R += Step) {
    if (FGeometry->ShownRowHeight(R) == 0) continue;
    plat::UnicodeString S = GetCellText(R, Col);
    if (OnGetText) {
      OnGetText(this, R, Col, S);
      if (!Scope.GridAlive()) return;
    }
    if (!MatchCase) S = plat::AnsiLowerCase(S);
    bool Match = WholeWord ? S == Text : !Text.empty() && S.find(Text) != plat::UnicodeString::npos;
    if (!Match) continue;
    SetRow(R);
    if (Scope.GridAlive() && FView.Row() == R) ShowCell(R, Col);
    return;
  }
}

bool TCustomVeltGrid::ShowFindDialog() { return FFindDialog && FFindDialog->Execute(); }

}  // namespace velt
