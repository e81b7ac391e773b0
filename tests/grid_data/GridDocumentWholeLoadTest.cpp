#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>

#include "foundation/zlib_Veltlib.h"
#include "grid/VeltColumn.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "grid_data/DocumentFixture.h"
#include "platform/classes/Filer.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

// Documents whose every record kind loads, or which change nothing.
class GridDocumentWholeLoadTest : public ShownDocumentFixture {
 protected:
  static std::size_t Find(const Bytes& B, const std::string& What) {
    for (std::size_t I = 0; I + What.size() <= B.size(); ++I)
      if (std::memcmp(B.data() + I, What.data(), What.size()) == 0) return I;
    return std::string::npos;
  }
};

TEST_F(GridDocumentWholeLoadTest, RichEditCellsLoadThroughStreamsFilesAndFormFiles) {
  Grid->SetRows(4);
  Grid->SetCols(3);
  Grid->Cells(0, 0)->SetText(u"plain");
  TCellInfo* Rich = Grid->Cells(2, 1);
  Rich->SetText(u"rich words");
  Rich->SetCellType(ctRichEdit);
  Grid->Cells(3, 2)->SetText(u"富文本");
  Grid->Cells(3, 2)->SetCellType(ctRichEdit);
  auto Expect = [](TCustomVeltGrid* G, const char* Path) {
    ASSERT_EQ(G->GetRows(), 4) << Path;
    ASSERT_EQ(G->GetCols(), 3) << Path;
    EXPECT_EQ(G->Cells(0, 0)->GetText(), u"plain") << Path;
    EXPECT_EQ(G->Cells(2, 1)->GetCellType(), ctRichEdit) << Path;
    EXPECT_EQ(G->Cells(2, 1)->GetText(), u"rich words") << Path;
    EXPECT_EQ(G->Cells(3, 2)->GetText(), u"富文本") << Path;
  };
  const Bytes Plain = Save(Grid);
  Bytes Reference;  // the document of a grid read from Plain
  for (bool Compress : {false, true}) {
    Load(Other, Save(Grid, Compress));
    Expect(Other, Compress ? "compressed stream" : "plain stream");
    if (Reference.empty()) Reference = Save(Other);
    EXPECT_TRUE(Save(Other) == Reference) << Difference(Reference, Save(Other));
  }
  Load(Other, Reference);
  EXPECT_TRUE(Save(Other) == Reference) << "read and saved again, nothing changes";
  // A grid that has no window yet reads it too.
  {
    TVeltGrid Lone(nullptr);
    Load(&Lone, Plain);
    Expect(&Lone, "grid without a window");
  }
  // A file.
  std::string Name = ::testing::TempDir() + "rich_cells_" + std::to_string(::getpid()) + ".vgd";
  Grid->SaveToFile(plat::Utf8ToUnicode(Name), true);
  auto* FromFile = new TVeltGrid(Form);
  FromFile->SetParent(Form);
  FromFile->LoadFromFile(plat::Utf8ToUnicode(Name));
  std::remove(Name.c_str());
  Expect(FromFile, "file");
  // A form file, into a grid on a form and into one without a parent.
  Grid->SetName(u"VeltGrid1");
  plat::TMemoryStream FormFile;
  plat::WriteComponentToStream(&FormFile, Grid);
  // On a form of its own: the name read from the form file is taken there.
  auto Second = std::make_unique<plat::TForm>(nullptr);
  auto* Placed = new TVeltGrid(Second.get());
  Placed->SetParent(Second.get());
  FormFile.SetPosition(0);
  plat::ReadComponentFromStream(&FormFile, Placed);
  Expect(Placed, "form file");
  TVeltGrid Unplaced(nullptr);
  FormFile.SetPosition(0);
  plat::ReadComponentFromStream(&FormFile, &Unplaced);
  Expect(&Unplaced, "form file without a parent");
}

