// The print dialog, built in code.

#include "print/PrintSetting.h"

#include <cstring>
#include <memory>

#include "foundation/Veltconsts.h"
#include "grid/panels/FilterForms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Resources.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

// TColor keeps red in its lowest byte, so 0x008080 is red 0x80, green 0x80, blue 0. The same key
// serves the loaded icon and the BrushCopy in CB1DrawItem; the two must agree with the picture's
// background.
constexpr plat::TColor kIconKey = plat::TColor(0x008080);     // olive around the printer
constexpr plat::TColor kPictureKey = plat::TColor(0xC0C0C0);  // silver around the sheets

// Controls are owned by the form and placed on Parent.
template <class T>
T* Add(plat::TForm* Form, plat::TWinControl* Parent, int Left, int Top, int Width, int Height) {
  auto* C = new T(Form);
  C->SetParent(Parent);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

// Takes no size, unlike Add: a label fits itself to its caption, which FormCreate sets later.
plat::TLabel* AddLabel(plat::TForm* Form, plat::TWinControl* Parent, int Left, int Top) {
  auto* L = new plat::TLabel(Form);
  L->SetParent(Parent);
  L->SetLeft(Left);
  L->SetTop(Top);
  return L;
}

// A hidden image holding a named picture, its key colour transparent.
plat::TImage* AddPicture(plat::TForm* Form, const char16_t* Name, plat::TColor Key) {
  auto* I = new plat::TImage(Form);
  I->SetParent(Form);
  I->SetVisible(false);
  auto Bmp = std::make_unique<plat::TBitmap>();
  Bmp->LoadFromResourceName(plat::HInstance, Name);
  Bmp->SetTransparentColor(Key);
  // Bmp still belongs to this function, which reads its size below and frees it on return. The key
  // colour is set before this call so that it goes along with the bitmap.
  I->GetPicture()->SetGraphic(Bmp.get());
  I->SetTransparent(true);
  I->SetBounds(0, 0, Bmp->GetWidth(), Bmp->GetHeight());
  return I;
}

// Null when the image holds no graphic or one that is not a bitmap; both paint handlers then leave
// the picture out.
plat::TBitmap* BitmapOf(plat::TImage* Image) { return dynamic_cast<plat::TBitmap*>(Image->GetPicture()->GetGraphic()); }

// The printer's names while the printer object has any printer.
bool HavePrinters() { return plat::Printer()->GetPrinters()->GetCount() > 0; }

}  // namespace

// FCreating is raised before any control exists, so that checking RB3 before the dialog is shown
// does not move the focus; DoShow lowers it. BuildControls must run before FormCreate, which uses
// the controls it makes.
TfrmPrintSetting::TfrmPrintSetting(plat::TComponent* AOwner) : plat::TForm(AOwner) {
  SetName(u"frmPrintSetting");
  FCreating = true;
  BuildControls();
  FormCreate();
}

TfrmPrintSetting::~TfrmPrintSetting() = default;

