// Painting a 1280 x 1024 view of a 100,000 x 50 sheet whose texts come from
// OnGetText (no cell objects exist): median wall and CPU milliseconds per
// frame at the top, the middle and the end, while paging down, with a filter
// that hides six rows of seven, and with 1,000 merged blocks among plain
// cells under frozen panes. Every case is timed twice: with cached texts (the
// same texts frame after frame) and with new texts (every frame's texts
// differ, as after a recalculation or with a sheet bound to changing data).
// The peer table view (a widget toolkit's table over the same sheet) runs in
// turn with ours, round by round (VELT_PAINT_ROUNDS, default 5), when it is
// built; plain Pango + Cairo drawing the same 16 x 51 cells of text (one
// reused layout, a new text for every cell) is the second baseline. The
// ratios of the medians are printed. Ours are set against the peer CPU
// against CPU: the peer prints wall milliseconds per frame, so each of its
// rounds is taken at its wall time times its process's CPU share, and a
// round in which the peer got less than 0.8 of a CPU is refused (a starved
// peer's frames say nothing); with every round refused no ratio is printed.
//
// Usage: bench_grid_paint_bench [ROWS] [PEER_BINARY] [PNG]
// VELT_PAINT_SCRIPT=latin|accented|cyrillic|greek|cjk|hangul|hebrew|arabic:
// cells show words of that script (VELT_PAINT_VOCAB distinct ones, default
// 300) rather than codes.
// VELT_PAINT_JOIN=nbsp: words joined by U+00A0 rather than ASCII spaces.
// VELT_TEXT_LAYOUTS=1: every text through a Pango layout (the path before
// simple texts were shaped without one), for a figure to compare with.
// VELT_PAINT_ONLY=new|pango: only our frames with new texts, or only plain
// Pango's, for a profile of the one side (no ratio is printed).
// The peer is looked for at $VELT_TABLE_VIEW_PEER, then build/peers/table-view.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <pango/pangocairo.h>

#include "PaintWords.h"
#include "platform/gdi/GdiCairo.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

using namespace plat;
using velt::TVeltGrid;

namespace plat::gdi {
void SetSimpleTextRuns(bool On);
}

namespace {

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of frames.
struct Times {
  std::vector<double> Wall, Cpu;
  void Add(double W, double C) {
    Wall.push_back(W);
    Cpu.push_back(C);
  }
};

// Frames painted with new texts so far: it names each frame's texts, so no
// text of one frame comes back for hundreds of frames, across rounds too.
int gStamp = 0;

// VELT_PAINT_SCRIPT names the words cells show instead of codes: latin,
// accented, cyrillic, greek, cjk, hangul, hebrew or arabic. A text is two or
// three words of the script's vocabulary (VELT_PAINT_VOCAB distinct words,
// default 300, built from the script's syllables: PaintWords.h) and a
// number. With new texts the words are drawn afresh for every cell of every
// frame and the number carries the frame's stamp: row * 1000 + stamp % 1000,
// so that no text comes back for a thousand frames (adding the stamp to the
// row gave the next frame the texts of the row below again, which the shaped
// texts' cache served). Words come back, as in a sheet; texts do not.
std::vector<UnicodeString> gVocabulary;
const std::vector<UnicodeString>* gWords = nullptr;
// VELT_PAINT_JOIN=nbsp joins the words and the number with U+00A0 instead
// of ASCII spaces: the same words, for a figure beside theirs.
UnicodeString gJoin = u" ";

void ChooseWords() {
  if (const char* Join = std::getenv("VELT_PAINT_JOIN"); Join && std::string(Join) == "nbsp") gJoin = u"\u00A0";
  const char* Name = std::getenv("VELT_PAINT_SCRIPT");
  const char* Count = std::getenv("VELT_PAINT_VOCAB");
  if (!Name) return;
  gVocabulary = velt::bench::PaintVocabulary(Name, Count ? std::max(8, std::atoi(Count)) : 300);
  if (gVocabulary.empty()) {
    std::printf("unknown script %s: codes shown\n", Name);
    return;
  }
  gWords = &gVocabulary;
  std::printf("script %s: %zu distinct words, e.g.", Name, gVocabulary.size());
  for (std::size_t I = 0; I < 6 && I < gVocabulary.size(); ++I)
    std::printf(" %s", UnicodeToUtf8(gVocabulary[I]).c_str());
  std::printf("\n");
}

// A word index from a cell and a stamp, spread over the whole vocabulary.
std::size_t Mix(std::uint64_t X) {
  X ^= X >> 33;
  X *= 0xff51afd7ed558ccdull;
  X ^= X >> 33;
  X *= 0xc4ceb9fe1a85ec53ull;
  return static_cast<std::size_t>(X ^ (X >> 33));
}

// The text of a cell: "R<row>C<col>" (1-based), as the peer shows; with new
// texts the two letters change from frame to frame (the same lengths).
UnicodeString CellText(int Row, int Col, bool New) {
  if (gWords) {
    const std::size_t N = gWords->size();
    const std::uint64_t Cell = (static_cast<std::uint64_t>(Row) * 64 + static_cast<std::uint64_t>(Col)) * 1000003ull +
                               (New ? static_cast<std::uint64_t>(gStamp) : 0);
    const std::size_t H = Mix(Cell);
    UnicodeString Text = (*gWords)[H % N] + gJoin + (*gWords)[H / N % N];
    if (H / N / N % 2) Text += gJoin + (*gWords)[H / N / N / 2 % N];
    return Text + gJoin + IntToStr(New ? (Row + 1) * 1000LL + gStamp % 1000 : Row + 1LL);
  }
  char16_t A = u'R', B = u'C';
  if (New) {
    A = char16_t(u'A' + gStamp % 26);
    B = char16_t(u'A' + gStamp / 26 % 26);
  }
  return UnicodeString(1, A) + IntToStr(Row + 1) + UnicodeString(1, B) + IntToStr(Col + 1);
}

struct Sheet {
  TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
  int Rows = 0;
  bool NewTexts = false;

