// A workbook written by openpyxl, imported: its cells of equal style share
// one record. Every route by which users change cells (structure edits,
// blocks, the clipboard, keys, sorting, merging, column setters, loading a
// document over it, handlers that write styles while a route runs, and
// freeing in any order) is run on the import and on a twin whose cells
// each hold a record of their own: both grids read the same in every cell
// and save the same document.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "grid/CellAttributes.h"
#include "grid/edit/InplaceEditor.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"
#include "support/SharedStylesFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing::shared_style_routes {
namespace {

constexpr int Rows = 10, Cols = 5;

class SharedStyleRoutesTest : public SharedStylesFixture {
 protected:
  void SetUp() override {
    SharedStylesFixture::SetUp();
    plat::ResetClipboard();
  }
  void TearDown() override {
    plat::ResetClipboard();
    ExchangeFixture::TearDown();
  }
  // Column A numbers in descending order, bold; B yellow, centred and
  // framed; C:E texts in a thin frame; D6:E7 merged.
  // openpyxl makes it once a process (a start of Python costs about a second
  // of CPU); each test gets a copy of its bytes.
  const std::string& Workbook() {
    if (!File.empty()) return File;
    File = NewFile();
    static std::string Bytes;
    if (!Bytes.empty()) {
      WriteBytes(File, Bytes);
      return File;
    }
    const std::string out = RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
wb = openpyxl.Workbook(); ws = wb.active
thin = Side(style="thin"); thick = Side(style="thick", color="FF0000")
for r in range(1, 11):
    a = ws.cell(row=r, column=1, value=(11 - r) * 10); a.font = Font(bold=True)
    b = ws.cell(row=r, column=2, value="B%d" % r)
    b.fill = PatternFill("solid", fgColor="FFFF00"); b.alignment = Alignment(horizontal="center")
    b.border = Border(left=thick, right=thin, top=thin, bottom=thick)
    for c in range(3, 6):
        x = ws.cell(row=r, column=c, value="%s%d" % ("CDE"[c - 3], r))
        x.border = Border(left=thin, right=thin, top=thin, bottom=thin)
ws.merge_cells("D6:E7")
wb.save(sys.argv[1]); print("ok")
)",
                                      "'" + File + "'");
    EXPECT_NE(out.find("ok"), std::string::npos) << out;
    const std::vector<unsigned char> made = ReadBytes(File);
    if (out.find("ok") != std::string::npos) Bytes.assign(made.begin(), made.end());
    return File;
  }
  // A grid on the form that edits and selects blocks.
  TVeltGrid* NewGrid() {
    TVeltGrid* g = SharedStylesFixture::NewGrid();
    TVeltGridOptions o = g->GetOptions();
    o.Include(vgoEditing), o.Include(vgoMultiSelect);
    g->SetOptions(o);
    return g;
  }
  // The import, and its twin whose cells hold records of their own.
  void Pair(TVeltGrid*& Shared, TVeltGrid*& Own) {
    Shared = NewGrid();
    Own = NewGrid();
    ASSERT_TRUE(Shared->ImportFromExcel(U(Workbook()), nullptr));
    ASSERT_TRUE(Own->ImportFromExcel(U(Workbook()), nullptr));
    ASSERT_EQ(Shared->GetRows(), Rows);
    ASSERT_EQ(Shared->GetCols(), Cols);
    ASSERT_EQ(Shared->PeekCell(2, 1)->GetData(), Shared->PeekCell(8, 1)->GetData()) << "column B shares";
    ASSERT_EQ(Shared->PeekCell(1, 2)->GetData(), Shared->PeekCell(8, 4)->GetData()) << "C:E share";
    // The workbook's Calibri differs from the grid's font: every cell has
    // one, shared by the cells of a style in the import, the twin's own.
    ASSERT_NE(Shared->PeekCell(2, 1)->PeekFont(), nullptr);
    ASSERT_EQ(Shared->PeekCell(2, 1)->PeekFont(), Shared->PeekCell(8, 2)->PeekFont()) << "B:E share a font";
    ASSERT_NE(Shared->PeekCell(2, 0)->PeekFont(), Shared->PeekCell(2, 1)->PeekFont()) << "bold A";
    std::set<const TCellRec*> records;
    std::set<const TFont*> fonts;
    size_t withFont = 0;
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Cols; ++c) {
        TCellInfo* cell = Own->PeekCell(r, c);
        records.insert(cell->EditData());
        if (cell->PeekFont()) fonts.insert(cell->GetFont()), ++withFont;
      }
    ASSERT_EQ(records.size(), static_cast<size_t>(Rows * Cols));
    ASSERT_EQ(fonts.size(), withFont);
    ASSERT_EQ(Cells(Shared), Cells(Own));
  }
  void ExpectSame(TVeltGrid* Shared, TVeltGrid* Own) {
    const std::vector<std::string> a = Cells(Shared), b = Cells(Own);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_TRUE(Document(Shared) == Document(Own));
  }
  std::string File;
};

