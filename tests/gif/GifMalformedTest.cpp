// Untrusted input: every malformed file either loads (with warnings where
// the format allows going on) or raises GIFException; nothing else escapes.

#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "gif/GifTestUtil.h"

using namespace velt;
using namespace giftest;

namespace {

// Feeds damaged or odd files to the loader and checks whether they load or raise GIFException,
// with which message and how many frames. Files are put together from bytes with Screen,
// Descriptor and PackCodes; Try loads one, saves and draws whatever loaded, and returns a Result
// that the table compares with its expectation. Later tests check the exact pixels left by data
// that ends early, a full code table, very many extensions and the pixel budget. The budget is a
// global, so the test that lowers it has to restore it.
Bytes FileWithData(int w, int h, const Bytes& data, int frames = 1) {
  Bytes b = Screen(w, h);
  for (int i = 0; i < frames; ++i) {
    Descriptor(b, 0, 0, w, h);
    b.insert(b.end(), data.begin(), data.end());
  }
  b.push_back(';');
  return b;
}

// Loads covers files accepted with warnings as well; Raises means that Load threw a GIFException.
enum Outcome { Loads, Raises };

// Frames and Warnings are filled in for both outcomes, so a refused file still shows how far it
// got. Message stays empty when the file loads.
struct Result {
  Outcome What;
  std::string Message;
  int Frames = 0;
  std::vector<std::string> Warnings;
};

// Catches GIFException and nothing else, so another exception type escapes and fails the calling
// test.
Result Try(const Bytes& data) {
  TGIFImage img;
  Warnings w;
  w.Attach(img);
  try {
    Load(img, data);
  } catch (const GIFException& e) {
    return {Raises, e.what(), img.GetImages()->Count(), w.List};
  }
  // Whatever loaded saves (when it has frames) and renders.
  if (!img.GetEmpty()) {
    // Saving and drawing have separate try blocks, so a refusal to save does not skip the drawing.
    // Either may refuse a file that loaded, for instance because its screen is too large for a
    // bitmap.
    try {
      Bytes again = Save(img);
      TGIFImage back;
      Load(back, again);
    } catch (const GIFException&) {
    }
    try {
      img.GetBitmap();
    } catch (const GIFException&) {
    }
  }
  return {Loads, "", img.GetImages()->Count(), w.List};
}

// Compares whole messages, so a warning with extra text around the expected words does not count.
bool Contains(const std::vector<std::string>& list, const std::string& m) {
  return std::find(list.begin(), list.end(), m) != list.end();
}

}  // namespace

