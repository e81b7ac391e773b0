// The report printer component: construction, the grid link, the printer's
// paper and the settings block.

#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

#include <cstring>
#include <unordered_map>

#include "foundation/StreamItems.h"
#include "foundation/Veltconsts.h"
#include "platform/classes/SafeSave.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "print/PrintPublished.h"
#include "print/PrintStand.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;

namespace {
// Each grid's printer, for the grid's page-break lines and its documents.
std::unordered_map<const TCustomVeltGrid*, TVeltPrint*>& Links() {
  // Both keys and values are raw pointers, so an entry must go before its grid or its printer
  // does: Unlink and Notification see to that.
  static std::unordered_map<const TCustomVeltGrid*, TVeltPrint*> links;
  return links;
}

// The hook is one static slot shared by all grids, so the first printer built fills it and later
// ones return at once. It captures no printer but looks one up for the grid at each call; a grid
// without a printer leaves Pages as it came.
void InstallPagesHook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  TCustomVeltGrid::PagesRectHook = [](TCustomVeltGrid* Grid, std::vector<plat::TRect>& Pages) {
    TVeltPrint* p = TVeltPrint::PrinterOf(Grid);
    if (!p) return;
    try {
      p->GetPagesRect(Pages);
    } catch (const plat::Exception&) {
      Pages.clear();  // a layout that cannot be cut shows no page lines
    }
  };
}
}  // namespace

TVeltPrint::TVeltPrint(plat::TComponent* AOwner)
    : plat::TComponent(AOwner),
      FPageMargins(std::make_unique<TPageMargins>()),
      FTitle(std::make_unique<TTitleParams>()),
      FPageHeader(std::make_unique<TPageHeaderParams>()),
      FPageFooter(std::make_unique<TFooterParams>()),
      FFooter(std::make_unique<TFooterParams>()),
      FSummary(std::make_unique<TFooterParams>()),
      FCellData(std::make_unique<TPrintCellData>()),
      FTempCellData(std::make_unique<TPrintCellData>()),
      FCellDataGet(std::make_unique<TPrintCellData>()) {
  InstallPagesHook();
  RegisterVeltPrintProperties();
  // The hidden window gives this non-visual component a message queue address, so that requests
  // posted to it can run on a later turn of the message loop.
  FHandle = plat::AllocateHWnd([this](plat::TMessage& Message) { WndProc(Message); });
  FTitle->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
  // Selecting a printer while a job runs would disturb that job, so a report built then keeps its
  // field defaults.
  if (HavePrinter() && !plat::Printer()->GetPrinting()) {
    plat::TPrinter* p = plat::Printer();
    // Index -1 stands for the system's default printer; the real index is read back below.
    p->SetPrinterIndex(-1);
    UnicodeString device, driver, port;
    plat::HGLOBAL mode = nullptr;
    p->GetPrinter(device, driver, port, mode);
    // Handing the device back with a null mode drops the settings held so far, so GetSettings
    // reads the printer's own defaults.
    p->SetPrinter(device, driver, port, nullptr);
    PrinterIndex = p->GetPrinterIndex();
    GetSettings();
  }
}

TVeltPrint::~TVeltPrint() {
  *FAlive = false;
  // The flag above is cleared first, so whatever runs during the teardown already reads the report
  // as gone. The forms go next, while the members they may use still exist.
  RetireOwnedForms(this);
  plat::DeallocateHWnd(FHandle);
  // Clears the grid's pointer to this printer as well as the map entry; otherwise the grid's next
  // save would call into a destroyed object.
  SetVeltGrid(nullptr);
}

namespace {
// Ends the link of Grid to Print, and nothing of another printer's.
void Unlink(TCustomVeltGrid* Grid, TVeltPrint* Print) {
  // Two printers may name the same grid, and the later one owns the entry. If A and then B link to
  // G, destroying A must leave G's entry and its settings pointer with B, hence both comparisons.
  auto it = Links().find(Grid);
  if (it != Links().end() && it->second == Print) Links().erase(it);
  if (Grid->GetReportSettings() == Print) Grid->SetReportSettings(nullptr);
}
}  // namespace

TVeltPrint* TVeltPrint::PrinterOf(const TCustomVeltGrid* Grid) {
  // A find, not an index: indexing would add a null entry for every grid asked about.
  auto it = Links().find(Grid);
  return it == Links().end() ? nullptr : it->second;
}

void TVeltPrint::SetVeltGrid(TCustomVeltGrid* Value) {
  if (Value == FVeltGrid) return;
  if (FVeltGrid) {
    Unlink(FVeltGrid, this);
    FVeltGrid->RemoveFreeNotification(this);
  }
  FVeltGrid = Value;
  if (Value) {
    // Overwrites the entry of a printer linked to this grid earlier; that printer's own FVeltGrid
    // is not cleared.
    Links()[Value] = this;
    Value->SetReportSettings(this);
    Value->FreeNotification(this);
    // On linking, the report's zoom wins over the one the grid had.
    Value->SetPrintZoom(FPrintZoom);
  }
  First = true;
}