TEST_F(GridDocumentWholeLoadTest, AnObjectNameNoComponentMayTakeRefusesTheWholeLoad) {
  Grid->SetBounds(0, 0, 420, 320);
  Grid->SetRows(12);
  Grid->SetCols(4);
  Grid->Cells(1, 1)->SetText(u"from the document");
  TVeltOleContainer* Ole = Grid->InsertOleObject(3, 2, u"Budget0001", false);
  ASSERT_NE(Ole, nullptr);
  Ole->CreateObject(u"VeltOle.Note", false);
  ASSERT_NE(Grid->InsertChart(u"Sales2026", 8, 1, true), nullptr);
  const Bytes Good = Save(Grid);
  struct TCase {
    const char* Name;
    std::string From, To;  // same length: the record lengths stay right
  };
  const TCase Cases[] = {
      {"an OLE name with a space", "Budget0001", "Budget 001"},
      {"an OLE name starting with a digit", "Budget0001", "1Budget001"},
      {"an OLE name with a dash", "Budget0001", "Budget-001"},
      {"a chart name with a space", "Sales2026", "Sales 026"},
      {"a chart name with a dot", "Sales2026", "Sales.026"},
  };
  for (const TCase& C : Cases) {
    FillOther();
    Bytes B = Good;
    std::size_t At = Find(B, C.From);
    ASSERT_NE(At, std::string::npos) << C.Name;
    std::memcpy(B.data() + At, C.To.data(), C.To.size());
    try {
      Load(Other, B);
      ADD_FAILURE() << C.Name << " loaded";
    } catch (const plat::EReadError& E) {
      EXPECT_NE(E.Message().find(u"object name"), plat::UnicodeString::npos) << C.Name;
    }
    EXPECT_TRUE(Save(Other) == Before) << C.Name << ": " << Difference(Before, Save(Other));
    EXPECT_EQ(Other->GetOleObjectCount(), 0) << C.Name;
    EXPECT_EQ(Other->GetVeltChartCount(), 0) << C.Name;
    EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"keep me") << C.Name;
  }
  // The sound document still loads whole.
  Load(Other, Good);
  EXPECT_EQ(Other->GetOleObjectCount(), 1);
  EXPECT_EQ(Other->GetOleObject(0)->GetName(), u"Budget0001");
  EXPECT_EQ(Other->GetVeltChartCount(), 1);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"from the document");
}

TEST_F(GridDocumentWholeLoadTest, HiddenColumnsComeBackAtTheirWidthInEveryUnit) {
  const TUnitType Units[] = {utPixel, utMillimeter, utInch};
  for (TUnitType Unit : Units) {
    const std::string Name = "unit " + std::to_string(static_cast<int>(Unit));
    Grid->SetUnitType(Unit);
    Grid->SetRows(3);
    Grid->SetCols(4);
    Grid->SetColWidth(1, 90);
    Grid->SetColWidth(2, 70);
    const double Phy1 = Grid->Columns(1)->GetPhyWidth(), Phy2 = Grid->Columns(2)->GetPhyWidth();
    Grid->Columns(1)->SetVisible(false);
    ASSERT_EQ(Grid->Columns(1)->GetWidth(), 0) << Name;
    // Marks the columns as the user's, as every grid read from a document.
    Load(Other, Save(Grid));
    const Bytes First = Save(Other);
    for (bool Compress : {false, true}) {
      Load(Other, Save(Grid, Compress));
      ASSERT_EQ(Other->GetUnitType(), Unit) << Name;
      EXPECT_FALSE(Other->Columns(1)->GetVisible()) << Name;
      EXPECT_EQ(Other->Columns(1)->GetWidth(), 0) << Name;
      EXPECT_EQ(Other->GetColWidth(2), 70) << Name;
      EXPECT_NEAR(Other->Columns(2)->GetPhyWidth(), Phy2, 1e-9) << Name;
      EXPECT_TRUE(Save(Other) == First) << Name << ": " << Difference(First, Save(Other));
      Other->Columns(1)->SetVisible(true);
      EXPECT_EQ(Other->GetColWidth(1), 90) << Name;
      EXPECT_NEAR(Other->Columns(1)->GetPhyWidth(), Phy1, 1e-9) << Name;
      EXPECT_EQ(Other->GetColWidth(2), 70) << Name;
    }
    // The grid it was saved from shows it at the same width.
    Grid->Columns(1)->SetVisible(true);
    EXPECT_EQ(Grid->GetColWidth(1), 90) << Name;
    EXPECT_NEAR(Grid->Columns(1)->GetPhyWidth(), Phy1, 1e-9) << Name;
  }
}