TEST(GifMalformed, Table) {
  // 2x2 of pixels 0 1 1 0 at code size 2.
  const std::vector<std::pair<int, int>> good = {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}};
  // For Raises, Message is the exact exception text; for Loads, it is a warning that must be among
  // those given, and null leaves the warnings unchecked. Frames is compared for Loads alone.
  struct Case {
    const char* Name;
    Bytes Data;
    Outcome What;
    const char* Message;  // error or warning expected
    int Frames;
  };
  // Each pair is a code and its width in bits. At code size 2, clear is 4, end is 5 and the first
  // free entry is 6. In the good stream the first pixel makes no entry, the second makes 6 and the
  // third makes 7; the next free entry is then 8, which needs four bits, so the last two codes are
  // written with 4.
  std::vector<Case> cases = {
      {"code size 0", FileWithData(2, 2, PackCodes(0, good)), Raises, "Invalid LZW code size", 0},
      {"code size 9", FileWithData(2, 2, PackCodes(9, good)), Raises, "Invalid LZW code size", 0},
      {"code size 12", FileWithData(2, 2, PackCodes(12, good)), Raises, "Invalid LZW code size", 0},
      {"code size 255", FileWithData(2, 2, PackCodes(255, good)), Raises, "Invalid LZW code size", 0},
      // Code 7 names an entry two beyond the next free code (6).
      {"code past the free code", FileWithData(2, 2, PackCodes(2, {{4, 3}, {0, 3}, {7, 3}, {5, 3}})), Raises,
       "Circular decoder table entry", 0},
      // Entry 6 would point to itself: 6 is the free code before it exists twice.
      {"self loop", FileWithData(4, 4, PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {7, 4}, {5, 4}})), Loads, nullptr,
       1},
      {"longer loop", FileWithData(4, 4, PackCodes(2, {{4, 3}, {1, 3}, {6, 3}, {9, 4}, {5, 4}})), Raises,
       "Circular decoder table entry", 0},
      {"undefined first code", FileWithData(2, 2, PackCodes(2, {{4, 3}, {6, 3}, {5, 3}})), Raises,
       "Circular decoder table entry", 0},
      {"first code is EOF", FileWithData(2, 2, PackCodes(2, {{4, 3}, {5, 3}})), Loads, nullptr, 1},
      // Codes past the last pixel: the next frame still loads.
      {"codes past the last pixel",
       FileWithData(2, 2, PackCodes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {2, 4}, {3, 4}, {1, 4}, {5, 4}}), 2),
       Loads, nullptr, 2},
      {"data ends without EOF", FileWithData(2, 2, PackCodes(2, {{4, 3}, {0, 3}})), Loads, "Decoder bit buffer under-run",
       1},
  };
  {
    // The block holds one byte, 0x44, which read from the low bits gives code 4 (clear) and code
    // 0, a single pixel. The frame claims 65535 * 65535 = 4294836225 pixels, more than a signed
    // 32-bit count holds, and must be refused for its size.
    Bytes b = Screen(2, 2);
    Descriptor(b, 0, 0, 65535, 65535);
    b.insert(b.end(), {2, 1, 0x44, 0});
    cases.push_back({"65535 x 65535 frame with a few bytes", b, Raises, "Invalid image dimensions", 0});
  }
  {
    // The frame's edges lie at 32 and 42 on a 2 x 2 screen. This is a warning and not an error,
    // because the screen can grow to hold them.
    Bytes b = Screen(2, 2);
    Descriptor(b, 30, 40, 2, 2);
    Bytes d = PackCodes(2, good);
    b.insert(b.end(), d.begin(), d.end());
    b.push_back(';');
    cases.push_back({"frame beyond the screen", b, Loads, "Image exceeds Logical Screen size", 1});
  }
  {
    // 65000 and 1000 each fit their 16-bit fields, but the right edge is 66000, so the check has
    // to be made on the sum.
    Bytes b = Screen(2, 2);
    Descriptor(b, 65000, 0, 1000, 2);
    Bytes d = PackCodes(2, good);
    b.insert(b.end(), d.begin(), d.end());
    cases.push_back({"frame edge past 65535", b, Raises, "Invalid image dimensions", 0});
  }
  {
    // The right edge 33000 fits in 16 bits, so the edge check passes and the refusal has to come
    // from the lower limit on the grown screen.
    Bytes b = Screen(2, 2);
    Descriptor(b, 32000, 0, 1000, 2);
    Bytes d = PackCodes(2, good);
    b.insert(b.end(), d.begin(), d.end());
    cases.push_back({"screen grown past the bitmap limits", b, Raises, "Invalid image dimensions", 0});
  }
  {
    Bytes b = Screen(2, 2);
    b.insert(b.end(), {'!', 0x99, 1, 'x', 0});
    Descriptor(b, 0, 0, 2, 2);
    Bytes d = PackCodes(2, good);
    b.insert(b.end(), d.begin(), d.end());
    // Passed over, as other readers do.
    cases.push_back({"unknown extension label", b, Loads, "Unknown extension type", 1});
  }
  {
    // The format gives this extension's first block 11 bytes, identifier and authentication code;
    // with 5 there is no telling which application it belongs to.
    Bytes b = Screen(2, 2);
    b.insert(b.end(), {'!', 0xFF, 5, 'a', 'b', 'c', 'd', 'e', 0});
    cases.push_back({"application block size 5", b, Raises, "Unsupported Application Extension block size", 0});
  }
  {
    // The block announces four bytes and the file ends after one. The load still succeeds, with a
    // warning and no frames.
    Bytes b = Screen(2, 2);
    b.insert(b.end(), {'!', 0xF9, 4, 1});
    // Extensions with no frame after them stay with the image.
    cases.push_back({"truncated graphic control", b, Loads, "Premature end of data", 0});
  }
  {
    // The flags 0x87 announce a local table of 256 colours, 768 bytes, of which three are there.
    // Unlike a cut extension, a cut colour table makes the load fail.
    Bytes b = Screen(2, 2);
    Descriptor(b, 0, 0, 2, 2, 0x87);
    b.insert(b.end(), {1, 2, 3});
    cases.push_back({"truncated local table", b, Raises, "Premature end of data", 0});
  }
  cases.push_back({"empty", Bytes{}, Raises, "Premature end of data", 0});
  cases.push_back({"truncated header", Bytes{'G', 'I', 'F', '8', '9', 'a', 1}, Raises, "Premature end of data", 0});

  // The checks are EXPECTs, so a failing case is reported under its name and the remaining cases
  // still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Result r = Try(c.Data);
    EXPECT_EQ(r.What, c.What) << r.Message;
    if (c.What == Raises && c.Message) {
      EXPECT_EQ(r.Message, c.Message);
    }
    if (c.What == Loads) {
      EXPECT_EQ(r.Frames, c.Frames);
      if (c.Message) {
        EXPECT_TRUE(Contains(r.Warnings, c.Message));
      }
    }
  }
}

