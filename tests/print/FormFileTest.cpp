// Form files hold every component of a form with its published properties
// and its links: a form written and read into a fresh form comes back
// component for component, property for property, link for link.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/DropDownButton.h"
#include "controls/RichEdit.h"
#include "controls/VeltChart.h"
#include "controls/VeltDialogs.h"
#include "controls/VeltFlatCombo.h"
#include "controls/VeltFlatEdit.h"
#include "controls/VeltOleCtnrs.h"
#include "controls/Velt_Hint.h"
#include "grid/VeltGrid.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/classes/Filer.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SQLiteDataSet.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageList.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/ole/Ole.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"
#include "print/ReportObj.h"
#include "print/VeltPrint.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace {

using plat::TComponent;
using plat::TPersistent;
using plat::TPropInfo;
using plat::UnicodeString;

// Round-trips whole forms through the component streaming of the platform and checks what comes
// back. BuildSource fills Source with linked components, Write turns a form into bytes and Read
// loads bytes into another form, usually Copy. NoteStored walks the property lists to show that
// the source exercises them, and Compare walks two objects in step to find differences. The damage
// tests reuse the same bytes, cut or altered, and demand that the target form can still be written
// whether or not the read raised.
std::string Utf8(const UnicodeString& S) { return plat::UnicodeToUtf8(S); }

// A small bitmap of one colour, the bytes a picture property stores.
std::unique_ptr<plat::TBitmap> Swatch(plat::TColor Color, int W = 6, int H = 5) {
  auto B = std::make_unique<plat::TBitmap>();
  B->SetSize(W, H);
  B->GetCanvas()->GetBrush()->SetColor(Color);
  B->GetCanvas()->FillRect(plat::TRect(0, 0, W, H));
  return B;
}

// A null graphic and an empty one both give an empty vector, so Compare treats them as equal. The
// copy is skipped when there are no bytes.
std::vector<plat::BYTE> GraphicBytes(plat::TGraphic* G) {
  plat::TMemoryStream S;
  if (G && !G->GetEmpty()) G->WriteData(&S);
  std::vector<plat::BYTE> R(static_cast<std::size_t>(S.GetSize()));
  if (!R.empty()) std::memcpy(R.data(), S.GetMemory(), R.size());
  return R;
}

// The framework properties every published control takes off its default.
void OffFrameworkDefaults(plat::TControl* C, plat::TPopupMenu* Menu, int Tab) {
  C->SetAlign(plat::alCustom);
  C->SetAnchors(plat::TAnchors{plat::akLeft, plat::akTop, plat::akRight});
  C->GetConstraints()->SetMaxWidth(2000);
  C->GetConstraints()->SetMaxHeight(1500);
  C->GetConstraints()->SetMinWidth(3);
  C->GetConstraints()->SetMinHeight(2);
  C->SetColor(0x123456);
  C->GetFont()->SetName(u"DejaVu Serif");
  C->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
  // Uses the component's name, so the name has to be set before this helper runs; Add does that.
  C->SetHint(u"提示 " + C->GetName());
  C->SetShowHint(true);
  C->SetPopupMenu(Menu);
  C->SetDragCursor(plat::crDrag - 1);
  C->SetDragKind(plat::dkDock);
  C->SetDragMode(plat::dmAutomatic);
  C->SetEnabled(false);
  C->SetVisible(false);
  if (auto* W = dynamic_cast<plat::TWinControl*>(C)) {
    // Flipped rather than set, so the result differs from whatever value the control's constructor
    // left.
    W->SetCtl3D(!W->GetCtl3D());
    W->SetTabStop(!W->GetTabStop());
    // The callers pass 0 to 5 in the order they build their controls, so each window control
    // treated here has its own place.
    W->SetTabOrder(Tab);
    W->SetImeMode(5);
  }
}