using TRoute = std::function<void(TVeltGrid*)>;

void Select(TVeltGrid* G, int R1, int C1, int R2, int C2) {
  G->SetRow(R1);
  G->SetCol(C1);
  G->SelectCells(R1, C1, R2, C2);
}

// Each route, run on the import and on its twin: the same cells and the
// same document after it; the route changed something.
TEST_F(SharedStyleRoutesTest, EveryRouteLeavesTheImportEqualToItsTwin) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  const std::vector<std::pair<const char*, TRoute>> routes = {
      {"insert rows copying the style",
       [](TVeltGrid* G) {
         G->InsertRow(3, 2, true);
         G->Cells(3, 1)->SetBackColor(clRed);
       }},
      {"insert a column", [](TVeltGrid* G) { G->InsertCol(1, 1), G->Cells(4, 2)->SetHorAlignment(taLeftJustify); }},
      {"delete rows and a column",
       [](TVeltGrid* G) {
         G->DeleteRows(2, 3);
         G->DeleteCol(0);
         G->Cells(1, 0)->SetBackColor(clRed);
       }},
      {"sort, the merge split first",
       [](TVeltGrid* G) {
         G->Cells(5, 3)->SetCols(1), G->Cells(5, 3)->SetRows(1);
         G->Sort(0, true);
         G->Cells(0, 1)->SetBottomFrameWidth(1);
       }},
      {"merge and unmerge",
       [](TVeltGrid* G) {
         G->MergeCells(2, 1, 4, 2);
         G->Cells(2, 1)->SetBackColor(clLime);
         G->Cells(2, 1)->SetCols(1);
         G->Cells(2, 1)->SetRows(1);
       }},
      {"cell block saved and loaded over sharing cells",
       [](TVeltGrid* G) {
         G->Cells(1, 1)->SetBackColor(clRed);
         G->Cells(1, 2)->SetRightFrame(true);
         TMemoryStream s;
         G->SaveCellsToStream(0, 0, 3, 3, &s);
         s.SetPosition(0);
         G->LoadCellsFromStream(&s, 5, 1, true, false);
       }},
      {"structure copied with text",
       [](TVeltGrid* G) {
         G->Cells(0, 1)->SetVerAlignment(vtaTop);
         G->CopyStructure(0, 0, 2, 2, 7, 1, true);
       }},
      {"clipboard copy and paste of a block",
       [](TVeltGrid* G) {
         G->Cells(0, 2)->SetBackColor(clAqua);
         Select(G, 0, 1, 1, 2);
         G->CopyToClipBoard();
         G->ClearSelection();
         G->SetRow(6);
         G->SetCol(2);
         G->PasteFromClipBoard(true);
       }},
      {"rows grouped, the merge split first",
       [](TVeltGrid* G) {
         G->Cells(5, 3)->SetCols(1), G->Cells(5, 3)->SetRows(1);
         G->Columns(0)->SetFormulaType(ftSum);
         G->Group(u"1", -1, true);
         G->Cells(1, 1)->SetBackColor(clFuchsia);
       }},
      {"texts only of a block loaded over sharing cells",
       [](TVeltGrid* G) {
         G->Cells(0, 1)->SetText(u"first");
         TMemoryStream s;
         G->SaveCellsToStream(0, 0, 2, 3, &s);
         s.SetPosition(0);
         G->LoadCellsFromStream_OnlyText(&s, 6, 1);
         G->Cells(6, 1)->SetWordWrap(true);
       }},
      {"clear", [](TVeltGrid* G) { G->Clear(); }},
      {"no rows, then rows again", [](TVeltGrid* G) { G->SetRows(0), G->SetRows(4); }},
      {"column setters",
       [](TVeltGrid* G) {
         G->Columns(1)->SetMask(u"000;1;_");
         G->Columns(2)->SetMaxLength(3);
         G->Columns(3)->SetCellType(ctCheckBox);
         G->Columns(4)->Assign(G->Columns(1));
       }},
      {"a document loaded over it",
       [](TVeltGrid* G) {
         auto* other = new TVeltGrid(G->GetOwner());
         other->SetRows(3), other->SetCols(2), other->Cells(1, 1)->SetBackColor(clRed);
         TMemoryStream s;
         other->SaveToStream(&s, false, true);
         delete other;
         s.SetPosition(0);
         G->LoadFromStream(&s);
       }},
      {"one cell's font changed through its font object",
       [](TVeltGrid* G) {
         TFontStyles italic;
         italic.Include(fsItalic);
         G->Cells(3, 1)->GetFont()->SetSize(14);
         G->Cells(4, 2)->GetFont()->SetStyle(italic);
         G->Cells(0, 0)->GetFont()->SetColor(clRed);
       }},
      {"one cell's font set, another given the grid's",
       [](TVeltGrid* G) {
         TFont big;
         big.Assign(G->Cells(1, 1)->PeekFont());
         big.SetName(u"Courier New"), big.SetSize(20);
         G->Cells(1, 1)->SetFont(&big);
         G->Cells(2, 3)->SetFont(G->GetFont());
       }},
      {"a changed font copied by a cell block over sharing cells",
       [](TVeltGrid* G) {
         G->Cells(0, 1)->GetFont()->SetSize(16);
         TMemoryStream s;
         G->SaveCellsToStream(0, 0, 1, 2, &s);
         s.SetPosition(0);
         G->LoadCellsFromStream(&s, 6, 1, true, false);
       }},
      {"rich text made in the cell's font, then the grid's font changed",
       [](TVeltGrid* G) {
         G->Cells(5, 2)->SetRichText(u"rich");
         G->Cells(5, 2)->GetFont()->SetSize(9);
         G->GetFont()->SetSize(12);
       }},
      {"cells assigned to each other",
       [](TVeltGrid* G) {
         G->Cells(3, 1)->Assign(G->Cells(3, 3));
         G->Cells(4, 3)->Assign(G->Cells(4, 1));
         G->Cells(5, 1)->Assign(G->Cells(5, 1));
       }},
  };
  for (const auto& [what, route] : routes) {
    SCOPED_TRACE(what);
    TVeltGrid *shared = nullptr, *own = nullptr;
    Pair(shared, own);
    if (HasFatalFailure()) return;
    const std::vector<std::string> before = Cells(shared);
    route(shared);
    route(own);
    EXPECT_NE(Cells(shared), before) << "the route changes the grid";
    ExpectSame(shared, own);
    delete shared;
    delete own;
  }
}