TEST_F(GridDocumentWholeLoadTest, ReadingARecordGivesNoNeighbourARecord) {
  Grid->SetRows(6);
  Grid->SetCols(5);
  Grid->Cells(1, 1)->SetTopLine(false);        // (0, 1) takes the bottom line off
  Grid->Cells(3, 3)->SetBottomFrameWidth(3);   // (4, 3) takes the top frame width
  // Rows put in between: the lines stay with their cells, and the new
  // neighbours hold no style record, with a text or without.
  Grid->InsertRow(1, 1, false);
  Grid->InsertRow(5, 1, false);
  Grid->Cells(1, 1)->SetText(u"inserted");
  Grid->Cells(5, 3)->SetText(u"also inserted");
  ASSERT_FALSE(Grid->Cells(2, 1)->GetTopLine());
  ASSERT_EQ(Grid->Cells(4, 3)->GetBottomFrameWidth(), 3);
  ASSERT_EQ(Grid->Cells(6, 3)->GetTopFrameWidth(), 3);
  Grid->SetTitleRows(1);  // the columns are the user's, as in a grid read from a document
  const Bytes First = Save(Grid);
  ASSERT_NE(Find(First, "Cel_"), std::string::npos);
  Load(Other, First);
  const Bytes Again = Save(Other);
  EXPECT_TRUE(Again == First) << Difference(First, Again);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"inserted");
  EXPECT_TRUE(Other->Cells(1, 1)->GetBottomLine()) << "the inserted cell keeps its own line";
  EXPECT_EQ(Other->Cells(1, 1)->GetData(), nullptr) << "and has no style record";
  EXPECT_FALSE(Other->Cells(2, 1)->GetTopLine());
  EXPECT_FALSE(Other->Cells(0, 1)->GetBottomLine());
  EXPECT_EQ(Other->Cells(4, 3)->GetBottomFrameWidth(), 3);
  EXPECT_EQ(Other->Cells(5, 3)->GetText(), u"also inserted");
  EXPECT_EQ(Other->Cells(5, 3)->GetTopFrameWidth(), 1);
  EXPECT_EQ(Other->Cells(5, 3)->GetBottomFrameWidth(), 1);
  EXPECT_EQ(Other->Cells(5, 3)->GetData(), nullptr);
  EXPECT_EQ(Other->Cells(6, 3)->GetTopFrameWidth(), 3);
}

// A handler of a running save loads a document into the grid being saved:
// the save writes the grid as it began, and the document, checked at once,
// replaces the grid when the save ends, whole. A damaged one raises to the
// handler and leaves both alone.
TEST_F(GridDocumentWholeLoadTest, ADocumentLoadedByAHandlerOfARunningSaveWaitsForItsEnd) {
  Grid->SetRows(6);
  Grid->SetCols(4);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(plat::Utf8ToUnicode(std::to_string(R * 10 + C)));
  // A grid read from a document saves that document again.
  Load(Grid, Save(Grid));
  const Bytes Began = Save(Grid);
  struct TCase {
    const char* Name;
    int Rows, Cols;
    bool Damaged;
  };
  const TCase Cases[] = {{"smaller", 1, 2, false}, {"larger", 9, 7, false}, {"damaged", 2, 2, true}};
  for (const TCase& C : Cases) {
    Load(Grid, Began);
    TVeltGrid Source(nullptr);
    Source.SetRows(C.Rows);
    Source.SetCols(C.Cols);
    Source.Cells(C.Rows - 1, C.Cols - 1)->SetText(u"loaded");
    Bytes Loaded = Save(&Source);
    if (C.Damaged) Loaded.resize(Loaded.size() / 2);
    bool Raised = false;
    int Calls = 0;
    Grid->OnSaveProgress = [&](plat::TObject*, int, int) {
      if (Calls++ != 1) return;
      try {
        Load(Grid, Loaded);
      } catch (const plat::Exception&) {
        Raised = true;
      }
    };
    const Bytes Saved = Save(Grid);
    Grid->OnSaveProgress = nullptr;
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Raised, C.Damaged) << C.Name;
    EXPECT_TRUE(Saved == Began) << C.Name << ": " << Difference(Began, Saved);
    if (C.Damaged) {
      EXPECT_TRUE(Save(Grid) == Began) << C.Name;
      continue;
    }
    EXPECT_EQ(Grid->GetRows(), C.Rows) << C.Name;
    EXPECT_EQ(Grid->GetCols(), C.Cols) << C.Name;
    EXPECT_EQ(Grid->Cells(C.Rows - 1, C.Cols - 1)->GetText(), u"loaded") << C.Name;
    Load(Other, Loaded);
    EXPECT_TRUE(Save(Grid) == Save(Other)) << C.Name << ": " << Difference(Save(Other), Save(Grid));
  }
}