void TfrmPrintSetting::BuildControls() {
  GroupBox1 = Add<plat::TGroupBox>(this, this, 8, 4, 400, 58);
  Label4 = AddLabel(this, GroupBox1, 12, 26);
  CB1 = Add<plat::TComboBox>(this, GroupBox1, 52, 22, 252, 22);
  CB1->SetStyle(plat::csOwnerDrawFixed);
  CB1->SetItemHeight(16);
  CB1->OnDrawItem = [this](plat::TWinControl*, int Index, plat::TRect Rect, plat::TOwnerDrawState) {
    CB1DrawItem(Index, Rect);
  };
  // A choice takes effect on the shared printer object at once, not on OK, which is why ShowModal
  // has to put the old printer back.
  CB1->OnChange = [this](plat::TObject*) { SetPrinter(CB1->GetItemIndex()); };
  PropButton = Add<plat::TButton>(this, GroupBox1, 314, 20, 75, 25);
  PropButton->OnClick = [this](plat::TObject*) { PropertiesDlg(); };
  Image1 = AddPicture(this, u"PrinterIcon", kIconKey);

  GroupBox2 = Add<plat::TGroupBox>(this, this, 8, 68, 200, 156);
  RB1 = Add<plat::TRadioButton>(this, GroupBox2, 12, 20, 120, 17);
  RB2 = Add<plat::TRadioButton>(this, GroupBox2, 12, 44, 120, 17);
  RB3 = Add<plat::TRadioButton>(this, GroupBox2, 12, 68, 60, 17);
  // RB3 and E2 follow each other: choosing the button moves the focus to the page list, and
  // entering the list chooses the button.
  RB3->OnClick = [this](plat::TObject*) {
    if (!FCreating && E2->CanFocus()) E2->SetFocus();
  };
  E2 = Add<plat::TEdit>(this, GroupBox2, 74, 66, 114, 21);
  E2->OnEnter = [this](plat::TObject*) { RB3->SetChecked(true); };
  Label2 = AddLabel(this, GroupBox2, 12, 96);
  // Automatic sizing goes off before the bounds are set; otherwise the label would fit itself to
  // its text instead of wrapping it in the 178 by 52 box.
  Label2->SetAutoSize(false);
  Label2->SetWordWrap(true);
  Label2->SetBounds(12, 96, 178, 52);

  GroupBox3 = Add<plat::TGroupBox>(this, this, 216, 68, 192, 156);
  Label1 = AddLabel(this, GroupBox3, 12, 24);
  E1 = Add<plat::TEdit>(this, GroupBox3, 88, 20, 60, 21);
  E1->SetText(u"1");
  UpDown1 = new plat::TUpDown(this);
  UpDown1->SetParent(GroupBox3);
  UpDown1->SetMin(1);
  UpDown1->SetMax(32767);  // the system up-down's limit: a report's copies show as they are
  UpDown1->SetWrap(false);
  UpDown1->SetAssociate(E1);
  UpDown1->SetPosition(1);
  PB1 = Add<plat::TPaintBox>(this, GroupBox3, 8, 56, 92, 53);
  PB1->OnPaint = [this](plat::TObject*) { PB1Paint(); };
  CollateCB = Add<plat::TCheckBox>(this, GroupBox3, 108, 90, 17, 17);
  CollateCB->SetChecked(true);
  // PB1Paint picks its picture by this box, so a change needs a repaint.
  CollateCB->OnClick = [this](plat::TObject*) { PB1->Invalidate(); };
  Label3 = AddLabel(this, GroupBox3, 128, 92);
  Label3->OnClick = [this](plat::TObject*) { ToggleCollate(); };
  // The second of two quick clicks arrives as a double click; without this handler it would not
  // toggle the box.
  Label3->OnDblClick = [this](plat::TObject*) { ToggleCollate(); };
  CollateImg = AddPicture(this, u"CollatePicture", kPictureKey);
  NonCollateImg = AddPicture(this, u"NonCollatePicture", kPictureKey);

  Label5 = AddLabel(this, this, 12, 238);
  CB2 = Add<plat::TComboBox>(this, this, 60, 234, 120, 22);
  CB2->SetStyle(plat::csDropDownList);
  Button1 = AddFilterButton(this, 252, 272, 75, u"", plat::mrOk);
  Button2 = AddFilterButton(this, 333, 272, 75, u"", plat::mrCancel);
  RB1->SetChecked(true);
}

void TfrmPrintSetting::FormCreate() {
  FCreating = true;
  SetCaption(SPrintCaption());
  GroupBox1->SetCaption(SPrinter());
  Label4->SetCaption(SName());
  PropButton->SetCaption(SPrinterProperty());
  GroupBox2->SetCaption(SPages());
  RB1->SetCaption(SAllPage());
  RB2->SetCaption(SCurrentPage());
  RB3->SetCaption(SNumbers());
  Label2->SetCaption(SNumbersExample());
  GroupBox3->SetCaption(SCopies());
  Label1->SetCaption(SNumberOfCopies());
  Label3->SetCaption(SCollate());
  Label5->SetCaption(SPrint());
  Button1->SetCaption(SOK());
  Button2->SetCaption(SCancel());
  // The order is fixed: ReadPrintChoices takes index 1 as odd, 2 as even and anything else as all,
  // and LoadPrintChoices uses the report's PrintPages value directly as the index.
  plat::TStrings* Parity = CB2->GetItems();
  Parity->Clear();
  Parity->Add(SPrintAllPages());
  Parity->Add(SPrintOddPages());
  Parity->Add(SPrintEvenPages());

  CB1->GetItems()->Assign(plat::Printer()->GetPrinters());
  // Remembered for ShowModal, which returns to this printer unless the dialog ends with OK.
  OldIndex = plat::Printer()->GetPrinterIndex();
  CB1->SetItemIndex(OldIndex);
  PB1->Invalidate();
  CB2->SetItemIndex(0);
  // There is one monitor on every host: the dialog centres on the desktop.
  StyleFilterForm(this, 416, 306, SPrintFormFontName(), SPrintFormFontSize());
  // Placed once the font is set, so that the label has its final width.
  CB2->SetLeft(Label5->GetLeft() + Label5->GetWidth() + 11);
}