  Sheet(int ARows, bool ANewTexts) : Rows(ARows), NewTexts(ANewTexts) {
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
    Grid->OnGetText = [this](TObject*, int Row, int Col, UnicodeString& Text) { Text = CellText(Row, Col, NewTexts); };
    HeadlessHost::RunUntilIdle();
  }
  ~Sheet() {
    delete Form;
    HeadlessHost::RunUntilIdle();
  }
  void Frame(Times& T) {
    if (NewTexts) ++gStamp;
    double C0 = CpuMs();
    auto T0 = std::chrono::steady_clock::now();
    Grid->Invalidate();
    HeadlessHost::RunUntilIdle();
    T.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count(), CpuMs() - C0);
  }
  // Row at the top of the view, through the vertical scroll bar.
  void ScrollTo(int Row) {
    Grid->SetPosition(Grid->GetRowsH(Row - 1), SB_VERT);
    SendMessage(Grid->GetHandle(), WM_VSCROLL, 255, 0);
    HeadlessHost::RunUntilIdle();
  }
  // 15 frames with Row at the top.
  void At(int Row, Times& T) {
    ScrollTo(Row);
    if (std::abs(Grid->ViewState().LeftTop().Row - Row) > 60)
      std::printf("warning: row %d asked, %d at the top\n", Row, Grid->ViewState().LeftTop().Row);
    for (int I = 0; I < 15; ++I) Frame(T);
  }
  void Paging(Times& T) {
    ScrollTo(0);
    for (int I = 0; I < 100; ++I) {
      SendMessage(Grid->GetHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
      HeadlessHost::RunUntilIdle();
      Frame(T);
    }
  }
  // A filter that keeps every seventh row: the view stays full of rows
  // while most of the sheet is hidden.
  void Filter() {
    Grid->BeginUpdate();
    for (int R = 0; R < Rows; ++R)
      if (R % 7 != 0) Grid->SetRowVisible(R, false);
    Grid->EndUpdate();
    HeadlessHost::RunUntilIdle();
  }
  // 1,000 merged 2 x 2 blocks among plain cells (one block in every 4 x 5
  // cells over the first 400 rows, so the view stays full of texts), one
  // frozen row and one frozen column.
  void MergeAndFreeze() {
    Grid->BeginUpdate();
    for (int I = 0; I < 1000; ++I) {
      const int R = I / 10 * 4 + 1, C = I % 10 * 5 + 1;
      Grid->MergeCells(R, C, R + 1, C + 1);
    }
    Grid->SetFixRowCount(1);
    Grid->SetFixColCount(1);
    Grid->EndUpdate();
    HeadlessHost::RunUntilIdle();
  }
  int CellObjects() { return Grid->GetCellList()->CellCount(); }
};

std::string PeerPath(int argc, char** argv) {
  if (argc > 2) return argv[2];
  if (const char* P = std::getenv("VELT_TABLE_VIEW_PEER")) return P;
  return "build/peers/table-view";
}

}  // namespace

