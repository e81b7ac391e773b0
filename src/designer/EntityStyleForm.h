#pragma once
// The cell-format dialog: seven pages (number, alignment, font, border,
// pattern, input type, protection) loaded from one cell or from one
// column's defaults, written back by OK into that cell, every cell of the
// selected block, that column or every column of the block.
//
// On a selected block the pages show a setting the block's cells differ in
// as mixed (a grayed check box, an empty edit, a list without a selection,
// a border side as a gray checker); OK leaves such a setting per cell
// unless the user gave it a value.
//
// Callers create the form, call SetCell or SetColumn once, ShowModal, and
// free it. OK first checks every text it will convert (the font size, the
// margins): a bad one shows its error, writes nothing and keeps the dialog
// open. Settings the pages cannot show (a value type or cell type without
// an entry, a background colour no button holds) are written back as they
// were unless the user chose another.
//
// The unit's start-up (EntityStyleFormInitialize) installs the dialog
// behind the grid's CellSetting and ColumnSetting; its shutdown removes it.

#include <functional>
#include <vector>

#include "foundation/CellTypes.h"
#include "grid/GridTypes.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Buttons.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TCustomVeltGrid;
class TVeltColumn;
class TCellInfo;
class TVeltColorDialog;
struct TStyleValues;

enum TLineShape { lsLeftLine, lsTopLine };

// A preview line of the border page: up to three parallel one-pixel lines
// of its pen colour and style over its brush colour; a top line draws rows
// y = 0, 1, 2 as its height allows, a left line columns x = 0, 1, 2 as its
// width allows. Its thickness (height or width) is the frame width shown.
// A mixed line (a side the cells of a block differ in) shows instead a
// checker of gray and brush pixels over its whole thickness, a look no
// pen style gives.
class TLine : public plat::TGraphicControl {
 public:
  explicit TLine(plat::TComponent* AOwner);
  plat::TColor GetPenColor() const { return FColor; }
  void SetColor(plat::TColor Value);
  plat::TPenStyle GetStyle() const { return FStyle; }
  void SetStyle(plat::TPenStyle Value);
  TLineShape GetLineShape() const { return FLineShape; }
  void SetLineShape(TLineShape Value);
  plat::TColor GetBrushColor() const { return FBrushColor; }
  void SetBrushColor(plat::TColor Value);
  bool GetMixed() const { return FMixed; }
  void SetMixed(bool Value);

 protected:
  void Paint() override;

 private:
  bool FMixed = false;
  plat::TColor FColor = plat::clBlack;
  plat::TPenStyle FStyle = plat::psSolid;
  TLineShape FLineShape = lsLeftLine;
  plat::TColor FBrushColor = plat::clBtnFace;
};

// The 42 names of the colour lists, in list order.
const std::vector<plat::UnicodeString>& ColorListNames();
// A colour list's text as a colour: one of the 42 names (case ignored) or
// an integer; false for anything else.
bool ColorOfListText(const plat::UnicodeString& Text, plat::TColor& Color);
// The example of the number page: Text formatted as Type with Digits
// decimals, trailing zeros trimmed and thousands separated as asked.
plat::UnicodeString FormatClassExample(TValueType Type, const plat::UnicodeString& Text, int Digits, bool TrimZero,
                                       bool Separator);

class TfrmEntityStyle : public plat::TForm {
 public:
  explicit TfrmEntityStyle(plat::TComponent* AOwner);
  ~TfrmEntityStyle() override;

  // Loads every page from the cell at (ARow, ACol), or its position's
  // column defaults when it has no cell object (none is created); a
  // position covered by a merged area stands for the area's owner. With -1
  // for either the font page shows the grid's font, the other pages keep
  // their start values, and OK writes nothing.
  void SetCell(int ARow, int ACol, TCustomVeltGrid* AGrid);
  // Loads the pages from a column's defaults; the border page is disabled
  // and the font page is the dialog's own. Without a column OK writes
  // nothing.
  void SetColumn(TVeltColumn* AColumn, TCustomVeltGrid* AGrid);
  void SetCellFrame(TCellInfo* ACell);
  // Write the pages into one cell or column; nil is ignored. Texts are
  // expected checked (CheckTexts).
  void SetDataToCell(TCellInfo* ACell);
  void SetDataToColumn(TVeltColumn* AColumn);
  void SetFrameToCell(TCellInfo* ACell);
  // Raises EConvertError naming the first text OK cannot convert.
  void CheckTexts();
  void btnOKClick(plat::TObject* Sender);

  // What OK writes, read from the pages once (after CheckTexts);
  // ReadControls reads them as they stand, checked or not.
  struct TPageValues;
  TPageValues ReadPages();
  TPageValues ReadControls();
  // Writes the pages into a cell: with Loaded (what the pages showed when
  // loaded) only what the user changed since, else every setting.
  void WriteCell(TCellInfo* ACell, const TPageValues& Values, const TPageValues* Loaded);

  // The settings a block's cells or columns differ in (ShowMixed).
  struct TMixedSettings;

  int GetRow() const { return FRow; }
  int GetCol() const { return FCol; }

  // ---- Page handlers ----
  void lstClassClick(plat::TObject* Sender);
  void GetClassExample();
  void TextControlClick(plat::TCheckBox* Box);
  void lstFontNameClick(plat::TObject* Sender);
  // The owner-drawn lists (EntityStyleDraw.cpp); the colour one serves both
  // colour lists.
  void lstFontNameDrawItem(plat::TWinControl* Control, int Index, plat::TRect Rect, plat::TOwnerDrawState State);
  void cbbFontColorDrawItem(plat::TWinControl* Control, int Index, plat::TRect Rect, plat::TOwnerDrawState State);
  void cbbFrameStyleDrawItem(plat::TWinControl* Control, int Index, plat::TRect Rect, plat::TOwnerDrawState State);
  void cbbBrushStyleDrawItem(plat::TWinControl* Control, int Index, plat::TRect Rect, plat::TOwnerDrawState State);
  void lstFontStyleClick(plat::TObject* Sender);
  void lstFontSizeClick(plat::TObject* Sender);
  void cbbFontCharsetChange(plat::TObject* Sender);
  void cbbFontColorChange(plat::TObject* Sender);
  void imgLineMouseDown(int X, int Y);
  void imgFrameMouseDown(int X, int Y);
  // A click on a preview line itself: a mixed one is shown, any other
  // hidden.
  void LineMouseDown(TLine* Line);
  void InvertFrameVisible(TLine* Line);
  void SetFrameVisible(TLine* Line);
  bool SetColorBtnDown(plat::TColor Color, plat::TSpeedButton* Except);
  void SetLastColorBtnDown();
  void SetCustomColor(plat::TColor Color);
  void btnCustomClick(plat::TObject* Sender);
  void lstCellTypeClick(plat::TObject* Sender);
  // A colour button's colour: the pixel at (2, 2) of its glyph.
  static plat::TColor ButtonColor(plat::TSpeedButton* Button);

  // ---- Controls ----
  plat::TPageControl* PageControl1 = nullptr;
  plat::TTabSheet *tsNumber = nullptr, *tsAlign = nullptr, *tsFont = nullptr, *tsFrame = nullptr,
                  *tsPattern = nullptr, *tsCellType = nullptr, *tsProtect = nullptr;
  plat::TButton* btnOK = nullptr;
  plat::TButton* btnCancel = nullptr;
  // number
  plat::TListBox* lstClass = nullptr;
  plat::TLabel* lblExample = nullptr;
  plat::TImage* imgCurrency = nullptr;
  plat::TNotebook* Notebook1 = nullptr;
  plat::TCheckBox* chkIntThousandSept = nullptr;
  plat::TEdit* edtDigits = nullptr;
  plat::TUpDown* udDigits = nullptr;
  plat::TCheckBox* chkThousandSept = nullptr;
  plat::TCheckBox* chkTrimZero = nullptr;
  // alignment
  plat::TComboBox *cbbHorAlign = nullptr, *cbbVerAlign = nullptr, *cbbGraphHorAlign = nullptr,
                  *cbbGraphVerAlign = nullptr;
  // text margins left, right, top, bottom, then picture margins
  plat::TEdit* edtMargin[8] = {};
  plat::TUpDown* udMargin[8] = {};
  plat::TCheckBox *chkWordWrap = nullptr, *chkVerticalText = nullptr, *chkScaleFont = nullptr;
  // font
  plat::TEdit *edtFontName = nullptr, *edtFontStyle = nullptr, *edtFontSize = nullptr;
  plat::TListBox *lstFontName = nullptr, *lstFontStyle = nullptr, *lstFontSize = nullptr;
  plat::TComboBox* cbbFontCharset = nullptr;
  plat::TCheckBox *chkStrikeOut = nullptr, *chkUnderline = nullptr;
  plat::TComboBox* cbbFontColor = nullptr;
  plat::TPanel* pnlFontExample = nullptr;
  // border
  plat::TImage *imgLine = nullptr, *imgFrame = nullptr;
  TLine *TopFrame = nullptr, *BottomFrame = nullptr, *LeftFrame = nullptr, *RightFrame = nullptr;
  TLine *TopLine = nullptr, *BottomLine = nullptr, *LeftLine = nullptr, *RightLine = nullptr;
  // all, top, bottom, left, right, none: grid lines, then frames
  plat::TButton* btnLines[6] = {};
  plat::TButton* btnFrames[6] = {};
  plat::TComboBox* cbbFrameStyle = nullptr;
  plat::TEdit* edtFrameWidth = nullptr;
  plat::TUpDown* udFrameWidth = nullptr;
  plat::TComboBox* cbbFrameColor = nullptr;
  // pattern
  plat::TSpeedButton* btnColors[40] = {};
  plat::TSpeedButton* btnCustom = nullptr;
  plat::TComboBox* cbbBrushStyle = nullptr;
  // input type
  plat::TListBox* lstCellType = nullptr;
  plat::TGroupBox* grpTypeExample = nullptr;
  plat::TLabel* lblIncrement = nullptr;
  plat::TEdit* edtIncrement = nullptr;
  // protection
  plat::TCheckBox *chkFixCell = nullptr, *chkReadOnly = nullptr, *chkDirectInput = nullptr, *chkPrintable = nullptr;

  TVeltColorDialog* ColorDialog = nullptr;

 private:
  void BuildNumberPage();
  void BuildAlignPage();
  void BuildFontPage();
  void BuildFramePage();
  void BuildPatternPage();
  void BuildCellTypePage();
  void BuildProtectPage();
  void FillFontNames();
  void PaintBorderSample(plat::TImage* Image);
  void FillFontSizes(const plat::UnicodeString& Face);
  void FillCharsets(const plat::UnicodeString& Face);
  void FormShow(plat::TObject* Sender);
  void Dispatch(plat::TMessage& Message) override;
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;
  // Follows the grid being edited: when it goes while the dialog is open,
  // the dialog ends without writing.
  void WatchGrid(TCustomVeltGrid* AGrid);
  // The column being edited, while it still belongs to the grid.
  TVeltColumn* LiveColumn() const;
  void LoadNumberAndAlignment(const TStyleValues& V);
  void LoadPatternAndType(const TStyleValues& V);
  void LoadFont(plat::TFont* Font);
  void LoadBackColor(plat::TColor Color);
  void SelectColorName(plat::TComboBox* List, const plat::UnicodeString& Name);
  void SetLineButtons(int Which);
  void SetFrameButtons(int Which);
  plat::TSpeedButton* PressedColorButton() const;
  void ApplyTextControls(bool WordWrap, bool Vertical, bool Shrink);
  TLine* HitLine(TLine* Left, TLine* Right, TLine* Top, TLine* Bottom, plat::TImage* Picture, int X, int Y);

