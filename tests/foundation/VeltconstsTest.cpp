#include "foundation/Veltconsts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/system/Exceptions.h"

using namespace velt;
using plat::U;
using plat::UnicodeString;

namespace {

std::vector<UnicodeString> Split(const UnicodeString& s, char16_t sep) {
  std::vector<UnicodeString> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p - start));
    if (p == UnicodeString::npos)
      return parts;
    start = p + 1;
  }
}

bool EndsWith(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string Utf8(std::u16string_view s) { return plat::UnicodeToUtf8(s); }

}  // namespace

TEST(VeltconstsTest, TableHas283UniqueEntriesAndLookupByNameAgrees) {
  auto table = VeltStringTable();
  EXPECT_EQ(table.size(), 283u);
  std::set<std::u16string_view> names;
  for (const auto& e : table) {
    EXPECT_TRUE(names.insert(e.Name).second) << Utf8(e.Name);
    EXPECT_EQ(e.Name[0], u'S');
    EXPECT_FALSE(std::u16string_view(e.Text).empty()) << Utf8(e.Name);
    EXPECT_EQ(LoadVeltString(e.Name), e.Text);
  }
  EXPECT_EQ(LoadVeltString(u"SOK"), SOK());
  EXPECT_THROW(LoadVeltString(u"SNoSuchText"), plat::EListError);
  EXPECT_THROW(LoadVeltString(u""), plat::EListError);
}

TEST(VeltconstsTest, QuotedTextsAreExact) {
  struct {
    UnicodeString (*get)();
    const char* text;
  } cases[] = {
      {SErrorCaption, "提示"},
      {SFileAlreadyExist, "文件 “%s”已经存在，是否要覆盖它？"},
      {SDuplicateColumnName, "名为 %s 的列已经存在"},
      {SNeedIdentMergeCell, "此操作需要合并单元格具有相同大小。"},
      {SFilterTop10, "(前 10 个...)"},
      {SCustomFilterShowCaption, "显示行:"},
      {SCustomFilterAnd, "与(&A)"},
      {SOpenMenu, "打开(&O)..."},
      {SPageNo, "页 %d/%d "},
      {SNumbersExample, "输入页号或页范围, 逗号分隔.例如:1,3,5-12"},
      {SPrintingReport, "正在打印报表："},
      {SWidthLabel, "宽度: "},
      {SHeightLabel, "高度: "},
      {SRowHeightLabel, "行高："},
      {SColWidthLabel, "列宽："},
      {SSingleLine, "行"},
      {SMultipleLines, "行"},
  };
  for (auto& c : cases)
    EXPECT_EQ(c.get(), U(c.text)) << c.text;
}

TEST(VeltconstsTest, DropDownListsSplitIntoTheirChoices) {
  auto conditions = Split(SCustomFilterCondition(), u';');
  ASSERT_EQ(conditions.size(), 12u);
  EXPECT_EQ(conditions[0], U("等于"));
  EXPECT_EQ(conditions[7], U("并非起始于"));
  EXPECT_EQ(conditions[11], U("不包含"));
  EXPECT_EQ(Split(STop10FilterRanges(), u';'), (std::vector<UnicodeString>{U("最大"), U("最小")}));
  EXPECT_EQ(Split(STop10FilterOptions(), u';'), (std::vector<UnicodeString>{U("项"), U("百分比")}));
}

TEST(VeltconstsTest, NamePlaceholderSitsBetweenTheTwoSpaces) {
  UnicodeString s = SDuplicateCellName();
  auto p = s.find(u"%s");
  ASSERT_NE(p, UnicodeString::npos);
  EXPECT_EQ(s.replace(p, 2, u"Total"), U("名为 Total 的单元格已经存在"));
}

TEST(VeltconstsTest, TextsFollowTheTableConventions) {
  int fontPairs = 0;
  for (const auto& e : VeltStringTable()) {
    std::u16string_view name = e.Name, text = e.Text;
    bool dialogFont = name != u"SFontName" && name != u"SFontSize";
    if (dialogFont && EndsWith(name, u"FontName")) {
      ++fontPairs;
      bool tahoma = name == u"SInspectorFormFontName" || name == u"SStringsFormFontName";
      EXPECT_EQ(text, tahoma ? u"Tahoma" : U("宋体")) << Utf8(name);
      UnicodeString sizeName = UnicodeString(name.substr(0, name.size() - 4)) + u"Size";
      EXPECT_EQ(LoadVeltString(sizeName), tahoma ? u"8" : u"9") << Utf8(name);
    }
    if (EndsWith(name, u"Hint")) {
      EXPECT_EQ(text.find(u'&'), std::u16string_view::npos) << Utf8(name);
      EXPECT_FALSE(EndsWith(text, u"...")) << Utf8(name);
    }
    if (EndsWith(name, u"Menu") || EndsWith(name, u"MenuCaption")) {
      // Menu entries: Chinese text, then the access key in parentheses.
      auto amp = text.find(u"(&");
      ASSERT_NE(amp, std::u16string_view::npos) << Utf8(name);
      EXPECT_EQ(text[amp + 3], u')') << Utf8(name);
      EXPECT_TRUE(text[amp + 2] >= u'A' && text[amp + 2] <= u'Z') << Utf8(name);
    }
    if (EndsWith(name, u"Label") && name != u"SFrameLabel" && name != u"SLineLabel" && name != u"SPixelLabel" &&
        name != u"SMillimeterLabel" && name != u"SInchLabel") {
      EXPECT_TRUE(EndsWith(text, u":") || EndsWith(text, u"：") || EndsWith(text, u": ")) << Utf8(name);
    }
  }
  EXPECT_EQ(fontPairs, 12);
}