// Holds the database file and the two forms of a round trip. Db is declared first and so is
// destroyed last, after the forms whose data sets point at its path.
class FormFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearMessageBoxCalls();
    // With no handler and an emptied call list, any message box a test raises is left to be found
    // in MessageBoxCalls, which the round trip expects to be empty.
    plat::SetMessageBoxHandler(nullptr);
    Db.Exec("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER);"
            "INSERT INTO items VALUES(1,'bolt',5),(2,'nut',7),(3,'washer',9);");
  }
  void TearDown() override {
    // The forms go first, while the window system still stands; the queue is then drained before
    // the reset.
    Copy.reset();
    Source.reset();
    plat::HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }

  std::unique_ptr<plat::TForm> NewForm() {
    // The form has no owner, so the unique_ptr alone frees it.
    auto F = std::make_unique<plat::TForm>(nullptr);
    F->SetBounds(0, 0, 800, 600);
    return F;
  }
  template <class T>
  T* Add(plat::TForm* F, const char16_t* Name) {
    // F becomes the owner, so callers keep the returned pointer for access and must not delete it.
    // The name set next is what the tests later use to find the matching component in the copy.
    T* C = new T(F);
    C->SetName(Name);
    // Menus, image lists, data sets and dialogs are not controls; the cast yields null for them
    // and they get no parent.
    if (auto* Control = dynamic_cast<plat::TControl*>(C)) Control->SetParent(F);
    return C;
  }

  // A form with one of each component the library publishes, every
  // published property off its declared default.
  void BuildSource() {
    // Components that others link to are made before their users: menu, images and data sets come
    // ahead of the grid, and the grid ahead of the report. The ASSERT checks below leave just this
    // function when they fail, so a caller has to test HasFatalFailure before using Source.
    Source = NewForm();
    plat::TForm* F = Source.get();
    F->SetName(u"MainForm");
    auto* Menu = Add<plat::TPopupMenu>(F, u"PopupMenu1");
    auto* Images = Add<plat::TImageList>(F, u"ImageList1");
    Images->SetWidth(20);
    Images->SetHeight(18);

    auto* Body = Add<plat::TSQLiteDataSet>(F, u"Items");
    Body->SetDatabaseName(plat::Utf8ToUnicode(Db.Path()));
    Body->SetTableName(u"items");
    Body->SetBusyTimeout(250);
    Body->SetReadOnly(true);
    auto* BodySource = Add<plat::TDataSource>(F, u"ItemsSource");
    BodySource->SetDataSet(Body);
    BodySource->SetAutoEdit(false);
    // Has no records; it serves as the far end of the master link, so that the copy has a second
    // data source to tell apart from the first.
    auto* Master = Add<plat::TMemDataSet>(F, u"Orders");
    Master->SetReadOnly(true);
    auto* Query = Add<plat::TSQLiteDataSet>(F, u"Cheap");
    Query->SetDatabaseName(plat::Utf8ToUnicode(Db.Path()));
    Query->SetSQL(u"SELECT name FROM items WHERE qty < 8");
    Query->SetReadOnly(true);
    auto* MasterSource = Add<plat::TDataSource>(F, u"OrdersSource");
    MasterSource->SetDataSet(Master);
    MasterSource->SetEnabled(false);
    MasterSource->SetAutoEdit(false);

    auto* G = Add<TVeltGrid>(F, u"Grid1");
    G->SetBounds(8, 8, 500, 300);
    testsupport::LayOutFields(G, {u"id", u"name", u"qty"}, 1, 5);
    // The one data set opened here, which is why the round trip can ask for its copy to be active
    // and for its records to show in the copied grid.
    Body->Open();
    G->SetDataSource(BodySource);
    G->SetMasterDataSource(MasterSource);
    G->Cells(0, 0)->SetText(u"标题");
    G->SetDefaultRowHeight(21);
    G->SetDefaultColWidth(70);
    G->SetFixRowCount(1);
    G->SetFixColCount(1);
    G->SetLeftMargin(31);
    G->SetTopMargin(32);
    G->SetRightMargin(33);
    G->SetBottomMargin(34);
    G->SetSortBeginRow(1);
    // Row indices of a bound grid's document point into its title and
    // footer rows.
    G->SetSortEndRow(1);
    G->SetFilterBeginRow(1);
    G->SetFilterEndRow(2);
    G->SetBackColor(plat::clYellow);
    G->SetLineColor(plat::clNavy);
    G->SetBorderStyle(plat::bsNone);
    G->SetScrollBars(plat::ssVertical);
    G->SetLeftSpace(11);
    G->SetTopSpace(12);
    G->SetRightSpace(13);
    G->SetBottomSpace(14);
    G->SetGridType(gtExcel);
    G->SetImages(Images);
    plat::TStringList Titles;
    // An empty title sits between two named ones, so a reader that dropped blank entries would
    // move the last title from fifth place to fourth.
    for (const char16_t* T : {u"编号", u"名称", u"数量", u"", u"备注"}) Titles.Add(T);
    G->SetColumnTitles(&Titles);
    G->SetColumnTitleAlign(plat::taRightJustify);
    G->GetColumnTitleFont()->SetName(u"DejaVu Sans Mono");
    G->GetColumnTitleFont()->SetColor(plat::clMaroon);
    G->GetColumnTitleFont()->SetCharset(134);
    G->GetColumnTitleFont()->SetPitch(plat::fpFixed);
    G->SetShadowColor(plat::clPurple);
    G->SetMovingOnRow(2);
    G->SetMovingOnCol(1);
    // Changes a copy of the current set and puts it back, so the options not named here keep their
    // values.
    TVeltGridOptions O = G->GetOptions();
    O.Include(vgoSorting);
    O.Exclude(vgoConfirmDelete);
    G->SetOptions(O);
    G->SetRTFLineSpace(1.5);
    // The swatch is a temporary and is destroyed at the end of this statement; its pointer must
    // not be kept for later use.
    G->GetBackGround()->SetGraphic(Swatch(plat::clTeal).get());
    G->SetShowGroupFooter(false);
    G->SetAutoShowBlobField(true);
    G->SetIncludeHiddenData(true);
    G->SetExportHiddenRow(false);
    G->SetExportHiddenCol(false);
    G->SetCurrencySymbol(u"¥");
    G->SetCurrencyDecimalSeparatorColor(plat::clBlue);
    G->SetCurrencyThousandSeparatorColor(plat::clFuchsia);
    G->SetCurrencyCellWidth(14);
    G->SetCurrencyDigits(3);
    G->SetCurrencySeparatorColor(plat::clOlive);
    G->SetTitleColor(plat::clAqua);
    G->SetTitleHeight(24);
    G->SetTitleWidth(44);
    G->SetTileBackGround(true);
    G->SetFocusColor(plat::clLime);
    G->SetLockBackGround(false);
    G->SetHorzScrollTracking(true);
    G->SetVertScrollTracking(true);
    G->SetMoveDirEnter(mdRight);
    G->SetTitleLineColor(plat::clBlack);
    G->SetUnitType(utMillimeter);
    G->GetScroll16Bitmap()->SetGraphic(Swatch(plat::clSilver, 16, 16).get());
    G->GetScroll18Bitmap()->SetGraphic(Swatch(plat::clGray, 18, 18).get());
    OffFrameworkDefaults(G, Menu, 0);
    // A grid with objects in cells, which its document carries.
    auto* Sheet = Add<TVeltGrid>(F, u"Grid2");
    Sheet->SetBounds(8, 320, 400, 200);
    Sheet->SetRows(8);
    Sheet->SetCols(4);
    Sheet->Cells(1, 1)->SetText(u"beside the objects");
    for (const char16_t* Name : {u"Budget", u"Plan"}) {
      // Budget goes to row 2 and Plan to row 5, both in column 2. The sheet was given 8 rows and 4
      // columns first, so these places and those of the charts exist.
      TVeltOleContainer* CellOle = Sheet->InsertOleObject(Name[0] == u'B' ? 2 : 5, 2, Name, false);
      ASSERT_NE(CellOle, nullptr);
      CellOle->CreateObject(u"VeltOle.Note", false);
    }
    ASSERT_NE(Sheet->InsertChart(u"Sales", 3, 1, true), nullptr);
    ASSERT_NE(Sheet->InsertChart(u"Costs", 6, 0, false), nullptr);

    auto* P = Add<TVeltPrint>(F, u"Report1");
    P->SetVeltGrid(G);
    P->SetPageSize(256);
    P->SetPageWidth(210);
    P->SetPageHeight(290);
    P->GetPageMargins()->SetLeft(10);
    P->GetPageMargins()->SetTop(11);
    P->GetPageMargins()->SetRight(12);
    P->GetPageMargins()->SetBottom(13);
    P->SetOrientation(plat::poLandscape);
    P->GetReportTitle()->SetText(u"月度报表");
    P->GetReportTitle()->SetAlign(plat::taLeftJustify);
    P->GetReportTitle()->SetColor(plat::clYellow);
    P->GetReportTitle()->GetFont()->SetName(u"DejaVu Sans");
    // Walked one character per band, so the left texts end in 1, 2 and 3 for page footer, footer
    // and summary. Equal texts would hide two bands swapped by the reader.
    const char16_t* Band = u"123";
    for (TFooterParams* B : {P->GetPageFooter(), P->GetFooter(), P->GetSummary()}) {
      B->SetLeftText(u"左" + UnicodeString(1, *Band++));
      B->SetMiddleText(u"中");
      B->SetRightText(u"右");
      B->SetColor(plat::clSilver);
      B->GetFont()->SetName(u"DejaVu Sans Mono");
    }
    P->GetPageHeader()->SetText(u"页眉");
    P->GetPageHeader()->SetAlign(plat::taRightJustify);
    P->GetPageHeader()->SetLeftText(u"&D");
    P->GetPageHeader()->SetMiddleText(u"&P/&N");
    P->GetPageHeader()->SetRightText(u"&T");
    P->GetPageHeader()->SetColor(plat::clAqua);
    P->GetPageHeader()->GetDetailFont()->SetName(u"DejaVu Serif");
    P->SetTitleRows(1);
    P->SetFooterRows(1);
    P->SetHorzAutoCenter(false);
    P->SetVertAutoCenter(true);
    P->SetColorPrinter(false);
    P->SetDocumentName(u"库存清单");
    P->SetShowProgress(false);
    P->SetModalPreview(false);
    P->SetDisablePrint(true);
    P->SetVertSpaceToBreak(150);
    P->SetHorzSpaceToBreak(160);
    P->SetPageColumns(2);
    P->SetTitleColumns(1);
    P->SetFooterColumns(1);
    P->SetDirectToPrinter(true);
    P->SetPrintZoom(80);
    P->SetPrintGridLine(false);
    P->SetAutoFillPageFooter(true);

    auto* Ole = Add<TOleContainer>(F, u"OleContainer1");
    Ole->SetBounds(520, 8, 200, 120);
    Ole->CreateObject(u"VeltOle.Note", false);
    plat::Variant Text(u"a note in a form");
    // Member 1 of the note object takes the text; the round trip reads the same member back from
    // the copy to show that the object's content travelled, not just its container.
    ASSERT_EQ(Ole->GetOleObject()->Invoke(1, plat::DISPATCH_PROPERTYPUT, &Text, nullptr), plat::S_OK);
    Ole->SetAllowInPlace(false);
    Ole->SetAllowActiveDoc(false);
    Ole->SetAutoActivate(aaManual);
    Ole->SetAutoVerbMenu(false);
    Ole->SetBorderStyle(plat::bsNone);
    Ole->SetCopyOnSave(false);
    Ole->SetOldStreamFormat(true);
    Ole->SetSizeMode(smStretch);
    Ole->SetText(u"容器");
    OffFrameworkDefaults(Ole, Menu, 1);

    auto* Rich = Add<TVeltRichEdit>(F, u"RichEdit1");
    Rich->SetBounds(520, 140, 200, 100);
    Rich->SetAutoURLDetect(false);
    Rich->SetAutoVerbMenu(false);
    Rich->SetAllowObjects(false);
    Rich->SetAllowInPlace(false);
    Rich->SetHideSelection(false);
    Rich->SetHideScrollBars(false);
    Rich->SetTitle(u"富文本");
    Rich->SetLangOptions(TRichLangOptions{rlAutoKeyboard});
    Rich->GetLines()->Add(u"first line");
    Rich->GetLines()->Add(u"第二行");
    Rich->SetMaxLength(500);
    Rich->SetReadOnly(true);
    Rich->SetScrollBars(plat::ssHorizontal);
    Rich->SetSelectionBar(false);
    Rich->SetUndoLimit(7);
    Rich->SetWantTabs(true);
    Rich->SetWantReturns(false);
    Rich->SetWordSelection(false);
    Rich->SetWordWrap(false);
    Rich->SetAlignment(plat::taCenter);
    Rich->SetBorderStyle(plat::bsNone);
    OffFrameworkDefaults(Rich, Menu, 2);
    // A plain-text one, whose streams go as Unicode text.
    auto* Plain = Add<TVeltRichEdit>(F, u"RichEdit2");
    Plain->SetPlainTextProp(true);
    Plain->SetStreamFormat(sfPlainText);
    Plain->SetStreamMode(TRichStreamModes{smUnicode, smNoObjects});

    auto* Button = Add<TColorButton>(F, u"ColorButton1");
    Button->SetTransparent(true);
    Button->SetSelected(plat::clRed);
    Button->SetDefaultColor(plat::clBlue);
    Button->SetGraphic(Swatch(plat::clGreen, 15, 13).get());

    auto* Edit = Add<TVeltFlatEdit>(F, u"FlatEdit1");
    Edit->SetFlat(false);
    Edit->SetAutoSelect(false);
    Edit->SetCharCase(plat::ecUpperCase);
    Edit->SetHideSelection(false);
    Edit->SetMaxLength(12);
    Edit->SetOEMConvert(true);
    Edit->SetPasswordChar(u'*');
    Edit->SetReadOnly(true);
    // Already upper case and 6 characters long, so neither the case rule nor the limit of 12 set
    // above gives a reason to alter it.
    Edit->SetText(u"SECRET");
    OffFrameworkDefaults(Edit, Menu, 3);

    auto* Combo = Add<TVeltFlatComboBox>(F, u"FlatCombo1");
    Combo->SetReadOnly(true);
    Combo->SetDropDownCount(4);
    Combo->SetItemHeight(19);
    Combo->SetMaxLength(9);
    Combo->SetSorted(true);
    for (const char16_t* I : {u"pear", u"apple", u"梨"}) Combo->GetItems()->Add(I);
    // Set after the items, because an index needs a filled list to point into.
    Combo->SetItemIndex(1);
    OffFrameworkDefaults(Combo, Menu, 4);
    auto* Fonts = Add<TVeltFlatFontComboBox>(F, u"FontCombo1");
    Fonts->SetReadOnly(true);
    Fonts->SetText(u"DejaVu Sans");
    OffFrameworkDefaults(Fonts, Menu, 5);

    auto* Open = Add<TVeltOpenDialog>(F, u"OpenDialog1");
    auto* Save = Add<TVeltSaveDialog>(F, u"SaveDialog1");
    // The element type is spelled out because Open and Save have different pointer types, from
    // which a plain braced list could not deduce one.
    for (TVeltOpenDialog* D : std::initializer_list<TVeltOpenDialog*>{Open, Save}) {
      D->SetCtl3D(false);
      D->SetHelpContext(42);
      D->SetDefaultExt("vgd");
      D->SetFileName(u"/tmp/报表.vgd");
      D->SetFilter("Grids|*.vgd|All|*.*");
      D->SetFilterIndex(2);
      D->SetInitialDir("/tmp");
      D->SetOptions(TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
      D->SetTitle("Open a grid");
      D->SetOptionsEx(TOpenOptionsEx{ofExNoPlacesBar});
    }
    auto* Colors = Add<TVeltColorDialog>(F, u"ColorDialog1");
    Colors->SetHelpContext(7);
    Colors->SetColor(plat::clMaroon);
    Colors->GetCustomColors()->Add(u"ColorA=808080");
    Colors->SetOptions(TVeltColorDialogOptions{cdFullOpen, cdAnyColor});
    auto* FontDialog = Add<TVeltFontDialog>(F, u"FontDialog1");
    FontDialog->GetFont()->SetName(u"DejaVu Sans Mono");
    FontDialog->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
    FontDialog->SetDevice(fdBoth);
    FontDialog->SetMinFontSize(6);
    FontDialog->SetMaxFontSize(48);
    FontDialog->SetOptions(TVeltFontDialogOptions{fdTrueTypeOnly, fdLimitSize});
    auto* Find = Add<TVeltFindDialog>(F, u"FindDialog1");
    Find->SetFindTextW(u"查找");
    Find->SetOptions(TFindOptions{frMatchCase, frWholeWord});

    for (TCustomDialog* D : std::initializer_list<TCustomDialog*>{Colors, FontDialog, Find}) {
      D->SetCtl3D(false);
      // Replaces the 7 given to the colour dialog above, so all three dialogs are written with 9.
      D->SetHelpContext(9);
    }

    auto* Hint = Add<TVeltHint>(F, u"Hint1");
    Hint->SetBackColor(plat::clYellow);
    Hint->SetBorderColor(plat::clRed);
    Hint->GetFont()->SetName(u"DejaVu Sans");
    Hint->SetDirection(hdUpLeft);
    Hint->SetAlignment(plat::taCenter);
    Hint->SetGraphic(Swatch(plat::clFuchsia, 12, 12).get());
    Hint->SetTitle(u"标题");
    Hint->SetHintStyle(hsAuto);

    // Must stay after the last Add, or later components would keep their default tag. Tags follow
    // creation order, 100 for PopupMenu1 and 101 for ImageList1, so properties read into the wrong
    // component show up as a wrong tag.
    for (int I = 0; I < F->GetComponentCount(); ++I) F->GetComponent(I)->SetTag(100 + I);
  }

  // Returns a copy of the bytes, so the result outlives the stream and tests can alter it freely.
  std::vector<plat::BYTE> Write(TComponent* Root) {
    plat::TMemoryStream S;
    plat::WriteComponentToStream(&S, Root);
    std::vector<plat::BYTE> R(static_cast<std::size_t>(S.GetSize()));
    std::memcpy(R.data(), S.GetMemory(), R.size());
    return R;
  }
  void Read(const std::vector<plat::BYTE>& Bytes, TComponent* Root) {
    plat::TMemoryStream S;
    S.WriteBuffer(Bytes.data(), static_cast<plat::Int64>(Bytes.size()));
    // Writing leaves the position at the end; without the rewind the reader would start where
    // there is nothing left to read.
    S.SetPosition(0);
    plat::ReadComponentFromStream(&S, Root);
  }

  testsupport::TSQLiteFile Db;
  std::unique_ptr<plat::TForm> Source;
  std::unique_ptr<plat::TForm> Copy;
};