// Every handler a load raises may free the grid it loads into: the load
// ends there without touching the grid again, through a stream, a file and
// a form file alike.
TEST_F(GridDocumentWholeLoadTest, AHandlerRaisedByALoadMayFreeTheGrid) {
  Grid->SetRows(6);
  Grid->SetCols(4);
  Grid->Cells(0, 0)->SetText(u"3");
  Grid->Cells(2, 2)->SetText(u"text");
  Grid->MergeCells(3, 0, 4, 1);
  Grid->SetRowHeight(1, 40);
  Grid->SetColWidth(2, 90);
  Grid->Columns(3)->SetVisible(false);
  Grid->SetName(u"Source");
  const Bytes Doc = Save(Grid);
  std::string Name = ::testing::TempDir() + "handlers_" + std::to_string(::getpid()) + ".vgd";
  Grid->SaveToFile(plat::Utf8ToUnicode(Name), true);
  plat::TMemoryStream FormFile;
  plat::WriteComponentToStream(&FormFile, Grid);

  using TInstall = std::function<void(TVeltGrid*, const std::function<void()>&)>;
  const std::pair<const char*, TInstall> Handlers[] = {
      {"LeftTopChange", [](TVeltGrid* G, const std::function<void()>& H) { G->OnLeftTopChange = [H](plat::TObject*) { H(); }; }},
      {"Change", [](TVeltGrid* G, const std::function<void()>& H) { G->OnChange = [H](plat::TObject*, int, int) { H(); }; }},
      {"SetText", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnSetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); }; }},
      {"GetText", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); }; }},
      {"GetCellData", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnGetCellData = [H](plat::TObject*, int, int, TCellData*) { H(); }; }},
      {"ColWidthChanged", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnColWidthChanged = [H](plat::TObject*, int) { H(); }; }},
      {"ColVisibleChanged", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnColVisibleChanged = [H](plat::TObject*, int) { H(); }; }},
      {"RowHeightChanged", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnRowHeightChanged = [H](plat::TObject*, int) { H(); }; }},
      {"BeforeEnterCell", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnBeforeEnterCell = [H](plat::TObject*, int, int, bool&) { H(); }; }},
      {"AfterEnterCell", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnAfterEnterCell = [H](plat::TObject*, int, int) { H(); }; }},
      {"GetPageBreak", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnGetPageBreak = [H](plat::TObject*, int, bool&) { H(); }; }},
  };
  const std::pair<const char*, std::function<void(TVeltGrid*)>> Paths[] = {
      {"stream", [&](TVeltGrid* G) { Load(G, Doc); }},
      {"file", [&](TVeltGrid* G) { G->LoadFromFile(plat::Utf8ToUnicode(Name)); }},
      {"form file", [&](TVeltGrid* G) {
         FormFile.SetPosition(0);
         plat::ReadComponentFromStream(&FormFile, G);
       }},
  };
  int Struck = 0;
  for (const auto& [Event, Install] : Handlers)
    for (const auto& [Path, Run] : Paths) {
      SCOPED_TRACE(std::string(Event) + " through a " + Path);
      // On a form of its own: the form file's name is free there.
      auto Host = std::make_unique<plat::TForm>(nullptr);
      auto* Target = new TVeltGrid(Host.get());
      Target->SetParent(Host.get());
      Target->SetRows(2);
      Target->SetCols(2);
      TVeltGrid* Alive = Target;
      Install(Target, [&Alive] {
        if (!Alive) return;
        TVeltGrid* Dying = Alive;
        Alive = nullptr;
        delete Dying;
      });
      try {
        Run(Target);
      } catch (const plat::Exception&) {
        // An exception is an answer too; touching a freed grid is not.
      }
      plat::HeadlessHost::RunUntilIdle();
      if (!Alive) ++Struck;
    }
  std::remove(Name.c_str());
  EXPECT_GT(Struck, 0) << "no handler ran during a load";
}