void TfrmPrintSetting::DoShow() {
  FCreating = false;
  plat::TForm::DoShow();
}

plat::TModalResult TfrmPrintSetting::ShowModal() {
  plat::TModalResult Result = plat::mrCancel;
  try {
    Result = plat::TForm::ShowModal();
  } catch (...) {
    // The dialog's own failure is the one to report; the printer is put
    // back as far as it can be.
    try {
      if (OldIndex >= 0 && HavePrinters()) SetPrinter(OldIndex);
    } catch (const plat::Exception&) {
    }
    throw;
  }
  // Any result but OK undoes the choice made in CB1. A negative OldIndex means that no printer was
  // selected at the start, so there is none to return to.
  if (Result != plat::mrOk && OldIndex >= 0 && HavePrinters()) SetPrinter(OldIndex);
  return Result;
}

// Selects the printer, reads back its names and settings into the F fields, then hands the names
// over again with a null device mode, so the settings block just read is not passed on. Does
// nothing when there are no printers.
void TfrmPrintSetting::SetPrinter(int Index) {
  if (!HavePrinters()) return;
  plat::TPrinter* P = plat::Printer();
  P->SetPrinterIndex(Index);
  P->GetPrinter(FDevice, FDriver, FPort, FDeviceMode);
  P->SetPrinter(FDevice, FDriver, FPort, nullptr);
}

// Shows the driver's own settings sheet for the current printer. The fields are read afresh first,
// and the edited settings reach the printer object only if the sheet is closed with OK.
void TfrmPrintSetting::PropertiesDlg() {
  if (!HavePrinters()) return;
  plat::TPrinter* P = plat::Printer();
  P->GetPrinter(FDevice, FDriver, FPort, FDeviceMode);
  // The dialog works on a copy; the copy goes whatever happens.
  struct Copy {
    plat::HGLOBAL Block = nullptr;
    // Kept apart from Block because the allocation can succeed and the lock still fail.
    bool Locked = false;
    ~Copy() {
      if (Locked) plat::GlobalUnlock(Block);
      if (Block) plat::GlobalFree(Block);
    }
  } ModeCopy;
  FMode = nullptr;
  if (FDeviceMode) {
    // The size comes from the block, not from the DEVMODEW type, since drivers append private data
    // after the fixed part, and that must be copied too.
    const std::size_t Size = plat::GlobalSize(FDeviceMode);
    ModeCopy.Block = plat::GlobalAlloc(plat::GHND, Size);
    void* To = ModeCopy.Block ? plat::GlobalLock(ModeCopy.Block) : nullptr;
    ModeCopy.Locked = To != nullptr;
    if (const void* From = To ? plat::GlobalLock(FDeviceMode) : nullptr) {
      std::memcpy(To, From, Size);
      plat::GlobalUnlock(FDeviceMode);
    }
    FMode = static_cast<plat::DEVMODEW*>(To);
  }
  plat::HPRINTER Handle = nullptr;
  if (!plat::OpenPrinterW(FDevice.c_str(), &Handle, nullptr)) return;
  // FMode is both input and output: the sheet opens with the present settings and writes the
  // user's changes over them.
  const plat::LONG Answer =
      plat::DocumentPropertiesW(plat::Application ? plat::Application->GetHandle() : nullptr, Handle, FDevice.c_str(),
                                FMode, FMode, plat::DM_IN_BUFFER | plat::DM_IN_PROMPT | plat::DM_OUT_BUFFER);
  plat::ClosePrinter(Handle);
  FMode = nullptr;
  if (ModeCopy.Locked) {
    plat::GlobalUnlock(ModeCopy.Block);
    // Cleared so that the destructor does not unlock the block a second time.
    ModeCopy.Locked = false;
  }
  if (Answer == plat::IDOK_) P->SetPrinter(FDevice, FDriver, FPort, ModeCopy.Block);
}

void TfrmPrintSetting::CB1DrawItem(int Index, plat::TRect Rect) {
  plat::TCanvas* C = CB1->GetCanvas();
  C->FillRect(Rect);
  // BrushCopy replaces the icon's key colour with the canvas brush, so the row's background,
  // selected or not, shows around the printer.
  if (plat::TBitmap* Icon = BitmapOf(Image1)) {
    const int W = Icon->GetWidth(), H = Icon->GetHeight();
    C->BrushCopy(plat::TRect(Rect.Left + 2, Rect.Top, Rect.Left + 2 + W, Rect.Top + H), Icon, plat::TRect(0, 0, W, H),
                 kIconKey);
  }
  // An owner-drawn combo box can ask for item -1 when nothing is selected; the row then gets no
  // text.
  if (Index >= 0 && Index < CB1->GetItems()->GetCount())
    C->TextOut(Rect.Left + 24, Rect.Top + 1, CB1->GetItems()->Strings(Index));
}