void TVeltPrint::Notification(plat::TComponent* AComponent, plat::TOperation Operation) {
  plat::TComponent::Notification(AComponent, Operation);
  // Notifications arrive for other components too; only the removal of the linked grid matters
  // here.
  if (Operation != plat::opRemove || !FVeltGrid || AComponent != FVeltGrid) return;
  // The entry is erased by key alone, since Unlink would call methods of the grid.
  auto it = Links().find(FVeltGrid);
  if (it != Links().end() && it->second == this) Links().erase(it);
  FVeltGrid = nullptr;  // the grid is being destroyed: nothing more of it is touched
  First = true;
}

void TVeltPrint::SetPageMargins(TPageMargins* Value) { FPageMargins->Assign(Value), First = true; }
void TVeltPrint::SetReportTitle(TTitleParams* Value) { FTitle->Assign(Value), First = true; }
void TVeltPrint::SetPageHeader(TPageHeaderParams* Value) { FPageHeader->Assign(Value), First = true; }
void TVeltPrint::SetPageFooter(TFooterParams* Value) { FPageFooter->Assign(Value), First = true; }
void TVeltPrint::SetFooter(TFooterParams* Value) { FFooter->Assign(Value), First = true; }
void TVeltPrint::SetSummary(TFooterParams* Value) { FSummary->Assign(Value), First = true; }

void TVeltPrint::SetPrintZoom(int Value) {
  // Both checks come before the first assignment, so a refused zoom leaves report and grid as they
  // were. Setting the current zoom again is allowed even during a job.
  if (Value < 1 || Value > 1000) throw plat::ERangeError(u"The print zoom must lie within 1 to 1000 %");
  // The job was paginated at its zoom: a change would drop or repeat pages.
  if (FInPrint && Value != FPrintZoom)
    throw plat::EInvalidOperation(u"The print zoom cannot change while the report prints");
  FPrintZoom = Value;
  if (FVeltGrid) FVeltGrid->SetPrintZoom(Value);
  First = true;
}

// ---- Printer ----

void TVeltPrint::GetSettings() {
  if (!HavePrinter()) return;
  plat::TPrinter* p = plat::Printer();
  UnicodeString device, driver, port;
  plat::HGLOBAL mode = nullptr;
  p->GetPrinter(device, driver, port, mode);
  // Without a device mode nothing is copied and the pagination stays valid.
  if (!mode) return;
  auto* m = static_cast<plat::DEVMODEW*>(plat::GlobalLock(mode));
  if (!m) return;
  FpgSize = m->dmPaperSize;
  FBin = m->dmDefaultSource;
  // Any value other than portrait counts as landscape.
  FOrientation = m->dmOrientation == plat::DMORIENT_PORTRAIT ? plat::poPortrait : plat::poLandscape;
  plat::GlobalUnlock(mode);
  plat::HDC dc = p->GetHandle();
  // Physical pixels over dots per inch, times 25.4, gives whole millimetres of the full sheet,
  // unprintable edge included: 4960 pixels at 600 dpi give 209.97, stored as 210.
  FpgWidth = RoundHalfAwayInt(double(plat::GetDeviceCaps(dc, plat::PHYSICALWIDTH)) / HPointsPerInch(dc) * 25.4);
  FpgHeight = RoundHalfAwayInt(double(plat::GetDeviceCaps(dc, plat::PHYSICALHEIGHT)) / VPointsPerInch(dc) * 25.4);
  First = true;
}

void TVeltPrint::SetPrinter(int Index) {
  plat::TPrinter* p = plat::Printer();
  p->SetPrinterIndex(Index);
  UnicodeString device, driver, port;
  plat::HGLOBAL mode = nullptr;
  p->GetPrinter(device, driver, port, mode);
  // The null mode resets the chosen printer to its defaults. The report's own paper, bin and
  // orientation are not reread here; that takes a call to GetSettings.
  if (!device.empty()) p->SetPrinter(device, driver, port, nullptr);
  PrinterIndex = p->GetPrinterIndex();
  First = true;
}

void TVeltPrint::SettingPrinter() {
  if (!HavePrinter() || plat::Printer()->GetPrinting()) return;
  const int orientation = FOrientation == plat::poLandscape ? plat::DMORIENT_LANDSCAPE : plat::DMORIENT_PORTRAIT;
  // Only the custom code uses the stored millimetres, so only then must both be at least 1. For
  // other codes the code alone decides the size.
  if (FpgSize == plat::DMPAPER_USER) {
    if (FpgWidth < 1 || FpgHeight < 1) throw plat::Exception(SPrintableAreaSmall());
    SetPrinterCustomPaper(FBin, orientation, FpgWidth, FpgHeight);
  } else {
    SetPrinterPaper(FpgSize, FBin, orientation);
  }
}