// Properties a test form cannot take off their default, each for its reason.
bool NeverStored(const UnicodeString& Prop) {
  // Matches by property name alone, whatever the class, so a name added here leaves the check for
  // each class that has a property so called.
  return Prop == u"About"      // the grid's: shown by the designer only
         || Prop == u"Iconic"  // the OLE container's: its object's stream carries the aspect
         || Prop == u"Parent";  // a control's parent is stored where it is not its owner
}

// Notes, for every published property of Instance and its objects, by the
// class that lists it, whether the file writes it (its value is off its
// declared default).
void NoteStored(TPersistent* Instance, std::map<std::string, bool>& Stored, int Depth = 0) {
  // A null object property is simply passed over here, unlike in Compare. The depth limit bounds
  // the recursion should objects refer back to each other.
  if (!Instance || Depth > 4) return;
  const plat::TClassInfo* Info = plat::GetClassInfo(Instance);
  if (!Info) return;
  for (const TPropInfo* P : plat::GetPropList(Instance)) {
    if (NeverStored(P->Name)) continue;
    if (P->Kind == plat::pkObject) {
      // A nested object is recorded under its own class, not under the property that holds it, so
      // the fonts of different controls share one set of entries.
      NoteStored(P->GetObject(Instance), Stored, Depth + 1);
      continue;
    }
    // A new key starts as false and the OR keeps any true, so one instance off its default is
    // enough. The font charset, for example, is changed just on the grid's column titles, yet that
    // settles it for the font class.
    Stored[Utf8(Info->ClassName + u"." + P->Name)] |= P->IsStored(Instance);
  }
}

