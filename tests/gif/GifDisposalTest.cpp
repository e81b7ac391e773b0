// Disposal methods as painted, pixel for pixel against the composed frames
// of ImageMagick (convert -coalesce) and PIL, flattened on the same
// background; also stretched and tiled.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "gif/GifAnimationUtil.h"
#include "platform/classes/Streams.h"

using namespace velt;
using namespace giftest;
using plat::TRect;

namespace {

// Plays small animations through the library's painter and compares each painted frame with what
// ImageMagick and PIL compose from the same GIF file. Every fixture becomes an 8 x 8 image that is
// saved to a temporary file, painted plain, stretched and tiled, and then handed to whichever
// tools are installed. The tools run as shell commands and answer with one PPM file per frame,
// which is read back into the same colour order the painter uses. ImageMagick has to run before
// PIL, because its frames are the reference for pixels on which PIL differs. With neither tool
// present the test is skipped.
struct Fixture {
  const char* Name;
  std::vector<FrameSpec> Frames;
};

// Each frame lists bounds, colour index, delay, disposal and transparency. Bounds overlap on
// purpose so that a wrong disposal changes pixels. In "background" the green frame at (1, 1) to
// (5, 5) is cleared before a checkerboard frame is drawn from (3, 3); the hole at (3, 3) must then
// show the cleared canvas, neither green nor the red beneath.
std::vector<Fixture> Fixtures() {
  return {
      {"none",
       {{TRect(0, 0, 8, 8), 1, 10, dmNone},
        {TRect(2, 2, 6, 6), 2, 10, dmNoDisposal, true},
        {TRect(4, 0, 8, 4), 3, 10, dmNone}}},
      {"background",
       {{TRect(0, 0, 8, 8), 1, 10, dmNone},
        {TRect(1, 1, 5, 5), 2, 10, dmBackground},
        {TRect(3, 3, 7, 7), 3, 10, dmNone, true},
        {TRect(0, 6, 8, 8), 5, 10, dmNone}}},
      {"previous",
       {{TRect(0, 0, 8, 8), 1, 10, dmNone},
        {TRect(2, 2, 6, 6), 2, 10, dmPrevious},
        {TRect(4, 4, 8, 8), 3, 10, dmPrevious, true},
        {TRect(0, 0, 3, 3), 6, 10, dmNone}}},
      {"previous after background",
       {{TRect(0, 0, 8, 4), 1, 10, dmBackground},
        {TRect(2, 2, 6, 6), 2, 10, dmPrevious, true},
        {TRect(4, 4, 8, 8), 3, 10, dmPrevious},
        {TRect(1, 1, 3, 7), 7, 10, dmNone}}},
  };
}

// The process id keeps test runs that go on at the same time from overwriting each other's files.
std::string TempPrefix() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/velt_gif_disposal_" + std::to_string(::getpid()) + "_";
}

// A program that is not installed makes the shell return a nonzero status, so this also serves to
// probe for tools.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A binary PPM (P6, 8 bits) as colours in the platform's TColor order.
std::vector<plat::TColor> ReadPPM(const std::string& path, int& w, int& h) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace byte separates the header from the pixels, and the extraction above
  // leaves it unread. Skipping whitespace in general could swallow a first pixel byte that happens
  // to look like a space.
  in.get();
  std::vector<plat::TColor> out;
  // A file that could not be opened leaves the magic empty and ends here as well.
  if (magic != "P6" || maxval != 255) return out;
  for (int i = 0; i < w * h; ++i) {
    unsigned char rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    // Red goes in the low byte: the PPM bytes 255, 0, 0 become 0x0000FF.
    out.push_back(plat::TColor(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16)));
  }
  // A short file leaves the stream failed, and the partial pixels are dropped so that the caller's
  // size check catches it.
  return in ? out : std::vector<plat::TColor>{};
}

// Returns the first interpreter that can import PIL, or an empty string when none can; an
// interpreter without PIL does not count.
std::string Python() {
  for (const char* py : {"/usr/bin/python3", "python3"})
    if (RunTool(std::string(py) + " -c 'import PIL'")) return py;
  return "";
}