void TfrmPrintSetting::PB1Paint() {
  plat::TCanvas* C = PB1->GetCanvas();
  C->GetBrush()->SetColor(plat::clBtnFace);
  C->GetBrush()->SetStyle(plat::bsSolid);
  C->FillRect(plat::TRect(0, 0, PB1->GetWidth(), PB1->GetHeight()));
  const bool Collated = CollateCB->GetChecked();
  plat::TImage* Image = Collated ? CollateImg : NonCollateImg;
  // Only the left and top are used, as Draw keeps the picture's own size: collated sheets start at
  // (8, 0), uncollated ones at (0, 8).
  const plat::TRect Dest = Collated ? plat::TRect(8, 0, 82, 53) : plat::TRect(0, 8, 92, 48);
  if (plat::TBitmap* Picture = BitmapOf(Image)) C->Draw(Dest.Left, Dest.Top, Picture);
}

void TfrmPrintSetting::ToggleCollate() { CollateCB->SetChecked(!CollateCB->GetChecked()); }

// ---- Choices ----

void LoadPrintChoices(TfrmPrintSetting& Dialog, const TVeltPrint& Report) {
  Dialog.UpDown1->SetPosition(Report.GetCopies());
  Dialog.CollateCB->SetChecked(Report.GetCollate());
  Dialog.CB2->SetItemIndex(static_cast<int>(Report.GetPrintPages()));
  // With no page list, the choice of all pages made in BuildControls stands. A current-page choice
  // applied earlier returns here as a list: page 7 was stored as "7", so RB3 is checked and E2
  // shows 7.
  if (!Report.GetPageNumbers().empty()) {
    Dialog.RB3->SetChecked(true);
    Dialog.E2->SetText(Report.GetPageNumbers());
  }
}

TPrintChoices ReadPrintChoices(const TfrmPrintSetting& Dialog) {
  TPrintChoices Result;
  Result.Collate = Dialog.CollateCB->GetChecked();
  // Read from the edit's text, which the user may have typed over: "12" gives 12, and text that is
  // no number gives 1.
  Result.Copies = plat::StrToIntDef(Dialog.E1->GetText(), 1);
  const int Parity = Dialog.CB2->GetItemIndex();
  Result.PrintPages = Parity == 1 ? pgOdd : Parity == 2 ? pgEven : pgAll;
  if (Dialog.RB2->GetChecked()) Result.Range = TPrintChoices::prCurrentPage;
  if (Dialog.RB3->GetChecked()) {
    Result.Range = TPrintChoices::prPageList;
    Result.PageList = Dialog.E2->GetText();
  }
  return Result;
}

// Each range becomes the report's page-number text: empty for all pages, the single number for the
// current page, or the list just as typed. CurrentPage matters only for the current-page choice.
void ApplyPrintChoices(const TPrintChoices& Choices, TVeltPrint& Report, int CurrentPage) {
  Report.SetCollate(Choices.Collate);
  Report.SetCopies(Choices.Copies);
  Report.SetPrintPages(Choices.PrintPages);
  switch (Choices.Range) {
    case TPrintChoices::prAll: Report.SetPageNumbers(u""); break;
    case TPrintChoices::prCurrentPage: Report.SetPageNumbers(plat::IntToStr(CurrentPage)); break;
    case TPrintChoices::prPageList: Report.SetPageNumbers(Choices.PageList); break;
  }
}

// The report is only read here. Any end but OK gives an empty result, which callers must test
// before using the choices.
std::optional<TPrintChoices> AskPrintChoices(const TVeltPrint& Report) {
  TfrmPrintSetting Dialog(nullptr);
  LoadPrintChoices(Dialog, Report);
  if (Dialog.ShowModal() != plat::mrOk) return std::nullopt;
  return ReadPrintChoices(Dialog);
}

// Returns false when the dialog is not accepted, with none of the report's settings changed; true
// means that the choices are already stored in the report.
bool RunPrintSetting(TVeltPrint& Report, int CurrentPage) {
  std::optional<TPrintChoices> Choices = AskPrintChoices(Report);
  if (!Choices) return false;
  ApplyPrintChoices(*Choices, Report, CurrentPage);
  return true;
}

}  // namespace velt