namespace {

// The cases, in the order they are printed.
const char* const Cases[] = {"top", "mid", "end", "paging", "filtered", "merged"};
constexpr int NCases = 6;

// One run of ours: every case once, with cached or with new texts.
void RunOurs(int Rows, bool New, Times (&T)[NCases], int& Objects, const char* Png) {
  {
    Sheet S(Rows, New);
    S.At(0, T[0]);
    S.At(Rows / 2, T[1]);
    S.At(Rows - 1, T[2]);
    S.Paging(T[3]);
    Objects = S.CellObjects();
    if (Png) HeadlessHost::SavePng(S.Grid, Png);
    S.Filter();
    S.At(Rows / 2, T[4]);
  }
  Sheet S(Rows, New);
  S.MergeAndFreeze();
  S.At(0, T[5]);
}

// Plain Pango + Cairo: the texts of 16 x 51 cells of 80 x 20 pixels drawn
// onto a 1280 x 1024 image, one reused layout given each cell's text, in the
// grid's font; every frame's texts are new. Rows of the view start at Top
// and go in steps of Step (a filter's view).
struct PangoView {
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1024);
  cairo_t* Cr = cairo_create(Surface);
  PangoLayout* Layout = nullptr;
  PangoView() {
    cairo_font_options_t* O = cairo_font_options_create();
    cairo_font_options_set_antialias(O, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_SLIGHT);
    PangoContext* Ctx = pango_cairo_create_context(Cr);
    pango_cairo_context_set_font_options(Ctx, O);
    cairo_font_options_destroy(O);
    Layout = pango_layout_new(Ctx);
    g_object_unref(Ctx);
    PangoFontDescription* D = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(D, 11 * PANGO_SCALE);
    pango_layout_set_font_description(Layout, D);
    pango_font_description_free(D);
  }
  ~PangoView() {
    g_object_unref(Layout);
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
  void Frame(int Top, int Step, Times& T) {
    ++gStamp;
    double C0 = CpuMs();
    auto T0 = std::chrono::steady_clock::now();
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    for (int R = 0; R < 51; ++R)
      for (int C = 0; C < 16; ++C) {
        std::string Text = UnicodeToUtf8(CellText(Top + R * Step, C, true));
        pango_layout_set_text(Layout, Text.data(), int(Text.size()));
        cairo_move_to(Cr, 42 + C * 80, 23 + R * 20);
        pango_cairo_show_layout(Cr, Layout);
      }
    cairo_surface_flush(Surface);
    T.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count(), CpuMs() - C0);
  }
};

// One run of the Pango baseline: the cells of each case.
void RunPango(int Rows, Times (&T)[NCases]) {
  PangoView V;
  const int Top[NCases] = {0, Rows / 2, std::max(0, Rows - 51), 0, Rows / 2, 0};
  for (int I = 0; I < NCases; ++I) {
    if (I == 3) {
      for (int P = 0; P < 100; ++P) V.Frame(std::min(P * 50, std::max(0, Rows - 51)), 1, T[I]);
      continue;
    }
    for (int F = 0; F < 15; ++F) V.Frame(Top[I], I == 4 ? 7 : 1, T[I]);
  }
}