// Compares every published property of A and B; component references by
// name, object properties one by one, their defined data (lines, pictures)
// by content.
void Compare(TPersistent* A, TPersistent* B, const std::string& Path, int Depth = 0) {
  ASSERT_NE(A, nullptr) << Path;
  ASSERT_NE(B, nullptr) << Path;
  // The casts of B below rely on this: they test the type of A alone and then assume that B has it
  // too. A failed ASSERT leaves this call, and the caller goes on with its next property.
  ASSERT_EQ(std::string(typeid(*A).name()), std::string(typeid(*B).name())) << Path;
  if (Depth > 4) return;
  // The lines of a list and the bytes of a picture are not reached by the property loop below, so
  // they are compared here by content.
  if (auto* SA = dynamic_cast<plat::TStrings*>(A)) {
    EXPECT_EQ(Utf8(SA->GetText()), Utf8(static_cast<plat::TStrings*>(B)->GetText())) << Path;
  }
  if (auto* PA = dynamic_cast<plat::TPicture*>(A)) {
    EXPECT_TRUE(GraphicBytes(PA->GetGraphic()) == GraphicBytes(static_cast<plat::TPicture*>(B)->GetGraphic()))
        << Path;
  }
  if (auto* GA = dynamic_cast<plat::TGraphic*>(A)) {
    EXPECT_TRUE(GraphicBytes(GA) == GraphicBytes(static_cast<plat::TGraphic*>(B))) << Path;
  }
  for (const TPropInfo* P : plat::GetPropList(A)) {
    // The path grows by one name per level, so a failure tells the component and the nested
    // property at once.
    const std::string Name = Path + "." + Utf8(P->Name);
    switch (P->Kind) {
      case plat::pkInteger:
      case plat::pkBoolean:
      case plat::pkEnumeration:
      case plat::pkSet: EXPECT_EQ(P->GetOrd(A), P->GetOrd(B)) << Name; break;
      // Allows a few units in the last place; the other kinds must match exactly.
      case plat::pkFloat: EXPECT_DOUBLE_EQ(P->GetFloat(A), P->GetFloat(B)) << Name; break;
      case plat::pkString: EXPECT_EQ(Utf8(P->GetString(A)), Utf8(P->GetString(B))) << Name; break;
      case plat::pkComponent: {
        TComponent* CA = P->GetComponent(A);
        TComponent* CB = P->GetComponent(B);
        // Both links must be set or both null; a mismatch ends the comparison of this object,
        // since one side could not be dereferenced below.
        ASSERT_EQ(CA == nullptr, CB == nullptr) << Name;
        if (CA) {
          // Equal pointers would mean that the copy still refers to a component of the source
          // form, which may be freed before it.
          EXPECT_NE(CA, CB) << Name << ": the copy links to its own components";
          EXPECT_EQ(Utf8(CA->GetName()), Utf8(CB->GetName())) << Name;
          EXPECT_EQ(std::string(typeid(*CA).name()), std::string(typeid(*CB).name())) << Name;
        }
        break;
      }
      // An object property that is null fails at the top of the nested call, even when it is null
      // on both sides.
      case plat::pkObject: Compare(P->GetObject(A), P->GetObject(B), Name, Depth + 1); break;
    }
  }
}

TEST_F(FormFileTest, AFormReadIntoAFreshFormHasEveryComponentPropertyAndLink) {
  BuildSource();
  // A failed ASSERT inside BuildSource returns from that function alone, so without this line the
  // test would go on with a half-built form.
  ASSERT_FALSE(HasFatalFailure());
  plat::TForm* F = Source.get();
  // Every published property of every class is off its default in some
  // component or object of the form, so the file writes each of them.
  std::map<std::string, bool> Stored;
  for (int I = 0; I < F->GetComponentCount(); ++I) {
    TComponent* C = F->GetComponent(I);
    const plat::TClassInfo* Info = plat::GetClassInfo(C);
    ASSERT_NE(Info, nullptr) << Utf8(C->GetName());
    // Catches a class that has no listing of its own and is found under another class name, whose
    // properties would then stand in for its own.
    EXPECT_EQ(Utf8(Info->ClassName), Utf8(C->ClassName())) << "listed under its own class";
    NoteStored(C, Stored);
  }
  // Gathers the names into one string, so a failure lists all the properties still at their
  // default in one go.
  std::string AtDefault;
  for (const auto& [Name, Written] : Stored)
    if (!Written) AtDefault += Name + "\n";
  EXPECT_EQ(AtDefault, "");
  // Guards the check before it, which an empty or much shortened property list would pass.
  EXPECT_GT(Stored.size(), 300u);

  const std::vector<plat::BYTE> File = Write(F);
  Copy = NewForm();
  ASSERT_NO_THROW(Read(File, Copy.get()));
  plat::TForm* C = Copy.get();
  // Together with the search by name below this rules out extra components: the counts agree and
  // each source name must be found.
  ASSERT_EQ(C->GetComponentCount(), F->GetComponentCount());
  for (int I = 0; I < F->GetComponentCount(); ++I) {
    TComponent* A = F->GetComponent(I);
    TComponent* B = C->FindComponent(A->GetName());
    ASSERT_NE(B, nullptr) << Utf8(A->GetName());
    EXPECT_EQ(B->GetOwner(), C);
    Compare(A, B, Utf8(A->GetName()));
  }

  // The links point into the copy.
  auto* Grid = static_cast<TVeltGrid*>(C->FindComponent(u"Grid1"));
  auto* Report = static_cast<TVeltPrint*>(C->FindComponent(u"Report1"));
  EXPECT_EQ(Report->GetVeltGrid(), Grid);
  EXPECT_EQ(Grid->GetDataSource(), C->FindComponent(u"ItemsSource"));
  EXPECT_EQ(Grid->GetMasterDataSource(), C->FindComponent(u"OrdersSource"));
  EXPECT_EQ(Grid->GetDataSource()->GetDataSet(), C->FindComponent(u"Items"));
  EXPECT_TRUE(Grid->GetDataSource()->GetDataSet()->GetActive());
  EXPECT_EQ(Grid->GetImages(), C->FindComponent(u"ImageList1"));
  EXPECT_EQ(Grid->GetPopupMenu(), C->FindComponent(u"PopupMenu1"));
  // The report kept its grid, and the grid its records.
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), u"标题");
  // Row 0 holds the titles, so the second record, nut, is in row 2, and its name is in column 1.
  // The copy gets it through its own data set, opened on the same database file.
  EXPECT_EQ(Grid->Cells(2, 1)->GetText(), u"nut");
  // The other grid its objects, once each, and its cells.
  auto* Sheet = static_cast<TVeltGrid*>(C->FindComponent(u"Grid2"));
  EXPECT_EQ(Sheet->Cells(1, 1)->GetText(), u"beside the objects");
  ASSERT_EQ(Sheet->GetOleObjectCount(), 2);
  for (int I = 0; I < 2; ++I) {
    TVeltOleContainer* O = Sheet->GetOleObject(I);
    // Looked up by name rather than by index, so the two grids need not list their objects in the
    // same order.
    TVeltOleContainer* Was = static_cast<TVeltGrid*>(F->FindComponent(u"Grid2"))->GetOleObject(O->GetName());
    ASSERT_NE(Was, nullptr) << Utf8(O->GetName());
    EXPECT_EQ(O->FRow, Was->FRow);
    EXPECT_EQ(O->FCol, Was->FCol);
    EXPECT_NE(O->GetOleObjectInterface(), nullptr);
  }
  EXPECT_EQ(Sheet->GetVeltChartCount(), 2);
  EXPECT_NE(Sheet->GetChart(u"Sales"), nullptr);
  EXPECT_NE(Sheet->GetChart(u"Costs"), nullptr);
  EXPECT_TRUE(plat::MessageBoxCalls().empty()) << "no name was taken twice";
  EXPECT_EQ(Report->GetReportTitle()->GetText(), u"月度报表");
  EXPECT_EQ(Report->GetPrintZoom(), 80);
  // The OLE container holds its object with its text.
  auto* Ole = static_cast<TOleContainer*>(C->FindComponent(u"OleContainer1"));
  ASSERT_NE(Ole->GetOleObjectInterface(), nullptr);
  plat::Variant Text;
  // Reads the member that BuildSource wrote; the check above must come first, as there is no
  // object to call when the container came back empty.
  Ole->GetOleObject()->Invoke(1, plat::DISPATCH_PROPERTYGET, nullptr, &Text);
  EXPECT_EQ(Text.AsString(), u"a note in a form");
  // The font picker keeps its font.
  EXPECT_EQ(static_cast<TVeltFlatFontComboBox*>(C->FindComponent(u"FontCombo1"))->GetText(),
            static_cast<TVeltFlatFontComboBox*>(F->FindComponent(u"FontCombo1"))->GetText());
  // Read once more, the copy's file gives a form that writes it again.
  const std::vector<plat::BYTE> Again = Write(C);
  auto Third = NewForm();
  Read(Again, Third.get());
  // Compares the files of the second and third form, byte for byte. The source's own file is not
  // part of this comparison; Compare has covered the source above.
  EXPECT_TRUE(Write(Third.get()) == Again);
}