// Anchored objects cost far more than their records: five thousand empty
// chart records, 146 KB, took 15 s and 350 MB to load. A document holding
// more objects than the limit is refused before any is made; up to it they
// load.
TEST_F(GridDocumentWholeLoadTest, MoreAnchoredObjectsThanTheLimitAreRefusedBeforeAnyIsMade) {
  Grid->SetRows(3);
  Grid->SetCols(3);
  Bytes Base = Save(Grid);
  Base.resize(Base.size() - 7);  // without "Decrypt"
  // A document of N empty objects of the tag, anchored at (10, 10).
  auto Objects = [&](const char* Tag, int N) {
    RecordBytes B;
    B.Bytes = Base;
    for (int I = 0; I < N; ++I) {
      RecordBytes R;
      R.Raw(Tag).I32(0).Bytes.push_back(0);
      R.I32(10).I32(10).I32(0);
      B.I32(I).I32(static_cast<long long>(R.Size())).Bytes.insert(B.Bytes.end(), R.Bytes.begin(), R.Bytes.end());
    }
    B.Raw("Decrypt");
    return B.Bytes;
  };
  const int Limit = static_cast<int>(TGridDocumentReader::Limits().MaxObjects);
  for (const char* Tag : {"ChtD", "OleD"}) {
    SCOPED_TRACE(Tag);
    FillOther();
    try {
      Load(Other, Objects(Tag, Limit + 1));
      ADD_FAILURE() << "loaded";
    } catch (const plat::EReadError& E) {
      EXPECT_NE(E.Message().find(u"object record"), plat::UnicodeString::npos) << plat::UnicodeToUtf8(E.Message());
    }
    EXPECT_TRUE(Save(Other) == Before);
    EXPECT_EQ(Other->GetVeltChartCount() + Other->GetOleObjectCount(), 0);
  }
  // Up to the limit, charts and OLE objects together.
  TGridDocumentLimits Saved = TGridDocumentReader::Limits();
  TGridDocumentReader::Limits().MaxObjects = 4;
  Bytes Both = Objects("ChtD", 2);
  Bytes Oles = Objects("OleD", 2);
  Both.resize(Both.size() - 7);
  Both.insert(Both.end(), Oles.begin() + static_cast<std::ptrdiff_t>(Base.size()), Oles.end());
  Load(Other, Both);
  EXPECT_EQ(Other->GetVeltChartCount(), 2);
  EXPECT_EQ(Other->GetOleObjectCount(), 2);
  TGridDocumentReader::Limits().MaxObjects = 3;
  EXPECT_THROW(Load(Other, Both), plat::EReadError);
  TGridDocumentReader::Limits() = Saved;
  EXPECT_EQ(Other->GetVeltChartCount(), 2);
}