TEST(GifMalformed, DataThatEndsEarlyKeepsItsPixels) {
  // A transparent 4x1 frame whose data stops after one pixel (6 bits, and 2
  // bits of padding that make no code).
  Bytes b = Screen(4, 1);
  // Flag 1 says that a transparent index is given, the delay is 0 and the index is 3. That makes
  // the fill value 3, which differs from the decoded pixel 1.
  b.insert(b.end(), {'!', 0xF9, 4, 1, 0, 0, 3, 0});
  Descriptor(b, 0, 0, 4, 1);
  Bytes d = PackCodes(2, {{4, 3}, {1, 3}});
  d.resize(d.size() - 1);  // no terminator either
  b.insert(b.end(), d.begin(), d.end());
  TGIFImage img;
  Warnings w;
  w.Attach(img);
  Load(img, b);
  ASSERT_EQ(img.GetImages()->Count(), 1);
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  EXPECT_EQ(f->GetPixel(0, 0), 1);
  EXPECT_EQ(f->GetPixel(1, 0), 3);  // the transparent index fills the rest
  EXPECT_EQ(f->GetPixel(2, 0), 3);
  EXPECT_EQ(f->GetPixel(3, 0), 3);
  EXPECT_FALSE(w.List.empty());
}

TEST(GifMalformed, DataThatEndsAfterACopiedStringKeepsTheFill) {
  // 1 2 1 2, then the string "1 2" again, then the padding's code 0, then
  // nothing: the rest stays 3.
  Bytes b = Screen(12, 1);
  b.insert(b.end(), {'!', 0xF9, 4, 1, 0, 0, 3, 0});
  Descriptor(b, 0, 0, 12, 1);
  // The second pixel makes entry 6, the string "1 2", and the third makes 7, so codes widen to
  // four bits. The codes take 4 * 3 + 2 * 4 = 20 bits, and the four zero bits that fill the third
  // byte read as one more code, 0. That gives seven pixels, then five of fill.
  Bytes d = PackCodes(2, {{4, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 4}, {6, 4}});
  b.insert(b.end(), d.begin(), d.end());
  b.push_back(';');
  TGIFImage img;
  Load(img, b);
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  const BYTE expect[12] = {1, 2, 1, 2, 1, 2, 0, 3, 3, 3, 3, 3};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(f->GetPixel(x, 0), expect[x]) << x;
}

TEST(GifMalformed, ClearAfterEntry4095DecodesLikeAnyClear) {
  // 1-bit noise long enough that the table fills and the encoder clears.
  TGIFImage img;
  img.GetGlobalColorMap()->Add({0, 0, 0});
  img.GetGlobalColorMap()->Add({255, 255, 255});
  auto* f = new TGIFSubImage(&img);
  // The bounds come first so that the frame has room for its 512 * 200 = 102400 pixels when the
  // noise is copied in.
  f->SetBoundsRect(TRect(0, 0, 512, 200));
  auto pix = Noise(512 * 200, 2, 77);
  std::memcpy(f->GetData(), pix.data(), pix.size());
  img.Add(f);
  Bytes out = Save(img);
  TGIFImage back;
  Load(back, out);
  EXPECT_EQ(std::memcmp(back.GetImages()->GetImage(0)->GetData(), pix.data(), pix.size()), 0);
}

