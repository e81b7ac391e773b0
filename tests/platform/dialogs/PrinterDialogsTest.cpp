// The page-setup dialog and the printer's properties dialog behind
// DocumentPropertiesW: records, blocks, refusals and scripted answers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dialogs/DialogFrame.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/stdctrls/ControlMessages.h"

using namespace plat;

namespace {

// The printer list, the queued answers and the record of shown dialogs are global, so each test
// sets them up anew and TearDown puts them back. "PDF" comes first and acts as the default
// printer; "Laser" offers a short paper list with Letter as its default, which lets the tests tell
// a paper that was kept from one that was replaced.
class PrinterDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    ClearDialogCalls();
    TPrinterDevice pdf;
    pdf.Name = u"PDF";
    pdf.Port = u"FILE:";
    TPrinterDevice laser;
    laser.Name = u"Laser";
    laser.Driver = u"cups";
    laser.Port = u"ipp://laser";
    laser.Papers = {DMPAPER_LETTER, DMPAPER_A4, DMPAPER_A5};
    laser.DefaultPaper = DMPAPER_LETTER;
    laser.Bins = {DMBIN_AUTO, DMBIN_MANUAL};
    SetPrinterDevices({pdf, laser});
  }
  void TearDown() override {
    ClearDialogAnswers();
    ReloadPrinterDevices("127.0.0.1:1");  // no server there: just "PDF"
    ResetWindowSystem();
  }
  // Returns a copy, so the result stays good after the block is freed. The handle still belongs to
  // the caller.
  static DEVMODEW ModeOf(HGLOBAL h) {
    DEVMODEW m;
    EXPECT_GE(GlobalSize(h), sizeof(DEVMODEW));
    std::memcpy(&m, GlobalLock(h), sizeof m);
    GlobalUnlock(h);
    return m;
  }
  // The caller owns the new block, unless a dialog puts another in its place.
  static HGLOBAL NewMode(const DEVMODEW& m) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof m);
    std::memcpy(GlobalLock(h), &m, sizeof m);
    GlobalUnlock(h);
    return h;
  }
  // Margins are in hundredths of a millimetre, so the default 2000 is 20 mm a side. hDevNames is
  // not set here, which leaves the choice of printer to the mode's device name or to the default
  // printer.
  static PAGESETUPDLGW Record(HGLOBAL mode, RECT margins = RECT(2000, 2000, 2000, 2000)) {
    PAGESETUPDLGW psd;
    psd.hDevMode = mode;
    psd.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    psd.rtMargin = margins;
    return psd;
  }
  // An answer with nothing but its kind accepts the dialog as it stands; the fields a test fills
  // in change the matching controls first.
  static DialogAnswer Answer(DialogKind kind) {
    DialogAnswer a;
    a.Kind = kind;
    return a;
  }
};

