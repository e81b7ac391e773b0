// Demo host: a form with a grid showing a real sheet: a few hundred rows
// with merged titles, frozen rows and columns, frames of several widths and
// styles, number formats, amounts in Chinese words, a check-box column and
// a picture, under spreadsheet heading bands with sort glyphs and filter
// buttons. Headless by default: it scrolls the sheet through its scroll
// bars, clicks and types into a few cells, sorts the rows by quantity, hides
// some items through the item column's filter menu and its dialog, then
// clicks a cell, drags a selection, widens a column at its heading border and
// scrolls with the wheel, and writes a PNG of the form; last it prints the
// sheet as a report through the "PDF" printer under the progress dialog
// (out/demo.pdf beside the PNG). With --window it opens a real X11 window,
// where the sheet scrolls with the scroll bars and sorts and filters from
// its headings; F2 opens the report's preview.
//
// Last, headless, it runs a design-time session in our form designer (the
// palette, the grid's "Grid Designer" verb, a cell typed in the designer,
// OK): out/design-time.png. --design-time runs only that session, in an X11
// window too with --window.

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "designer/DesignGrid.h"
#include "designer/InspForm.h"
#include "designer/VeltGridReg.h"
#include "grid/InnerPanel.h"
#include "grid/RivaZarov.h"
#include "grid/VeltColumn.h"
#include "grid/panels/CustomFilter.h"
#include "platform/classes/Registry.h"
#include "platform/design/DesignHost.h"
#include "platform/graphics/Bitmap.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/hosts/X11Host.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"
#include "platform/windows/WinApi.h"
#include "print/PrnProgressForm.h"
#include "print/VeltPrint.h"

using namespace plat;
using namespace velt;

namespace {

constexpr int kRows = 300;
constexpr int kCols = 9;

// A small picture: a sun over a hill.
void PaintPicture(TBitmap* B) {
  B->SetWidth(32);
  B->SetHeight(20);
  TCanvas* C = B->GetCanvas();
  C->GetBrush()->SetColor(static_cast<TColor>(0xF0D8A0));
  C->FillRect(TRect(0, 0, 32, 20));
  C->GetBrush()->SetColor(static_cast<TColor>(0x00C8FF));
  C->GetPen()->SetColor(static_cast<TColor>(0x0090E0));
  C->Ellipse(20, 2, 29, 11);
  C->GetBrush()->SetColor(static_cast<TColor>(0x3C9A3C));
  C->GetPen()->SetColor(static_cast<TColor>(0x2C7A2C));
  C->Ellipse(-10, 12, 24, 34);
}

void Frame(TCellInfo* C, int Width, TColor Colour, TPenStyle Style) {
  C->SetLeftFrame(true);
  C->SetTopFrame(true);
  C->SetRightFrame(true);
  C->SetBottomFrame(true);
  C->SetLeftFrameWidth(Width);
  C->SetTopFrameWidth(Width);
  C->SetRightFrameWidth(Width);
  C->SetBottomFrameWidth(Width);
  C->SetLeftFrameColor(Colour);
  C->SetTopFrameColor(Colour);
  C->SetRightFrameColor(Colour);
  C->SetBottomFrameColor(Colour);
  C->SetLeftFrameStyle(Style);
  C->SetTopFrameStyle(Style);
  C->SetRightFrameStyle(Style);
  C->SetBottomFrameStyle(Style);
}

class DemoForm : public TForm {
 public:
  explicit DemoForm(TComponent* Owner) : TForm(Owner) {
    SetText(u"Velt 演示 — 表格");
    SetBounds(60, 40, 900, 560);
    Grid = new TVeltGrid(this);
    Grid->SetParent(this);
    Grid->SetBounds(8, 8, 880, 540);
    // The sheet as a report: its three title rows on every page.
    Report = new TVeltPrint(this);
    Report->SetVeltGrid(Grid);
    Report->SetDocumentName(u"Velt demo");
    Report->SetTitleRows(3);
    Report->GetPageHeader()->SetRightText(u"第 [PAGE#] 页，共 [TOTALPAGES] 页");
    SetKeyPreview(true);
    OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
      if (Key != VK_F2 && Key != VK_F12) return;
      const WORD Pressed = Key;
      Key = 0;
      try {
        // F12 opens the Cell Designer on the sheet; F2 the preview.
        if (Pressed == VK_F12)
          Grid->DesignCells(true, u"");
        else
          Report->ShowReport();
      } catch (const Exception& E) {
        Application->ShowException(E);
      }
    };
  }