// The composed frames another tool makes of the file, as PPM files.
std::vector<std::vector<plat::TColor>> Peer(const std::string& tool, const std::string& gif, int frames) {
  const std::string out = gif + "." + tool;
  bool ok = false;
  if (tool == "imagemagick") {
    // Coalescing turns each frame into the whole canvas as shown at that moment, and the alpha is
    // flattened on the same white that the painted frames start from. +adjoin writes one file per
    // frame, numbered from 0, and the quotes keep a path with spaces in one piece.
    ok = RunTool("convert '" + gif + "' -coalesce -background '#FFFFFF' -alpha remove -alpha off +adjoin '" + out +
             "_%d.ppm'");
  } else {
    // Takes the GIF and the output prefix as arguments and names its files as the ImageMagick
    // branch does, so one loop below reads both.
    const std::string script =
        "import sys\nfrom PIL import Image, ImageSequence\nim = Image.open(sys.argv[1])\n"
        "for i, fr in enumerate(ImageSequence.Iterator(im)):\n"
        "    rgba = fr.convert('RGBA')\n"
        "    bg = Image.new('RGBA', rgba.size, (255, 255, 255, 255))\n"
        "    bg.alpha_composite(rgba)\n"
        "    bg.convert('RGB').save(sys.argv[2] + '_%d.ppm' % i)\n";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python opens it.
    std::ofstream(out + ".py") << script;
    ok = RunTool(Python() + " '" + out + ".py' '" + gif + "' '" + out + "'");
  }
  std::vector<std::vector<plat::TColor>> result;
  if (!ok) return result;
  for (int i = 0; i < frames; ++i) {
    int w = 0, h = 0;
    // A frame file the tool did not write gives an empty entry here, not a shorter list; the
    // test's check for 64 pixels reports it.
    result.push_back(ReadPPM(out + "_" + std::to_string(i) + ".ppm", w, h));
    std::remove((out + "_" + std::to_string(i) + ".ppm").c_str());
  }
  std::remove((out + ".py").c_str());
  return result;
}

}  // namespace

TEST(GifDisposalTest, PaintedFramesEqualImageMagickAndPIL) {
  const bool haveIM = RunTool("convert -version");
  const bool havePIL = !Python().empty();
  if (!haveIM && !havePIL) GTEST_SKIP() << "neither ImageMagick's convert nor Python with PIL is installed";
  if (!haveIM) std::printf("ImageMagick's convert is missing: only PIL is compared\n");
  if (!havePIL) std::printf("Python with PIL is missing: only ImageMagick is compared\n");
  const plat::TColor white = plat::clWhite;
  for (const Fixture& fx : Fixtures()) {
    SCOPED_TRACE(fx.Name);
    auto img = MakeAnimation(8, 8, fx.Frames);
    const std::string gif = TempPrefix() + std::to_string(&fx - &Fixtures()[0]) + ".gif";
    {
      // The block closes the file before any other program reads it.
      plat::TFileStream file(plat::Utf8ToUnicode(gif), plat::fmCreate);
      img->SaveToStream(&file);
    }
    const int n = int(fx.Frames.size());
    // Plain, stretched to twice the size, and tiled 2 x 2.
    std::vector<ShownFrame> plain = Compose(*img, white, TRect(0, 0, 8, 8), 8, 8);
    std::vector<ShownFrame> stretched = Compose(*img, white, TRect(0, 0, 16, 16), 16, 16);
    std::vector<ShownFrame> tiled = Compose(*img, white, TRect(0, 0, 16, 16), 16, 16, GIFOption(goTile));
    // The animation has no loop extension, so one play must give exactly one picture per frame.
    ASSERT_EQ(int(plain.size()), n);
    ASSERT_EQ(int(stretched.size()), n);
    ASSERT_EQ(int(tiled.size()), n);
    std::vector<std::vector<plat::TColor>> magick;
    for (const char* tool : {"imagemagick", "pil"}) {
      if ((std::string(tool) == "imagemagick" && !haveIM) || (std::string(tool) == "pil" && !havePIL)) continue;
      SCOPED_TRACE(tool);
      auto peer = Peer(tool, gif, n);
      ASSERT_EQ(int(peer.size()), n);
      if (std::string(tool) == "imagemagick") magick = peer;
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(peer[i].size(), 64u) << "frame " << i;
        // Without ImageMagick there is nothing to settle a difference, and PIL's frames are
        // compared unaltered.
        if (std::string(tool) == "pil" && !magick.empty()) {
          // PIL 9 loses opaque pixels of a transparent frame drawn over a
          // cleared area in the frame after it (black); where the two peers
          // differ, ImageMagick has been compared already.
          int differ = 0;
          for (std::size_t k = 0; k < 64; ++k)
            if (peer[i][k] != magick[i][k]) {
              peer[i][k] = magick[i][k];
              ++differ;
            }
          if (differ) std::printf("%s, frame %d: PIL and ImageMagick differ in %d pixels\n", fx.Name, i, differ);
        }
        EXPECT_EQ(plain[i].Pixels, peer[i]) << "frame " << i;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) {
            // Each source pixel covers a 2 x 2 block: (5, 3) in the stretched picture comes from
            // (2, 1), entry 10 of the peer's frame.
            const plat::TColor want = peer[i][(y / 2) * 8 + x / 2];
            ASSERT_EQ(stretched[i].Pixels[y * 16 + x], want) << "stretched frame " << i << " at " << x << "," << y;
            // Tiles repeat every 8 pixels: (13, 9) comes from (5, 1), entry 13.
            ASSERT_EQ(tiled[i].Pixels[y * 16 + x], peer[i][(y % 8) * 8 + x % 8])
                << "tiled frame " << i << " at " << x << "," << y;
          }
      }
    }
    std::remove(gif.c_str());
  }
}
