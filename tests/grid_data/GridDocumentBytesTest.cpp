#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/SysUtils.h"
#include "foundation/GridRoutines.h"

namespace velt::testing {
namespace {

// The document format is fixed: a grid of every kind of content saves to
// the same bytes as it always did, and those bytes, loaded from memory, from
// a file and from a compressed document, save again to the same bytes.
class GridDocumentBytesTest : public ShownDocumentFixture {
 protected:
  static std::uint64_t Fnv(const Bytes& B) {
    std::uint64_t H = 1469598103934665603ULL;
    for (std::uint8_t C : B) H = (H ^ C) * 1099511628211ULL;
    return H;
  }
  // Texts in several scripts, numbers, a formula, styles, frames, fonts,
  // merges, a picture, rich text, row heights, a hidden column and wide rows.
  void Fill() {
    Grid->SetRows(40);
    Grid->SetCols(9);
    plat::TBitmap Bmp;
    Bmp.SetWidth(4);
    Bmp.SetHeight(3);
    for (int R = 0; R < 40; ++R) {
      for (int C = 0; C < 9; ++C) {
        if ((R + C) % 5 == 4) continue;  // positions without a cell
        TCellInfo* Cell = Grid->Cells(R, C);
        switch (C % 4) {
          case 0: Cell->SetText(u"项目 " + plat::IntToStr(R)); break;
          case 1: Cell->SetText(plat::FloatToStr(R * 1.25 + C)); break;
          case 2: Cell->SetText(u"Straße Ωμέγα Привет " + plat::IntToStr(C)); break;
          default: Cell->SetText(u"w" + plat::IntToStr(R * C)); break;
        }
        if (C == 3) Cell->SetBackColor(plat::clYellow);
        if (R % 3 == 0) Cell->SetHorAlignment(plat::taRightJustify);
        if (R % 7 == 1) Cell->GetFont()->SetStyle(plat::TFontStyles() << plat::fsBold);
        if (R % 11 == 2) {
          Cell->SetLeftFrame(true);
          Cell->SetBottomFrameWidth(2);
        }
      }
    }
    Grid->Cells(5, 1)->SetText(u"=B1+B2");
    Grid->Cells(6, 2)->SetHint(u"a hint");
    Grid->Cells(7, 3)->GetItems()->SetText(u"one\ntwo\nthree");
    Grid->Cells(8, 4)->GetGraphic()->Assign(&Bmp);
    Grid->MergeCells(10, 0, 11, 2);
    Grid->SetRowHeight(3, 41);
    Grid->Columns(6)->SetVisible(false);
    Grid->SetColWidth(2, 120);
  }
};

TEST_F(GridDocumentBytesTest, SavedBytesAreTheFixedFormatAndSurviveEveryLoad) {
  Fill();
  const Bytes Plain = Save(Grid, false), Packed = Save(Grid, true);
  // The digests of the bytes this format has always had for this grid.
  EXPECT_EQ(Plain.size(), 97468u);
  EXPECT_EQ(Fnv(Plain), 14540040615451566905ULL) << "plain digest";
  EXPECT_EQ(Fnv(Packed), 9011993642467589775ULL) << "compressed digest";

  // Loaded and saved again: the same bytes, the mark of columns the user
  // defined among them.
  Load(Other, Plain);
  const Bytes Reloaded = Save(Other);
  EXPECT_TRUE(Reloaded == Plain) << Difference(Plain, Reloaded);

  // Every way of loading the document gives the same grid: from memory
  // compressed, and from a file plain and compressed, the plain one also
  // read from the file in pieces as a large one is.
  Other->SetRows(1);
  Load(Other, Packed);
  Bytes Again = Save(Other);
  EXPECT_TRUE(Again == Reloaded) << "compressed: " << Difference(Reloaded, Again);
  const plat::UnicodeString File = GetTempFileName();
  TGridDocumentLimits& Limits = TGridDocumentReader::Limits();
  const std::int64_t WholeUpTo = Limits.ReadWholeUpTo;
  for (const Bytes* Doc : {&Plain, &Packed}) {
    {
      plat::TFileStream F(File, plat::fmCreate);
      F.WriteBuffer(Doc->data(), static_cast<std::int64_t>(Doc->size()));
    }
    for (std::int64_t UpTo : {WholeUpTo, std::int64_t{0}}) {
      Limits.ReadWholeUpTo = UpTo;
      Other->SetRows(1);
      {
        // A private stream: the only kind read from the file in pieces.
        plat::TFileStream F(File, plat::fmOpenRead);
        TGridDocumentReader Reader(*Other);
        Reader.StreamIsPrivate = true;
        Reader.Read(&F);
      }
      Limits.ReadWholeUpTo = WholeUpTo;
      Again = Save(Other);
      EXPECT_TRUE(Again == Reloaded) << "file, read whole up to " << UpTo << ": " << Difference(Reloaded, Again);
    }
  }
  std::remove(plat::UnicodeToUtf8(File).c_str());
}

// A grouped grid (headers, footers with sums, the grand total) whose
// columns and cells name data fields: every way of loading its document
// gives a grid that saves the same bytes.
TEST_F(GridDocumentBytesTest, GroupedRowsAndFieldNamesSurviveEveryLoad) {
  Grid->SetRows(5);
  Grid->SetCols(3);
  const char16_t* Rows[5][3] = {{u"B", u"x", u"5"}, {u"A", u"y", u"1"}, {u"A", u"x", u"2"}, {u"B", u"x", u"4"},
                                {u"A", u"x", u"3"}};
  for (int R = 0; R < 5; ++R)
    for (int C = 0; C < 3; ++C) Grid->Cells(R, C)->SetText(Rows[R][C]);
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->Columns(0)->SetFieldName(u"DEPT");
  Grid->Columns(2)->SetFieldName(u"AMOUNT");
  Grid->Group(u"0;1", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  Grid->Cells(2, 2)->SetFieldName(u"AMOUNT_2");
  const Bytes Plain = Save(Grid), Packed = Save(Grid, true);
  Load(Other, Plain);
  const Bytes Reloaded = Save(Other);
  ASSERT_EQ(Reloaded.size(), Plain.size());
  const plat::UnicodeString File = GetTempFileName();
  TGridDocumentLimits& Limits = TGridDocumentReader::Limits();
  const std::int64_t WholeUpTo = Limits.ReadWholeUpTo;
  for (const Bytes* Doc : {&Plain, &Packed}) {
    Other->SetRows(1);
    Load(Other, *Doc);
    Bytes Again = Save(Other);
    EXPECT_TRUE(Again == Reloaded) << "memory: " << Difference(Reloaded, Again);
    {
      plat::TFileStream F(File, plat::fmCreate);
      F.WriteBuffer(Doc->data(), static_cast<std::int64_t>(Doc->size()));
    }
    for (bool Private : {false, true}) {
      Other->SetRows(1);
      Limits.ReadWholeUpTo = 0;
      {
        plat::TFileStream F(File, plat::fmOpenRead);
        TGridDocumentReader Reader(*Other);
        Reader.StreamIsPrivate = Private;
        Reader.Read(&F);
      }
      Limits.ReadWholeUpTo = WholeUpTo;
      Again = Save(Other);
      EXPECT_TRUE(Again == Reloaded) << "file, private " << Private << ": " << Difference(Reloaded, Again);
    }
  }
  std::remove(plat::UnicodeToUtf8(File).c_str());
}

// A grouped grid saves the bytes it always did: two levels of opposite
// directions, one with footers, over a column that is not grouped; the
// grouping marks of its column records are among them. Loaded again, it
// saves the same bytes.
TEST_F(GridDocumentBytesTest, AGroupedGridSavesItsFixedBytes) {
  Grid->SetRows(6);
  Grid->SetCols(4);
  const char16_t* Rows[6][4] = {{u"B", u"x", u"5", u"p"}, {u"A", u"y", u"1", u"q"}, {u"A", u"x", u"2", u"r"},
                                {u"B", u"x", u"4", u"s"}, {u"A", u"x", u"3", u"t"}, {u"C", u"z", u"7", u"u"}};
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(Rows[R][C]);
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->Group(u"1:DESC:True;0:ASC:False", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  const Bytes Plain = Save(Grid);
  EXPECT_EQ(Plain.size(), 24897u);
  EXPECT_EQ(Fnv(Plain), 17528257699570910332ULL) << "plain digest";

  Load(Other, Plain);
  ASSERT_TRUE(Other->GetGrouped());
  const Bytes Reloaded = Save(Other);
  EXPECT_TRUE(Reloaded == Plain) << Difference(Plain, Reloaded);

  // Grouped again, the loaded grid keeps its footer rows: it saves what the
  // grid it came from saves grouped again.
  Grid->ReGroup();
  Other->ReGroup();
  const Bytes Regrouped = Save(Grid), LoadedRegrouped = Save(Other);
  EXPECT_EQ(LoadedRegrouped.size(), Regrouped.size());
}

// A file that another program rewrites in place while the grid reads it:
// after the reader's N-th read, the file is replaced by Replacement (same
// inode, the reader's handle sees it).
class TRewrittenFile : public plat::TFileStream {
 public:
  TRewrittenFile(const plat::UnicodeString& Name, const Bytes& Replacement, int After)
      : plat::TFileStream(Name, plat::fmOpenRead), FName(plat::UnicodeToUtf8(Name)), FReplacement(Replacement),
        FAfter(After) {}
  int Read(void* Buffer, int Count) override {
    const int N = plat::TFileStream::Read(Buffer, Count);
    if (FAfter > 0 && N > 0 && --FAfter == 0) {
      std::FILE* F = std::fopen(FName.c_str(), "r+b");
      if (!F) return N;
      std::fwrite(FReplacement.data(), 1, FReplacement.size(), F);
      std::fclose(F);
      if (::truncate(FName.c_str(), static_cast<off_t>(FReplacement.size())) != 0) return N;
      Rewritten = true;
    }
    return N;
  }
  bool Rewritten = false;

 private:
  std::string FName;
  Bytes FReplacement;
  int FAfter;
};

// Whatever moment the file changes at, and however large the grid reader
// takes the file to be, the grid is left as it was or holds the whole of
// one version of the file: never the start of one and not the rest.
TEST_F(GridDocumentBytesTest, AFileRewrittenWhileReadLeavesTheGridWholeOrUnchanged) {
  Fill();
  const Bytes First = Save(Grid);
  Load(Other, First);
  const Bytes Loaded = Save(Other);  // the grid holding the first version
  Grid->SetRows(3);
  Grid->SetCols(2);
  Grid->Cells(1, 1)->SetText(u"before");
  Load(Other, Save(Grid));
  const Bytes Before = Save(Other);  // the grid before each load
  // The rewritten file: cut at three quarters, or its later records
  // damaged where they lie.
  Bytes Cut(First.begin(), First.begin() + static_cast<std::ptrdiff_t>(First.size() * 3 / 4));
  Bytes Damaged = First;
  for (std::size_t I = First.size() * 3 / 4; I + 4 <= Damaged.size(); I += 97) Damaged[I] = 0xFF;
  const plat::UnicodeString File = GetTempFileName();
  TGridDocumentLimits& Limits = TGridDocumentReader::Limits();
  const std::int64_t WholeUpTo = Limits.ReadWholeUpTo;
  int Rewrites = 0;
  for (std::int64_t UpTo : {WholeUpTo, std::int64_t{0}}) {
    for (const Bytes* Replacement : {&Cut, &Damaged}) {
      for (int After = 1; After <= 10; ++After) {
        SCOPED_TRACE("read whole up to " + std::to_string(UpTo) + ", rewritten after read " + std::to_string(After) +
                     (Replacement == &Cut ? " (cut)" : " (damaged)"));
        {
          plat::TFileStream F(File, plat::fmCreate);
          F.WriteBuffer(First.data(), static_cast<std::int64_t>(First.size()));
        }
        Load(Other, Before);
        Limits.ReadWholeUpTo = UpTo;
        bool Rewritten = false;
        try {
          TRewrittenFile F(File, *Replacement, After);
          Other->LoadFromStream(&F);
          Rewritten = F.Rewritten;
        } catch (const plat::Exception&) {
          Rewritten = true;
        }
        Limits.ReadWholeUpTo = WholeUpTo;
        Rewrites += Rewritten;
        const Bytes Now = Save(Other);
        EXPECT_TRUE(Now == Before || Now == Loaded)
            << "before: " << Difference(Before, Now) << "; loaded: " << Difference(Loaded, Now);
      }
    }
  }
  EXPECT_GT(Rewrites, 0);
  std::remove(plat::UnicodeToUtf8(File).c_str());
}

}  // namespace
}  // namespace velt::testing
