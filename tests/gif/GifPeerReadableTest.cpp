// Files we write are files other readers take: extensions kept as read,
// records with their canonical sizes, no empty comment, unknown labels
// passed over, extensions after the last frame kept with the image.

#include <gtest/gtest.h>

#include <algorithm>

#include "gif/GIFImage.h"
#include "gif/GifAnimationUtil.h"
#include "gif/GifTestUtil.h"

using namespace velt;
using namespace giftest;
using plat::BYTE;
using plat::TRect;

namespace {

// A 2x2 frame of pixels 0 1 1 0.
Bytes FrameBlock() {
  Bytes b;
  Descriptor(b, 0, 0, 2, 2);
  Bytes d = PackCodes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});
  b.insert(b.end(), d.begin(), d.end());
  return b;
}

// Screen, the bytes before the frame, the frame, the bytes after it, ";".
Bytes File(const Bytes& before, const Bytes& after = {}) {
  Bytes b = Screen(2, 2);
  b.insert(b.end(), before.begin(), before.end());
  Bytes f = FrameBlock();
  b.insert(b.end(), f.begin(), f.end());
  b.insert(b.end(), after.begin(), after.end());
  b.push_back(';');
  return b;
}

bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Data sub-blocks of the given sizes (bytes 1, 2, 3, ...), then the 0.
Bytes SubBlocks(const std::vector<int>& sizes) {
  Bytes b;
  for (int n : sizes) {
    b.push_back(BYTE(n));
    for (int i = 0; i < n; ++i) b.push_back(BYTE(i + 1));
  }
  b.push_back(0);
  return b;
}

// What we wrote: giflib (when there) and we read it back with one 2x2 frame
// of the original pixels.
void ExpectReadable(const Bytes& out, int frames = 1) {
  TGIFImage back;
  Load(back, out);
  ASSERT_EQ(back.GetImages()->Count(), frames);
  const BYTE want[4] = {0, 1, 1, 0};
  for (int i = 0; i < frames; ++i) {
    ASSERT_EQ(back.GetImages()->GetImage(i)->GetDataSize(), 4);
    EXPECT_EQ(std::memcmp(back.GetImages()->GetImage(i)->GetData(), want, 4), 0);
  }
#ifdef VELT_HAVE_GIFLIB
  ReadState st;
  GifFileType* g = GiflibRead(out, st);
  ASSERT_NE(g, nullptr) << "giflib refuses what we wrote";
  EXPECT_EQ(g->ImageCount, frames);
  for (int i = 0; i < g->ImageCount; ++i) EXPECT_EQ(std::memcmp(g->SavedImages[i].RasterBits, want, 4), 0);
  int err;
  DGifCloseFile(g, &err);
#endif
}

}  // namespace

TEST(GifPeerReadable, UnknownApplicationExtensionsAreWrittenBackAsRead) {
  // Identifier blocks of 10, 11 (not registered) and 12 to 255 bytes, with
  // and without application data.
  for (int size : {10, 11, 12, 14, 255})
    for (const std::vector<int>& data : {std::vector<int>{}, std::vector<int>{3, 255, 1}}) {
      SCOPED_TRACE(testing::Message() << "identifier block " << size << ", " << data.size() << " data blocks");
      Bytes ext = {'!', 0xFF, BYTE(size)};
      for (int i = 0; i < size; ++i) ext.push_back(BYTE('A' + i % 26));
      Bytes sub = SubBlocks(data);
      ext.insert(ext.end(), sub.begin(), sub.end());
      TGIFImage img;
      Warnings w;
      w.Attach(img);
      Load(img, File(ext));
      EXPECT_TRUE(w.List.empty());
      ASSERT_EQ(img.GetImages()->Count(), 1);
      ASSERT_EQ(img.GetImages()->GetImage(0)->GetExtensions()->Count(), 1);
      EXPECT_NE(dynamic_cast<TGIFUnknownAppExtension*>(img.GetImages()->GetImage(0)->GetExtensions()->GetExtension(0)),
                nullptr);
      const Bytes out = Save(img);
      EXPECT_TRUE(Contains(out, ext));
      ExpectReadable(out);
      // And again: our own output keeps them the same way.
      TGIFImage back;
      Load(back, out);
      EXPECT_EQ(Save(back), out);
    }
  // One made through the API, of the base class, writes its terminator.
  TGIFImage img;
  Load(img, File({}));
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  auto* app = new TGIFApplicationExtension(f);
  app->SetIdentifier("VELTBASE");
  app->SetAuthentication("1.0");
  f->GetExtensions()->Add(app);
  const Bytes out = Save(img);
  EXPECT_TRUE(Contains(out, Bytes{'!', 0xFF, 11, 'V', 'E', 'L', 'T', 'B', 'A', 'S', 'E', '1', '.', '0', 0, ','}));
  ExpectReadable(out);
}