TEST_F(FormFileTest, AReportLinksToAGridTheFileDeclaresAfterIt) {
  Source = NewForm();
  // Added before the grid, so it is also written before it: when the reader meets the report's
  // link, the component it names does not exist yet and the link has to be resolved later.
  auto* Report = Add<TVeltPrint>(Source.get(), u"Report1");
  auto* Grid = Add<TVeltGrid>(Source.get(), u"Grid1");
  Grid->SetRows(5);
  Grid->Cells(4, 3)->SetText(u"last");
  Report->SetVeltGrid(Grid);
  Report->GetReportTitle()->SetText(u"Title");
  Report->SetPrintZoom(150);
  const std::vector<plat::BYTE> File = Write(Source.get());
  Copy = NewForm();
  Read(File, Copy.get());
  // Fetched by position, which also checks that the copy keeps the order of creation: report
  // first, grid second.
  auto* R = dynamic_cast<TVeltPrint*>(Copy->GetComponent(0));
  auto* G = dynamic_cast<TVeltGrid*>(Copy->GetComponent(1));
  ASSERT_NE(R, nullptr);
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(R->GetVeltGrid(), G);
  EXPECT_EQ(R->GetPrintZoom(), 150);
  EXPECT_EQ(R->GetReportTitle()->GetText(), u"Title");
  EXPECT_EQ(G->Cells(4, 3)->GetText(), u"last");
  EXPECT_GT(R->GetPageCount(), 0) << "the report reaches its grid";
  // A file whose report names a grid that is not in it reads without a link.
  std::vector<plat::BYTE> Renamed = File;
  const std::u16string From = u"Grid1";
  // Each name takes 5 characters of 2 bytes, so the bound keeps the 10-byte comparison inside the
  // buffer. The first match is the report's reference, because the report is written ahead of the
  // grid.
  for (std::size_t I = 0; I + From.size() * 2 <= Renamed.size(); ++I) {
    if (std::memcmp(Renamed.data() + I, From.data(), From.size() * 2) == 0) {
      // Overwrites the low byte of "G", turning the name into "Xrid1". The length stays the same,
      // so the rest of the file still lines up.
      Renamed[I] = 'X';  // the reference only: the grid's own name comes later
      break;
    }
  }
  auto Other = NewForm();
  Read(Renamed, Other.get());
  auto* Orphan = dynamic_cast<TVeltPrint*>(Other->GetComponent(0));
  ASSERT_NE(Orphan, nullptr);
  EXPECT_EQ(Orphan->GetVeltGrid(), nullptr);
}

