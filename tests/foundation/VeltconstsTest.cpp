/*
 * Checks the table of user interface texts, which can be reached by walking VeltStringTable, by
 * name through LoadVeltString, or through a function per text such as SOK. The tests first make
 * sure that these ways agree and that names are unique, then compare chosen texts word for word.
 * The last ones test the form of the texts: lists split at semicolons, a placeholder that can be
 * filled in, and conventions picked out by the ending of an entry's name. A new or renamed entry
 * can therefore fail here without being mentioned by name.
 */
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

// Cuts at each separator and keeps empty parts, so "a;;b" gives three parts and an empty text
// gives one empty part.
std::vector<UnicodeString> Split(const UnicodeString& s, char16_t sep) {
  std::vector<UnicodeString> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    // With no separator left, p is npos and the length p - start is still at least what remains,
    // so substr takes the rest as the last part. The start can equal the size after a trailing
    // separator, which substr accepts.
    parts.push_back(s.substr(start, p - start));
    if (p == UnicodeString::npos)
      return parts;
    start = p + 1;
  }
}

// The sizes are compared first because the subtraction is unsigned: a text shorter than the tail
// would wrap to a huge offset and make substr throw.
bool EndsWith(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Failure messages are narrow streams, so UTF-16 names are converted before being printed.
std::string Utf8(std::u16string_view s) { return plat::UnicodeToUtf8(s); }

}  // namespace

TEST(VeltconstsTest, TableHas288UniqueEntriesAndLookupByNameAgrees) {
  auto table = VeltStringTable();
  // Adding or removing an entry means changing this number and the one in the test's name.
  EXPECT_EQ(table.size(), 288u);
  std::set<std::u16string_view> names;
  for (const auto& e : table) {
    // The set refuses a name it already holds, and second is then false. The message names the
    // duplicate.
    EXPECT_TRUE(names.insert(e.Name).second) << Utf8(e.Name);
    EXPECT_EQ(e.Name[0], u'S');
    EXPECT_FALSE(std::u16string_view(e.Text).empty()) << Utf8(e.Name);
    EXPECT_EQ(LoadVeltString(e.Name), e.Text);
  }
  EXPECT_EQ(LoadVeltString(u"SOK"), SOK());
  // An unknown name, the empty one included, raises instead of yielding an empty text, so a
  // misspelt name cannot pass unnoticed.
  EXPECT_THROW(LoadVeltString(u"SNoSuchText"), plat::EListError);
  EXPECT_THROW(LoadVeltString(u""), plat::EListError);
}

TEST(VeltconstsTest, QuotedTextsAreExact) {
  // The texts that code and users rely on word for word, punctuation
  // included: ASCII or full-width colon, access key, "...", embedded and
  // trailing spaces.
  struct {
    // Names are UTF-16 as the lookup takes them, while texts are UTF-8 literals that U converts
    // before the comparison.
    const char16_t* name;
    const char* text;
  } cases[] = {
      {u"SErrorCaption", "提示"},
      {u"SNeedSelectACell", "必须选择一个或多个单元格"},
      {u"SNeedSelectAColumn", "必须选择一个列"},
      {u"SFileAlreadyExist", "文件 “%s”已经存在，是否要覆盖它？"},
      {u"SSaveWarning", "是否保存所做的修改？"},
      {u"SApplyWarning", "是否应用所做的修改？"},
      {u"SClearContentTip", "该设置将会清空表格的内容，还要继续吗？"},
      {u"SInvalidFileName", "无效的文件名 - %s"},
      {u"SEmptyContainer", "不能在空的OLE对象上执行该操作"},
      {u"SDuplicateCellName", "名为 %s 的单元格已经存在"},
      {u"SDuplicateOleName", "名为 %s 的组件已经存在"},
      {u"SDuplicateColumnName", "名为 %s 的列已经存在"},
      {u"SInvalidDataType", "无效的数据格式"},
      {u"SCircularReference", "循环引用"},
      {u"SNeedIdentMergeCell", "此操作需要合并单元格具有相同大小。"},
      {u"SDataSetUnidirectional", "不可以在单向数据集上操作"},
      {u"SLinkDataError", "连接数据库时不可以加载数据。"},
      {u"SDeleteRecordQuestion", "确定要删除这行数据？"},
      {u"SPrintableAreaSmall", "可打印区域太小"},
      {u"SNoPrinter", "目前没有安装打印机"},
      {u"SFilterAll", "(全部)"},
      {u"SFilterTop10", "(前 10 个...)"},
      {u"SFilterCustom", "(自定义...)"},
      {u"SFilterEmpty", "(空白)"},
      {u"SFilterNoEmpty", "(非空白)"},
      {u"STop10FilterDlgCaption", "自动筛选前 10 个"},
      {u"STop10FilterShowCaption", "显示"},
      {u"STop10FilterRanges", "最大;最小"},
      {u"STop10FilterOptions", "项;百分比"},
      {u"SCustomFilterDlgCaption", "自定义自动筛选方式"},
      {u"SCustomFilterShowCaption", "显示行:"},
      {u"SCustomFilterCondition", "等于;不等于;大于;大于或等于;小于;小于或等于;始于;并非起始于;止于;并非结束于;包含;不包含"},
      {u"SCustomFilterNumber", "按数值匹配"},
      {u"SCustomFilterAnd", "与(&A)"},
      {u"SCustomFilterOr", "或(&O)"},
      {u"SOK", "确定"},
      {u"SCancel", "取消"},
      {u"SHelp", "帮助"},
      {u"SPageNo", "页 %d/%d "},
      {u"SNumbersExample", "输入页号或页范围, 逗号分隔.例如:1,3,5-12"},
      {u"SPrepareReport", "正在准备报表"},
      {u"SPrintingReport", "正在打印报表："},
      {u"SWidthLabel", "宽度: "},
      {u"SHeightLabel", "高度: "},
      {u"SPixelLabel", "像素"},
      {u"SMillimeterLabel", "毫米"},
      {u"SInchLabel", "英寸"},
      {u"SRowHeightLabel", "行高："},
      {u"SColWidthLabel", "列宽："},
      {u"SOpenMenu", "打开(&O)..."},
      {u"SSingleLine", "行"},
      {u"SMultipleLines", "行"},
  };
  // A name missing from the table makes LoadVeltString throw, which ends the test at that case; a
  // differing text is reported and the loop goes on.
  for (auto& c : cases)
    EXPECT_EQ(LoadVeltString(c.name), U(c.text)) << Utf8(c.name);
  EXPECT_EQ(SOK(), U("确定"));
}

