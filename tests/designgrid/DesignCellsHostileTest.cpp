// The design round trip under hostile callers and documents: handlers of
// the calling grid that free it or change it while the designer is open
// or while the copy goes back, closing commands in every order, grids of
// no rows or columns, and damaged or foreign documents in file design.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "designgrid/DesignCellsFixture.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "platform/db/Fields.h"
#include "foundation/zlib_Veltlib.h"
#include "platform/db/MemDataSet.h"
#include "platform/windows/Forms.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt::testing {
namespace {

class DesignCellsHostileTest : public DesignCellsTest {
 protected:
  // Frees the calling grid with its form: the fixture forgets both.
  void FreeCaller() {
    plat::TForm* F = Form;
    Form = nullptr;
    Grid = nullptr;
    delete F;
  }
  int OpenForms() const { return plat::Screen->GetFormCount(); }
};

// A handler of the calling grid that frees it before the designer opens
// (the commit of its open editor, its save progress while it is copied):
// the design ends with false, without touching the freed grid, and leaves
// no window and no temporary file behind.
TEST_F(DesignCellsHostileTest, AHandlerThatFreesTheCallerEndsTheDesign) {
  struct TCase {
    const char* Name;
    bool Bound;      // the grid shows a data set's records
    bool ByCommit;   // else by the grid's save progress
  };
  const TCase Cases[] = {
      {"save progress during the copy in", false, false},
      {"save progress of a bound grid during the copy in", true, false},
      {"the commit of the open editor", false, true},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    bool Armed = true;
    auto Fire = [this, &Armed] {
      if (Armed && Form) FreeCaller();
    };
    // The data set outlives the grid's form: it is the caller's, not the
    // form's.
    plat::TMemDataSet Data(nullptr);
    plat::TDataSource Source(nullptr);
    if (C.Bound) {
      Data.AddFieldDef(u"Name", plat::ftString, 20);
      Data.Open();
      for (int I = 0; I < 20; ++I) Data.AppendRecord({plat::Variant(u"N" + plat::IntToStr(I))});
      Source.SetDataSet(&Data);
      Grid->SetTitleRows(1);
      Grid->Columns(0)->SetFieldName(u"Name");
      Grid->SetDataSource(&Source);
      HeadlessHost::RunUntilIdle();
    }
    if (C.ByCommit) {
      Option(vgoEditing, true);
      ClickCell(2, 2);
      Type(u"typed");
      ASSERT_TRUE(Grid->GetEditorMode());
      Grid->OnSetText = [Fire](plat::TObject*, int, int, UnicodeString&) { Fire(); };
    } else {
      Grid->OnSaveProgress = [Fire](plat::TObject*, int, int) { Fire(); };
    }
    const int Forms = OpenForms();
    TScriptedSession S;
    TVeltGrid* G = Grid;
    bool Result = true;
    EXPECT_NO_THROW(Result = G->DesignCells(true, u""));
    EXPECT_FALSE(Result);
    EXPECT_EQ(S.Pending(), 0);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Form, nullptr) << "the handler never ran";
    EXPECT_EQ(OpenForms(), Forms - 1);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The closing commands in sequences a user can make: each question's
// answer decides, and the caller holds the designed text exactly when the
// result is true.
TEST_F(DesignCellsHostileTest, ClosingCommandsInEveryOrder) {
  enum TCmd { Ok, CancelBtn, ExitMenu, CloseBox };
  struct TStep {
    TCmd Cmd;
    int Answer;  // the question's answer, 0 when none is expected
  };
  struct TCase {
    const char* Name;
    bool Change;
    std::vector<TStep> Steps;
    bool Result;
  };
  const TCase Cases[] = {
      {"ok", true, {{Ok, 0}}, true},
      {"cancel, stay, ok", true, {{CancelBtn, plat::IDCANCEL}, {Ok, 0}}, true},
      {"cancel, stay, close box, no", true, {{CancelBtn, plat::IDCANCEL}, {CloseBox, plat::IDNO}}, false},
      {"close box, stay, cancel, yes", true, {{CloseBox, plat::IDCANCEL}, {CancelBtn, plat::IDYES}}, true},
      {"close box, yes", true, {{CloseBox, plat::IDYES}}, true},
      {"close box, no", true, {{CloseBox, plat::IDNO}}, false},
      {"close box without a change", false, {{CloseBox, 0}}, false},
      {"exit menu, stay, exit menu, yes", true, {{ExitMenu, plat::IDCANCEL}, {ExitMenu, plat::IDYES}}, true},
      {"exit menu without a change", false, {{ExitMenu, 0}}, false},
      {"close box, stay, close box, stay, ok", true, {{CloseBox, plat::IDCANCEL}, {CloseBox, plat::IDCANCEL}, {Ok, 0}},
       true},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    const std::string Before = Bytes(Grid);
    TScriptedSession S;
    FindDesigner(S);
    std::size_t Questions = 0;
    if (C.Change)
      S.Do([&] {
        ClickDesignerCell(1, 1);
        EditRow(D->Context().CellInspector, u"Text", u"designed");
      });
    for (const TStep& St : C.Steps) {
      if (St.Answer) ++Questions;
      S.Do([&, St] {
        if (St.Answer) plat::PushMessageBoxAnswer(St.Answer);
        switch (St.Cmd) {
          case Ok: ClickButton(D->btnOK); break;
          case CancelBtn: ClickButton(D->btnCancel); break;
          case ExitMenu: D->menCancel->Click(); break;
          case CloseBox: plat::SendMessage(D->GetHandle(), plat::WM_CLOSE, 0, 0); break;
        }
      });
    }
    EXPECT_EQ(Grid->DesignCells(true, u""), C.Result);
    EXPECT_EQ(S.Pending(), 0);
    EXPECT_EQ(plat::MessageBoxCalls().size(), Questions);
    if (C.Result)
      EXPECT_EQ(Grid->Cells(1, 1)->GetText(), C.Change ? u"designed" : u"B2");
    else
      EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

// The designer's own grid freed by a handler while the window is open: the
// window ends at once, without a question and without writing anything
// back; the caller keeps what it had, and no window or file stays behind.
TEST_F(DesignCellsHostileTest, TheDesignersOwnGridFreedEndsTheDesignUnwritten) {
  for (bool Changed : {false, true}) {
    SCOPED_TRACE(Changed ? "after a change" : "unchanged");
    TearDown(), SetUp();
    const std::string Before = Bytes(Grid);
    const int Forms = OpenForms();
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      if (Changed) {
        ClickDesignerCell(1, 1);
        EditRow(D->Context().CellInspector, u"Text", u"designed");
        ASSERT_TRUE(D->GetModified());
      }
      delete D->VeltGrid1;
      EXPECT_EQ(D->VeltGrid1, nullptr);
      // A close request that follows changes nothing.
      ClickButton(D->btnOK);
    });
    EXPECT_FALSE(Grid->DesignCells(true, u""));
    EXPECT_EQ(S.Pending(), 0);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
    EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"B2");
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

// Grids without rows or columns open, answer edits of the cell and column
// pages with their messages, and come back as they were.
TEST_F(DesignCellsHostileTest, GridsWithoutRowsOrColumns) {
  const struct {
    int Rows, Cols;
  } Sizes[] = {{0, 0}, {0, 4}, {6, 0}};
  bool First = true;
  for (const auto& Z : Sizes) {
    SCOPED_TRACE(::testing::Message() << Z.Rows << " x " << Z.Cols);
    if (!First) TearDown(), SetUp();
    First = false;
    Resize(Z.Rows, Z.Cols);
    (new TVeltPrint(Form))->SetVeltGrid(Grid);  // holds the report settings that come back
    std::string Designed;
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      EXPECT_EQ(D->VeltGrid1->GetRows(), Z.Rows);
      EXPECT_EQ(D->VeltGrid1->GetCols(), Z.Cols);
      plat::PushMessageBoxAnswer(plat::IDOK);
      EditRow(D->Context().CellInspector, u"Text", u"nowhere");
      plat::PushMessageBoxAnswer(plat::IDOK);
      EditRow(D->Context().ColumnInspector, u"Width", u"99");
      Designed = Bytes(D->VeltGrid1);
      ClickButton(D->btnOK);
    });
    EXPECT_TRUE(Grid->DesignCells(true, u""));
    ASSERT_EQ(plat::MessageBoxCalls().size(), 2u);
    EXPECT_EQ(plat::MessageBoxCalls()[0].text, u"必须选择一个或多个单元格");
    EXPECT_EQ(plat::MessageBoxCalls()[1].text, u"必须选择一个列");
    EXPECT_EQ(Grid->GetRows(), Z.Rows);
    EXPECT_EQ(Grid->GetCols(), Z.Cols);
    EXPECT_EQ(FirstDifference(Bytes(Grid), Designed), -1);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

// Damaged, empty and foreign files in file design: the load raises, the
// window goes, the caller and the file stay as they were. A file the
// document reader turns away with its "invalid data" box (no grid document
// at all: empty, zeros, a picture whose first int32 is 10 or less, a plain
// or packed container of another magic) raises that text, with no box and
// no designer opened on an empty grid whose save would overwrite the file.
TEST_F(DesignCellsHostileTest, DamagedAndForeignDocumentsInFileDesign) {
  using namespace std::string_literals;
  std::string Valid;
  {
    plat::TMemoryStream M;
    Grid->SaveToStream(&M, true, true);
    Valid.assign(static_cast<const char*>(M.GetMemory()), std::size_t(M.GetSize()));
  }
  std::string Huge = Valid;
  for (std::size_t I = 4; I + 4 <= Huge.size() && I < 64; I += 4) Huge.replace(I, 4, "\xff\xff\xff\x7f", 4);
  static const char Png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";
  static const char Jpeg[] = "\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xdb\0\x43\0";
  // A packed container that unpacks to bytes of no grid.
  std::string PackedForeign;
  {
    plat::TMemoryStream M;
    const std::string Inner = "\x0e\0\0\0XGRD"s + std::string(40, '\0');
    M.WriteBuffer(Inner.data(), Inner.size());
    CompressStream(&M);
    PackedForeign.assign(static_cast<const char*>(M.GetMemory()), std::size_t(M.GetSize()));
    PackedForeign += "Encrypt";
  }
  const struct {
    const char* Name;
    std::string Content;
    bool NoDocument;  // refused with the reader's "invalid data" text
  } Files[] = {
      {"empty", "", true},
      {"zeros", std::string(4096, '\0'), true},
      {"a JPEG", std::string(Jpeg, sizeof Jpeg - 1) + std::string(200, '\x55'), true},
      {"a small version and another magic", "\x05\0\0\0ABCD"s + std::string(100, '\x01'), true},
      {"the trailer alone", "Decrypt", true},
      {"the packed trailer alone", "Encrypt", false},
      {"a packed head and the trailer", "\x40\0\0\0Encrypt"s, false},
      {"another magic before the trailer", "\x0e\0\0\0XGRD"s + std::string(40, '\0') + "Decrypt", true},
      {"a packed container of another magic", PackedForeign, true},
      {"a picture", std::string(Png, sizeof Png - 1), false},
      {"text", "Name,Value\nA,1\n", false},
      {"cut short", Valid.substr(0, Valid.size() / 2), false},
      {"the head only", Valid.substr(0, 12), false},
      {"huge sizes", Huge, false},
  };
  const UnicodeString File = plat::GetTempPath() + u"design-hostile.vld";
  const std::string Before = Bytes(Grid);
  const int Forms = OpenForms();
  for (const auto& F : Files) {
    SCOPED_TRACE(F.Name);
    {
      plat::TFileStream Out(File, plat::fmCreate);
      if (!F.Content.empty()) Out.WriteBuffer(F.Content.data(), F.Content.size());
    }
    plat::ClearMessageBoxCalls();
    // A designer that opened anyway is closed again.
    TScriptedSession S;
    FindDesigner(S);
    bool Opened = false;
    S.Do([&] {
      Opened = true;
      ClickButton(D->btnCancel);
    });
    bool Raised = false;
    try {
      Grid->DesignCells(false, File);
    } catch (const plat::Exception& E) {
      Raised = true;
      if (F.NoDocument) {
        EXPECT_EQ(E.Message(), SInvalidDataType());
      }
    }
    EXPECT_TRUE(Raised);
    EXPECT_FALSE(Opened);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
    EXPECT_EQ(FileBytes(File), F.Content);
  }
  velt::DeleteFile(File);
  // A folder of that name is no document either.
  const UnicodeString Folder = plat::GetTempPath() + u"design-hostile-folder";
  std::filesystem::create_directory(plat::UnicodeToUtf8(Folder));
  TScriptedSession S;
  FindDesigner(S);
  UnicodeString Seen;
  S.Do([&] {
    Seen = D->VeltGrid1->Cells(1, 1)->GetText();
    ClickButton(D->btnCancel);
  });
  bool Result = true;
  try {
    Result = Grid->DesignCells(false, Folder);
  } catch (const plat::Exception&) {
    Result = false;
  }
  EXPECT_FALSE(Result);
  EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
  EXPECT_EQ(OpenForms(), Forms);
  std::filesystem::remove(plat::UnicodeToUtf8(Folder));
}

// A file of 4 GiB in file design (sparse: nothing is written) is refused
// from its size, before it is read: the memory stays small, no designer
// opens, the caller and the file stay.
TEST_F(DesignCellsHostileTest, AHugeFileInFileDesignIsRefusedBeforeItIsRead) {
  const UnicodeString File = plat::GetTempPath() + u"design-huge.vld";
  Grid->SaveToFile(File, true);
  const std::string Path = plat::UnicodeToUtf8(File);
  ASSERT_EQ(::truncate(Path.c_str(), std::int64_t{4} << 30), 0);
  const std::string Before = Bytes(Grid);
  const int Forms = OpenForms();
  auto PeakResident = [] {
    rusage U{};
    ::getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss * 1024L;
  };
  const long Peak = PeakResident();
  TScriptedSession S;
  FindDesigner(S);
  bool Opened = false;
  S.Do([&] {
    Opened = true;
    ClickButton(D->btnCancel);
  });
  EXPECT_THROW(Grid->DesignCells(false, File), plat::EReadError);
  EXPECT_LT(PeakResident() - Peak, 64L << 20);
  EXPECT_FALSE(Opened);
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_EQ(FirstDifference(Bytes(Grid), Before), -1);
  EXPECT_EQ(OpenForms(), Forms);
  EXPECT_EQ(TempFiles(), Temps);
  struct stat St {};
  ASSERT_EQ(::stat(Path.c_str(), &St), 0);
  EXPECT_EQ(St.st_size, std::int64_t{4} << 30);
  velt::DeleteFile(File);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The calling grid's data set changes under the open designer (re-queried,
// closed, emptied, freed) or the calling grid loses rows: OK still brings
// the designed title back, and the caller shows the data set as it is now.
TEST_F(DesignCellsHostileTest, TheDataChangesWhileTheDesignerIsOpen) {
  struct TCase {
    const char* Name;
    std::function<void(plat::TMemDataSet*& Data, TVeltGrid* G)> Change;
    int Records;  // the caller's data rows afterwards, when any
  };
  auto Fill = [](plat::TMemDataSet* Data, int From, int Count) {
    for (int I = From; I < From + Count; ++I) Data->AppendRecord({plat::Variant(u"N" + plat::IntToStr(I))});
  };
  const TCase Cases[] = {
      {"re-queried with more records",
       [&](plat::TMemDataSet*& Data, TVeltGrid*) {
         Data->Close();
         Data->Open();
         Fill(Data, 50, 5);
       },
       55},
      {"closed", [](plat::TMemDataSet*& Data, TVeltGrid*) { Data->Close(); }, 0},
      {"emptied",
       [](plat::TMemDataSet*& Data, TVeltGrid*) {
         Data->First();
         while (!Data->IsEmpty()) Data->Delete();
       },
       0},
      {"freed",
       [](plat::TMemDataSet*& Data, TVeltGrid*) {
         delete Data;
         Data = nullptr;
       },
       0},
      {"the caller's rows cut", [](plat::TMemDataSet*&, TVeltGrid* G) { G->SetRows(1); }, 50},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    auto* Data = new plat::TMemDataSet(nullptr);
    Data->AddFieldDef(u"Name", plat::ftString, 20);
    Data->Open();
    Fill(Data, 0, 50);
    plat::TDataSource Source(nullptr);
    Source.SetDataSet(Data);
    Grid->SetTitleRows(1);
    Grid->Cells(0, 0)->SetText(u"Title");
    Grid->Columns(0)->SetFieldName(u"Name");
    Grid->SetDataSource(&Source);
    HeadlessHost::RunUntilIdle();
    TScriptedSession S;
    FindDesigner(S);
    int DesignRows = -1;
    S.Do([&] {
      ClickDesignerCell(0, 0);
      EditRow(D->Context().CellInspector, u"Text", u"Title!");
      C.Change(Data, Grid);
      DesignRows = D->VeltGrid1->GetRows();
      ClickButton(D->btnOK);
      EXPECT_EQ(D->GetModalResult(), plat::mrOk) << "the click did not reach OK";
    });
    EXPECT_NO_THROW(EXPECT_TRUE(Grid->DesignCells(true, u"")));
    EXPECT_EQ(S.Pending(), 0);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"Title!");
    EXPECT_EQ(Grid->GetRows(), DesignRows);  // a closed or empty set shows as the designer showed it
    if (C.Records > 0) {
      EXPECT_EQ(Grid->GetRows(), 1 + C.Records);
      EXPECT_EQ(Grid->Cells(1, 0)->GetText(), u"N0");
      EXPECT_EQ(Grid->Cells(C.Records, 0)->GetText(), u"N" + plat::IntToStr(C.Records - 1));
    }
    EXPECT_EQ(TempFiles(), Temps);
    Grid->SetDataSource(nullptr);
    delete Data;
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Files at the reader's size limit in file design, plain and packed: a
// document of exactly the limit opens (the designer shows its cells), one
// byte less of limit refuses it before any designer opens; the caller and
// the file stay either way.
TEST_F(DesignCellsHostileTest, FilesAtTheSizeLimitInFileDesign) {
  struct TLimitGuard {
    std::int64_t Saved = TGridDocumentReader::Limits().MaxDocumentSize;
    ~TLimitGuard() { TGridDocumentReader::Limits().MaxDocumentSize = Saved; }
  } Guard;
  const UnicodeString File = plat::GetTempPath() + u"design-limit.vld";
  for (const bool Packed : {false, true}) {
    std::string Content;
    {
      plat::TMemoryStream M;
      Grid->SaveToStream(&M, Packed, true);
      Content.assign(static_cast<const char*>(M.GetMemory()), std::size_t(M.GetSize()));
      plat::TFileStream Out(File, plat::fmCreate);
      Out.WriteBuffer(Content.data(), Content.size());
    }
    // The limit is on the stream and, packed, on the size its head says it
    // unpacks to.
    std::int64_t Size = std::int64_t(Content.size());
    if (Packed) {
      std::int32_t Unpacked = 0;
      std::memcpy(&Unpacked, Content.data(), 4);
      Size = std::max<std::int64_t>(Size, Unpacked);
    }
    for (const std::int64_t Limit : {Size, Size - 1}) {
      SCOPED_TRACE(std::string(Packed ? "packed" : "plain") + (Limit == Size ? ", at the limit" : ", over it"));
      TGridDocumentReader::Limits().MaxDocumentSize = Limit;
      const std::string Before = Bytes(Grid);
      const int Forms = OpenForms();
      TScriptedSession S;
      FindDesigner(S);
      UnicodeString Seen;
      S.Do([&] {
        Seen = D->VeltGrid1->Cells(3, 2)->GetText();
        ClickButton(D->btnCancel);
      });
      bool Raised = false;
      std::string Why;
      try {
        Grid->DesignCells(false, File);
      } catch (const plat::Exception& E) {
        Raised = true;
        Why = plat::UnicodeToUtf8(E.Message());
      }
      TGridDocumentReader::Limits().MaxDocumentSize = Guard.Saved;
      HeadlessHost::RunUntilIdle();
      EXPECT_EQ(Raised, Limit < Size) << Why << " size " << Size << " file " << Content.size();
      EXPECT_EQ(Seen, Limit < Size ? u"" : u"C4");
      EXPECT_EQ(S.Pending(), Limit < Size ? 2 : 0);
      EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
      EXPECT_EQ(OpenForms(), Forms);
      EXPECT_EQ(TempFiles(), Temps);
      EXPECT_EQ(FileBytes(File), Content);
    }
  }
  velt::DeleteFile(File);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Packed files whose head lies about what they unpack to (more than the
// packed bytes can give, less, negative, a ratio no deflate stream has) or
// whose packed bytes are cut or garbage: the design refuses each before a
// designer opens; the caller, the file and the temporary folder stay.
TEST_F(DesignCellsHostileTest, PackedFilesWithLyingHeadsInFileDesign) {
  std::string Packed;
  {
    plat::TMemoryStream M;
    Grid->SaveToStream(&M, true, true);
    Packed.assign(static_cast<const char*>(M.GetMemory()), std::size_t(M.GetSize()));
  }
  std::int32_t Claim = 0;
  std::memcpy(&Claim, Packed.data(), 4);
  auto WithClaim = [&](std::int64_t Value, std::string Body) {
    const std::int32_t V = static_cast<std::int32_t>(Value);
    Body.replace(0, 4, reinterpret_cast<const char*>(&V), 4);
    return Body;
  };
  std::string Garbage = Packed;
  for (std::size_t I = 6; I + 8 < Garbage.size(); I += 3) Garbage[I] = static_cast<char>(Garbage[I] ^ 0x5a);
  // A bomb: a megabyte of zeros packed, its head claiming a thousand
  // times more than the limit allows for this test.
  std::string Bomb;
  {
    plat::TMemoryStream M;
    const std::string Zeros(1 << 20, '\0');
    M.WriteBuffer(Zeros.data(), Zeros.size());
    CompressStream(&M);
    Bomb.assign(static_cast<const char*>(M.GetMemory()), std::size_t(M.GetSize()));
  }
  const struct {
    const char* Name;
    std::string Content;
  } Files[] = {
      {"claims twice its size", WithClaim(2 * std::int64_t(Claim), Packed)},
      {"claims half its size", WithClaim(Claim / 2, Packed)},
      {"claims nothing", WithClaim(0, Packed)},
      {"claims a negative size", WithClaim(-5, Packed)},
      {"claims 2 GiB", WithClaim(0x7fffffff, Packed)},
      {"cut short", Packed.substr(0, Packed.size() / 2)},
      {"garbage packed bytes", Garbage},
      {"a megabyte of zeros", Bomb},
      {"a megabyte of zeros claiming twice that", WithClaim(2 << 20, Bomb)},
  };
  const UnicodeString File = plat::GetTempPath() + u"design-packed.vld";
  const std::string Before = Bytes(Grid);
  const int Forms = OpenForms();
  for (const auto& F : Files) {
    SCOPED_TRACE(F.Name);
    {
      plat::TFileStream Out(File, plat::fmCreate);
      Out.WriteBuffer(F.Content.data(), F.Content.size());
    }
    TScriptedSession S;
    FindDesigner(S);
    bool Opened = false;
    S.Do([&] {
      Opened = true;
      ClickButton(D->btnCancel);
    });
    bool Raised = false;
    try {
      Grid->DesignCells(false, File);
    } catch (const plat::Exception&) {
      Raised = true;
    }
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(Raised);
    EXPECT_FALSE(Opened);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
    EXPECT_EQ(FileBytes(File), F.Content);
  }
  velt::DeleteFile(File);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A handler of the calling grid that raises: its save progress while the
// copy goes into the designer (the design ends with that exception, the
// caller as it was), or its left-top change while the copy comes back (the
// exception reaches the caller of DesignCells, the caller holds the design
// and is left in no update block). No window and no temporary file stay.
TEST_F(DesignCellsHostileTest, AHandlerOfTheCallerThatRaises) {
  for (const bool OnTheWayBack : {false, true}) {
    SCOPED_TRACE(OnTheWayBack ? "left-top change on the way back" : "save progress on the way in");
    if (OnTheWayBack) TearDown(), SetUp();
    const std::string Before = Bytes(Grid);
    const int Forms = OpenForms();
    if (OnTheWayBack)
      Grid->OnLeftTopChange = [](plat::TObject*) { throw plat::Exception(u"left-top handler"); };
    else
      Grid->OnSaveProgress = [](plat::TObject*, int, int) { throw plat::Exception(u"progress handler"); };
    TScriptedSession S;
    FindDesigner(S);
    bool Opened = false;
    S.Do([&] {
      Opened = true;
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      ClickButton(D->btnOK);
    });
    UnicodeString Raised;
    try {
      Grid->DesignCells(true, u"");
    } catch (const plat::Exception& E) {
      Raised = E.Message();
    }
    Grid->OnLeftTopChange = nullptr;
    Grid->OnSaveProgress = nullptr;
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Raised, OnTheWayBack ? u"left-top handler" : u"progress handler");
    EXPECT_EQ(Opened, OnTheWayBack);
    if (OnTheWayBack)
      EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"designed");
    else
      EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(Grid->GetUpdateCount(), 0);
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A handler of the calling grid that deletes the grid (its form stays)
// while the design is written back into it: the write-back ends without
// touching it, the form stands without it, and no window and no temporary
// file stay.
TEST_F(DesignCellsHostileTest, AHandlerThatDeletesTheCallerWhileTheDesignComesBack) {
  const char* const Events[] = {"OnLeftTopChange", "OnGetText", "OnDrawCell"};
  for (int Which = 0; Which < 3; ++Which) {
    SCOPED_TRACE(Events[Which]);
    if (Which > 0) TearDown(), SetUp();
    const int Forms = OpenForms();
    bool Armed = false, Deleted = false;
    auto Fire = [this, &Armed, &Deleted] {
      if (!Armed || Deleted) return;
      // The handler goes with the grid: nothing of it is read after the delete.
      Deleted = true;
      TVeltGrid* Gone = Grid;
      Grid = nullptr;
      delete Gone;
    };
    if (Which == 0) Grid->OnLeftTopChange = [Fire](plat::TObject*) { Fire(); };
    if (Which == 1) Grid->OnGetText = [Fire](plat::TObject*, int, int, UnicodeString&) { Fire(); };
    if (Which == 2)
      Grid->OnDrawCell = [Fire](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Fire(); };
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      Armed = true;  // from the write-back on
      ClickButton(D->btnOK);
    });
    TVeltGrid* G = Grid;
    EXPECT_NO_THROW(G->DesignCells(true, u""));
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(Deleted) << "the handler never ran";
    EXPECT_EQ(Grid, nullptr);
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->GetControlCount(), 0);
    EXPECT_EQ(OpenForms(), Forms);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing
