/*
 * Keeps every name and its text in a single macro list, from which the declarations here and the
 * definitions and lookup array in Veltconsts.cpp are all generated, so the three cannot drift
 * apart. Code that knows an entry when it is compiled calls the function of that name, and a
 * misspelling then fails to compile. Code that has the name only at run time passes it to
 * LoadVeltString, where a misspelling shows up as an exception. Both ways start from the same
 * literal and give equal texts. To add, rename or drop an entry, only its line in the list has to
 * change, along with its callers.
 */
#pragma once
// The library's user-interface texts: message-box captions and messages,
// menu entries, tool-bar hints, dialog captions and labels, the items of
// drop-down lists (one text, items separated by ";"), and the font name and
// size of each dialog built or restyled in code. Each entry is read by name
// at the moment of use: SOK() yields "确定".
//
// Conventions: an access key is written "(&X)" after the text, and most menu
// entries that open a dialog end with "..."; tool-bar hints carry neither;
// labels in front of a field end with a colon (":" or "："), group captions do
// not; format placeholders are "%s" and "%d"; every ...FontSize entry is a
// decimal point size.

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/system/UString.h"

// The whole table, in one place: X(Name, Text) for each entry.
#define VELT_STRING_TABLE(X) \
  /* Message-box caption and messages */ \
  X(SErrorCaption, u"提示") \
  X(SNeedSelectACell, u"必须选择一个或多个单元格") \
  X(SNeedSelectAColumn, u"必须选择一个列") \
  X(SFileAlreadyExist, u"文件 “%s”已经存在，是否要覆盖它？") \
  X(SSaveWarning, u"是否保存所做的修改？") \
  X(SApplyWarning, u"是否应用所做的修改？") \
  X(SApplyFailed, u"无法应用所做的修改，设计器保持打开：%s") \
  X(SValueOutOfRange, u"%s 超出了允许的范围（%s 到 %s）") \
  X(SGridTooLarge, u"表格不能超过 %s 行、%s 列，行数与列数之积不能超过 %s") \
  X(SClearContentTip, u"该设置将会清空表格的内容，还要继续吗？") \
  X(SInvalidFileName, u"无效的文件名 - %s") \
  X(SEmptyContainer, u"不能在空的OLE对象上执行该操作") \
  X(SDuplicateCellName, u"名为 %s 的单元格已经存在") \
  X(SDuplicateOleName, u"名为 %s 的组件已经存在") \
  X(SDuplicateColumnName, u"名为 %s 的列已经存在") \
  X(SInvalidDataType, u"无效的数据格式") \
  X(SCircularReference, u"循环引用") \
  X(SNeedIdentMergeCell, u"此操作需要合并单元格具有相同大小。") \
  X(SDataSetUnidirectional, u"不可以在单向数据集上操作") \
  X(SLinkDataError, u"连接数据库时不可以加载数据。") \
  X(SDeleteRecordQuestion, u"确定要删除这行数据？") \
  X(SPrintableAreaSmall, u"可打印区域太小") \
  X(SNoPrinter, u"目前没有安装打印机") \
  /* Automatic-filter menu entries */ \
  X(SFilterAll, u"(全部)") \
  X(SFilterTop10, u"(前 10 个...)") \
  X(SFilterCustom, u"(自定义...)") \
  X(SFilterEmpty, u"(空白)") \
  X(SFilterNoEmpty, u"(非空白)") \
  /* Top-ten filter dialog */ \
  X(STop10FilterFontName, u"宋体") \
  X(STop10FilterFontSize, u"9") \
  X(STop10FilterDlgCaption, u"自动筛选前 10 个") \
  X(STop10FilterShowCaption, u"显示") \
  X(STop10FilterRanges, u"最大;最小") \
  X(STop10FilterOptions, u"项;百分比") \
  /* Custom filter dialog */ \
  X(SCustomFilterFontName, u"宋体") \
  X(SCustomFilterFontSize, u"9") \
  X(SCustomFilterDlgCaption, u"自定义自动筛选方式") \
  X(SCustomFilterShowCaption, u"显示行:") \
  X(SCustomFilterCondition, u"等于;不等于;大于;大于或等于;小于;小于或等于;始于;并非起始于;止于;并非结束于;包含;不包含") \
  X(SCustomFilterNumber, u"按数值匹配") \
  X(SCustomFilterAnd, u"与(&A)") \
  X(SCustomFilterOr, u"或(&O)") \
  /* Common buttons */ \
  X(SOK, u"确定") \
  X(SCancel, u"取消") \
  X(SHelp, u"帮助") \
  /* Designer window, its menus, tool-bar hints and size labels */ \
  X(SDesignFormCaption, u"表格设计器") \
  X(SDesignFormFontName, u"宋体") \
  X(SDesignFormFontSize, u"9") \
  X(SFileNew, u"新建(&N)") \
  X(SFileMenu, u"文件(&F)") \
  X(SOpenMenu, u"打开(&O)...") \
  X(SImportMenu, u"导入(&I)...") \
  X(SSaveMenu, u"保存(&S)...") \
  X(SSaveASMenu, u"另存为(&B)...") \
  X(SExportMenu, u"导出(&E)...") \
  X(SPrintSetting, u"页面设置(&T)...") \
  X(SPrintMenu, u"打印(&P)") \
  X(SPreviewMenu, u"打印预览(&R)...") \
  X(SApplyMenu, u"应用修改(&A)") \
  X(SExitMenu, u"退出(&X)") \
  X(SEditMenu, u"编辑(&E)") \
  X(SCopyMenu, u"复制(&C)") \
  X(SCutMenu, u"剪切(&X)") \
  X(SDeleteOleMenu, u"删除 Ole 对象(&B)") \
  X(SPasteMenu, u"粘贴(&P)") \
  X(SMergeMenu, u"合并(&M)") \
  X(SUndoMergeMenu, u"取消合并(&U)") \
  X(SInsertRowMenu, u"插入行(&R)") \
  X(SInsertOneRowMenu, u"插入一行(&O)") \
  X(SInsertRowsMenu, u"插入多行(&M)...") \
  X(SAppendRowMenu, u"添加行(&W)") \
  X(SAppendOneRowMenu, u"添加一行(&O)") \
  X(SAppendRowsMenu, u"添加多行(&M)...") \
  X(SInsertColMenu, u"插入列(&L)") \
  X(SInsertOneColMenu, u"插入一列(&O)") \
  X(SInsertColsMenu, u"插入多列(&M)...") \
  X(SAppendColMenu, u"添加列(&K)") \
  X(SAppendOneColMenu, u"添加一列(&O)") \
  X(SAppendColsMenu, u"添加多列(&M)...") \
  X(SDeleteRowMenu, u"删除行(&D)") \
  X(SDeleteColMenu, u"删除列(&O)") \
  X(SAllFrameMenu, u"所有框线(&A)") \
  X(SOutFrameMenu, u"外部框线(&T)") \
  X(SNoFrameMenu, u"无框线(&N)") \
  X(SViewMenu, u"查看(&V)") \
  X(SViewInspectorMenu, u"属性编辑器(&O)") \
  X(SInsertMenu, u"插入(&I)") \
  X(SInsertGraphicMenu, u"插入图像(&P)...") \
  X(SInsertOleMenu, u"插入Ole对象(&O)...") \
  X(SPageLineMenu, u"分页线(&P)") \
  X(SHelpMenu, u"帮助(&H)") \
  X(SAboutMenu, u"关于(&A)...") \
  X(SCellStyleMenu, u"单元格格式(&F)...") \
  X(SColumnStyleMenu, u"列格式(&Y)...") \
  X(SGetGridSizeFromPrinterMenu, u"获取打印机纸张(&G)") \
  X(SShowInspectorHint, u"显示属性编辑器") \
  X(SCellStyleHint, u"设置单元格格式") \
  X(SColumnStyleHint, u"设置列格式") \
  X(SExportHint, u"导出到Excel") \
  X(SImportHint, u"从Excel导入") \
  X(SFileNewHint, u"新建") \
  X(SOpenHint, u"从文件打开") \
  X(SSaveHint, u"保存到文件") \
  X(SOkHint, u"应用修改") \
  X(SCancelHint, u"退出") \
  X(SInsertRowHint, u"插入行") \
  X(SAppendRowHint, u"在尾部添加行") \
  X(SDeleteRowHint, u"删除行") \
  X(SInsertColHint, u"插入列") \
  X(SAppendColHint, u"在尾部添加列") \
  X(SDeleteColHint, u"删除列") \
  X(SMergeHint, u"合并单元格") \
  X(SAllFrameHint, u"所有框线") \
  X(SOuterFrameHint, u"外部框线") \
  X(SNoFrameHint, u"无框线") \
  X(SCopyHint, u"复制") \
  X(SPasteHint, u"粘贴") \
  X(SBrushColorHint, u"填充颜色") \
  X(SFontColorHint, u"字体颜色") \
  X(SShowPageLineHint, u"显示分页线") \
  X(SRowHeightLabel, u"行高：") \
  X(SColWidthLabel, u"列宽：") \
  /* Insert-count dialog */ \
  X(SInsertCountDlgFontName, u"宋体") \
  X(SInsertCountDlgFontSize, u"9") \
  X(SInsertCountDlgCaption1, u"插入多行") \
  X(SInsertCountDlgCaption2, u"添加多行") \
  X(SInsertCountDlgCaption3, u"插入多列") \
  X(SInsertCountDlgCaption4, u"添加多列") \
  X(SInsertCountDlgLabelCaption1, u"输入行数：") \
  X(SInsertCountDlgLabelCaption2, u"输入列数：") \
  /* Rows-and-columns dialog */ \
  X(STableRCFontName, u"宋体") \
  X(STableRCFontSize, u"9") \
  X(STableRCCaption, u"表格行列设置") \
  X(STableRCRowsLabel, u"行数(&R)：") \
  X(STableRCColsLabel, u"列数(&C)：") \
  /* Object inspector */ \
  X(SInspectorCaption, u"属性编辑器") \
  X(SInspectorFormFontName, u"Tahoma") \
  X(SInspectorFormFontSize, u"8") \
  /* String-list editor */ \
  X(SStringsEditor, u"字符串列表编辑器") \
  X(SStringsFormFontName, u"Tahoma") \
  X(SStringsFormFontSize, u"8") \
  X(SSingleLine, u"行") \
  X(SMultipleLines, u"行") \
  X(SStringsLoad, u"打开...") \
  X(SStringSave, u"保存...") \
  /* Picture editor */ \
  X(SPicEditor, u"图像编辑器") \
  X(SPicFormFontName, u"宋体") \
  X(SPicFormFontSize, u"9") \
  X(SPicLoad, u"打开...") \
  X(SPicSave, u"保存...") \
  X(SPicClear, u"清除") \
  X(SLoadPictureTitle, u"打开图像") \
  X(SSavePictureTitle, u"保存图像为") \
  /* Print preview */ \
  X(SPreviewFormCaption, u"打印预览") \
  X(SPreviewFormFontName, u"宋体") \
  X(SPreviewFormFontSize, u"9") \
  X(SPageWidth, u"页宽") \
  X(SPageHeight, u"全页") \
  X(SPageNo, u"页 %d/%d ") \
  X(SZoomHint, u"缩放预览") \
  X(SPreviewHint, u"打印预览") \
  X(SPrintHint, u"打印") \
  X(SZoomFlagHint, u"放大镜") \
  X(SZoomCaption, u"缩放") \
  X(SPageSetupHint, u"页面设置") \
  X(SPrintZoomHint, u"打印缩放比例") \
  X(SFirstPageHint, u"第一页") \
  X(SNextPageHint, u"下一页") \
  X(SPriorPageHint, u"上一页") \
  X(SLastPageHint, u"最后一页") \
  X(SExitHint, u"退出") \
  /* Print dialog */ \
  X(SPrintCaption, u"打印") \
  X(SPrintFormFontName, u"宋体") \
  X(SPrintFormFontSize, u"9") \
  X(SPrinter, u"打印机") \
  X(SName, u"名称") \
  X(SPrinterProperty, u"属性") \
  X(SPages, u"页范围") \
  X(SAllPage, u"全部") \
  X(SCurrentPage, u"当前页") \
  X(SNumbers, u"范围：") \
  X(SNumbersExample, u"输入页号或页范围, 逗号分隔.例如:1,3,5-12") \
  X(SPrint, u"打印") \
  X(SPrintAllPages, u"全部页") \
  X(SPrintOddPages, u"奇数页") \
  X(SPrintEvenPages, u"偶数页") \
  X(SCopies, u"打印份数") \
  X(SNumberOfCopies, u"打印份数：") \
  X(SCollate, u"整理") \
  /* Print progress dialog */ \
  X(SPrepareReport, u"正在准备报表") \
  X(SPreparFormFontName, u"宋体") \
  X(SPreparFormFontSize, u"9") \
  X(SPrintingReport, u"正在打印报表：") \
  /* Rich-edit context menu */ \
  X(SUndoMenuCaption, u"撤销(&U)") \
  X(SCutMenuCaption, u"剪切(&T)") \
  X(SCopyMenuCaption, u"复制(&C)") \
  X(SPasteMenuCaption, u"粘贴(&P)") \
  X(SDeleteMenuCaption, u"删除(&D)") \
  X(SSelAllMenuCaption, u"全选(&A)") \
  X(SSuperscriptMenuCaption, u"上标(&R)") \
  X(SSubscriptMenuCaption, u"下标(&W)") \
  X(SLoadFromFileMenuCaption, u"从文件装载(&L)...") \
  X(SSaveToFileMenuCaption, u"保存到文件(&S)...") \
  X(SInsertObjectMenuCaption, u"插入对象(&O)...") \
  /* Cell-format dialog */ \
  X(SEntityStyleFormFontName, u"宋体") \
  X(SEntityStyleFormFontSize, u"9") \
  X(SCellStyleCaption, u"单元格格式") \
  X(SColumnStyleCaption, u"表格列格式") \
  X(SNumberTabSheet, u"数字") \
  X(SClassTypeLabel, u"分类(&C):") \
  X(SClass_Normal, u"常规") \
  X(SClass_Currency, u"货币") \
  X(SClass_Integer, u"整数") \
  X(SClass_PosInteger, u"正整数") \
  X(SClass_NegInteger, u"负整数") \
  X(SClass_Float, u"浮点数") \
  X(SClass_PosFloat, u"正浮点数") \
  X(SClass_NegFloat, u"负浮点数") \
  X(SClassExampleLabel, u"示例") \
  X(SUseThousandSept, u"使用千位分隔符(,)") \
  X(SDigitsLabel, u"小数位数:") \
  X(STrimZero, u"自动去掉小数点后面的0") \
  X(SAlignTabSheet, u"对齐") \
  X(STextAlignLabel, u"文本对齐方式") \
  X(SHorzAlign, u"水平对齐:") \
  X(SLeftAlign, u"靠左") \
  X(SRightAlign, u"靠右") \
  X(SCenterAlign, u"居中") \
  X(SVertAlign, u"垂直对齐:") \
  X(STopAlign, u"靠上") \
  X(SBottomAlign, u"靠下") \
  X(STextControlLabel, u"文本控制") \
  X(SLeftMargin, u"左边距:") \
  X(SRightMargin, u"右边距:") \
  X(STopMargin, u"上边距:") \
  X(SBottomMargin, u"下边距:") \
  X(SWordWrap, u"自动换行") \
  X(SVerticalText, u"垂直输出") \
  X(SScaleFont, u"缩小字体填充") \
  X(SGraphAlignLabel, u"图像对齐方式") \
  X(SGraphControlLabel, u"图像控制") \
  X(SFontTabSheet, u"字体") \
  X(SFontName, u"字体:") \
  X(SFontStyle, u"字形:") \
  X(SFontSize, u"字号:") \
  X(SFontNormalStyle, u"常规") \
  X(SFontItalicStyle, u"倾斜") \
  X(SFontBoldStyle, u"加粗") \
  X(SFontBoldItalicStyle, u"加粗 倾斜") \
  X(SFontEffect, u"效果") \
  X(SFontUnderLine, u"下划线") \
  X(SFontStrikeOut, u"删除线") \
  X(SFontColor, u"颜色:") \
  X(SFontExample, u"示例") \
  X(SFontCharset, u"字符集:") \
  X(SFrameTabSheet, u"边框") \
  X(SLineLabel, u"边线") \
  X(SFrameLabel, u"边框") \
  X(SFrameStyle, u"样式:") \
  X(SFrameWidth, u"宽度:") \
  X(SFrameColor, u"颜色:") \
  X(SPatternTabSheet, u"图案") \
  X(SCellBackColorLabel, u"单元格底纹") \
  X(SCellBackStyle, u"图案:") \
  X(SCellTypeTabSheet, u"输入格式") \
  X(SCellTypeLabel, u"类型:") \
  X(SCellType_Normal, u"常规") \
  X(SCellType_Combo, u"下拉组合框") \
  X(SCellType_Botton, u"按钮") \
  X(SCellType_CheckBox, u"复选框") \
  X(SCellType_Date, u"日期") \
  X(SCellType_RichEdit, u"RTF编辑框") \
  X(SCellType_RadioButton, u"单选按钮") \
  X(SCellType_SpinButton, u"增减按钮") \
  X(SCellType_HyperLink, u"超级链接") \
  X(SCellType_Example, u"示例") \
  X(SSpinButton_Increment, u"步长:") \
  X(SProtectTabSheet, u"保护") \
  X(SLockCell, u"锁定单元格") \
  X(SReadOnlyCell, u"只读") \
  X(SDirectInput, u"可直接输入(仅针对组合框类单元格)") \
  X(SCustomColorHint, u"自定义") \
  X(SPrintable, u"可打印") \
  /* Size feedback while a row or column is resized */ \
  X(SWidthLabel, u"宽度: ") \
  X(SHeightLabel, u"高度: ") \
  X(SPixelLabel, u"像素") \
  X(SMillimeterLabel, u"毫米") \
  X(SInchLabel, u"英寸")