int TVeltPrint::GetPageScreenWidth() {
  // The paper must be pushed first, because the width below is read from the printer as it is now
  // set. With a scale factor of 6.25, 4960 printer pixels become 793.6, rounded to 794.
  SettingPrinter();
  return RoundHalfAwayInt(PrinterWidth() / ScalX(ConvertDC()));
}

int TVeltPrint::GetPageScreenHeight() {
  SettingPrinter();
  return RoundHalfAwayInt(PrinterHeight() / ScalY(ConvertDC()));
}

// The threshold of 4 keeps the quarter from reaching 0: 10 becomes 2, 4 becomes 1, while 3 stays
// 3.
int TVeltPrint::Line_Scale(int Width) const { return FDirectToPrinter && Printing && Width >= 4 ? Width / 4 : Width; }

// ---- The settings block ----

namespace {
// The block's fields in their order, once for writing and once for reading.
struct TSettingsData {
  int PageSize = 0, PageWidth = 0, PageHeight = 0;
  int Margins[4] = {};
  bool Landscape = false;
  TTitleParams* Title = nullptr;
  TPageHeaderParams* PageHeader = nullptr;
  TFooterParams* PageFooter = nullptr;
  TFooterParams* Footer = nullptr;
  TFooterParams* Summary = nullptr;
  int TitleRows = 0, FooterRows = 0;
  bool HorzAutoCenter = false, VertAutoCenter = false, ColorPrinter = false;
  UnicodeString DocumentName;
  bool ShowProgress = false, ModalPreview = false, DisablePrint = false;
  int HorzSpaceToBreak = 0, VertSpaceToBreak = 0, PageColumns = 0, TitleColumns = 0, FooterColumns = 0;
  bool DirectToPrinter = false;
  int PrintZoom = 100;
  bool PrintGridLine = false, AutoFillPageFooter = false;
};

// The methods take non-const references although they only read, so that TransferBlock can call
// writer and reader alike. Integers take four bytes and flags one.
struct TBlockWriter {
  TStream* S;
  void Int(int& V) { S->WriteValue<std::int32_t>(V); }
  void Bool(bool& V) { S->WriteValue<std::uint8_t>(V ? 1 : 0); }
  void Text(UnicodeString& V) { SaveTextToStream(S, V); }
  void Section(TSectionParams* P) { P->SaveToStream(S); }
};

struct TBlockReader {
  TStream* S;
  int Version;
  void Int(int& V) { V = S->ReadValue<std::int32_t>(); }
  void Bool(bool& V) { V = S->ReadValue<std::uint8_t>() != 0; }
  void Text(UnicodeString& V) { V = LoadTextFromStream(S); }  // always UTF-16
  // The version matters to the sections only; the plain fields are read the same way for each
  // version.
  void Section(TSectionParams* P) { P->LoadFromStream(S, Version); }
};

// The order of these calls is the stored format: moving, adding or removing one makes existing
// blocks unreadable. Bin, copies, collation and page selection are not in the block, so a load
// leaves them alone.
template <class IO>
void TransferBlock(IO& io, TSettingsData& d) {
  io.Int(d.PageSize), io.Int(d.PageWidth), io.Int(d.PageHeight);
  for (int& m : d.Margins) io.Int(m);
  io.Bool(d.Landscape);
  io.Section(d.Title), io.Section(d.PageHeader), io.Section(d.PageFooter), io.Section(d.Footer);
  io.Section(d.Summary);
  io.Int(d.TitleRows), io.Int(d.FooterRows);
  io.Bool(d.HorzAutoCenter), io.Bool(d.VertAutoCenter), io.Bool(d.ColorPrinter);
  io.Text(d.DocumentName);
  io.Bool(d.ShowProgress), io.Bool(d.ModalPreview), io.Bool(d.DisablePrint);
  io.Int(d.HorzSpaceToBreak), io.Int(d.VertSpaceToBreak), io.Int(d.PageColumns), io.Int(d.TitleColumns);
  io.Int(d.FooterColumns);
  io.Bool(d.DirectToPrinter);
  io.Int(d.PrintZoom);
  io.Bool(d.PrintGridLine), io.Bool(d.AutoFillPageFooter);
}
}  // namespace