TEST(GifPeerReadable, CommentsWithoutTextAreLeftOut) {
  struct Case {
    const char* Name;
    std::vector<std::string> Lines;
    bool Written;
  };
  const std::vector<Case> cases = {
      {"no line", {}, false}, {"one empty line", {""}, false}, {"two empty lines", {"", ""}, false},
      {"an empty line and text", {"", "x"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage img;
    Load(img, File({}));
    TGIFSubImage* f = img.GetImages()->GetImage(0);
    auto* comment = new TGIFCommentExtension(f);
    comment->Text() = c.Lines;
    f->GetExtensions()->Add(comment);
    const Bytes out = Save(img);
    EXPECT_EQ(Contains(out, Bytes{'!', 0xFE}), c.Written);
    ExpectReadable(out);
  }
  // An empty comment read from a file is not written back.
  TGIFImage img;
  Load(img, File({'!', 0xFE, 0}, {'!', 0xFE, 0}));
  ASSERT_EQ(img.GetImages()->Count(), 1);
  const Bytes out = Save(img);
  EXPECT_FALSE(Contains(out, Bytes{'!', 0xFE}));
  ExpectReadable(out);
}

TEST(GifPeerReadable, ControlAndPlainTextRecordsAreWrittenWithTheirSizes) {
  // Malformed size bytes and a stray terminator byte: read as the reader
  // always has, written as the format has them.
  struct Case {
    const char* Name;
    Bytes In;
    Bytes Out;
  };
  const std::vector<Case> cases = {
      {"control block size 0", {'!', 0xF9, 0, 1, 10, 0, 2, 0}, {'!', 0xF9, 4, 1, 10, 0, 2, 0}},
      {"control block size 9", {'!', 0xF9, 9, 1, 10, 0, 2, 0}, {'!', 0xF9, 4, 1, 10, 0, 2, 0}},
      {"control terminator 7", {'!', 0xF9, 4, 1, 10, 0, 2, 7, 0}, {'!', 0xF9, 4, 1, 10, 0, 2, 0}},
      {"plain text block size 13",
       {'!', 0x01, 13, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 1, 0, 3, 'a', 'b', 'c', 0},
       {'!', 0x01, 12, 0, 0, 0, 0, 2, 0, 2, 0, 1, 1, 1, 0, 3, 'a', 'b', 'c', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage img;
    Load(img, File(c.In));
    ASSERT_EQ(img.GetImages()->Count(), 1);
    const Bytes out = Save(img);
    EXPECT_TRUE(Contains(out, c.Out));
    ExpectReadable(out);
    TGIFImage back;
    Load(back, out);
    TGIFSubImage* f = back.GetImages()->GetImage(0);
    if (c.In[1] == 0xF9) {
      ASSERT_NE(f->GetGraphicControlExtension(), nullptr);
      EXPECT_EQ(f->GetGraphicControlExtension()->GetDelay(), 10);
      EXPECT_TRUE(f->GetGraphicControlExtension()->GetTransparent());
      EXPECT_EQ(f->GetGraphicControlExtension()->GetTransparentColorIndex(), 2);
    } else {
      auto* text = dynamic_cast<TGIFTextExtension*>(f->GetExtensions()->GetExtension(0));
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->Text(), std::vector<std::string>{"abc"});
    }
  }
}

TEST(GifPeerReadable, UnknownExtensionLabelsArePassedOverWithAWarning) {
  struct Case {
    const char* Name;
    Bytes Before, After;
  };
  const std::vector<Case> cases = {
      {"before the frame", {'!', 0x99, 3, 'a', 'b', 'c', 2, 'd', 'e', 0}, {}},
      {"without data, beside a comment", {'!', 0x42, 0, '!', 0xFE, 2, 'h', 'i', 0}, {}},
      {"after the frame", {}, {'!', 0x99, 1, 'z', 0}},
      {"zero bytes around it", {0, 0, '!', 0x99, 1, 'z', 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage img;
    Warnings w;
    w.Attach(img);
    Load(img, File(c.Before, c.After));
    EXPECT_TRUE(w.Has("Unknown extension type"));
    ASSERT_EQ(img.GetImages()->Count(), 1);
    const Bytes out = Save(img);
    EXPECT_FALSE(Contains(out, Bytes{'!', 0x99}));
    EXPECT_FALSE(Contains(out, Bytes{'!', 0x42}));
    EXPECT_EQ(Contains(out, Bytes{'!', 0xFE, 2, 'h', 'i', 0}), Contains(c.Before, Bytes{'!', 0xFE}));
    ExpectReadable(out);
  }
}

TEST(GifPeerReadable, ExtensionsAfterTheLastFrameStayWithTheImage) {
  const Bytes comment = {'!', 0xFE, 3, 'e', 'n', 'd', 0};
  TGIFImage img;
  Load(img, File({}, comment));
  // One frame, and the comment with the image.
  ASSERT_EQ(img.GetImages()->Count(), 1);
  ASSERT_EQ(img.GetTrailingExtensions()->Count(), 1);
  auto* c = dynamic_cast<TGIFCommentExtension*>(img.GetTrailingExtensions()->GetExtension(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Text(), std::vector<std::string>{"end"});
  // Written after the frame, before the trailer, and read back the same way.
  const Bytes out = Save(img);
  Bytes tail = comment;
  tail.push_back(';');
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), out.rbegin()));
  ExpectReadable(out);
  TGIFImage back;
  Load(back, out);
  EXPECT_EQ(back.GetTrailingExtensions()->Count(), 1);
  EXPECT_EQ(Save(back), out);
  // A copy keeps them.
  TGIFImage copy;
  copy.Assign(&img);
  EXPECT_EQ(Save(copy), out);
  // A still picture draws without a painter or a thread, whatever the options.
  img.SetDrawOptions(GIFOption(goAsync) | GIFOption(goAnimate) | GIFOption(goLoop));
  plat::TBitmap canvas;
  canvas.SetPixelFormat(plat::pf24bit);
  canvas.SetSize(2, 2);
  img.Draw(canvas.GetCanvas(), TRect(0, 0, 2, 2));
  EXPECT_EQ(img.GetDrawPainter(), nullptr);
  EXPECT_EQ(plat::RunningThreadCount(), 0);
  EXPECT_EQ(canvas.GetCanvas()->GetPixel(1, 0), plat::TColor(0x01143C));  // index 1: (60, 20, 1)
  // They show nothing: the clean-up drops them.
  img.Optimize(GIFOptimizeOption(ooCleanup), rmNone, dmNearest, 8);
  EXPECT_EQ(img.GetTrailingExtensions()->Count(), 0);
  EXPECT_FALSE(Contains(Save(img), Bytes{'!', 0xFE}));
  // A file of extensions only holds no frame.
  TGIFImage none;
  Bytes only = Screen(2, 2);
  only.insert(only.end(), comment.begin(), comment.end());
  only.push_back(';');
  Load(none, only);
  EXPECT_TRUE(none.GetEmpty());
  EXPECT_EQ(none.GetTrailingExtensions()->Count(), 1);
}

TEST(GifPeerReadable, DeletingExtensionsKeepsTheRestInOrder) {
  TGIFImage img;
  Load(img, File({}));
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  TGIFExtensionList* list = f->GetExtensions();
  for (int i = 0; i < 5; ++i) {
    auto* c = new TGIFCommentExtension(f);
    c->Text() = {std::to_string(i)};
    list->Add(c);
  }
  auto* gce = new TGIFGraphicControlExtension(f);
  list->Insert(2, gce);
  auto text = [&] {
    std::string s;
    for (int i = 0; i < list->Count(); ++i)
      if (auto* c = dynamic_cast<TGIFCommentExtension*>(list->GetExtension(i))) s += c->Text()[0];
      else s += "g";
    return s;
  };
  EXPECT_EQ(text(), "01g234");
  list->Delete(2);  // the control extension: the frame lets go of it
  EXPECT_EQ(f->GetGraphicControlExtension(), nullptr);
  EXPECT_EQ(text(), "01234");
  list->Delete(0);
  list->Delete(3);
  list->Delete(1);
  EXPECT_EQ(text(), "13");
  EXPECT_THROW(list->Delete(2), plat::EListError);
  // Blocks whose destructor leaves the list alone go the same way.
  TGIFList blocks(nullptr);
  std::vector<TGIFItem*> made;
  for (int i = 0; i < 4; ++i) made.push_back(new TGIFTrailer(nullptr));
  for (TGIFItem* b : made) blocks.Add(b);
  blocks.Delete(1);
  blocks.Delete(2);
  ASSERT_EQ(blocks.Count(), 2);
  EXPECT_EQ(blocks.GetItem(0), made[0]);
  EXPECT_EQ(blocks.GetItem(1), made[2]);
  // The clean-up deletes many from the end.
  for (int i = 0; i < 20000; ++i) {
    auto* c = new TGIFCommentExtension(f);
    c->Text() = {"c"};
    list->Add(c);
  }
  img.Optimize(GIFOptimizeOption(ooCleanup), rmNone, dmNearest, 8);
  EXPECT_EQ(list->Count(), 0);
}
