// Pandoc as an outside reader and writer of RTF.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/richedit/RichStream.h"

using namespace plat;

namespace {

// The shell returns non-zero when it cannot find pandoc, so on such a machine the tests skip
// instead of failing.
bool HavePandoc() { return std::system("pandoc --version >/dev/null 2>&1") == 0; }

// The process id keeps test processes that run side by side apart. Within one process a name gives
// the same path again, so calls to RunPandoc have to follow one another.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "rich_" + std::to_string(::getpid()) + "_" + name;
}

std::string RunPandoc(const std::string& args, const std::string& input, const char* inName) {
  std::string in = TempPath(inName), out = TempPath("out.txt");
  // The unnamed stream closes at the end of this statement, so the whole input is on disk before
  // pandoc starts.
  std::ofstream(in, std::ios::binary) << input;
  std::string cmd = "pandoc " + args + " '" + in + "' -o '" + out + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return "<pandoc failed>";
  std::ifstream f(out, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::remove(in.c_str());
  std::remove(out.c_str());
  return ss.str();
}

}  // namespace

TEST(RichPandoc, RtfWrittenByPandocLoadsWithTextAndFormats) {
  if (!HavePandoc()) GTEST_SKIP() << "pandoc is not installed";
  // -s asks pandoc for a whole document; without it the output is a fragment with no RTF header.
  std::string rtf = RunPandoc("-s -f markdown -t rtf", "Hello **bold** and *italic*\n\nSecond paragraph 中文\n", "in.md");
  RichDocument d;
  ASSERT_TRUE(ReadRtf(rtf, d, RichCharFormat())) << rtf;
  EXPECT_EQ(d.WholeText(), u"Hello bold and italic\rSecond paragraph 中文");
  EXPECT_EQ(d.ParaCount(), 2);
  // In the loaded text "bold" takes places 6 to 9 and "italic" 15 to 20, so 7 and 16 lie inside
  // them and 3 in the plain "Hello".
  EXPECT_TRUE(d.CharFormatAt(7).Effects & CFE_BOLD);
  EXPECT_FALSE(d.CharFormatAt(7).Effects & CFE_ITALIC);
  EXPECT_TRUE(d.CharFormatAt(16).Effects & CFE_ITALIC);
  EXPECT_FALSE(d.CharFormatAt(3).Effects & (CFE_BOLD | CFE_ITALIC));
  EXPECT_EQ(d.CharFormatAt(0).Face, u"Helvetica");
}

TEST(RichPandoc, RtfWeWriteIsReadByPandocAsOurText) {
  if (!HavePandoc()) GTEST_SKIP() << "pandoc is not installed";
  RichDocument d;
  d.ReplaceText(0, 0, u"First paragraph with braces {x} and a back\\slash.\rSecond 中文 paragraph.", RichCharFormat());
  CHARFORMAT2W cf;
  cf.dwMask = CFM_BOLD | CFM_COLOR | CFM_SIZE;
  cf.dwEffects = CFE_BOLD;
  cf.crTextColor = RGB(255, 0, 0);
  cf.yHeight = 360;
  d.SetCharFormat(0, 5, cf);
  // --wrap=none stops pandoc from breaking lines itself; the \r between the paragraphs comes out
  // as a blank line.
  std::string text = RunPandoc("-f rtf -t plain --wrap=none", WriteRtf(d, 0, d.GetLength()), "in.rtf");
  EXPECT_EQ(text, "First paragraph with braces {x} and a back\\slash.\n\nSecond 中文 paragraph.\n");
  std::string md = RunPandoc("-f rtf -t markdown --wrap=none", WriteRtf(d, 0, d.GetLength()), "in2.rtf");
  EXPECT_NE(md.find("**First**"), std::string::npos) << md;
}