// Text typed into a cell of a sharing group through the keys, with
// handlers that write styles to the group's other cells while the edit
// runs: the import reads and saves as its twin does.
TEST_F(SharedStyleRoutesTest, HandlersWritingToTheGroupMidEditMatchTheTwin) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  TVeltGrid *shared = nullptr, *own = nullptr;
  Pair(shared, own);
  if (HasFatalFailure()) return;
  for (TVeltGrid* G : {shared, own}) {
    G->OnSetText = [G](TObject*, int Row, int, UnicodeString&) {
      for (int r = 0; r < G->GetRows(); ++r)
        if (r != Row) G->Cells(r, 1)->SetBackColor(static_cast<TColor>(0x102030 + r));
    };
    G->OnChange = [G](TObject*, int Row, int Col) {
      if (Row + 1 < G->GetRows()) G->Cells(Row + 1, Col)->SetHorAlignment(taRightJustify);
    };
  }
  for (TVeltGrid* G : {shared, own}) {
    G->SetFocus();
    G->SetRow(3);
    G->SetCol(1);
    Type(u"typed");
    Key(VK_RETURN);
    G->SetRow(7);
    G->SetCol(3);
    Type(u"42");
    Key(VK_RETURN);
  }
  EXPECT_EQ(shared->PeekCell(3, 1)->GetText(), u"typed");
  EXPECT_EQ(shared->PeekCell(7, 3)->GetText(), u"42");
  ExpectSame(shared, own);
  shared->OnSetText = nullptr, own->OnSetText = nullptr;
  shared->OnChange = nullptr, own->OnChange = nullptr;
  delete shared;
  delete own;
}

