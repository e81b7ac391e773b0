// Export, save, copy, grouping, recalculation, workbook import and document load: rows of the operations' event table (OperationEventTable.h),
// each against every hostile action.
#include "grid_events/OperationEventTable.h"

namespace velt::testing {
namespace {

const TOpCase FilesCases[] = {
    {"ExportCell", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnExportCell = [H](plat::TObject*, int, int, bool&) { H(); };
       Export(T);
     },
     [](T_& T) { EXPECT_FALSE(T.Grid->ExportToExcel(plat::Utf8ToUnicode(T.NewFile(".xlsx")), nullptr)); },
     ExportedAsBefore},
    {"ExportGetText", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       Export(T);
     },
     [](T_& T) { EXPECT_FALSE(T.Grid->ExportToExcel(plat::Utf8ToUnicode(T.NewFile(".xlsx")), nullptr)); },
     ExportedAsBefore},
    {"SaveProgress", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnSaveProgress = [H](plat::TObject*, int, int) { H(); };
       Save(T);
     },
     [](T_& T) { T.Grid->SaveToFile(plat::Utf8ToUnicode(T.NewFile(".vgd")), true); }, SavedAsBefore},
    // The records of a save ask OnGetText for positions without a cell
    // object and for cells without text.
    {"SaveGetTextOfAnEmptyPosition", [](T_& T) { T.Grid->DeleteItem(R0 * Cols0 + C0); },
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       Save(T);
     },
     [](T_& T) { T.Grid->SaveToFile(plat::Utf8ToUnicode(T.NewFile(".vgd")), true); }, SavedAsBefore},
    {"SaveGetTextOfAnEmptyCell", [](T_& T) { T.Grid->Cells(R0, C0)->SetText(u""); },
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       Save(T);
     },
     [](T_& T) { T.Grid->SaveToFile(plat::Utf8ToUnicode(T.NewFile(".vgd")), true); }, SavedAsBefore},
    // A copy of (R0, 0) and the empty position beside it: OnGetText for
    // the clipboard's text of both, then for the empty position's record.
    {"CopyRecordGetText",
     [](T_& T) {
       T.Option(vgoMultiSelect, true);
       T.Grid->DeleteItem(R0 * Cols0 + C0);
       plat::ResetClipboard();
     },
     [](T_& T, const Hook& H) {
       T.Grid->SetRow(R0);
       T.Grid->SetCol(0);
       T.Grid->SelectCells(R0, 0, R0, C0);
       T.Grid->OnGetText = [H, N = 0](plat::TObject*, int, int, plat::UnicodeString&) mutable {
         if (++N == 3) H();
       };
       T.Grid->CopyToClipBoard();
     },
     [](T_& T) { T.Grid->CopyToClipBoard(); },
     [](T_& T) {
       // The copy holds the area as it was when it began.
       if (!T.Gone() && std::get<1>(T.GetParam()) != TAction::Raise) {
         EXPECT_EQ(plat::Clipboard()->GetAsText(), Id(R0, 0) + u"\t\r\n");
       }
     }},
    {"GroupCompare", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnSortCompareFunc = [H](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                       int&) { H(); };
       T.Grid->Group(u"0:DESC:False", -1, true);
     },
     [](T_& T) { T.Grid->Group(u"0:ASC:False", -1, true); }, Nothing},
    // The ungrouping works out the formulas the rows' moves touched.
    {"CancelGroupRecalculates",
     [](T_& T) {
       T.Option(vgoAutoCalFormula, true);
       QuietEvaluate(T);
       T.Grid->Cells(R0, 3)->SetText(u"=TICK(1)");
       T.Grid->Group(u"0:ASC:False", -1, true);
       plat::HeadlessHost::RunUntilIdle();
     },
     [](T_& T, const Hook& H) {
       HostileEvaluate(T, H);
       T.Grid->CancelGroup();
     },
     [](T_& T) { T.Grid->CancelGroup(); }, Nothing},
    {"Evaluate",
     [](T_& T) {
       T.Option(vgoAutoCalFormula, true);
       T.Grid->OnEvaluate = [](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                               plat::Variant& Value, bool& Done) {
         Value = plat::Variant(0);
         Done = true;
       };
     },
     [](T_& T, const Hook& H) {
       T.Grid->OnEvaluate = [H](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                                plat::Variant& Value, bool& Done) {
         H();
         Value = plat::Variant(0);
         Done = true;
       };
       T.Grid->SetRow(R0);
       T.Grid->Cells(R0, 3)->SetText(u"=TICK(1)");
     },
     [](T_& T) { T.Grid->Cells(R0, 3)->SetText(u"=TICK(2)"); }, Nothing},
    // Workbook import: the handler of each imported position, and the
    // progress.
    {"ImportCell", PrepareImport,
     [](T_& T, const Hook& H) {
       T.Grid->OnImportCell = [H](plat::TObject*, int, int, plat::UnicodeString&, bool&) { H(); };
       Import(T);
     },
     [](T_& T) { EXPECT_FALSE(T.Grid->ImportFromExcel(plat::Utf8ToUnicode(T.File), nullptr)); }, ImportedWhole},
    {"ImportProgress", PrepareImport,
     [](T_& T, const Hook& H) {
       T.Grid->OnImportExportProgress = [H](plat::TObject*, int, int) { H(); };
       Import(T);
     },
     [](T_& T) { EXPECT_FALSE(T.Grid->ImportFromExcel(plat::Utf8ToUnicode(T.File), nullptr)); }, ImportedWhole},
    // Loading a document: its formulas recalculated and repainted, then the
    // grid's view reported.
    {"LoadRepaintDrawCell", PrepareLoad,
     [](T_& T, const Hook& H) {
       T.Grid->OnDrawCell = [H](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { H(); };
       T.Grid->LoadFromFile(plat::Utf8ToUnicode(T.File));
       EXPECT_TRUE(T.Struck);
     },
     [](T_& T) { T.Grid->LoadFromFile(plat::Utf8ToUnicode(T.File)); }, Nothing},
    // A load over an open editor commits the typed text first: the commit's
    // handler runs between the document's check and its reading.
    {"LoadCommitsTheEditor", PrepareLoad,
     [](T_& T, const Hook& H) {
       TypeAndHook(T, [&T, H] { T.Grid->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); }; });
       if (T.Gone()) return;
       T.Grid->LoadFromFile(plat::Utf8ToUnicode(T.File));
     },
     [](T_& T) { T.Grid->LoadFromFile(plat::Utf8ToUnicode(T.File)); }, Nothing},
    {"LoadLeftTopChange", PrepareLoad,
     [](T_& T, const Hook& H) {
       T.Grid->OnLeftTopChange = [H](plat::TObject*) { H(); };
       T.Grid->LoadFromFile(plat::Utf8ToUnicode(T.File));
       EXPECT_TRUE(T.Struck);
     },
     [](T_& T) { T.Grid->LoadFromFile(plat::Utf8ToUnicode(T.File)); }, Nothing},
};

VELT_OPERATION_TABLE(OperationTableFilesTest, FilesCases);

}  // namespace
}  // namespace velt::testing