// Claims of rows and columns that the bytes left cannot hold.
TEST_F(GridDocumentWholeLoadTest, SizeClaimsTheBytesCannotHoldAreRefusedBeforeSizing) {
  struct TCase {
    const char* Name;
    int Version;
    std::int64_t Rows, Cols;
    std::size_t Properties;  // bytes of grid properties after the dimensions
  };
  const TCase Cases[] = {
      {"a million columns in 27 bytes", 14, 0, 1000000, 0},
      {"a million columns and the properties", 14, 1, 1000000, 67},
      {"ten million rows of an old version", 4, 10000000, 1, 67},
      {"ten million rows before the grid block", 3, 10000000, 1, 0},
      {"two hundred thousand columns of an old version", 4, 1, 200000, 67},
  };
  for (const TCase& C : Cases) {
    FillOther();
    RecordBytes B = PlainHeader(C.Version);
    RecordBytes Block;
    Block.I32(C.Rows).I32(C.Cols).Zeros(C.Properties);
    if (C.Version >= 4) B.I32(static_cast<long long>(Block.Size()));
    B.Bytes.insert(B.Bytes.end(), Block.Bytes.begin(), Block.Bytes.end());
    B.Raw("Decrypt");
    const long Peak = PeakResident();
    try {
      Load(Other, B.Bytes);
      ADD_FAILURE() << C.Name << " loaded";
    } catch (const plat::EReadError& E) {
      // The record and its offset: after the block's length from version 4.
      const plat::UnicodeString Where = C.Version >= 4 ? u"dimension record at offset 12" : u"dimension record at offset 8";
      EXPECT_NE(E.Message().find(Where), plat::UnicodeString::npos)
          << C.Name << ": " << plat::UnicodeToUtf8(E.Message());
    }
    EXPECT_LT(PeakResident() - Peak, 64L << 20) << C.Name << ": sized before refusing";
    EXPECT_TRUE(Save(Other) == Before) << C.Name;
  }
  // A head too short or a block longer than the bytes: refused at once,
  // naming the record as a full reading does.
  const struct {
    const char* Name;
    std::vector<long long> Words;
    const char16_t* Where;
  } Heads[] = {
      {"no block length", {}, u"grid block at offset 8"},
      {"a block beyond the bytes", {100, 1, 1}, u"grid block at offset 8"},
      {"a negative block", {-1, 1, 1}, u"grid block at offset 8"},
      {"a block too short for the dimensions", {4, 1}, u"dimension record at offset 12"},
      {"negative rows", {8 + 67, -1, 1}, u"dimension record at offset 12"},
  };
  for (const auto& H : Heads) {
    FillOther();
    RecordBytes B = PlainHeader(14);
    for (long long W : H.Words) B.I32(W);
    if (!H.Words.empty() && H.Words[0] == 8 + 67) B.Zeros(67);
    B.Raw("Decrypt");
    try {
      Load(Other, B.Bytes);
      ADD_FAILURE() << H.Name << " loaded";
    } catch (const plat::EReadError& E) {
      EXPECT_NE(E.Message().find(H.Where), plat::UnicodeString::npos) << H.Name << ": " << plat::UnicodeToUtf8(E.Message());
    }
    EXPECT_TRUE(Save(Other) == Before) << H.Name;
  }
  // A claim the bytes hold is read: rows need no record of their own.
  RecordBytes B = PlainHeader(14);
  B.I32(8 + 8 + 67).I32(200000).I32(1).I32(4).Raw("_Col").Zeros(67);
  B.Raw("Decrypt");
  Load(Other, B.Bytes);
  EXPECT_EQ(Other->GetRows(), 200000);
  EXPECT_EQ(Other->GetCols(), 1);
}

// Compressed documents whose data inflate far beyond their bytes, read with
// the reader's own limits: each is refused, or loads as the zeros it holds
// (no grid document: the box), and the grid keeps what it held.
TEST_F(GridDocumentWholeLoadTest, BombsAreRefusedWithTheDefaultLimits) {
  constexpr std::int32_t Big = 16 << 20;
  // Big zero bytes packed once; each case claims its own size for them.
  plat::TMemoryStream Zeros;
  Zeros.SetSize(Big);
  CompressStream(&Zeros);
  const Bytes Bomb = StreamBytes(Zeros);
  auto Packed = [&](std::int32_t Claim) {
    Bytes B = Bomb;
    std::memcpy(B.data(), &Claim, 4);
    B.insert(B.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
    return B;
  };
  struct TCase {
    const char* Name;
    Bytes Data;
    bool Box;  // read whole: no grid document in it
  };
  const TCase Cases[] = {
      {"a small claim over a big inflation", Packed(1000), false},
      {"a claim one short", Packed(Big - 1), false},
      {"a claim one long", Packed(Big + 1), false},
      {"a claim beyond what the bytes can inflate to", Packed(0x7FFFFFF0), false},
      {"the whole of its claim", Packed(Big), true},
  };
  for (const TCase& C : Cases) {
    FillOther();
    plat::ClearMessageBoxCalls();
    const long Peak = PeakResident();
    bool Raised = false;
    try {
      Load(Other, C.Data);
    } catch (const plat::Exception&) {
      Raised = true;
    }
    EXPECT_EQ(Raised, !C.Box) << C.Name;
    EXPECT_EQ(plat::MessageBoxCalls().size(), C.Box ? 1u : 0u) << C.Name;
    EXPECT_LT(PeakResident() - Peak, 3L * Big) << C.Name;
    EXPECT_TRUE(Save(Other) == Before) << C.Name;
  }
}

}  // namespace
}  // namespace velt::testing