// Handlers that free sharing cells, or the grid, while typed text is
// stored: the import ends as its twin does, and a freed grid is not
// touched again.
TEST_F(SharedStyleRoutesTest, HandlersFreeingSharingCellsMidEditMatchTheTwin) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  static int Fired;
  Fired = 0;
  using TInstall = std::function<void(TVeltGrid*, TVeltGrid*&)>;
  const std::vector<std::pair<const char*, TInstall>> handlers = {
      {"set text deletes the row and the one below",
       [](TVeltGrid* G, TVeltGrid*&) {
         G->OnSetText = [G](TObject*, int Row, int, UnicodeString&) {
           TVeltGrid* g = G;
           ++Fired;  // the handler drops itself: nothing of it is read after
           g->OnSetText = nullptr;
           g->DeleteRows(Row, 2);
         };
       }},
      {"change clears the grid",
       [](TVeltGrid* G, TVeltGrid*&) {
         G->OnChange = [G](TObject*, int, int) {
           TVeltGrid* g = G;
           ++Fired;
           g->OnChange = nullptr;
           g->Clear();
         };
       }},
      {"get text drops every row",
       [](TVeltGrid* G, TVeltGrid*&) {
         G->OnGetText = [G](TObject*, int, int, UnicodeString&) {
           TVeltGrid* g = G;
           ++Fired;
           g->OnGetText = nullptr;
           g->SetRows(0);
         };
       }},
      {"change writes the group, then deletes a column",
       [](TVeltGrid* G, TVeltGrid*&) {
         G->OnChange = [G](TObject*, int, int Col) {
           TVeltGrid* g = G;
           ++Fired;
           g->OnChange = nullptr;
           for (int r = 0; r < g->GetRows(); ++r) g->Cells(r, 1)->SetWordWrap(true);
           g->DeleteCol(Col);
         };
       }},
      {"set text frees the grid",
       [](TVeltGrid* G, TVeltGrid*& Alive) {
         G->OnSetText = [G, &Alive](TObject*, int, int, UnicodeString&) {
           TVeltGrid* g = G;
           ++Fired;
           Alive = nullptr;
           g->OnSetText = nullptr;
           delete g;
         };
       }},
  };
  for (const auto& [what, install] : handlers) {
    SCOPED_TRACE(what);
    TVeltGrid *shared = nullptr, *own = nullptr;
    Pair(shared, own);
    if (HasFatalFailure()) return;
    for (TVeltGrid** slot : {&shared, &own}) {
      TVeltGrid* G = *slot;
      // A change handler runs as the first key opens the editor; the others
      // as the typed text is stored.
      install(G, *slot);
      G->SetFocus();
      G->SetRow(3);
      G->SetCol(1);
      Type(u"typed");
      Key(VK_RETURN);
      plat::HeadlessHost::RunUntilIdle();
      if (*slot) {
        (*slot)->OnSetText = nullptr, (*slot)->OnChange = nullptr, (*slot)->OnGetText = nullptr;
      }
    }
    EXPECT_EQ(Fired, 2) << "the handler ran in both grids";
    Fired = 0;
    ASSERT_EQ(shared == nullptr, own == nullptr);
    if (shared) {
      ExpectSame(shared, own);
      delete shared;
      delete own;
    }
  }
}