void TVeltPrint::SaveToStream(TStream* Stream) {
  // The values are matched to the fields by position. Many neighbours share a type, so a swapped
  // pair would compile and be saved in the wrong place; keep this list in the order of
  // TSettingsData.
  TSettingsData d{FpgSize, FpgWidth, FpgHeight,
                  {FPageMargins->GetLeft(), FPageMargins->GetTop(), FPageMargins->GetRight(), FPageMargins->GetBottom()},
                  FOrientation == plat::poLandscape, FTitle.get(), FPageHeader.get(), FPageFooter.get(), FFooter.get(),
                  FSummary.get(), FTitleRows, FFooterRows, FHorzAutoCenter, FVertAutoCenter, FColorPrinter,
                  FDocumentName, FShowProgress, FModalPreview, FDisablePrint, FHorzSpaceToBreak, FVertSpaceToBreak,
                  FPageColumns, FTitleColumns, FFooterColumns, FDirectToPrinter, FPrintZoom, FDrawGridLine,
                  FAutoFillPageFooter};
  Stream->WriteBuffer(PrintDataTag, 4);
  TBlockWriter w{Stream};
  TransferBlock(w, d);
}

void TVeltPrint::LoadFromStream(TStream* Stream) {
  // The version given for this read holds for this read only.
  const int version = FVersion;
  // Reset before the first read, so a foreign tag or a failed read also uses up the version and
  // cannot pass it to the next block.
  FVersion = CurrentPrintDataVersion;
  char tag[4];
  Stream->ReadBuffer(tag, 4);
  if (std::memcmp(tag, PrintDataTag, 4) != 0) return;
  // The sections are read into locals, so an exception halfway through the block leaves the report
  // untouched.
  TTitleParams title;
  TPageHeaderParams header;
  TFooterParams pageFooter, footer, summary;
  TSettingsData d;
  d.Title = &title, d.PageHeader = &header, d.PageFooter = &pageFooter, d.Footer = &footer, d.Summary = &summary;
  TBlockReader r{Stream, version};
  TransferBlock(r, d);
  // SetPrintZoom checks the same range, but only after the other settings were stored; testing
  // here refuses the block while nothing has changed.
  if (d.PrintZoom < 1 || d.PrintZoom > 1000)
    throw plat::EReadError(u"The report settings hold a print zoom of " + plat::IntToStr(d.PrintZoom) + u" %");
  for (int m : d.Margins)
    if (m < 0) throw plat::EReadError(u"The report settings hold a negative page margin");
  // The byte is read whatever the version, to keep the stream in step; for versions below 14 its
  // value is then dropped.
  if (version < 14) d.DirectToPrinter = false;
  // Everything read: apply it whole.
  FpgSize = d.PageSize, FpgWidth = d.PageWidth, FpgHeight = d.PageHeight;
  FPageMargins->SetLeft(d.Margins[0]), FPageMargins->SetTop(d.Margins[1]);
  FPageMargins->SetRight(d.Margins[2]), FPageMargins->SetBottom(d.Margins[3]);
  FOrientation = d.Landscape ? plat::poLandscape : plat::poPortrait;
  // Assign copies the contents, as the locals end with this call and pointers handed out by the
  // getters must stay valid.
  FTitle->Assign(&title), FPageHeader->Assign(&header), FPageFooter->Assign(&pageFooter);
  FFooter->Assign(&footer), FSummary->Assign(&summary);
  FTitleRows = d.TitleRows, FFooterRows = d.FooterRows;
  FHorzAutoCenter = d.HorzAutoCenter, FVertAutoCenter = d.VertAutoCenter, FColorPrinter = d.ColorPrinter;
  FDocumentName = d.DocumentName;
  FShowProgress = d.ShowProgress, FModalPreview = d.ModalPreview, FDisablePrint = d.DisablePrint;
  FHorzSpaceToBreak = d.HorzSpaceToBreak, FVertSpaceToBreak = d.VertSpaceToBreak;
  FPageColumns = d.PageColumns, FTitleColumns = d.TitleColumns, FFooterColumns = d.FooterColumns;
  FDirectToPrinter = d.DirectToPrinter;
  FDrawGridLine = d.PrintGridLine, FAutoFillPageFooter = d.AutoFillPageFooter;
  // Going through the setter passes the zoom to the grid and marks the pagination out of date,
  // which also covers the fields stored directly above.
  SetPrintZoom(d.PrintZoom);
}

void TVeltPrint::SaveToFile(const UnicodeString& FileName) {
  plat::SafeSaveToFile(FileName, [this](TStream* Stream) { SaveToStream(Stream); });
}

void TVeltPrint::LoadFromFile(const UnicodeString& FileName) {
  // Returns before FVersion is touched, so a version set for the next read survives a missing
  // file.
  if (!plat::FileExists(FileName)) return;
  plat::TFileStream f(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
  // A settings file is read as the current version, replacing one that SetVersion may have left
  // for a document.
  FVersion = CurrentPrintDataVersion;
  LoadFromStream(&f);
}

}  // namespace velt