// What the preview does: the printer's own mode in, the chosen printer,
// paper, source, orientation and margins out, then selected by name.
TEST_F(PrinterDialogsTest, PageSetupChoosesPrinterPaperAndMargins) {
  UnicodeString device, driver, port;
  HGLOBAL mode = nullptr;
  // The mode handle is the printer's own. The test hands it back through SetPrinter and so never
  // frees it.
  Printer()->GetPrinter(device, driver, port, mode);
  ASSERT_EQ(device, u"PDF");
  PAGESETUPDLGW psd = Record(mode);
  DialogAnswer a = Answer(DialogKind::PageSetup);
  a.Printer = u"Laser";
  a.Paper = DMPAPER_A5;
  a.Orientation = DMORIENT_LANDSCAPE;
  a.Source = DMBIN_MANUAL;
  a.Margins = RECT(1000, 1500, 1250, 1750);
  PushDialogAnswer(a);
  ASSERT_TRUE(PageSetupDlgW(&psd));
  EXPECT_EQ(psd.hDevMode, mode) << "a block large enough is written in place";
  const DEVMODEW out = ModeOf(psd.hDevMode);
  EXPECT_EQ(out.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(out.dmDefaultSource, DMBIN_MANUAL);
  // A5 is 148 x 210 mm, here in tenths of a millimetre. The mode keeps the upright measures even
  // in landscape, while ptPaperSize below is turned, and in hundredths: 21000 x 14800.
  EXPECT_EQ(out.dmPaperWidth, 1480) << "filled in for readers";
  EXPECT_EQ(out.dmPaperLength, 2100);
  EXPECT_FALSE(out.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) << "the paper code rules";
  EXPECT_EQ(UnicodeString(out.dmDeviceName), u"Laser");
  EXPECT_EQ(psd.rtMargin, RECT(1000, 1500, 1250, 1750));
  EXPECT_EQ(psd.ptPaperSize, POINT(21000, 14800));
  ASSERT_NE(psd.hDevNames, nullptr);
  // The order is driver, device, port here, whereas GetPrinter above takes the device first.
  ASSERT_TRUE(ReadDevNames(psd.hDevNames, driver, device, port));
  EXPECT_EQ(device, u"Laser");
  EXPECT_EQ(driver, u"cups");
  EXPECT_EQ(port, u"ipp://laser");
  // Only the names block is new and the test's to free; the mode block is still the one GetPrinter
  // gave.
  GlobalFree(psd.hDevNames);
  Printer()->SetPrinter(device, driver, port, psd.hDevMode);
  // Laser is the second entry of the list made in SetUp.
  EXPECT_EQ(Printer()->GetPrinterIndex(), 1);
  EXPECT_EQ(Printer()->GetOrientation(), poLandscape);
  ASSERT_EQ(DialogCalls().size(), 1u);
  EXPECT_EQ(DialogCalls()[0].Kind, DialogKind::PageSetup);
  EXPECT_TRUE(DialogCalls()[0].Ok);
}

// The dialog driven by its controls: a paper picked from the list, margins
// typed as millimetres, another printer that keeps the paper it offers.
TEST_F(PrinterDialogsTest, PageSetupIsDrivenThroughItsControls) {
  // Without a mode block the dialog starts on the default printer and must allocate both blocks,
  // which the test frees at the end.
  PAGESETUPDLGW psd = Record(nullptr);
  DialogAnswer a = Answer(DialogKind::PageSetup);
  a.Drive = [](HWND dlg) {
    // The 2000 hundredths of the record show as whole millimetres.
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, idMarginLeft)), u"20");
    HWND paper = GetDlgItem(dlg, idPaperList);
    // A start index of -1 searches the list from its beginning. The paper is found by its text
    // because its place depends on what the printer offers.
    const int a5 = int(SendMessage(paper, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"A5")));
    ASSERT_GE(a5, 0);
    SendMessage(paper, CB_SETCURSEL, WPARAM(a5));
    SetWindowTextW(GetDlgItem(dlg, idMarginLeft), u"12.5");
    // Spaces around the number are accepted, and 7 mm comes back as 700. The 12.5 typed above
    // shows that fractions survive too, as 1250.
    SetWindowTextW(GetDlgItem(dlg, idMarginBottom), u" 7 ");
    HWND printers = GetDlgItem(dlg, idPrinterList);
    SendMessage(printers, CB_SETCURSEL, 1);
    // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand to make the
    // dialog switch to the other printer.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(idPrinterList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(printers));
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(PageSetupDlgW(&psd));
  ASSERT_NE(psd.hDevMode, nullptr) << "a new block when none came in";
  // A5 is among Laser's papers, so the choice made under PDF outlives the change of printer.
  EXPECT_EQ(ModeOf(psd.hDevMode).dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(UnicodeString(ModeOf(psd.hDevMode).dmDeviceName), u"Laser");
  EXPECT_EQ(psd.rtMargin, RECT(1250, 2000, 2000, 700));
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
}

// Margins are in thousandths of an inch when asked; without a unit flag
// the dialog answers hundredths of a millimetre and says so.
TEST_F(PrinterDialogsTest, PageSetupUnits) {
  // Each row gives the unit flag that goes in, the expected paper size and the unit flag that must
  // come out. A4 is 210 x 297 mm: 210 / 25.4 = 8.268 inches gives 8268 thousandths, and 21000 is
  // the same width in hundredths of a millimetre.
  struct Case {
    DWORD Flags;
    POINT Paper;
    DWORD UnitOut;
  } cases[] = {{PSD_INTHOUSANDTHSOFINCHES, POINT(8268, 11693), PSD_INTHOUSANDTHSOFINCHES},
               {PSD_INHUNDREDTHSOFMILLIMETERS, POINT(21000, 29700), PSD_INHUNDREDTHSOFMILLIMETERS},
               {0, POINT(21000, 29700), PSD_INHUNDREDTHSOFMILLIMETERS}};
  for (const Case& c : cases) {
    PAGESETUPDLGW psd;
    psd.Flags = c.Flags;
    PushDialogAnswer(Answer(DialogKind::PageSetup));
    ASSERT_TRUE(PageSetupDlgW(&psd));
    EXPECT_EQ(psd.ptPaperSize, c.Paper) << c.Flags;
    EXPECT_TRUE(psd.Flags & c.UnitOut) << c.Flags;
    // PSD_MARGINS is not set, so the dialog supplies its own margins: one inch (1000), or 25 mm
    // (2500) in metric units.
    EXPECT_EQ(psd.rtMargin.Left, c.UnitOut == PSD_INTHOUSANDTHSOFINCHES ? 1000 : 2500) << "the default margin";
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
  }
}