// Cells sharing records freed in every order: rows from the middle, the
// ends, columns, all rows, and the grid itself, each after writes that
// split some cells off their group. The sanitizer build checks that each
// record goes exactly once.
TEST_F(SharedStyleRoutesTest, SharingCellsFreedInAnyOrder) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  const std::vector<std::pair<const char*, TRoute>> frees = {
      {"rows from the middle, then the ends",
       [](TVeltGrid* G) { G->DeleteRows(4, 2), G->DeleteRow(0), G->DeleteRows(G->GetRows() - 2, 2); }},
      {"columns", [](TVeltGrid* G) { G->DeleteCol(1), G->DeleteCol(0), G->DeleteCol(G->GetCols() - 1); }},
      {"no rows", [](TVeltGrid* G) { G->SetRows(0); }},
      {"no columns", [](TVeltGrid* G) { G->SetCols(0); }},
      {"clear", [](TVeltGrid* G) { G->Clear(); }},
      {"the grid alone", [](TVeltGrid*) {}},
  };
  for (const auto& [what, free] : frees) {
    SCOPED_TRACE(what);
    TVeltGrid *shared = nullptr, *own = nullptr;
    Pair(shared, own);
    if (HasFatalFailure()) return;
    for (TVeltGrid* G : {shared, own}) {
      G->Cells(5, 1)->SetBackColor(clRed);
      G->Cells(2, 3)->SetTopFrame(true);
      G->Cells(6, 2)->GetFont()->SetSize(13);
      free(G);
      // The fonts left behind answer to the cells that hold them now.
      for (int r = 0; r < G->GetRows(); ++r)
        for (int c = 0; c < G->GetCols(); ++c)
          if (TCellInfo* cell = G->PeekCell(r, c); cell && cell->PeekFont() && (r + c) % 2)
            cell->GetFont()->SetColor(clBlue);
      plat::HeadlessHost::RunUntilIdle();
    }
    ExpectSame(shared, own);
    delete shared;
    delete own;
  }
}

}  // namespace
}  // namespace velt::testing::shared_style_routes
namespace velt::testing::shared_style_routes {
namespace {

// Showing, painting, scrolling, selecting, moving and editing through the
// import write nothing of its cells' styles: the cells keep sharing their
// records and fonts.
TEST_F(SharedStyleRoutesTest, PaintingAndMovingKeepTheRecordsShared) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  TVeltGrid* G = NewGrid();
  ASSERT_TRUE(G->ImportFromExcel(U(Workbook()), nullptr));
  // Distinct records and fonts together.
  auto Distinct = [G] {
    std::set<const void*> records;
    for (int r = 0; r < G->GetRows(); ++r)
      for (int c = 0; c < G->GetCols(); ++c)
        if (TCellInfo* cell = G->PeekCell(r, c)) records.insert(cell->GetData()), records.insert(cell->PeekFont());
    return records.size();
  };
  const size_t Imported = Distinct();
  ASSERT_LT(Imported, 14u) << "under 12 records and two fonts";
  G->SetBounds(0, 0, 400, 300);
  G->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  G->SetFocus();
  for (int i = 0; i < Rows; ++i) Key(VK_DOWN);
  for (int i = 0; i < Cols; ++i) Key(VK_RIGHT);
  Select(G, 1, 1, 4, 3);
  G->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Distinct(), Imported);
  // The editor opened on a cell of a shared font shows that font.
  TVeltGridOptions o = G->GetOptions();
  o.Include(vgoEditing);
  G->SetOptions(o);
  G->SetRow(3);
  G->SetCol(2);
  G->ShowEditor();
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(G->GetEditorMode());
  EXPECT_EQ(G->GetEditor()->GetFont()->GetName(), G->PeekCell(3, 2)->PeekFont()->GetName());
  G->HideEditor();
  EXPECT_EQ(Distinct(), Imported);
  delete G;
}

}  // namespace
}  // namespace velt::testing::shared_style_routes
