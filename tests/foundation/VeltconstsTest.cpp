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
  // The texts the screens show, punctuation included: ASCII or full-width
  // colon, access key or none, "..." or none, embedded spaces.
  struct {
    const char16_t* name;
    const char* text;
  } cases[] = {
      // Message boxes
      {u"SErrorCaption", "提示"},
      {u"SFileAlreadyExist", "文件 “%s”已经存在，是否要覆盖它？"},
      {u"SDuplicateColumnName", "名为 %s 的列已经存在"},
      {u"SNeedIdentMergeCell", "此操作需要合并单元格具有相同大小。"},
      // Filters
      {u"SFilterTop10", "(前 10 个...)"},
      {u"SCustomFilterShowCaption", "显示行:"},
      {u"SCustomFilterAnd", "与(&A)"},
      // Designer window: menus, hints, labels
      {u"SDesignFormCaption", "表格设计器"},
      {u"SOpenMenu", "打开(&O)..."},
      {u"SSaveASMenu", "另存为(&B)..."},
      {u"SPrintSetting", "页面设置(&T)..."},
      {u"SPrintMenu", "打印(&P)"},
      {u"SCutMenu", "剪切(&X)"},
      {u"SDeleteOleMenu", "删除 Ole 对象(&B)"},
      {u"SAppendRowMenu", "添加行"},
      {u"SInsertOleMenu", "插入Ole对象(&O)..."},
      {u"SCellStyleMenu", "单元格格式..."},
      {u"SGetGridSizeFromPrinterMenu", "获取打印机纸张"},
      {u"SViewInspectorMenu", "属性编辑器(&O)"},
      {u"SExportHint", "导出到Excel"},
      {u"SOkHint", "应用修改"},
      {u"SCancelHint", "退出"},
      {u"SAppendColHint", "在尾部添加列"},
      {u"SRowHeightLabel", "行高："},
      {u"SColWidthLabel", "列宽："},
      {u"SInspectorCaption", "属性编辑器"},
      // Small dialogs
      {u"SInsertCountDlgCaption2", "添加多行"},
      {u"SInsertCountDlgLabelCaption2", "输入列数："},
      {u"STableRCCaption", "表格行列设置"},
      {u"STableRCRowsLabel", "行数(&R)："},
      {u"SStringsLoad", "打开..."},
      {u"SSingleLine", "行"},
      {u"SMultipleLines", "行"},
      {u"SPicEditor", "图像编辑器"},
      {u"SSavePictureTitle", "保存图像为"},
      // Preview, print and progress dialogs
      {u"SPageNo", "页 %d/%d "},
      {u"SPageHeight", "全页"},
      {u"SZoomCaption", "缩放"},
      {u"SZoomFlagHint", "放大镜"},
      {u"SExitHint", "退出"},
      {u"SNumbers", "范围："},
      {u"SNumberOfCopies", "打印份数："},
      {u"SNumbersExample", "输入页号或页范围, 逗号分隔.例如:1,3,5-12"},
      {u"SPrintAllPages", "全部页"},
      {u"SCollate", "整理"},
      {u"SPrintingReport", "正在打印报表："},
      // Rich-edit context menu
      {u"SUndoMenuCaption", "撤销(&U)"},
      {u"SSuperscriptMenuCaption", "上标(&R)"},
      {u"SSubscriptMenuCaption", "下标(&W)"},
      {u"SLoadFromFileMenuCaption", "从文件装载(&L)..."},
      {u"SSaveToFileMenuCaption", "保存到文件(&S)..."},
      // Cell-format dialog
      {u"SColumnStyleCaption", "表格列格式"},
      {u"SClassTypeLabel", "分类(&C):"},
      {u"SClass_NegFloat", "负浮点数"},
      {u"SUseThousandSept", "使用千位分隔符(,)"},
      {u"SDigitsLabel", "小数位数:"},
      {u"STrimZero", "自动去掉小数点后面的0"},
      {u"SVerticalText", "垂直输出"},
      {u"SGraphControlLabel", "图像控制"},
      {u"SFontBoldItalicStyle", "加粗 倾斜"},
      {u"SFontCharset", "字符集:"},
      {u"SLineLabel", "边线"},
      {u"SCellBackColorLabel", "单元格底纹"},
      {u"SCellTypeTabSheet", "输入格式"},
      {u"SCellType_RichEdit", "RTF编辑框"},
      {u"SSpinButton_Increment", "步长:"},
      {u"SDirectInput", "可直接输入(仅针对组合框类单元格)"},
      {u"SCustomColorHint", "自定义"},
      // Size feedback
      {u"SWidthLabel", "宽度: "},
      {u"SHeightLabel", "高度: "},
  };
  for (auto& c : cases)
    EXPECT_EQ(LoadVeltString(c.name), U(c.text)) << Utf8(c.name);
  EXPECT_EQ(SOK(), U("确定"));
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
    // An access key is one Latin capital in "(&X)", after the text and
    // before any "..." or colon.
    auto amp = text.find(u"(&");
    if (amp != std::u16string_view::npos) {
      ASSERT_GE(text.size(), amp + 4) << Utf8(name);
      EXPECT_TRUE(text[amp + 2] >= u'A' && text[amp + 2] <= u'Z') << Utf8(name);
      EXPECT_EQ(text[amp + 3], u')') << Utf8(name);
      std::u16string_view rest = text.substr(amp + 4);
      EXPECT_TRUE(rest.empty() || rest == u"..." || rest == u":" || rest == u"：") << Utf8(name);
    }
    if (EndsWith(name, u"MenuCaption")) {
      EXPECT_NE(amp, std::u16string_view::npos) << Utf8(name);
    }
  }
  EXPECT_EQ(fontPairs, 12);
}