TEST(GifMalformed, ManyExtensionsAndZeroBytesLoadInLinearTime) {
  Bytes b = Screen(2, 2);
  // With this many extensions, work that grows with the square of their number would take around
  // 10000000000 steps and show as a stalled test.
  for (int i = 0; i < 100000; ++i) b.insert(b.end(), {'!', 0xFE, 1, 'c', 0});
  Descriptor(b, 0, 0, 2, 2);
  Bytes d = PackCodes(2, {{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});
  b.insert(b.end(), d.begin(), d.end());
  b.insert(b.end(), 100000, 0);
  b.push_back(';');
  TGIFImage img;
  Load(img, b);
  ASSERT_EQ(img.GetImages()->Count(), 1);
  // Extensions read before a frame belong to that frame, so the comments are counted here and not
  // on the image.
  EXPECT_EQ(img.GetImages()->GetImage(0)->GetExtensions()->Count(), 100000);
}

TEST(GifMalformed, ImageBudgetLimitsThePixelsOfAllFrames) {
  Bytes one = Screen(100, 100);
  Descriptor(one, 0, 0, 100, 100);
  // Clear followed directly by end gives no pixels, so the budget is charged for what a frame
  // declares: 10000 for one frame, 20000 for two, against a limit of 15000.
  Bytes d = PackCodes(2, {{4, 3}, {5, 3}});
  one.insert(one.end(), d.begin(), d.end());
  Bytes two = one;
  // The first file ends without a trailer byte, so a second frame can follow it directly.
  Descriptor(two, 0, 0, 100, 100);
  two.insert(two.end(), d.begin(), d.end());
  // A small frame on a screen that the header says is beyond the budget:
  // the frame loads, the screen-sized bitmap is refused.
  Bytes wide = Screen(300, 200);
  Descriptor(wide, 0, 0, 2, 2);
  wide.insert(wide.end(), d.begin(), d.end());
  // The limit is global; left at 15000 it would make later tests refuse larger pictures.
  std::int64_t saved = GIFImageMaxPixels;
  GIFImageMaxPixels = 15000;
  EXPECT_EQ(Try(one).What, Loads);
  Result r = Try(two);
  TGIFImage img;
  Load(img, wide);
  try {
    img.GetBitmap();
    // ADD_FAILURE records the failure and goes on, where FAIL would return before the limit is
    // restored.
    ADD_FAILURE() << "a screen beyond the budget was drawn";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid image dimensions");
  }
  GIFImageMaxPixels = saved;
  EXPECT_EQ(r.What, Raises);
  EXPECT_EQ(r.Message, "Invalid image dimensions");
  // The same image draws once the limit is back, so the earlier refusal must leave nothing behind
  // in it.
  EXPECT_NE(img.GetBitmap(), nullptr);
}

#ifdef VELT_HAVE_GIFLIB
TEST(GifMalformed, EveryPrefixOfAnAnimation) {
  Picture p;
  p.Width = 12;
  p.Height = 9;
  p.Global = Ramp(8);
  p.Loops = 0;
  for (int i = 0; i < 3; ++i) {
    Frame f;
    f.Left = i;
    f.Top = i;
    f.Width = 8;
    f.Height = 6;
    // The frames differ in interlacing, transparent index and comment, so the cuts fall inside
    // varied kinds of data.
    f.Interlace = i == 1;
    f.Pixels = Noise(48, 8, unsigned(i + 1));
    f.Transparent = i;
    f.Delay = 10;
    f.Comment = i == 2 ? "last" : "";
    p.Frames.push_back(f);
  }
  Bytes file = GiflibWrite(p);
  // Runs from the empty file to the whole one. For the shorter prefixes either outcome will do, as
  // long as nothing but GIFException is thrown; the frame count is checked for the whole file.
  for (std::size_t n = 0; n <= file.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes prefix(file.begin(), file.begin() + std::ptrdiff_t(n));
    Result r = Try(prefix);
    if (n == file.size()) {
      EXPECT_EQ(r.Frames, 3);
    }
  }
}
#endif