namespace velt {

// Turns one list entry into a function declaration: X(SOK, u"确定") becomes plat::UnicodeString
// SOK(); and the text is dropped. The Text parameter must stay although it is not used here,
// because the list passes two arguments to whatever macro it is given. The semicolon belongs to
// the macro, since the list puts nothing between its entries. Name is used as a C++ identifier, so
// it must be a valid one and must not collide with other names in velt. A name listed twice would
// pass here as a harmless redeclaration, but fails in Veltconsts.cpp as a second definition.
#define VELT_DECLARE_STRING(Name, Text) plat::UnicodeString Name();
// Expanded inside the namespace so that the functions become members of velt; the list macro
// itself knows no namespace and is visible to every file that includes this header. It has to stay
// defined, because Veltconsts.cpp expands it again, while the helper macro is undefined right
// after use. Each function returns a new string by value, so a caller may change its copy without
// affecting others. Texts come back raw: SPageNo() still holds both "%d" placeholders, and
// STop10FilterRanges() is the single string "最大;最小", which the caller must split at the semicolon
// to get two items.
VELT_STRING_TABLE(VELT_DECLARE_STRING)
#undef VELT_DECLARE_STRING

struct TVeltStringEntry {
  // The entry's identifier as text, spelled exactly like its function, because both come from the
  // same macro argument. LoadVeltString compares code units, so case counts: u"SOK" is found and
  // u"sok" raises. It is a pointer to a terminated literal, so two names must be compared through
  // u16string_view, as the lookup does; comparing the pointers would compare addresses. This
  // member must stay before Text: the array is filled by position, and as both members have the
  // same type, swapping them would still compile but make the lookup search the texts.
  const char16_t* Name;
  // The literal given in the list, which lives as long as the program, so the pointer may be kept
  // and must not be freed. LoadVeltString builds a new string from it for each caller. Texts are
  // not unique, so an entry cannot be found back from its text: SSingleLine and SMultipleLines are
  // both "行", and SPrintCaption and SPrint are both "打印". Numbers are stored as text as well:
  // SPicFormFontSize holds u"9", which a caller has to convert before using it as a size.
  const char16_t* Text;
};

// Every entry of the table, in table order.
std::span<const TVeltStringEntry> VeltStringTable();

// The text of the entry with the given name (u"SOK"); raises EListError
// naming the entry when there is none.
plat::UnicodeString LoadVeltString(std::u16string_view Name);

}  // namespace velt