  // Fills the sheet; the grid needs its window for widths.
  void Build() {
    TVeltGrid* G = Grid;
    G->BeginUpdate();
    // A spreadsheet with its headings; the three title rows and the number
    // column stay in place while the sheet scrolls.
    G->SetGridType(gtExcel);
    G->SetRows(kRows);
    G->SetCols(kCols);
    G->SetFixRowCount(3);
    G->SetFixColCount(1);
    G->SetRowHeight(0, 30);
    const int Widths[kCols] = {56, 110, 90, 90, 80, 190, 60, 70, 90};
    for (int C = 0; C < kCols; ++C) G->Columns(C)->SetWidth(Widths[C]);
    // Columns: number, item, quantity, price, share, amount in words,
    // done, picture, total.
    G->Columns(2)->SetValueType(vtInteger);
    G->Columns(2)->SetThousandSeparators(true);
    G->Columns(2)->SetHorAlignment(taRightJustify);
    G->Columns(3)->SetValueType(vtFloat);
    G->Columns(3)->SetDigits(2);
    G->Columns(3)->SetThousandSeparators(true);
    G->Columns(3)->SetHorAlignment(taRightJustify);
    G->Columns(4)->SetValueType(vtPercent);
    G->Columns(4)->SetDigits(3);
    G->Columns(4)->SetHorAlignment(taRightJustify);
    G->Columns(5)->SetValueType(vtChineseShortCurr);
    G->Columns(6)->SetCellType(ctCheckBox);
    G->Columns(8)->SetValueType(vtFloat);
    G->Columns(8)->SetThousandSeparators(true);
    G->Columns(8)->SetHorAlignment(taRightJustify);
    G->Columns(0)->SetHorAlignment(taCenter);
    G->Columns(0)->SetBackColor(static_cast<TColor>(0xF4EEE8));
    // Headings sort the body rows (below the three title rows) when clicked
    // and carry filter buttons.
    TVeltGridOptions Options = G->GetOptions();
    Options.Include(vgoSorting);
    Options.Include(vgoShowFilter);
    G->SetOptions(Options);
    G->SetSortBeginRow(3);
    G->SetFilterBeginRow(3);
    // Rows move whole when sorted; each total is entered again for the row
    // it now stands in.
    G->OnSorted = [G](TObject*, int) { EnterTotals(G); };
    // The texts of the body come from OnGetText: no cell objects.
    // The amount in words is the row's quantity times its price, so it
    // follows its row when the rows are sorted.
    G->OnGetText = [G](TObject*, int Row, int Col, UnicodeString& Text) {
      if (Row < 3 || !Text.empty()) return;
      int N = Row - 2;
      auto Number = [G, Row](int C) {
        TCellInfo* Cell = G->PeekCell(Row, C);
        if (!Cell) return 0.0;
        UnicodeString T = Cell->GetText();
        if (T.empty() || T[0] != u'=') return StrToFloatDef(T, 0.0);
        try {
          return Cell->GetFormulaValue().AsDouble();
        } catch (const Exception&) {
          return 0.0;  // no value yet
        }
      };
      switch (Col) {
        case 0: Text = IntToStr(N); break;
        case 4: Text = FloatToStr((N % 97) / 97.0); break;
        case 5: Text = FloatToStr(Number(2) * Number(3)); break;
        default: break;
      }
    };
    G->OnGetCellData = [](TObject*, int Row, int, TCellData* D) {
      if (Row >= 3 && Row % 2 == 0) D->SetBackColor(static_cast<TColor>(0xFAF6F0));
    };
    // Title rows: a merged title and the column heads.
    TCellInfo* Title = G->Cells(0, 0);
    Title->SetText(u"二○二六年 销售明细表");
    Title->SetHorAlignment(taCenter);
    Title->GetFont()->SetSize(14);
    Title->GetFont()->SetStyle(TFontStyles{fsBold});
    Title->SetBackColor(static_cast<TColor>(0xE8D8C0));
    Title->SetCols(kCols);
    Frame(Title, 3, static_cast<TColor>(0x804000), psSolid);
    TCellInfo* Sub = G->Cells(1, 0);
    Sub->SetText(u"单位: 元    打印日期 2026-12-12");
    Sub->SetCols(kCols);
    Sub->SetHorAlignment(taRightJustify);
    const char16_t* Heads[kCols] = {u"序号", u"品名", u"数量", u"单价", u"占比", u"金额 (大写)", u"已付", u"图", u"金额"};
    for (int C = 0; C < kCols; ++C) {
      TCellInfo* H = G->Cells(2, C);
      H->SetValueType(vtString);
      H->SetText(Heads[C]);
      H->SetHorAlignment(taCenter);
      H->SetBackColor(static_cast<TColor>(0xC8E0F0));
      H->GetFont()->SetStyle(TFontStyles{fsBold});
      H->SetBottomFrame(true);
      H->SetBottomFrameWidth(2);
    }
    // Item, quantity and price are stored in cells; the total is their
    // product, a formula the grid evaluates.
    for (int R = 3; R < kRows; ++R) {
      int N = R - 2;
      G->Cells(R, 1)->SetText(u"物品 " + IntToStr(N));
      G->Cells(R, 2)->SetText(IntToStr(N * 37 % 5000 + 120));
      G->Cells(R, 3)->SetText(FloatToStr((N * 713 % 100000) / 100.0));
    }
    EnterTotals(G, false);
    // A few cells of their own: checked boxes, a picture, dashed frames.
    for (int R = 3; R < kRows; R += 3) {
      TCellInfo* Check = G->Cells(R, 6);
      Check->SetCellType(ctCheckBox);
      Check->SetChecked(true);
    }
    TBitmap Pic;
    PaintPicture(&Pic);
    for (int R = 4; R < 40; R += 7) G->Cells(R, 7)->GetGraphic()->Assign(&Pic);
    Frame(G->Cells(6, 1), 2, static_cast<TColor>(0x0000C0), psSolid);
    Frame(G->Cells(9, 3), 1, static_cast<TColor>(0x008000), psDash);
    Frame(G->Cells(12, 2), 3, static_cast<TColor>(0xC00000), psSolid);
    // The body holds no merged cells: sorting asks every merged block of
    // its rows to be of one size.
    TCellInfo* Note = G->Cells(15, 1);
    Note->SetText(u"备注");
    Note->SetHorAlignment(taCenter);
    Note->SetBackColor(static_cast<TColor>(0xD0F0FF));
    Frame(Note, 2, static_cast<TColor>(0x0080C0), psSolid);
    G->EndUpdate();
    // The totals are computed once their operands are in.
    for (int R = 3; R < kRows; ++R) G->Cells(R, 8)->EvaluateFormula();
    G->Invalidate();
  }

