// Frames cropped to their opaque pixels and merged with the frame before.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gif/GIFImage.h"

using namespace velt;
using plat::BYTE;
using plat::TRect;

namespace {

// A frame from rows of digits (each digit an index).
TGIFSubImage* AddFrame(TGIFImage& img, int left, int top, std::initializer_list<const char*> rows) {
  auto* f = new TGIFSubImage(&img);
  const int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
  f->SetBoundsRect(TRect(left, top, left + w, top + h));
  int y = 0;
  for (const char* r : rows) {
    for (int x = 0; x < w; ++x) f->GetData()[y * w + x] = BYTE(r[x] - '0');
    ++y;
  }
  img.Add(f);
  return f;
}

void SetTransparent(TGIFSubImage* f, int index, TDisposalMethod disposal = dmNone) {
  auto* g = f->GetGraphicControlExtension();
  if (!g) {
    g = new TGIFGraphicControlExtension(f);
    f->GetExtensions()->Add(g);
  }
  if (index >= 0) {
    g->SetTransparent(true);
    g->SetTransparentColorIndex(index);
  }
  g->SetDisposal(disposal);
}

std::string Rows(TGIFSubImage* f) {
  std::string s;
  for (int y = 0; y < f->GetHeight(); ++y) {
    for (int x = 0; x < f->GetWidth(); ++x) s += char('0' + f->GetPixel(x, y));
    s += '|';
  }
  return s;
}

void FourColours(TGIFImage& img) {
  for (TGIFColor c : {TGIFColor{0, 0, 0}, TGIFColor{255, 0, 0}, TGIFColor{0, 255, 0}, TGIFColor{0, 0, 255}})
    img.GetGlobalColorMap()->Add(c);
}

}  // namespace

TEST(GifCrop, ShrinksToTheOpaqueBox) {
  TGIFImage img;
  FourColours(img);
  TGIFSubImage* f = AddFrame(img, 2, 3, {"00000", "00120", "00010", "00000"});
  SetTransparent(f, 0);
  f->Crop();
  EXPECT_EQ(f->GetBoundsRect(), TRect(4, 4, 6, 6));
  EXPECT_EQ(Rows(f), "12|01|");
  // Opaque frames and frames with nothing to trim stay.
  TGIFSubImage* g = AddFrame(img, 0, 0, {"000", "010"});
  g->Crop();
  EXPECT_EQ(g->GetBoundsRect(), TRect(0, 0, 3, 2));
  // All transparent: cleared.
  TGIFSubImage* e = AddFrame(img, 1, 1, {"33", "33"});
  SetTransparent(e, 3);
  e->Crop();
  EXPECT_TRUE(e->GetEmpty());
}

TEST(GifMerge, RepeatedPixelsBecomeTransparent) {
  struct Case {
    const char* Name;
    TDisposalMethod PreviousDisposal;
    int PreviousTransparent;
    const char* Want;  // this frame's pixels after the merge
  } cases[] = {
      {"kept previous", dmNoDisposal, -1, "40|24|"},
      {"restored previous: nothing", dmPrevious, -1, "10|23|"},
      {"cleared previous: nothing", dmBackground, -1, "10|23|"},
      // Where the previous frame is transparent its pixel does not show.
      {"transparent previous", dmNone, 1, "10|24|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage img;
    FourColours(img);
    TGIFSubImage* prev = AddFrame(img, 0, 0, {"11", "33"});
    SetTransparent(prev, c.PreviousTransparent, c.PreviousDisposal);
    TGIFSubImage* f = AddFrame(img, 0, 0, {"10", "23"});
    f->Merge(prev);
    EXPECT_EQ(Rows(f), c.Want);
    if (std::string(c.Want) != "10|23|") {
      // Black was added for the new transparent index.
      EXPECT_TRUE(f->GetTransparent());
      EXPECT_EQ(f->GetGraphicControlExtension()->GetTransparentColorIndex(), 4);
      EXPECT_EQ(img.GetGlobalColorMap()->GetCount(), 5);
    }
  }
}

TEST(GifMerge, BorrowsOnlyAnUnusedTransparentIndex) {
  TGIFImage img;
  FourColours(img);
  // Another frame is transparent with index 0, which this frame shows as
  // opaque black: borrowing it would make those pixels vanish.
  TGIFSubImage* other = AddFrame(img, 0, 0, {"00"});
  SetTransparent(other, 0);
  TGIFSubImage* prev = AddFrame(img, 0, 0, {"12"});
  TGIFSubImage* f = AddFrame(img, 0, 0, {"10"});
  f->Merge(prev);
  ASSERT_TRUE(f->GetTransparent());
  const int t = f->GetGraphicControlExtension()->GetTransparentColorIndex();
  EXPECT_NE(t, 0);
  EXPECT_EQ(f->GetPixel(1, 0), 0);
  EXPECT_EQ(f->GetPixel(0, 0), t);
  // An unused one is borrowed without growing the table.
  TGIFImage img2;
  FourColours(img2);
  TGIFSubImage* o2 = AddFrame(img2, 0, 0, {"33"});
  SetTransparent(o2, 3);
  TGIFSubImage* p2 = AddFrame(img2, 0, 0, {"12"});
  TGIFSubImage* f2 = AddFrame(img2, 0, 0, {"10"});
  f2->Merge(p2);
  EXPECT_EQ(f2->GetGraphicControlExtension()->GetTransparentColorIndex(), 3);
  EXPECT_EQ(img2.GetGlobalColorMap()->GetCount(), 4);
}

TEST(GifMerge, ComparesColoursAcrossTablesAndOnlyTheOverlap) {
  TGIFImage img;
  FourColours(img);
  TGIFSubImage* prev = AddFrame(img, 1, 0, {"12", "12"});
  TGIFSubImage* f = AddFrame(img, 0, 0, {"001", "001"});
  // A local table where index 0 is red (global 1) and 1 is blue.
  f->GetColorMap()->Add(TGIFColor{255, 0, 0});
  f->GetColorMap()->Add(TGIFColor{0, 0, 255});
  f->Merge(prev);
  // Column 0 lies outside the previous frame; column 1 repeats red.
  EXPECT_EQ(Rows(f), "021|021|");
  EXPECT_EQ(f->GetColorMap()->GetCount(), 3);
  // A full table cannot take a transparent index: nothing changes.
  TGIFImage full;
  for (int i = 0; i < 256; ++i) full.GetGlobalColorMap()->Add(TGIFColor{BYTE(i), 0, 0});
  TGIFSubImage* a = AddFrame(full, 0, 0, {"1"});
  TGIFSubImage* b = AddFrame(full, 0, 0, {"1"});
  b->Merge(a);
  EXPECT_FALSE(b->GetTransparent());
  EXPECT_EQ(b->GetPixel(0, 0), 1);
}