// The hook sees WM_INITDIALOG with the record, and the controls the
// record's flags disable are disabled.
TEST_F(PrinterDialogsTest, PageSetupHookAndDisabledParts) {
  PAGESETUPDLGW psd;
  psd.Flags = PSD_ENABLEPAGESETUPHOOK | PSD_DISABLEPRINTER | PSD_DISABLEORIENTATION | PSD_DISABLEMARGINS;
  LPARAM seen = 0;
  // Returning 0 lets the dialog handle the message itself. WM_INITDIALOG carries the address of
  // the caller's own record, which is compared after the run.
  psd.lpfnPageSetupHook = [&seen](HWND, UINT msg, WPARAM, LPARAM l) -> UINT_PTR {
    if (msg == WM_INITDIALOG) seen = l;
    return 0;
  };
  DialogAnswer a = Answer(DialogKind::PageSetup);
  a.Drive = [](HWND dlg) {
    for (int id : {idPrinterList, idPortrait, idLandscape, idMarginLeft, idMarginBottom})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
    // None of the flags covers the paper, so its list has to stay usable. This guards against
    // disabling too much.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, idPaperList)));
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(PageSetupDlgW(&psd));
  EXPECT_EQ(seen, reinterpret_cast<LPARAM>(&psd));
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
}

// Records and blocks the dialog refuses, with the error Windows gives.
TEST_F(PrinterDialogsTest, PageSetupRefusesBadRecords) {
  // Six bytes cannot hold even the four WORDs a DEVNAMES starts with, so the block must be turned
  // down before its offsets are read.
  HGLOBAL junkNames = GlobalAlloc(GHND, 6);
  HGLOBAL unknownNames = MakeDevNames(u"x", u"No such printer", u"y");
  HGLOBAL someMode = NewMode(DEVMODEW());
  // A size of 84 is the one that gets past the first check; 80 fails on it. The other rows
  // therefore each reach the check they are named after.
  struct Case {
    const char* What;
    DWORD Size, Flags;
    HGLOBAL Mode, Names;
    bool Printers;
    DWORD Error;
  } cases[] = {
      {"record size", 80, 0, nullptr, nullptr, true, CDERR_STRUCTSIZE},
      {"hook flag without a hook", 84, PSD_ENABLEPAGESETUPHOOK, nullptr, nullptr, true, CDERR_NOHOOK},
      {"paint hook flag without a hook", 84, PSD_ENABLEPAGEPAINTHOOK, nullptr, nullptr, true, CDERR_NOHOOK},
      {"defaults asked with blocks", 84, PSD_RETURNDEFAULT, someMode, nullptr, true, PDERR_RETDEFFAILURE},
      {"names block too small", 84, 0, nullptr, junkNames, true, CDERR_MEMLOCKFAILURE},
      {"unknown printer", 84, 0, nullptr, unknownNames, true, PDERR_PRINTERNOTFOUND},
      {"no printer installed", 84, 0, nullptr, nullptr, false, PDERR_NODEFAULTPRN},
  };
  for (const Case& c : cases) {
    // The emptied printer list is not restored inside the loop, so the row without printers has to
    // stay last.
    if (!c.Printers) SetPrinterDevices({});
    PAGESETUPDLGW psd;
    psd.lStructSize = c.Size;
    psd.Flags = c.Flags;
    psd.hDevMode = c.Mode;
    psd.hDevNames = c.Names;
    // An answer is queued although no dialog should show: had one opened, it would have been
    // accepted and the call would return true. The unused answer is cleared before the next row.
    PushDialogAnswer(Answer(DialogKind::PageSetup));
    EXPECT_FALSE(PageSetupDlgW(&psd)) << c.What;
    EXPECT_EQ(CommDlgExtendedError(), c.Error) << c.What;
    // A refusal must leave both handles as they came in, which is also what makes freeing them
    // once after the loop correct.
    EXPECT_EQ(psd.hDevMode, c.Mode) << c.What;
    EXPECT_EQ(psd.hDevNames, c.Names) << c.What;
    ClearDialogAnswers();
  }
  EXPECT_TRUE(DialogCalls().empty()) << "no dialog showed";
  GlobalFree(junkNames);
  GlobalFree(unknownNames);
  GlobalFree(someMode);
}

// Margins that leave no room, negative or unreadable ones keep the dialog
// open; the scripted run then cancels it and the record stays as it was.
TEST_F(PrinterDialogsTest, PageSetupRefusesMarginsThatDoNotFit) {
  // The sums behind two rows, on A4 of 210 x 297 mm: a left margin of 200 mm and a right one of 20
  // mm make 220, more than the width; a top of 200 mm and a bottom of 100 mm make 300, more than
  // the height. A null Left leaves the text alone, so there the incoming margins are refused on
  // OK.
  struct Case {
    const char* What;
    RECT In;
    const char16_t* Left;
  } cases[] = {
      {"wider than the paper", RECT(2000, 2000, 2000, 2000), u"200"},
      {"negative", RECT(2000, 2000, 2000, 2000), u"-5"},
      {"no number", RECT(2000, 2000, 2000, 2000), u"abc"},
      {"huge", RECT(2000, 2000, 2000, 2000), u"1e300"},
      {"taller than the paper, as they came in", RECT(0, 20000, 0, 10000), nullptr},
  };
  for (const Case& c : cases) {
    ClearMessageBoxCalls();
    DEVMODEW m;
    // The size field is filled in so that the block counts as a proper mode and the margins are
    // the only thing to refuse.
    m.dmSize = sizeof m;
    HGLOBAL mode = NewMode(m);
    PAGESETUPDLGW psd = Record(mode, c.In);
    DialogAnswer a = Answer(DialogKind::PageSetup);
    const char16_t* left = c.Left;
    a.Drive = [left](HWND dlg) {
      if (left) SetWindowTextW(GetDlgItem(dlg, idMarginLeft), left);
      SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
      EXPECT_TRUE(IsWindowVisible(dlg)) << "still open";
    };
    PushDialogAnswer(a);
    EXPECT_FALSE(PageSetupDlgW(&psd)) << c.What;
    // False with an error of 0 is how a cancelled dialog is told from one that failed.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.What;
    EXPECT_EQ(psd.rtMargin, c.In) << c.What;
    EXPECT_EQ(psd.hDevNames, nullptr) << c.What;
    EXPECT_EQ(ModeOf(mode).dmPaperSize, DMPAPER_A4) << c.What;
    // One refused OK brings up one message box; the calls are cleared at the top of the loop so
    // that each row counts its own.
    ASSERT_EQ(MessageBoxCalls().size(), 1u) << c.What;
    EXPECT_EQ(MessageBoxCalls()[0].caption, u"页面设置");
    GlobalFree(mode);
  }
  // The minimum margins are kept too.
  PAGESETUPDLGW psd = Record(nullptr, RECT(500, 500, 500, 500));
  psd.Flags |= PSD_MINMARGINS;
  // Only the left side is too small, 5 mm against a minimum of 6 mm; the zero minimums of the
  // other sides are met. The margins would otherwise fit the paper.
  psd.rtMinMargin = RECT(600, 0, 0, 0);
  PushDialogAnswer(Answer(DialogKind::PageSetup));
  EXPECT_FALSE(PageSetupDlgW(&psd));
  EXPECT_EQ(psd.hDevMode, nullptr);
}

// A mode whose paper the printer does not offer shows (and gives back) the
// printer's default paper; a block too small for a mode is replaced.
TEST_F(PrinterDialogsTest, PageSetupMendsModesItCannotUse) {
  DEVMODEW odd;
  odd.dmSize = sizeof odd;
  odd.dmFields = DM_PAPERSIZE;
  odd.dmPaperSize = 999;
  // Twelve bytes are the five letters and the NUL, two bytes each. With no names block in the
  // record, this device name is what selects Laser.
  std::memcpy(odd.dmDeviceName, u"Laser", 12);
  HGLOBAL mode = NewMode(odd);
  PAGESETUPDLGW psd = Record(mode);
  DialogAnswer a = Answer(DialogKind::PageSetup);
  a.Paper = 998;  // not offered either: the list keeps its choice
  PushDialogAnswer(a);
  ASSERT_TRUE(PageSetupDlgW(&psd));
  // Neither 999 from the mode nor 998 from the answer is among Laser's papers, so its default
  // comes back, not the A4 that PDF would give.
  EXPECT_EQ(ModeOf(psd.hDevMode).dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(UnicodeString(ModeOf(psd.hDevMode).dmDeviceName), u"Laser");
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);

  // A size of its own survives an OK that does not touch the paper, in
  // both dialogs.
  DEVMODEW own;
  own.dmSize = sizeof own;
  // The width and length count only when their field bits are set next to the paper code. They are
  // tenths of a millimetre: 1000 x 1500 is 100 x 150 mm.
  own.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  own.dmPaperSize = DMPAPER_USER;
  own.dmPaperWidth = 1000;
  own.dmPaperLength = 1500;
  mode = NewMode(own);
  psd = Record(mode, RECT(500, 500, 500, 500));
  a = Answer(DialogKind::PageSetup);
  a.Drive = [](HWND dlg) {
    // The list gains an entry for the custom size, already selected, so an OK without touching it
    // has something to give back.
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, idPaperList)), u"自定义 (100 x 150 毫米)");
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(PageSetupDlgW(&psd));
  DEVMODEW kept = ModeOf(psd.hDevMode);
  EXPECT_EQ(kept.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(kept.dmPaperWidth, 1000);
  EXPECT_EQ(kept.dmPaperLength, 1500);
  EXPECT_EQ(psd.ptPaperSize, POINT(10000, 15000));
  PushDialogAnswer(Answer(DialogKind::PrinterProperties));
  // The same record serves as input and output, and the printer is found by its name, as no
  // printer handle is given.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, u"PDF", &own, &own, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK_);
  EXPECT_EQ(own.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(own.dmPaperLength, 1500);
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);

  // Four bytes cannot hold a mode, so nothing is read from the block and the result is the default
  // printer's A4.
  HGLOBAL tiny = GlobalAlloc(GHND, 4);
  psd = Record(tiny);
  PushDialogAnswer(Answer(DialogKind::PageSetup));
  ASSERT_TRUE(PageSetupDlgW(&psd));
  EXPECT_EQ(ModeOf(psd.hDevMode).dmPaperSize, DMPAPER_A4);
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
}