  // The total of each body row: quantity times price of that row.
  static void EnterTotals(TVeltGrid* G, bool Evaluate = true) {
    for (int R = 3; R < G->GetRows(); ++R) {
      G->Cells(R, 8)->SetText(u"=C" + IntToStr(R + 1) + u"*D" + IntToStr(R + 1));
      if (Evaluate) G->Cells(R, 8)->EvaluateFormula();
    }
  }

  TVeltGrid* Grid;
  TVeltPrint* Report;
};

// Sorts the body by quantity, smallest first, through the grid (the typed
// quantity, the smallest, stays on top), then hides the items whose name
// contains a 3: the item heading's filter button opens the filter menu,
// whose "(自定义...)" item is chosen and whose dialog is filled in and
// confirmed from inside their loops, as a user would.
void SortAndFilter(TVeltGrid* G) {
  G->Sort(2, true);
  PushMenuAnswer([](TPopupMenu* Menu) {
    HWND Popup = Menu->PopupWindows().at(0);
    TRect R = MenuItemRects(Popup).at(ftCustom).second;
    TPoint P((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    ClientToScreen(Popup, &P);
    InjectMouse(MouseAction::Move, P);
    InjectMouse(MouseAction::Down, P, 1);
    InjectMouse(MouseAction::Up, P, 1);
  });
  PushModalAnswer([](TCustomForm* Form) {
    auto* Dialog = dynamic_cast<TfrmCustomFilter*>(Form);
    if (!Dialog) return;  // left open: the loop cancels it
    Dialog->cbbOption1->SetItemIndex(fcDoesNotContain);  // "不包含"
    Dialog->edtValue1->SetText(u"3");
    HeadlessHost::Click(Dialog->btnOK, 5, 5);
  });
  TInnerPanel* Headings = G->GetTopPanel();
  TRect B = Headings->FilterButtonRect(1);
  HeadlessHost::Click(Headings, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  HeadlessHost::RunUntilIdle();
  int Shown = 0;
  for (int R = 3; R < G->GetRows(); ++R) Shown += G->GetRowVisible(R);
  const int SortCol = G->GetSortingColIndex();
  std::printf("velt_demo: sorted by %s (%s), items without a 3 kept by the filter: %d of %d body rows shown\n",
              SortCol < 0 ? "nothing" : UnicodeToUtf8(G->Cells(2, SortCol)->GetText()).c_str(),
              G->GetSortingColASC() ? "ascending" : "descending", Shown, G->GetRows() - 3);
}

void ClickCell(TVeltGrid* G, int Row, int Col) {
  TRect R = G->CellRect(Row, Col);
  HeadlessHost::Click(G, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  HeadlessHost::RunUntilIdle();
}

// The mouse session: a click on a cell, a drag that selects a block, a drag
// on a column border in the heading band that widens the column, and the
// wheel scrolling the rows.
void ClickSelectSizeAndScroll(TVeltGrid* G) {
  // Rows the filter left shown.
  std::vector<int> Shown;
  for (int R = 4; R < G->GetRows() && Shown.size() < 4; ++R)
    if (G->GetRowVisible(R)) Shown.push_back(R);
  if (Shown.size() < 4) return;
  ClickCell(G, Shown[0], 2);
  const int ClickedRow = G->GetRow(), ClickedCol = G->GetCol();
  TRect From = G->CellRect(Shown[1], 2), To = G->CellRect(Shown[3], 4);
  // The area grows on the drag's 60 ms timer, as the pointer rests.
  HeadlessHost::MouseDown(G, (From.Left + From.Right) / 2, (From.Top + From.Bottom) / 2);
  HeadlessHost::MouseMove(G, (To.Left + To.Right) / 2, (To.Top + To.Bottom) / 2);
  HeadlessHost::AdvanceTime(60);
  HeadlessHost::RunUntilIdle();
  HeadlessHost::MouseUp(G, (To.Left + To.Right) / 2, (To.Top + To.Bottom) / 2);
  HeadlessHost::RunUntilIdle();
  const TCellArea Area = G->GetSelectionArea();
  // The border between the item and quantity headings, dragged 40 pixels
  // to the right.
  TInnerPanel* Headings = G->GetTopPanel();
  const int OldWidth = G->Columns(1)->GetWidth();
  const TRect Item = G->CellRect(5, 1);
  const TPoint Border(Item.Right - Headings->GetLeft(), Headings->GetHeight() / 2);
  HeadlessHost::MouseMove(Headings, Border.X, Border.Y);
  HeadlessHost::Drag(Headings, Border, TPoint(Border.X + 40, Border.Y));
  HeadlessHost::RunUntilIdle();
  const int NewWidth = G->Columns(1)->GetWidth();
  const int TopBefore = G->GetLeftTop().Row;
  TRect Body = G->CellRect(G->GetRow(), 3);
  HeadlessHost::Wheel(G, (Body.Left + Body.Right) / 2, (Body.Top + Body.Bottom) / 2, -3);
  HeadlessHost::RunUntilIdle();
  std::printf("velt_demo: clicked %s, dragged a selection %s:%s, widened the item column from %d to %d pixels, "
              "the wheel scrolled from row %d to row %d\n",
              UnicodeToUtf8(G->GetCellLabel(ClickedRow, ClickedCol)).c_str(),
              Area.Row1 < 0 ? "-" : UnicodeToUtf8(G->GetCellLabel(Area.Row1, Area.Col1)).c_str(),
              Area.Row1 < 0 ? "-" : UnicodeToUtf8(G->GetCellLabel(Area.Row2, Area.Col2)).c_str(), OldWidth, NewWidth,
              TopBefore + 1, G->GetLeftTop().Row + 1);
}

// Prints the sheet through the report's PrintReport on the "PDF" printer,
// under the progress dialog, into Pdf.
void PrintSheet(DemoForm* Form, const std::filesystem::path& Pdf) {
  TPrinter* Prn = Printer();
  const int Index = Prn->GetPrinters()->IndexOf(u"PDF");
  if (Index < 0) throw Exception(u"the PDF printer is missing");
  Prn->SetPrinterIndex(Index);
  Form->Report->SettingPrinter();
  const UnicodeString File = Utf8ToUnicode(std::filesystem::absolute(Pdf).string());
  Prn->SetFileName(File);
  struct Reset {
    TPrinter* P;
    ~Reset() { P->SetFileName(u""); }
  } ResetName{Prn};
  int Steps = 0;
  Form->Report->OnPrintReport = [&](TObject*) { Steps = frmPrnProgress ? int(frmPrnProgress->GetPageCount()) : 0; };
  Form->Report->PrintReport();
  if (Prn->GetLastFile() != File) throw Exception(u"the report was not printed");
  std::printf("velt_demo: printed %d pages (%d under the progress dialog) to %s\n", Form->Report->GetPageCount(),
              Steps, UnicodeToUtf8(File).c_str());
}

// The Cell Designer on the sheet: the first data cell's colour is changed
// in the Cell page, the window saved as a PNG, and OK writes the design
// back into the sheet.
void DesignSheet(DemoForm* Form, const std::filesystem::path& Png) {
  DesignGridInitialize();
  TScriptedSession Session;
  TfrmDesign* Designer = nullptr;
  Session.Answer([&](TCustomForm* F) {
    Designer = dynamic_cast<TfrmDesign*>(F);
    if (!Designer && F) Designer = dynamic_cast<TfrmDesign*>(F->GetOwner());
  });
  Session.Do([&] {
    if (!Designer) throw Exception(u"the designer did not open");
    ClickCell(Designer->VeltGrid1, 3, 1);
    TInspector* Page = Designer->Context().CellInspector;
    for (int I = 0; I < Page->GetCount(); ++I)
      if (Page->GetItems()->Get(I) == u"BackColor") {
        Page->SetItemIndex(I);
        Page->GetEditor()->SetFocus();
        Page->GetEditor()->SelectAll();
        HeadlessHost::TypeText(u"clYellow");
        HeadlessHost::KeyPress(VK_RETURN);
      }
  });
  Session.Do([&] {
    HeadlessHost::RunUntilIdle();
    HeadlessHost::SavePng(Designer, Png.string());
    HeadlessHost::SavePng(Designer->GetInspForm(), (Png.parent_path() / "inspector.png").string());
    Designer->btnOKClick(nullptr);
  });
  const bool Confirmed = Form->Grid->DesignCells(true, u"");
  DesignGridFinalize();
  std::printf("velt_demo: designer %s, B4 back colour %06X, PNG written to %s\n", Confirmed ? "confirmed" : "cancelled",
              unsigned(Form->Grid->Cells(3, 1)->GetBackColor()), std::filesystem::absolute(Png).c_str());
}

// A design-time session in our form designer: the package is loaded, a grid
// dropped from the "VeltLib" palette page, its "Grid Designer" verb run, a
// cell typed in the designer and OK clicked; the grid on the design form
// shows the cell and the form designer counts the modification.
int DesignTime(const std::filesystem::path& Png) {
  DesignGridInitialize();
  TDesignHost Host;
  Host.GetForm()->SetCaption(u"Velt 演示 — 设计时");
  Host.GetForm()->Show();
  Host.LoadPackage(u"veltlib", &VeltGridReg::Register);
  std::string Palette;
  for (const UnicodeString& C : Host.GetPageClasses(u"VeltLib")) Palette += " " + UnicodeToUtf8(C);
  auto* Grid = static_cast<TVeltGrid*>(Host.DropComponent(u"TVeltGrid", 8, 8));
  Grid->SetBounds(8, 8, 600, 300);
  const std::vector<UnicodeString> Verbs = Host.GetVerbs(Grid);
  const int Before = Host.GetModifiedCount();
  TScriptedSession Session;
  TfrmDesign* Designer = nullptr;
  Session.Answer([&](TCustomForm* F) {
    Designer = dynamic_cast<TfrmDesign*>(F);
    if (!Designer && F) Designer = dynamic_cast<TfrmDesign*>(F->GetOwner());
    if (!Designer) throw Exception(u"the designer did not open");
    ClickCell(Designer->VeltGrid1, 1, 1);
    HeadlessHost::TypeText(u"设计时");
    HeadlessHost::KeyPress(VK_RETURN);
  });
  Session.Do([&] { Designer->btnOKClick(nullptr); });
  Host.ExecuteVerb(Grid, 0);
  Host.GetForm()->Invalidate();
  HeadlessHost::RunUntilIdle();
  if (Png.has_parent_path()) std::filesystem::create_directories(Png.parent_path());
  HeadlessHost::SavePng(Host.GetForm(), Png.string());
  const bool Shown = Grid->Cells(1, 1)->GetText() == u"设计时";
  std::printf("velt_demo: design time: palette VeltLib:%s; verbs \"%s\", \"%s\"; designer OK %s, %d modification; PNG %s\n",
              Palette.c_str(), UnicodeToUtf8(Verbs.at(0)).c_str(), UnicodeToUtf8(Verbs.at(1)).c_str(),
              Shown ? "wrote B2 back" : "LOST B2", Host.GetModifiedCount() - Before,
              std::filesystem::absolute(Png).c_str());
  DesignGridFinalize();
  return Shown && Host.GetModifiedCount() - Before == 1 ? 0 : 1;
}

int RunHeadless(const std::string& Out) {
  DemoForm* Form = Application->CreateForm<DemoForm>();
  Form->Show();
  HeadlessHost::RunUntilIdle();
  Form->Build();
  HeadlessHost::RunUntilIdle();
  // Scripted input: page down twice and back up once through the vertical
  // scroll bar, then a step to the right through the horizontal one.
  HWND H = Form->Grid->GetHandle();
  SendMessage(H, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessage(H, WM_VSCROLL, SB_PAGEDOWN, 0);
  SendMessage(H, WM_VSCROLL, SB_PAGEUP, 0);
  SendMessage(H, WM_HSCROLL, SB_LINEDOWN, 0);
  HeadlessHost::RunUntilIdle();
  // Typing into cells of several kinds at the top: a plain cell, a formula
  // over it, and a memo cell that keeps its line break; each Enter commits.
  SendMessage(H, WM_VSCROLL, SB_TOP, 0);
  SendMessage(H, WM_HSCROLL, SB_TOP, 0);
  Form->Grid->SetFocus();
  Form->Grid->Cells(3, 5)->SetCellType(ctMemo);
  // Each cell is clicked, then typed into.
  auto TypeAt = [&](int Row, int Col, const UnicodeString& Text) {
    ClickCell(Form->Grid, Row, Col);
    HeadlessHost::TypeText(Text);
    HeadlessHost::KeyPress(VK_RETURN);
  };
  TypeAt(3, 2, u"42");
  TypeAt(3, 3, u"=C4*2");
  TypeAt(3, 5, u"第一行");  // Enter stays in the memo: a line break
  HeadlessHost::TypeText(u"第二行");
  Form->Grid->HideEditor();
  std::printf("velt_demo: typed C4 \"%s\", D4 = %s, I4 = %s, memo F4 of %d characters\n",
              UnicodeToUtf8(Form->Grid->Cells(3, 2)->GetText()).c_str(),
              UnicodeToUtf8(Form->Grid->Cells(3, 3)->GetDisplayText()).c_str(),
              UnicodeToUtf8(Form->Grid->Cells(3, 8)->GetDisplayText()).c_str(),
              static_cast<int>(Form->Grid->Cells(3, 5)->GetText().size()));
  SortAndFilter(Form->Grid);
  ClickSelectSizeAndScroll(Form->Grid);
  std::filesystem::path P(Out);
  if (P.has_parent_path()) std::filesystem::create_directories(P.parent_path());
  HeadlessHost::SavePng(Form, Out);
  int Objects = 0;
  for (int I = 0; I < Form->Grid->GetCellList()->GetCount(); ++I) Objects += Form->Grid->PeekCell(I) != nullptr;
  std::printf("velt_demo: %d x %d sheet, %d cell objects, first row in view %d, PNG written to %s\n",
              Form->Grid->GetRows(), Form->Grid->GetCols(), Objects, Form->Grid->GetLeftTop().Row,
              std::filesystem::absolute(P).c_str());
  PrintSheet(Form, P.parent_path() / "demo.pdf");
  DesignSheet(Form, P.parent_path() / "designer.png");
  delete Form;
  return DesignTime(P.parent_path() / "design-time.png");
}

int RunWindow(bool DesignTimeOnly) {
  if (!X11Host::Available()) {
    std::fprintf(stderr, "velt_demo: --window needs an X display, and none can be opened (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 2;
  }
  X11Host Host;
  Host.Install();
  if (DesignTimeOnly) {
    const int Result = DesignTime("out/design-time-x11.png");
    Host.Uninstall();
    return Result;
  }
  DesignGridInitialize();
  DemoForm* Form = Application->CreateForm<DemoForm>();
  Form->Show();
  Form->Build();
  Application->Run();
  Host.Uninstall();
  return 0;
}

// The scripted sessions open the Cell Designer and click its cells by
// screen position. The designer keeps its inspector's place in the
// settings store, and a place saved by the user or by another program
// could put the inspector over the cells clicked. So these sessions keep
// the settings in a folder of their own, removed when the demo ends; the
// interactive window uses the user's.
class TScratchSettings {
 public:
  TScratchSettings() {
    std::string Template = (std::filesystem::temp_directory_path() / "velt-demo-settings-XXXXXX").string();
    if (!::mkdtemp(Template.data())) return;
    FFolder = Template;
    plat::SetRegistryFolder(Utf8ToUnicode(FFolder));
  }
  ~TScratchSettings() {
    if (FFolder.empty()) return;
    plat::SetRegistryFolder(UnicodeString());
    std::error_code Ec;
    std::filesystem::remove_all(FFolder, Ec);
  }
  TScratchSettings(const TScratchSettings&) = delete;
  TScratchSettings& operator=(const TScratchSettings&) = delete;

 private:
  std::string FFolder;
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  bool Window = false, DesignTimeOnly = false;
  std::string Out = "out/demo.png";
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--window") == 0)
      Window = true;
    else if (std::strcmp(argv[I], "--design-time") == 0)
      DesignTimeOnly = true;
    else if (std::strcmp(argv[I], "--out") == 0 && I + 1 < argc)
      Out = argv[++I];
    else {
      std::fprintf(stderr, "usage: velt_demo [--window] [--design-time] [--out file.png]\n");
      return 2;
    }
  }
  std::unique_ptr<TScratchSettings> Settings;
  if (!Window || DesignTimeOnly) Settings = std::make_unique<TScratchSettings>();
  try {
    if (Window) return RunWindow(DesignTimeOnly);
    return DesignTimeOnly ? DesignTime(std::filesystem::path(Out).parent_path() / "design-time.png") : RunHeadless(Out);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "velt_demo: %s\n", E.what());
    return 1;
  }
}