TEST_F(FormFileTest, ADamagedFormRaisesAReadErrorAndLeavesTheFormUsable) {
  BuildSource();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<plat::BYTE> File = Write(Source.get());
  // Cut short at many places, and bytes overwritten at many places.
  std::vector<std::vector<plat::BYTE>> Damaged;
  // Gives at most 40 places in each loop, and the added 1 keeps the step above zero for a tiny
  // file. With 10000 bytes the step is 251, the cuts fall at 6, 257, 508 and so on, and the two
  // loops make 80 damaged files.
  const std::size_t Step = File.size() / 40 + 1;
  for (std::size_t Cut = 6; Cut < File.size(); Cut += Step)
    Damaged.emplace_back(File.begin(), File.begin() + static_cast<std::ptrdiff_t>(Cut));
  for (std::size_t At = 7; At < File.size(); At += Step) {
    std::vector<plat::BYTE> B = File;
    // XOR with a value other than zero changes each byte it touches; the second bound stops the
    // run of four at the end of the file.
    for (std::size_t K = At; K < At + 4 && K < B.size(); ++K) B[K] ^= 0xA5;
    Damaged.push_back(std::move(B));
  }
  int Refused = 0;
  for (std::size_t I = 0; I < Damaged.size(); ++I) {
    // A fresh form for each file, so nothing left by one damaged read can influence the next; it
    // is freed at the end of the round, after the write below.
    auto Target = NewForm();
    try {
      Read(Damaged[I], Target.get());
    } catch (const plat::Exception& E) {
      // Just the platform's own exception type is accepted as a refusal; anything else escapes the
      // loop and fails the test.
      ++Refused;
      EXPECT_FALSE(E.Message().empty()) << I;
    }
    // Whatever happened, the form still writes and frees.
    EXPECT_NO_THROW(Write(Target.get())) << I;
  }
  // Not all files have to be refused, since altered bytes may land in a plain value and still
  // read. For 80 files more than 40 refusals are needed.
  EXPECT_GT(Refused, static_cast<int>(Damaged.size()) / 2);
}