TEST_F(PrinterDialogsTest, PageSetupReturnsDefaultsWithoutShowing) {
  PAGESETUPDLGW psd;
  // Both handles are left null: asking for defaults together with blocks is refused with
  // PDERR_RETDEFFAILURE. No answer is queued, so success also shows that the call does not wait
  // for one.
  psd.Flags = PSD_RETURNDEFAULT;
  ASSERT_TRUE(PageSetupDlgW(&psd));
  EXPECT_TRUE(DialogCalls().empty());
  UnicodeString driver, device, port;
  ASSERT_TRUE(ReadDevNames(psd.hDevNames, driver, device, port));
  EXPECT_EQ(device, u"PDF");
  // ReadDevNames gives back just the three texts, so the default-printer mark has to be read from
  // the raw block.
  auto* names = static_cast<DEVNAMES*>(GlobalLock(psd.hDevNames));
  EXPECT_EQ(names->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(psd.hDevNames);
  EXPECT_EQ(ModeOf(psd.hDevMode).dmPaperSize, DMPAPER_A4);
  GlobalFree(psd.hDevMode);
  GlobalFree(psd.hDevNames);
  // A cancelled dialog leaves the record alone.
  psd = Record(nullptr);
  PushDialogAnswer([] { DialogAnswer c; c.Ok = false; return c; }());
  EXPECT_FALSE(PageSetupDlgW(&psd));
  EXPECT_EQ(psd.hDevMode, nullptr);
  EXPECT_EQ(psd.hDevNames, nullptr);
}

// DocumentPropertiesW with DM_IN_PROMPT: the properties form on the mode
// that comes in; OK writes the choice, Cancel (or nobody to answer) leaves
// the buffer alone; records it cannot use fail before any form shows.
TEST_F(PrinterDialogsTest, DocumentPropertiesPromptsForPaperOrientationAndSource) {
  HPRINTER h = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Laser", &h, nullptr));
  const DWORD prompt = DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER;
  DEVMODEW mode;
  // DM_OUT_BUFFER alone fills in the printer's mode without a prompt, which gives the later calls
  // a valid record to start from. The count of one dialog below confirms that nothing showed here.
  ASSERT_EQ(DocumentPropertiesW(nullptr, h, u"Laser", &mode, nullptr, DM_OUT_BUFFER), IDOK_);
  DialogAnswer a = Answer(DialogKind::PrinterProperties);
  a.Paper = DMPAPER_A5;
  a.Orientation = DMORIENT_LANDSCAPE;
  a.Source = DMBIN_MANUAL;
  PushDialogAnswer(a);
  // Input and output are one buffer, so the form's choices land in the record it started from.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Laser", &mode, &mode, prompt), IDOK_);
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(mode.dmDefaultSource, DMBIN_MANUAL);
  ASSERT_EQ(DialogCalls().size(), 1u);
  EXPECT_EQ(DialogCalls()[0].Title, u"Laser 属性");

  // Shown again, the form starts from the mode it is given.
  a = Answer(DialogKind::PrinterProperties);
  a.Drive = [](HWND dlg) {
    EXPECT_EQ(SendDlgItemMessage(dlg, idLandscape, BM_GETCHECK), LRESULT(BST_CHECKED));
    HWND paper = GetDlgItem(dlg, idPaperList);
    EXPECT_EQ(GetWindowTextW(paper), u"A5");
    // Portrait is clicked before Cancel so that there is a change to throw away; without it the
    // comparison below would prove little.
    SendMessage(GetDlgItem(dlg, idPortrait), BM_CLICK, 0, 0);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  };
  PushDialogAnswer(a);
  // The whole record is compared with this copy, so no field may change on Cancel.
  const DEVMODEW before = mode;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Laser", &mode, &mode, prompt), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &mode, sizeof mode), 0);
  // With no answer left the prompt counts as cancelled, not as an error: the result is IDCANCEL,
  // not -1.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Laser", &mode, &mode, prompt), IDCANCEL) << "headless, unanswered";
  EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);

  // The three calls below must fail before a form opens, so the number of recorded dialogs may not
  // grow: a mode whose size field is 0, an output flag without a buffer, and a printer that does
  // not exist.
  const size_t shown = DialogCalls().size();
  DEVMODEW empty;
  empty.dmSize = 0;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Laser", &mode, &empty, prompt), -1);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, u"Laser", nullptr, &mode, prompt), -1);
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, u"No such printer", &mode, &mode, prompt), -1);
  EXPECT_EQ(DialogCalls().size(), shown);
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(PrinterDialogsTest, DevNamesRoundTripAndRefuseBrokenBlocks) {
  HGLOBAL h = MakeDevNames(u"drv", u"设备", u"port", true);
  UnicodeString a, b, c;
  ASSERT_TRUE(ReadDevNames(h, a, b, c));
  EXPECT_EQ(a, u"drv");
  EXPECT_EQ(b, u"设备");
  EXPECT_EQ(c, u"port");
  // The last text without its NUL, and an offset past the block.
  auto* p = static_cast<char16_t*>(GlobalLock(h));
  // GlobalSize counts bytes, so half of it is the number of 16-bit characters. The last one is the
  // NUL that ends the port text; overwriting it leaves that text without an end inside the block.
  const std::size_t chars = GlobalSize(h) / 2;
  p[chars - 1] = u'x';
  GlobalUnlock(h);
  EXPECT_FALSE(ReadDevNames(h, a, b, c));
  DEVNAMES far;
  // DEVNAMES offsets count characters from the start of the block. 0xFFF0 lies far beyond this
  // small one, so the reader has to compare offsets with the block's size before following them.
  far.wDriverOffset = far.wDeviceOffset = far.wOutputOffset = 0xFFF0;
  std::memcpy(GlobalLock(h), &far, sizeof far);
  GlobalUnlock(h);
  EXPECT_FALSE(ReadDevNames(h, a, b, c));
  // A null handle is a plain refusal as well, so callers may pass on an unset hDevNames.
  EXPECT_FALSE(ReadDevNames(nullptr, a, b, c));
  GlobalFree(h);
}

}  // namespace