TEST(VeltconstsTest, DropDownListsSplitIntoTheirChoices) {
  auto conditions = Split(SCustomFilterCondition(), u';');
  // A semicolon lost or added in the text changes this count. The check stops the test, because
  // the lines below index up to 11.
  ASSERT_EQ(conditions.size(), 12u);
  EXPECT_EQ(conditions[0], U("等于"));
  // An entry from the middle and the last one are compared too, so choices that have changed
  // places there are noticed although the count still fits.
  EXPECT_EQ(conditions[7], U("并非起始于"));
  EXPECT_EQ(conditions[11], U("不包含"));
  EXPECT_EQ(Split(STop10FilterRanges(), u';'), (std::vector<UnicodeString>{U("最大"), U("最小")}));
  EXPECT_EQ(Split(STop10FilterOptions(), u';'), (std::vector<UnicodeString>{U("项"), U("百分比")}));
}

TEST(VeltconstsTest, NamePlaceholderSitsBetweenTheTwoSpaces) {
  UnicodeString s = SDuplicateCellName();
  auto p = s.find(u"%s");
  // Without a placeholder the replace below would get npos as its position and throw, so the test
  // stops here.
  ASSERT_NE(p, UnicodeString::npos);
  // Replaces the two characters of "%s" in place and leaves the spaces on either side, so the name
  // stands apart from the Chinese text.
  EXPECT_EQ(s.replace(p, 2, u"Total"), U("名为 Total 的单元格已经存在"));
}

TEST(VeltconstsTest, TextsFollowTheTableConventions) {
  int fontPairs = 0;
  for (const auto& e : VeltStringTable()) {
    std::u16string_view name = e.Name, text = e.Text;
    // SFontName itself ends in "FontName" and would otherwise be counted and checked as the font
    // of a dialog.
    bool dialogFont = name != u"SFontName" && name != u"SFontSize";
    if (dialogFont && EndsWith(name, u"FontName")) {
      ++fontPairs;
      // These two entries must say Tahoma with size 8; the other dialog fonts must say 宋体 with
      // size 9.
      bool tahoma = name == u"SInspectorFormFontName" || name == u"SStringsFormFontName";
      EXPECT_EQ(text, tahoma ? u"Tahoma" : U("宋体")) << Utf8(name);
      // Drops the four letters of "Name" and adds "Size", so SInspectorFormFontName leads to
      // SInspectorFormFontSize. A font name without its size entry makes the lookup below throw.
      UnicodeString sizeName = UnicodeString(name.substr(0, name.size() - 4)) + u"Size";
      EXPECT_EQ(LoadVeltString(sizeName), tahoma ? u"8" : u"9") << Utf8(name);
    }
    // Hints carry neither an access key nor the dots that mark a dialog, unlike the menu texts
    // checked further down.
    if (EndsWith(name, u"Hint")) {
      EXPECT_EQ(text.find(u'&'), std::u16string_view::npos) << Utf8(name);
      EXPECT_FALSE(EndsWith(text, u"...")) << Utf8(name);
    }
    // An access key is one Latin capital in "(&X)", after the text and
    // before any "..." or colon.
    auto amp = text.find(u"(&");
    if (amp != std::u16string_view::npos) {
      // Makes sure that the letter, the bracket and the start of the rest exist before they are
      // read. In "打开(&O)..." amp is 2, the letter is at 4, the bracket at 5, and the rest from 6
      // is "...". A failure here leaves the whole test, so later entries go unchecked.
      ASSERT_GE(text.size(), amp + 4) << Utf8(name);
      EXPECT_TRUE(text[amp + 2] >= u'A' && text[amp + 2] <= u'Z') << Utf8(name);
      EXPECT_EQ(text[amp + 3], u')') << Utf8(name);
      std::u16string_view rest = text.substr(amp + 4);
      // Both the ASCII and the full-width colon are accepted after the key.
      EXPECT_TRUE(rest.empty() || rest == u"..." || rest == u":" || rest == u"：") << Utf8(name);
    }
    // Every menu entry has its access key.
    if (EndsWith(name, u"Menu") || EndsWith(name, u"MenuCaption")) {
      // Here amp is npos when the text holds no "(&", so a menu entry without a key fails, while
      // other entries may go without one.
      EXPECT_NE(amp, std::u16string_view::npos) << Utf8(name);
    }
  }
  // Guards the loop itself: a font entry renamed so that it no longer ends in "FontName" would
  // quietly escape the checks above, but it lowers this count.
  EXPECT_EQ(fontPairs, 12);
  // Entries that open a dialog say so with "...": the insert-count dialog's
  // four, for example.
  for (auto opens : {SInsertRowsMenu(), SAppendRowsMenu(), SInsertColsMenu(), SAppendColsMenu(), SOpenMenu()})
    EXPECT_TRUE(EndsWith(opens, u"...")) << Utf8(opens);
}
