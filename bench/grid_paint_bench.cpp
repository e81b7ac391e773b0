// Painting a 1280 x 1024 view of a 100,000 x 50 sheet whose texts come from
// OnGetText (no cell objects exist): median milliseconds per frame at the
// top, the middle and the end, and while paging down. In the same run the
// peer table view (a widget toolkit's table over the same sheet) is run when
// it is built, and the ratio of the two is printed.
//
// Usage: bench_grid_paint_bench [ROWS] [PEER_BINARY] [PNG]
// The peer is looked for at $VELT_TABLE_VIEW_PEER, then build/peers/table-view.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

using namespace plat;
using velt::TVeltGrid;

namespace {

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

struct Sheet {
  TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
  int Rows = 0;
  int Created = 0;

  explicit Sheet(int ARows) : Rows(ARows) {
    HeadlessHost::Use();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1280, 1024);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);

    Grid->SetBounds(0, 0, 1280, 1024);
    Form->Show();
    HeadlessHost::RunUntilIdle();
    Grid->BeginUpdate();
    // Spreadsheet type: row and column headings, as the peer shows them.
    Grid->SetGridType(velt::gtExcel);
    Grid->SetRows(ARows);
    Grid->SetCols(50);
    Grid->SetDefaultRowHeight(20);
    Grid->SetDefaultColWidth(80);
    Grid->EndUpdate();
    Grid->OnGetText = [](TObject*, int Row, int Col, UnicodeString& Text) {
      Text = u"R" + IntToStr(Row + 1) + u"C" + IntToStr(Col + 1);
    };
    HeadlessHost::RunUntilIdle();
  }
  ~Sheet() {
    delete Form;
    HeadlessHost::RunUntilIdle();
  }
  double Frame() {
    auto T0 = std::chrono::steady_clock::now();
    Grid->Invalidate();
    HeadlessHost::RunUntilIdle();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  }
  // Row at the top of the view, through the vertical scroll bar.
  void ScrollTo(int Row) {
    Grid->SetPosition(Grid->GetRowsH(Row - 1), SB_VERT);
    SendMessage(Grid->GetHandle(), WM_VSCROLL, 255, 0);
    HeadlessHost::RunUntilIdle();
  }
  double At(int Row) {
    ScrollTo(Row);
    if (std::abs(Grid->GetLeftTop().Row - Row) > 60)
      std::printf("warning: row %d asked, %d at the top\n", Row, Grid->GetLeftTop().Row);
    std::vector<double> T;
    for (int I = 0; I < 15; ++I) T.push_back(Frame());
    return Median(T);
  }
  int CellObjects() {
    int N = 0;
    for (int I = 0; I < Grid->GetCellList()->GetCount(); ++I) N += Grid->PeekCell(I) != nullptr;
    return N;
  }
};

std::string PeerPath(int argc, char** argv) {
  if (argc > 2) return argv[2];
  if (const char* P = std::getenv("VELT_TABLE_VIEW_PEER")) return P;
  return "build/peers/table-view";
}

}  // namespace

int main(int argc, char** argv) {
  int Rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  double Top, Mid, End, Paging;
  int Objects;
  {
    Sheet S(Rows);
    Top = S.At(0);
    Mid = S.At(Rows / 2);
    End = S.At(Rows - 1);
    S.ScrollTo(0);
    std::vector<double> Pg;
    for (int I = 0; I < 100; ++I) {
      SendMessage(S.Grid->GetHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
      HeadlessHost::RunUntilIdle();
      Pg.push_back(S.Frame());
    }
    Paging = Median(Pg);
    Objects = S.CellObjects();
    if (argc > 3) HeadlessHost::SavePng(S.Grid, argv[3]);
  }
  std::printf("velt grid rows=%d top=%.3f mid=%.3f end=%.3f paging=%.3f ms/frame (cell objects: %d)\n", Rows, Top, Mid,
              End, Paging, Objects);
  std::string Peer = PeerPath(argc, argv);
  if (!std::filesystem::exists(Peer)) {
    std::printf("peer not found at %s: build it with /work/shared/peers/table-view/build.sh %s\n", Peer.c_str(),
                Peer.c_str());
    return 0;
  }
  std::string Cmd = Peer + " " + std::to_string(Rows);
  FILE* P = popen(Cmd.c_str(), "r");
  if (!P) return 0;
  char Line[512] = {};
  double PT = 0, PM = 0, PE = 0, PP = 0;
  int PR = 0;
  bool Got = false;
  while (std::fgets(Line, sizeof Line, P))
    if (std::sscanf(Line, "qtableview rows=%d top=%lf mid=%lf end=%lf paging=%lf", &PR, &PT, &PM, &PE, &PP) == 5) {
      Got = true;
      std::fputs(Line, stdout);
    }
  pclose(P);
  if (Got)
    std::printf("ratio ours/peer: top=%.2f mid=%.2f end=%.2f paging=%.2f\n", Top / PT, Mid / PM, End / PE, Paging / PP);
  return 0;
}
