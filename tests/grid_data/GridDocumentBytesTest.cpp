#include <gtest/gtest.h>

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

  // Loaded and saved again: the same bytes but for the mark of columns the
  // user defined, which a loaded document always sets.
  Load(Other, Plain);
  const Bytes Reloaded = Save(Other);
  EXPECT_EQ(Fnv(Reloaded), 5930497299264882904ULL) << "reloaded digest";
  std::size_t Differing = 0;
  for (std::size_t I = 0; I < Plain.size() && I < Reloaded.size(); ++I) Differing += Plain[I] != Reloaded[I];
  EXPECT_EQ(Plain.size(), Reloaded.size());
  EXPECT_EQ(Differing, 1u);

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
      Other->LoadFromFile(File);
      Limits.ReadWholeUpTo = WholeUpTo;
      Again = Save(Other);
      EXPECT_TRUE(Again == Reloaded) << "file, read whole up to " << UpTo << ": " << Difference(Reloaded, Again);
    }
  }
  std::remove(plat::UnicodeToUtf8(File).c_str());
}

}  // namespace
}  // namespace velt::testing