// Single bytes changed all over a good form (names, counts, tags, values),
// at places and to values a seeded generator picks, and the form cut at as
// many places: each reads or raises a read error, and the form it was read
// into still writes and frees.
TEST_F(FormFileTest, SingleBytesChangedAllOverAFormReadOrRaise) {
  BuildSource();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<plat::BYTE> File = Write(Source.get());
  // The fixed seed repeats the same choices on each run for a file of the same size, so a failing
  // round can be found again by its number.
  std::mt19937 Rng(7);
  // Eight entries, matching the remainder by 8 that picks one; the two must change together.
  static const plat::BYTE Edges[] = {0, 0xFF, 0x7F, 0x80, 1, 2, 9, 11};
  for (int I = 0; I < 400; ++I) {
    std::vector<plat::BYTE> B = File;
    // Falls between 6 and the last index, so the first six bytes are left alone and a cut file
    // keeps at least those six.
    const std::size_t At = 6 + Rng() % (B.size() - 6);
    // The 400 rounds split into 100 of each kind. A flipped bit always changes the file, while the
    // two kinds that assign a byte may happen to write the value already there.
    switch (I % 4) {
      case 0: B[At] ^= static_cast<plat::BYTE>(1u << (Rng() % 8)); break;
      case 1: B[At] = static_cast<plat::BYTE>(Rng()); break;
      case 2: B[At] = Edges[Rng() % 8]; break;
      default: B.resize(At); break;
    }
    auto Target = NewForm();
    try {
      Read(B, Target.get());
    } catch (const plat::Exception&) {
      // A read error: what the reader made is gone again.
    }
    // Messages queued during the read are handled while the target still exists, so their effects
    // are in place before the form is written.
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_NO_THROW(Write(Target.get())) << I << " at " << At;
    // Stops at the first failing round, whose number and offset are in the message.
    if (HasFailure()) return;
  }
}

// A form read a second time into the form it was read into (its data sets
// open by then) reads into the components it has: nothing is added, and the
// form writes the same file.
TEST_F(FormFileTest, AFormReadTwiceIntoTheSameFormComesBackTheSame) {
  BuildSource();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<plat::BYTE> File = Write(Source.get());
  Copy = NewForm();
  Read(File, Copy.get());
  const int Count = Copy->GetComponentCount();
  // Taken after the first read and held as the reference; the second read must leave the form
  // writing these same bytes.
  const std::vector<plat::BYTE> Once = Write(Copy.get());
  ASSERT_NO_THROW(Read(File, Copy.get()));
  EXPECT_EQ(Copy->GetComponentCount(), Count);
  // The second read reaches a data set that is already open, and must leave it open.
  EXPECT_TRUE(static_cast<plat::TDataSet*>(Copy->FindComponent(u"Items"))->GetActive());
  EXPECT_TRUE(Write(Copy.get()) == Once);
  for (int I = 0; I < Source->GetComponentCount(); ++I) {
    TComponent* A = Source->GetComponent(I);
    TComponent* B = Copy->FindComponent(A->GetName());
    ASSERT_NE(B, nullptr) << Utf8(A->GetName());
    // Matching its own earlier file shows just that the form is stable; this comparison shows that
    // it still agrees with the source.
    Compare(A, B, Utf8(A->GetName()));
  }
}

}  // namespace
}  // namespace velt::testing
