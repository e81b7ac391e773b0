/*
 * Saves one grid to bytes and loads them into a second, checking both the byte layout and what
 * comes back. A plain document is an int32 version, the magic VGRD, a block with its length in
 * front, then chunks and a seven-byte trailer. The compressed form is the int32 unpacked size, a
 * zlib stream and a different trailer. The tests fill Grid and load into Other, so a value found
 * in Other has travelled through the document. Saving Other again and comparing bytes shows that
 * nothing was lost, or that a refused load changed nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "foundation/zlib_Veltlib.h"
#include "grid/VeltColumn.h"
#include "grid/objects/InnerControl.h"
#include "gif/GIFImage.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/system/Exceptions.h"
#include "grid_data/DocumentFixture.h"
#include "support/ZlibTools.h"

namespace velt::testing {
namespace {

class GridDocumentTest : public DocumentFixture {};

// A sheet with something off its default in every part the document keeps.
void Populate(TCustomVeltGrid* G) {
  // The size is set first because the calls below address rows up to 6 and columns up to 4, which
  // must lie inside the 12 by 5 sheet.
  G->SetRows(12);
  G->SetCols(5);
  G->Cells(0, 0)->SetText(u"标题");
  G->Cells(1, 1)->SetText(u"12.5");
  G->Cells(1, 1)->SetValueType(vtInteger);
  G->Cells(1, 1)->SetDigits(3);
  G->Cells(2, 2)->SetBackColor(plat::clRed);
  G->Cells(2, 2)->GetFont()->SetSize(14);
  G->Cells(3, 0)->SetFieldName(u"AMOUNT");
  G->Cells(3, 1)->SetTabNextRow(5);
  G->Cells(3, 2)->SetShrinkToFit(true);
  // The corners are inclusive: rows 5 to 6 and columns 0 to 2. The round trip test therefore
  // expects Cells(5, 0) to span 6 - 5 + 1 = 2 rows.
  G->MergeCells(5, 0, 6, 2);
  G->Cells(5, 0)->SetText(u"merged");
  G->SetRowHeight(4, 40);
  G->SetColWidth(3, 90);
  G->Columns(4)->SetDigits(4);
  G->SetFixRowCount(1);
  G->SetBackColor(plat::clYellow);
  G->SetCurrencySymbol(u"¥");
  G->SetTitleRows(1);
  G->SetFooterRows(2);
}

TEST_F(GridDocumentTest, AnEmptyGridWritesHeaderBlockAndTrailerOnly) {
  Grid->SetRows(0);
  Grid->SetCols(0);
  Bytes B = Save(Grid);
  ASSERT_GT(B.size(), 12u + 7u);
  EXPECT_EQ(I32At(B, 0), 14);
  EXPECT_EQ(std::memcmp(B.data() + 4, "VGRD", 4), 0);
  // L counts the bytes of the block that starts at offset 12, whose first two fields are the row
  // and column counts. With no cells to store, the trailer must follow at 12 + L, which the size
  // check below proves.
  std::int32_t L = I32At(B, 8);
  EXPECT_EQ(I32At(B, 12), 0);  // rows
  EXPECT_EQ(I32At(B, 16), 0);  // cols
  EXPECT_EQ(B.size(), 12u + L + 7u) << "no chunks";
  EXPECT_EQ(std::memcmp(B.data() + B.size() - 7, "Decrypt", 7), 0);
  // Three rows beforehand make the zero after the load come from the document and not from a grid
  // that was already empty.
  Other->SetRows(3);
  Load(Other, B);
  EXPECT_EQ(Other->GetRows(), 0);
  EXPECT_EQ(Other->GetCols(), 0);
}

TEST_F(GridDocumentTest, PlainAndCompressedDocumentsReadBackEqual) {
  Show();
  Populate(Grid);
  ExpectRoundTrip(false);
  ExpectRoundTrip(true);
  // These checks read what the last, compressed trip left in Other. They name single values
  // because a property dropped by both writer and reader could still give equal bytes.
  EXPECT_EQ(Other->Cells(0, 0)->GetText(), u"标题");
  EXPECT_EQ(Other->Cells(3, 0)->GetFieldName(), u"AMOUNT");
  EXPECT_EQ(Other->Cells(3, 1)->GetTabNextRow(), 5);
  EXPECT_TRUE(Other->Cells(3, 2)->GetShrinkToFit());
  EXPECT_EQ(Other->GetRowHeight(4), 40);
  EXPECT_EQ(Other->GetColWidth(3), 90);
  EXPECT_EQ(Other->Cells(5, 0)->GetRows(), 2);
  EXPECT_EQ(Other->GetCurrencySymbol(), u"¥");
}

TEST_F(GridDocumentTest, TheCompressedFormIsSizeZlibLevel9AndEncrypt) {
  Show();
  Populate(Grid);
  Bytes Plain = Save(Grid), Packed = Save(Grid, true);
  std::int32_t S = I32At(Packed, 0);
  // The stated size is that of the plain document without its seven-byte trailer, since the
  // trailer is not part of the packed data.
  EXPECT_EQ(S, static_cast<std::int32_t>(Plain.size() - 7));
  // These two bytes are the zlib header: 0x78 means deflate with a 32 KB window, and 0xDA marks
  // the strongest compression class.
  EXPECT_EQ(Packed[4], 0x78);
  EXPECT_EQ(Packed[5], 0xDA);
  EXPECT_EQ(std::memcmp(Packed.data() + Packed.size() - 7, "Encrypt", 7), 0);
  // The skip comes after the layout checks, so those still run on a machine without Python.
  if (!zlibtools::HavePythonZlib()) GTEST_SKIP() << "python3 zlib missing";
  Bytes Out;
  ASSERT_TRUE(zlibtools::PythonInflate(Bytes(Packed.begin() + 4, Packed.end() - 7), Out));
  EXPECT_EQ(Out, Bytes(Plain.begin(), Plain.end() - 7));
  // zlib data that Python wrote at every level loads.
  std::vector<Bytes> Levels;
  ASSERT_TRUE(zlibtools::PythonDeflateEveryLevel(Out, Levels));
  for (int Level = 0; Level <= 9; ++Level) {
    const Bytes& Z = Levels[Level];
    // S is the unpacked size, so the same four bytes head the document at each level, however long
    // the packed stream is.
    Bytes Doc(4);
    std::memcpy(Doc.data(), &S, 4);
    Doc.insert(Doc.end(), Z.begin(), Z.end());
    Doc.insert(Doc.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
    Load(Other, Doc);
    Bytes Again = Save(Other);
    EXPECT_TRUE(Again == Plain) << "level " << Level << ": " << Difference(Plain, Again);
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(GridDocumentTest, AnchoredOleObjectsAndChartsComeBackAtTheirCells) {
  Grid->SetBounds(0, 0, 420, 320);
  Grid->SetRows(20);
  Grid->SetCols(5);
  Show();
  TVeltOleContainer* Ole = Grid->InsertOleObject(3, 2, u"Budget0001", false);
  ASSERT_NE(Ole, nullptr);
  Ole->CreateObject(u"VeltOle.Note", false);
  Ole->SetWidth(120);
  Ole->SetHeight(60);
  // Inserted second, so it is GetOleObject(1) after the load, where the interface must still be
  // null.
  Grid->InsertOleObject(6, 1, u"EmptyOne", false);  // a container without object
  ASSERT_NE(Grid->InsertChart(u"Sales", 8, 1, true), nullptr);
  Bytes B = Save(Grid, true);
  Load(Other, B);
  ASSERT_EQ(Other->GetOleObjectCount(), 2);
  TVeltOleContainer* Back = Other->GetOleObject(0);
  EXPECT_EQ(Back->GetName(), u"Budget0001");
  EXPECT_EQ(Back->FRow, 3);
  EXPECT_EQ(Back->FCol, 2);
  EXPECT_EQ(Back->GetWidth(), 120);
  EXPECT_NE(Back->GetOleObjectInterface(), nullptr) << "the object came back";
  EXPECT_EQ(Other->GetOleObject(1)->GetOleObjectInterface(), nullptr);
  ASSERT_EQ(Other->GetVeltChartCount(), 1);
  EXPECT_EQ(Other->GetChartAnchor(0)->FRow, 8);
  EXPECT_TRUE(Other->GetChartAnchor(0)->FFixPosSize);
  EXPECT_EQ(Other->GetChartAnchor(0)->FControl->GetName(), u"Sales");
  // A damaged object stream stops the load before anything changed.
  std::size_t At = 0;
  // Saved plain because the tag is searched for in the raw bytes, and compression would hide it.
  Bytes Plain = Save(Grid);
  for (std::size_t I = 0; I + 4 <= Plain.size(); ++I)
    if (std::memcmp(Plain.data() + I, "OleD", 4) == 0) {
      At = I;
      break;
    }
  // Zero stands for not found. It cannot be a real match, as a document begins with its version
  // number.
  ASSERT_GT(At, 0u);
  Bytes Damaged = Plain;
  // The tag and the four bytes after it stay intact, so the damage falls on the 32 bytes that
  // follow. XOR with a nonzero value changes each of them.
  for (std::size_t I = At + 8; I < At + 40; ++I) Damaged[I] ^= 0x5A;
  Bytes Before = Save(Other);
  EXPECT_THROW(Load(Other, Damaged), plat::EReadError);
  EXPECT_TRUE(Save(Other) == Before);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A 12 x 9 pixel picture recorded as a metafile: red over white.
std::unique_ptr<plat::TGraphic> Recorded(bool Enhanced) {
  auto M = std::make_unique<plat::TMetafile>();
  M->SetWidth(12);
  M->SetHeight(9);
  {
    // The inner scope destroys the canvas, ending the recording, before the format is chosen and
    // the metafile is returned.
    plat::TMetafileCanvas Canvas(M.get(), nullptr);
    Canvas.GetBrush()->SetColor(plat::clRed);
    Canvas.FillRect(plat::TRect(0, 0, 12, 9));
  }
  M->SetEnhanced(Enhanced);
  return M;
}

TEST_F(GridDocumentTest, PicturesOfEachKindComeBackByTheirContent) {
  Show();
  Grid->SetRows(3);
  Grid->SetCols(3);
  plat::TBitmap Source;
  Source.SetPixelFormat(plat::pf24bit);
  Source.SetWidth(12);
  Source.SetHeight(9);
  Source.GetCanvas()->GetBrush()->SetColor(plat::clRed);
  Source.GetCanvas()->FillRect(plat::TRect(0, 0, 12, 9));
  // Make builds a fresh picture of one kind, and Is tells whether a loaded graphic is of that same
  // kind.
  struct TKind {
    const char* Name;
    std::function<std::unique_ptr<plat::TGraphic>()> Make;
    std::function<bool(plat::TGraphic*)> Is;
  };
  std::vector<TKind> Kinds = {
      {"bitmap",
       [&] {
         auto B = std::make_unique<plat::TBitmap>();
         B->Assign(&Source);
         return std::unique_ptr<plat::TGraphic>(std::move(B));
       },
       [](plat::TGraphic* G) { return dynamic_cast<plat::TBitmap*>(G) != nullptr; }},
      {"jpeg",
       [&] {
         auto J = std::make_unique<plat::TJPEGImage>();
         J->Assign(&Source);
         J->Compress();
         return std::unique_ptr<plat::TGraphic>(std::move(J));
       },
       [](plat::TGraphic* G) { return dynamic_cast<plat::TJPEGImage*>(G) != nullptr; }},
      {"gif",
       [&] {
         auto G = std::make_unique<TGIFImage>();
         plat::TBitmap Eight;
         Eight.Assign(&Source);
         // GIF holds at most 256 colours, so the 24-bit source is reduced to a palette first.
         Eight.SetPixelFormat(plat::pf8bit);
         G->Assign(&Eight);
         return std::unique_ptr<plat::TGraphic>(std::move(G));
       },
       [](plat::TGraphic* G) { return dynamic_cast<TGIFImage*>(G) != nullptr; }},
      {"enhanced metafile", [] { return Recorded(true); },
       [](plat::TGraphic* G) {
         // Both metafile kinds share one class, so the cast alone cannot tell them apart and the
         // enhanced flag decides.
         auto* M = dynamic_cast<plat::TMetafile*>(G);
         return M && M->GetEnhanced();
       }},
      {"windows metafile", [] { return Recorded(false); },
       [](plat::TGraphic* G) {
         auto* M = dynamic_cast<plat::TMetafile*>(G);
         return M && !M->GetEnhanced();
       }},
      {"icon",
       [] {
         plat::TDibImage Image;
         Image.Allocate(12, 9, 32);
         for (int Y = 0; Y < 9; ++Y)
           for (int X = 0; X < 12; ++X) {
             // Each pixel takes four bytes, so X = 5 starts at byte 20 of its row.
             plat::BYTE* P = Image.Row(Y) + 4 * X;
             P[2] = 255;  // red
             P[3] = 255;  // opaque
           }
         auto I = std::make_unique<plat::TIcon>();
         I->SetImage(Image);
         return std::unique_ptr<plat::TGraphic>(std::move(I));
       },
       [](plat::TGraphic* G) { return dynamic_cast<plat::TIcon*>(G) != nullptr; }},
  };
  GIFImageInitialize();
  for (const TKind& K : Kinds) {
    std::unique_ptr<plat::TGraphic> Pic = K.Make();
    Grid->Cells(1, 1)->GetGraphic()->SetGraphic(Pic.get());
    Grid->GetBackGround()->SetGraphic(Pic.get());
    // Other is reused for each kind, so a picture left from the previous round would fail the kind
    // check below.
    Load(Other, Save(Grid, true));
    plat::TPicture* Cell = Other->Cells(1, 1)->PeekGraphic();
    // Stops the test on a missing picture, because the checks after it dereference both pointers.
    ASSERT_TRUE(Cell && Cell->GetGraphic()) << K.Name;
    EXPECT_TRUE(K.Is(Cell->GetGraphic())) << K.Name;
    EXPECT_EQ(Cell->GetWidth(), 12) << K.Name;
    plat::TPicture* Back = Other->GetBackGround();
    ASSERT_TRUE(Back->GetGraphic()) << K.Name;
    EXPECT_TRUE(K.Is(Back->GetGraphic())) << K.Name;
    EXPECT_EQ(Back->GetHeight(), 9) << K.Name;
  }
}

}  // namespace
}  // namespace velt::testing