  int FRow = -1;
  int FCol = -1;
  TVeltColumn* FColumn = nullptr;
  TCustomVeltGrid* FVeltGrid = nullptr;
  // The grid being edited went while the dialog was open.
  bool FGridGone = false;
  bool FUpdating = false;
  // What loading showed of settings the pages cannot show exactly.
  int FLoadedClass = 0;
  TValueType FLoadedValueType = vtString;
  int FLoadedCellTypeIndex = 0;
  TCellType FLoadedCellType = ctEdit;
  plat::TSpeedButton* FLoadedColorButton = nullptr;
  plat::TColor FLoadedButtonColor = plat::clNone;
  plat::TColor FLoadedBackColor = plat::clNone;
  // The pages as loading left them (what OK compares against).
  std::unique_ptr<TPageValues> FLoaded;
  // The dialog's own font: the font page of column mode.
  std::unique_ptr<plat::TFont> FFont;

  // A setting the cells of a block differ in shows mixed (ShowMixed): whether
  // its control still shows it so, and how the loaded values are made to
  // differ from what OK reads once the user gave it a value, so that every
  // cell of the block takes that value.
  struct TMixedControl {
    std::function<bool()> StillMixed;
    std::function<void(TPageValues& Loaded, const TPageValues& V)> Force;
  };
  std::vector<TMixedControl> FMixed;
  void ShowMixed();
  void ShowMixedControls(const TMixedSettings& M);
  void ForceMixed(TPageValues& Loaded, const TPageValues& V) const;
  // The border page's sides the user gave a state (a click on the picture
  // or a button): lines, then frames, each left, top, right, bottom. OK
  // writes them to every cell of a block, whatever the current cell had.
  // A side given a state no longer shows mixed.
  bool FSideGiven[2][4] = {};
  void GiveSide(TLine* Line);
  // Shows the mixed sides of M on the border page (ShowMixedControls).
  void ShowMixedSides(const TMixedSettings& M);
};

// Everything OK writes, read from the controls once.
struct TfrmEntityStyle::TPageValues {
  TValueType ValueType = vtString;
  bool HasNumberOptions = false, DecimalPage = false, ThousandSeparators = false, TrimZero = false;
  int Digits = 0;
  plat::TAlignment HorAlign = plat::taLeftJustify, GraphHorAlign = plat::taLeftJustify;
  TVerAlignment VerAlign = vtaTop, GraphVerAlign = vtaTop;
  int Margins[8] = {};
  plat::UnicodeString MarginText[8];
  bool WordWrap = false, VerticalText = false, ShrinkToFit = false;
  bool HasBack = false;
  plat::TColor Back = plat::clNone;
  plat::TBrushStyle BrushStyle = plat::bsSolid;
  TCellType CellType = ctEdit;
  bool HasStep = false;
  double Step = 0;
  bool FixCell = false, ReadOnly = false, DirectInput = false, Printable = true;
  // The font page.
  plat::UnicodeString FontName;
  plat::TFontStyles FontStyle;
  bool HasFontColor = false;
  plat::TColor FontColor = plat::clBlack;
  bool HasCharset = false;
  plat::TFontCharset Charset = 0;
  int FontSize = 0;
  plat::UnicodeString FontSizeText;
  // The border page: lines and frames left, top, right, bottom.
  bool Lines[4] = {}, Frames[4] = {};
  int FrameWidth[4] = {};
  plat::TPenStyle FrameStyle[4] = {};
  plat::TColor FrameColor[4] = {};
};

// Paints a colour button's glyph: Color from (2, 2) to (W - 2, H - 2) in a
// frame, shown whatever the colour.
void PaintSwatch(plat::TSpeedButton* B, int W, int H, plat::TColor Color);

// The unit's start-up and shutdown: install and remove the dialog behind
// the grid's CellSetting and ColumnSetting.
void EntityStyleFormInitialize();
void EntityStyleFormFinalize();

}  // namespace velt
