// Pasting text, blocks and cuts, the find dialog and hyperlinks: rows of the operations' event table (OperationEventTable.h),
// each against every hostile action.
#include "grid_events/OperationEventTable.h"

namespace velt::testing {
namespace {

const TOpCase PasteCases[] = {
    // Pasting: tab-separated text raises OnChange for each written cell; a
    // block's recalculation raises OnEvaluate; a cut pasted empties its
    // source through OnChange.
    {"PasteTabbedChange", PrepareTabbed,
     [](T_& T, const Hook& H) {
       At(T, R0, C0);
       T.Grid->OnChange = [H](plat::TObject*, int, int) { H(); };
       T.Grid->PasteFromClipBoard(true);
     },
     [](T_& T) { T.Grid->PasteFromClipBoard(true); }, [](T_& T) { CheckPlaced(T, TabbedTexts, true); }},
    {"PasteBlockEvaluate", PrepareBlock,
     [](T_& T, const Hook& H) {
       At(T, R0, C0);
       HostileEvaluate(T, H);
       T.Grid->PasteFromClipBoard(false);
     },
     [](T_& T) { T.Grid->PasteFromClipBoard(false); }, [](T_& T) { CheckPlaced(T, BlockTexts, true); }},
    // A block pasted while the editor is open: the editor commits first.
    {"PasteOverOpenEditorCommit", PrepareBlock,
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] {
         T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       });
       if (!T.Gone()) T.Grid->PasteFromClipBoard(false);
     },
     [](T_& T) { T.Grid->PasteFromClipBoard(false); },
     [](T_& T) {
       std::vector<TPlaced> Texts = BlockTexts;
       Texts.push_back({Typed, R0, C0});
       CheckPlaced(T, Texts, false);
       CheckPlaced(T, BlockTexts, true);
     }},
    {"PasteCutChange", PrepareCut,
     [](T_& T, const Hook& H) {
       At(T, R0, C0);
       T.Grid->OnChange = [H](plat::TObject*, int, int) { H(); };
       T.Grid->PasteFromClipBoard(false);
     },
     [](T_& T) { T.Grid->PasteFromClipBoard(false); }, CutOnce},
    // The find dialog's Find Next: OnGetText for each row passed; the find
    // lands on the row whose text it found.
    {"FindNextGetText", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->SetRow(0);
       T.Grid->SetCol(C0);
       TVeltFindDialog* D = T.Grid->GetFindDialog();
       D->SetFindText(plat::UnicodeToAnsi(Id(Rows0 - 1, C0)));
       D->SetOptions(TFindOptions{frDown});
       ASSERT_TRUE(D->Execute());
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       plat::SendMessage(plat::GetDlgItem(D->GetFindHandle(), plat::IDOK), plat::BM_CLICK, 0, 0);
       if (T.Gone()) return;
       T.Grid->OnGetText = nullptr;
       D->CloseDialog();
       plat::HeadlessHost::RunUntilIdle();
       // With the rows and columns where they were, the find landed on the
       // row whose text it found (the current cell does not follow a
       // handler's structure edit).
       const TAction A = std::get<1>(T.GetParam());
       if (T.Gone() || (A != TAction::ReEnter && A != TAction::ReleaseForm && A != TAction::PostClose)) return;
       EXPECT_EQ(T.Grid->GetRow(), Rows0 - 1);
     },
     [](T_& T) { T.Grid->GetFindDialog()->OnFind(T.Grid); }, Nothing},
    // A click on a hyperlink opens the text OnGetText gives it.
    {"HyperLinkClickGetText", [](T_& T) { T.Grid->Cells(R0, C0)->SetCellType(ctHyperLink); },
     [](T_& T, const Hook& H) {
       plat::HeadlessHost::RunUntilIdle();
       T.Grid->OnGetText = [H, &T](plat::TObject*, int R, int C, plat::UnicodeString&) {
         if (R == R0 && C == C0 && T.Grid->GetRow() == R0) H();
       };
       T.ClickAt(R0, C0);
     },
     [](T_& T) { T.ClickAt(R0, C0); }, Nothing},
};

VELT_OPERATION_TABLE(OperationTablePasteTest, PasteCases);

}  // namespace
}  // namespace velt::testing