// One run of the peer: its top, middle, end and paging medians, and its
// process's CPU time over its wall time (a starved peer shows below 1).
bool RunPeer(const std::string& Peer, int Rows, std::vector<double> (&P)[4], std::vector<double>& CpuShare) {
  rusage Before{}, After{};
  getrusage(RUSAGE_CHILDREN, &Before);
  auto T0 = std::chrono::steady_clock::now();
  std::string Cmd = Peer + " " + std::to_string(Rows);
  FILE* Pipe = popen(Cmd.c_str(), "r");
  if (!Pipe) return false;
  char Line[512] = {};
  double V[4] = {};
  int PR = 0;
  bool Got = false;
  while (std::fgets(Line, sizeof Line, Pipe))
    if (std::sscanf(Line, "qtableview rows=%d top=%lf mid=%lf end=%lf paging=%lf", &PR, &V[0], &V[1], &V[2], &V[3]) == 5)
      Got = true;
  pclose(Pipe);
  double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  getrusage(RUSAGE_CHILDREN, &After);
  auto Sec = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
  double Cpu = Sec(After.ru_utime) - Sec(Before.ru_utime) + Sec(After.ru_stime) - Sec(Before.ru_stime);
  if (!Got) return false;
  for (int I = 0; I < 4; ++I) P[I].push_back(V[I]);
  if (Wall > 0) CpuShare.push_back(Cpu / Wall);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // VELT_TEXT_LAYOUTS=1 gives every text a Pango layout, as before texts
  // were shaped without one: the figures to set the shaped runs against.
  if (const char* L = std::getenv("VELT_TEXT_LAYOUTS"); L && *L == '1') plat::gdi::SetSimpleTextRuns(false);
  ChooseWords();
  int Rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* Png = argc > 3 ? argv[3] : nullptr;
  const int Rounds = std::getenv("VELT_PAINT_ROUNDS") ? std::max(1, std::atoi(std::getenv("VELT_PAINT_ROUNDS"))) : 5;
  std::string Peer = PeerPath(argc, argv);
  const bool HavePeer = std::filesystem::exists(Peer);
  // Ours (cached and new texts), the Pango baseline and the peer take turns,
  // so that a change of the machine's load falls on all alike; each figure
  // is the median over all rounds.
  Times Cached[NCases], New[NCases], Plain[NCases];
  std::vector<double> PeerMs[4], PeerCpuShare;
  int Objects = 0;
  const std::string Only = std::getenv("VELT_PAINT_ONLY") ? std::getenv("VELT_PAINT_ONLY") : "";
  for (int Round = 0; Round < Rounds; ++Round) {
    if (Only == "new") {
      RunOurs(Rows, true, New, Objects, nullptr);
      continue;
    }
    if (Only == "pango") {
      RunPango(Rows, Plain);
      continue;
    }
    RunOurs(Rows, false, Cached, Objects, Round == 0 ? Png : nullptr);
    RunOurs(Rows, true, New, Objects, nullptr);
    RunPango(Rows, Plain);
    if (HavePeer && !RunPeer(Peer, Rows, PeerMs, PeerCpuShare)) std::printf("peer run %d gave no figures\n", Round);
  }
  std::printf("velt grid rows=%d rounds=%d (cell objects: %d), ms/frame, wall / cpu\n", Rows, Rounds, Objects);
  std::printf("  %-8s %17s %17s %17s\n", "case", "cached texts", "new texts", "pango+cairo");
  for (int I = 0; I < NCases; ++I)
    std::printf("  %-8s %8.3f / %6.3f %8.3f / %6.3f %8.3f / %6.3f\n", Cases[I], Median(Cached[I].Wall),
                Median(Cached[I].Cpu), Median(New[I].Wall), Median(New[I].Cpu), Median(Plain[I].Wall),
                Median(Plain[I].Cpu));
  if (!Only.empty()) return 0;
  std::printf("ratio new/pango (wall):");
  for (int I = 0; I < NCases; ++I) std::printf(" %s=%.2f", Cases[I], Median(New[I].Wall) / Median(Plain[I].Wall));
  std::printf("\nratio new/pango (cpu): ");
  for (int I = 0; I < NCases; ++I) std::printf(" %s=%.2f", Cases[I], Median(New[I].Cpu) / Median(Plain[I].Cpu));
  std::printf("\n");
  if (!HavePeer) {
    std::printf("peer not found at %s: build it with /work/shared/peers/table-view/build.sh %s\n", Peer.c_str(),
                Peer.c_str());
    return 0;
  }
  if (PeerMs[0].empty()) return 0;
  std::printf("qtableview rows=%d top=%.3f mid=%.3f end=%.3f paging=%.3f ms/frame wall (median of %zu runs; cpu/wall %.2f)\n",
              Rows, Median(PeerMs[0]), Median(PeerMs[1]), Median(PeerMs[2]), Median(PeerMs[3]), PeerMs[0].size(),
              Median(PeerCpuShare));
  // The peer's CPU milliseconds per frame of its rounds that got a CPU.
  std::vector<double> PeerCpu[4];
  for (std::size_t R = 0; R < PeerMs[0].size() && R < PeerCpuShare.size(); ++R) {
    if (PeerCpuShare[R] < 0.8) continue;
    for (int I = 0; I < 4; ++I) PeerCpu[I].push_back(PeerMs[I][R] * std::min(PeerCpuShare[R], 1.0));
  }
  if (PeerCpu[0].empty()) {
    std::printf("refused: the peer had less than 0.8 of a CPU in every round (cpu/wall %.2f); no ratio\n",
                Median(PeerCpuShare));
    return 1;
  }
  std::printf("qtableview cpu top=%.3f mid=%.3f end=%.3f paging=%.3f ms/frame (%zu of %zu rounds kept)\n",
              Median(PeerCpu[0]), Median(PeerCpu[1]), Median(PeerCpu[2]), Median(PeerCpu[3]), PeerCpu[0].size(),
              PeerMs[0].size());
  // The peer has no filtered or merged case: those are set against its
  // middle and top frames, the same view full of texts without the filter
  // or the merged blocks.
  const int PeerOf[NCases] = {0, 1, 2, 3, 1, 0};
  for (int Pass = 0; Pass < 2; ++Pass) {
    std::printf(Pass == 0 ? "ratio cached/peer (cpu):" : "ratio new/peer (cpu):   ");
    Times* T = Pass == 0 ? Cached : New;
    for (int I = 0; I < NCases; ++I) std::printf(" %s=%.2f", Cases[I], Median(T[I].Cpu) / Median(PeerCpu[PeerOf[I]]));
    std::printf("\n");
  }
  return 0;
}
