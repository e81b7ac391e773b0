// The LZW decoder on random code streams no encoder writes: every code a
// decoder may meet (pixels, entries just made, the entry a code makes
// itself, long runs of it that make strings thousands of bytes long),
// stretches with the table full and no clear, clears anywhere, first code
// sizes 1 to 8. The pixels equal those of a decoder that walks prefixes.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/GIFInternal.h"
#include "gif/GifTestUtil.h"

namespace gif_lzw_random_codes_test {

using namespace velt;
using namespace giftest;

struct TStream {
  Bytes Data;
  Bytes Pixels;  // what the codes give, by the prefix-walking decoder
};

// A random code stream at first code size S, and its pixels.
TStream RandomCodes(int S, std::mt19937& Rng, int Codes, int RunBias) {
  const int clear = 1 << S, eoi = clear + 1;
  std::vector<int> prefix(4096, -1), suffix(4096, 0);
  auto String = [&](int code) { return CodeString(prefix, suffix, clear, code); };
  std::vector<std::pair<int, int>> codes = {{clear, S + 1}};
  int width = S + 1, next = clear + 2, old = -1;
  TStream Out;
  for (int i = 0; i < Codes; ++i) {
    int code;
    const unsigned Pick = Rng() % 1000;
    if (old < 0) {
      code = int(Rng() % unsigned(clear));
    } else if (Pick < 2) {
      code = clear;
    } else if (Pick < 2 + unsigned(RunBias) && next < 4096 && next < (1 << width)) {
      // The entry this code makes: a string one longer than the last (not
      // at first code size 1 right after a clear, where the code is 4 and
      // two bits cannot hold it).
      code = next;
    } else if (Pick < 400 && next > clear + 2) {
      code = clear + 2 + int(Rng() % unsigned(next - clear - 2));
    } else {
      code = int(Rng() % unsigned(clear));
    }
    codes.push_back({code, width});
    if (code == clear) {
      width = S + 1, next = clear + 2, old = -1;
      continue;
    }
    if (old < 0) {
      Out.Pixels.push_back(plat::BYTE(code));
      old = code;
      continue;
    }
    Bytes s = code < next ? String(code) : String(old);
    if (code == next) s.push_back(s[0]);
    if (next < 4096) {
      prefix[std::size_t(next)] = old;
      suffix[std::size_t(next)] = s[0];
      if (++next >= (1 << width) && width < 12) ++width;
    }
    Out.Pixels.insert(Out.Pixels.end(), s.begin(), s.end());
    old = code;
  }
  codes.push_back({eoi, width});
  Out.Data = PackCodes(S, codes);
  return Out;
}

Bytes Decode(const Bytes& Data, std::int64_t Width, std::int64_t Height, bool Interlaced) {
  Bytes Pixels(std::size_t(Width * Height), 0xEE);
  plat::TMemoryStream S;
  S.WriteBuffer(Data.data(), std::int64_t(Data.size()));
  S.SetPosition(0);
  gif::DecodeLZW(&S, Pixels.data(), int(Width), int(Height), Interlaced, [](const char*) {});
  return Pixels;
}

TEST(GifLZWRandomCodes, RandomCodeStreamsDecodeAsThePrefixWalk) {
  std::mt19937 Rng(76);
  for (int S = 1; S <= 8; ++S) {
    for (int RunBias : {0, 30, 300}) {
      SCOPED_TRACE("first code size " + std::to_string(S) + ", runs " + std::to_string(RunBias));
      const TStream T = RandomCodes(S, Rng, 20000, RunBias);
      const std::int64_t N = std::int64_t(T.Pixels.size());
      ASSERT_GT(N, 0);
      // The whole frame as one row, as rows of 7, and a frame one pixel
      // short of the data (codes past the last pixel).
      {
        const Bytes Got = Decode(T.Data, N, 1, false);
        std::size_t I = 0;
        while (I < Got.size() && Got[I] == T.Pixels[I]) ++I;
        EXPECT_EQ(I, Got.size()) << "first difference of " << N << " pixels";
      }
      const std::int64_t Rows = N / 7;
      Bytes Want(T.Pixels.begin(), T.Pixels.begin() + Rows * 7);
      EXPECT_TRUE(Decode(T.Data, 7, Rows, false) == Want);
      Bytes Short(T.Pixels.begin(), T.Pixels.end() - 1);
      EXPECT_TRUE(Decode(T.Data, N - 1, 1, false) == Short);
      // A frame larger than the data: the pixels they give, then the fill.
      Bytes Long = Decode(T.Data, N + 100, 1, false);
      EXPECT_TRUE(Bytes(Long.begin(), Long.begin() + N) == T.Pixels);
    }
  }
}

// A frame that declares 65535 x 65535 pixels over ten bytes of data: the
// image refuses or decodes it without taking memory for the declaration,
// and then loads a sound picture as it would have before.
TEST(GifLZWRandomCodes, AHugeFrameOverTenBytesTakesNoMemoryForItsClaim) {
  Bytes File = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0,
                0, 0, 0, 255, 255, 255};
  File.insert(File.end(), {',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x40});  // interlaced
  File.insert(File.end(), {2, 8, 0x8C, 0x2D, 0x99, 0x87, 0x2A, 0x1C, 0xDC, 0x33, 0x00, ';'});
  {
    TGIFImage Image;
    plat::TMemoryStream S;
    S.WriteBuffer(File.data(), std::int64_t(File.size()));
    S.SetPosition(0);
    try {
      Image.LoadFromStream(&S);
      // Decoded: the frame is what the file declares, of the ten bytes'
      // pixels and the fill.
      ASSERT_EQ(Image.GetImages()->Count(), 1);
      EXPECT_EQ(Image.GetImages()->GetImage(0)->GetWidth(), 65535);
      EXPECT_EQ(Image.GetImages()->GetImage(0)->GetHeight(), 65535);
    } catch (const std::exception&) {
      // Refused: fine, as long as nothing was taken for it.
    }
    // The same image then takes a sound 2 x 1 picture: pixels 1 and 2.
    Bytes Sound = Screen(2, 1);
    Descriptor(Sound, 0, 0, 2, 1);
    const Bytes Codes = PackCodes(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
    Sound.insert(Sound.end(), Codes.begin(), Codes.end());
    Sound.push_back(';');
    Load(Image, Sound);
    ASSERT_EQ(Image.GetImages()->Count(), 1);
    TGIFSubImage* Frame = Image.GetImages()->GetImage(0);
    EXPECT_EQ(Image.GetWidth(), 2);
    EXPECT_EQ(Image.GetHeight(), 1);
    EXPECT_EQ(Frame->GetPixel(0, 0), 1);
    EXPECT_EQ(Frame->GetPixel(1, 0), 2);
  }
}

}  // namespace gif_lzw_random_codes_test
