// The page-setup dialog and the printer's properties dialog: paper, source
// and orientation of a device mode, and (page setup) the printer and the
// margins.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dialogs/DialogFrame.h"
#include "platform/printers/Printers.h"
#include "platform/printers/WinSpool.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/SysUtils.h"

namespace plat {

// ---- Printer names in a block ------------------------------------------------------------
HGLOBAL MakeDevNames(const UnicodeString& Driver, const UnicodeString& Device, const UnicodeString& Port,
                     bool IsDefault) {
  // The offsets in DEVNAMES count characters from the start of the block, so the header is
  // measured in characters too and the first string begins right after it. With a header of 4, the
  // strings "winspool", "P" and "LPT1:" need 4 + 8 + 1 + 5 + 3 = 21 characters and start at 4, 13
  // and 15.
  constexpr std::size_t head = sizeof(DEVNAMES) / sizeof(char16_t);
  const std::size_t chars = head + Driver.size() + Device.size() + Port.size() + 3;
  // The offsets are stored as WORDs, so a longer block would have them cut off.
  if (chars > 0xFFFF) return nullptr;
  // GHND also zeroes the block; put copies no terminators and relies on these zeros for them.
  HGLOBAL h = GlobalAlloc(GHND, chars * sizeof(char16_t));
  auto* p = static_cast<char16_t*>(GlobalLock(h));
  if (!p) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  DEVNAMES dn;
  dn.wDefault = IsDefault ? DN_DEFAULTPRN : 0;
  std::size_t at = head;
  auto put = [&](const UnicodeString& s, WORD& offset) {
    offset = WORD(at);
    std::copy(s.begin(), s.end(), p + at);
    // Steps over the string and the zero that ends it.
    at += s.size() + 1;
  };
  put(Driver, dn.wDriverOffset);
  put(Device, dn.wDeviceOffset);
  put(Port, dn.wOutputOffset);
  // The header goes in last because put fills its offsets while it lays out the strings.
  std::memcpy(p, &dn, sizeof dn);
  GlobalUnlock(h);
  return h;
}

bool ReadDevNames(HGLOBAL Block, UnicodeString& Driver, UnicodeString& Device, UnicodeString& Port) {
  // A null block counts as zero characters and fails the size test below, before it is locked.
  const std::size_t chars = Block ? GlobalSize(Block) / sizeof(char16_t) : 0;
  if (chars * sizeof(char16_t) < sizeof(DEVNAMES)) return false;
  const auto* p = static_cast<const char16_t*>(GlobalLock(Block));
  if (!p) return false;
  DEVNAMES dn;
  std::memcpy(static_cast<void*>(&dn), p, sizeof dn);
  auto text = [&](WORD offset, UnicodeString& out) {
    // An offset has to point behind the header and inside the block; one that points into the
    // header would read the offsets themselves as text.
    if (offset < sizeof(DEVNAMES) / sizeof(char16_t) || offset >= chars) return false;
    const char16_t* end = std::find(p + offset, p + chars, u'\0');
    // A string that runs to the end of the block without a zero is refused, so nothing is read
    // past the block.
    if (end == p + chars) return false;
    out.assign(p + offset, end);
    return true;
  };
  // Stops at the first bad string, so on false some of the outputs may already be overwritten. The
  // block is unlocked on both results.
  const bool ok = text(dn.wDriverOffset, Driver) && text(dn.wDeviceOffset, Device) && text(dn.wOutputOffset, Port);
  GlobalUnlock(Block);
  return ok;
}

namespace dialogs {

namespace {

constexpr DWORD kList = WS_VSCROLL | WS_TABSTOP;

UnicodeString ModeDevice(const DEVMODEW& m) {
  // The name is a fixed array that may be filled to its last character without a zero, so the
  // search is bounded by the array.
  const WCHAR* end = std::find(m.dmDeviceName, m.dmDeviceName + CCHDEVICENAME, WCHAR(0));
  return UnicodeString(m.dmDeviceName, end);
}

// The printer's mode: its defaults with the fields In marks.
bool ModeFor(const UnicodeString& Device, const DEVMODEW* In, DEVMODEW& Out) {
  // Without In the printer's plain defaults come back. With In the driver merges the fields marked
  // in its dmFields into them.
  const DWORD how = DM_OUT_BUFFER | (In ? DM_IN_BUFFER : 0);
  return DocumentPropertiesW(nullptr, nullptr, Device.c_str(), &Out, In, how) == IDOK_;
}

// The dialogs' part that shows and reads a device mode's paper, source and
// orientation.
class PaperDialog : public DialogFrame {
 public:
  PaperDialog(DialogKind kind, LPCCHOOKPROC hook, bool useHook, void* record)
      : DialogFrame(kind, std::move(hook), useHook, record) {}

 protected:
  // The paper group at (x, y), 300 wide and 84 high, and the orientation
  // group below it.
  void BuildPaperControls(int x, int y) {
    AddControl(u"BUTTON", u"纸张", BS_GROUPBOX, x, y, 300, 84, -1);
    AddLabel(u"大小(&Z):", x + 10, y + 22, 64, 22);
    AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | kList | WS_GROUP, x + 76, y + 20, 210, 22, idPaperList);
    AddLabel(u"来源(&S):", x + 10, y + 52, 64, 22);
    AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | kList, x + 76, y + 50, 210, 22, idSourceList);
    AddControl(u"BUTTON", u"方向", BS_GROUPBOX, x, y + 92, 120, 76, -1);
    // WS_GROUP opens the radio group here. The landscape button carries neither WS_GROUP nor
    // WS_TABSTOP, so it joins this group and is reached with the arrow keys.
    AddControl(u"BUTTON", u"纵向(&O)", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, x + 10, y + 112, 100, 20, idPortrait);
    AddControl(u"BUTTON", u"横向(&A)", BS_AUTORADIOBUTTON, x + 10, y + 138, 100, 20, idLandscape);
  }

  // Fills the lists with what device_ offers and selects mode_'s choices;
  // a paper or source the printer does not offer shows its default.
  void ShowMode() {
    // papers_ and bins_ run parallel to the entries of the two lists: entry i shows papers_[i] or
    // bins_[i]. ReadMode and SelectIn depend on that, so both vectors are rebuilt together with
    // the lists.
    papers_.clear();
    bins_.clear();
    // A call without a buffer returns only the count, and a second call fills the buffer. A
    // failure gives -1 and leaves the list empty, like a count of zero.
    const int np = DeviceCapabilitiesW(device_.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
    if (np > 0) {
      std::vector<WORD> codes(std::size_t(np), 0);
      DeviceCapabilitiesW(device_.c_str(), nullptr, DC_PAPERS, codes.data(), nullptr);
      papers_.assign(codes.begin(), codes.end());
    }
    const int nb = DeviceCapabilitiesW(device_.c_str(), nullptr, DC_BINS, nullptr, nullptr);
    std::vector<WCHAR> binNames;
    if (nb > 0) {
      std::vector<WORD> bins(std::size_t(nb), 0);
      // Each bin name takes a fixed slot of 24 characters, so name i starts at i * 24.
      binNames.assign(std::size_t(nb) * 24, 0);
      DeviceCapabilitiesW(device_.c_str(), nullptr, DC_BINS, bins.data(), nullptr);
      DeviceCapabilitiesW(device_.c_str(), nullptr, DC_BINNAMES, binNames.data(), nullptr);
      bins_.assign(bins.begin(), bins.end());
    }
    HWND paper = GetDlgItem(Frame(), idPaperList), source = GetDlgItem(Frame(), idSourceList);
    SendMessage(paper, CB_RESETCONTENT);
    for (short code : papers_) {
      const TPaperInfo* info = FindPaper(code);
      // A paper that FindPaper does not know is shown by its code number.
      UnicodeString name = info ? UnicodeString(info->Name) : IntToStr(code);
      SendMessage(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // A size of its own the mode brings stays a choice, so that OK keeps it.
    const bool sized = (mode_.dmFields & DM_PAPERWIDTH) && (mode_.dmFields & DM_PAPERLENGTH) &&
                       mode_.dmPaperWidth > 0 && mode_.dmPaperLength > 0;
    const TPaperInfo* named = FindPaper(mode_.dmPaperSize);
    // The size is the mode's own unless its code names a paper of exactly that width and length
    // which the printer also lists. A mode of 1000 x 1500 whose code names a 2100 x 2970 paper is
    // therefore custom.
    custom_ = sized && !(named && named->Width == mode_.dmPaperWidth && named->Length == mode_.dmPaperLength &&
                         std::count(papers_.begin(), papers_.end(), mode_.dmPaperSize));
    if (custom_) {
      // The code is changed to match the entry added next, so that SelectPaper below can select
      // it.
      mode_.dmPaperSize = DMPAPER_USER;
      papers_.push_back(DMPAPER_USER);
      // Mode sizes are tenths of a millimetre, so 1000 x 1500 is shown as 100 x 150. The division
      // drops fractions in the label only; the mode keeps its exact size.
      const UnicodeString name = u"自定义 (" + IntToStr(mode_.dmPaperWidth / 10) + u" x " +
                                 IntToStr(mode_.dmPaperLength / 10) + u" 毫米)";
      SendMessage(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessage(source, CB_RESETCONTENT);
    for (std::size_t i = 0; i < bins_.size(); ++i) {
      const WCHAR* n = binNames.data() + i * 24;
      // A name of the full 24 characters has no closing zero, so the search stops at the end of
      // the slot.
      UnicodeString name(n, std::find(n, n + 24, WCHAR(0)));
      SendMessage(source, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    if (!SelectPaper(mode_.dmPaperSize)) {
      DEVMODEW defaults;
      // Falls back from the mode's paper to the printer's default paper and then to the first
      // entry. The defaults are looked at only when ModeFor succeeded in filling them.
      if (!ModeFor(device_, nullptr, defaults) || !SelectPaper(defaults.dmPaperSize)) SelectAt(idPaperList, 0);
    }
    // On an empty list this selects nothing; ReadMode then sees -1 and leaves the source in mode_
    // alone.
    if (!SelectSource(mode_.dmDefaultSource)) SelectAt(idSourceList, 0);
    SetOrientation(mode_.dmOrientation);
  }

  // Chooses by value; false when the printer does not offer it.
  bool SelectPaper(short code) { return SelectIn(papers_, code, idPaperList); }
  bool SelectSource(short bin) { return SelectIn(bins_, bin, idSourceList); }
  void SetOrientation(short o) {
    // Any value other than landscape, zero included, shows as portrait, so one button is always
    // checked.
    SetChecked(idPortrait, o != DMORIENT_LANDSCAPE);
    SetChecked(idLandscape, o == DMORIENT_LANDSCAPE);
  }

  // The controls' choices into mode_.
  void ReadMode() {
    const int p = Selection(idPaperList), b = Selection(idSourceList);
    // With no selection, or with the mode's own size selected, mode_ keeps its paper, width,
    // length and marks as they are.
    if (p >= 0 && p < int(papers_.size()) && !(custom_ && papers_[std::size_t(p)] == DMPAPER_USER)) {
      // A listed paper: its sizes are filled in for readers, not marked.
      mode_.dmPaperSize = papers_[std::size_t(p)];
      // The width and length marks have to go, since PaperSize and ShowMode would otherwise take
      // the mode to have a size of its own.
      mode_.dmFields = (mode_.dmFields | DM_PAPERSIZE) & ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
      const TPaperInfo* info = FindPaper(mode_.dmPaperSize);
      // For a paper without a table entry both sizes become 0.
      mode_.dmPaperWidth = info ? short(info->Width) : 0;
      mode_.dmPaperLength = info ? short(info->Length) : 0;
    }
    if (b >= 0 && b < int(bins_.size())) {
      mode_.dmDefaultSource = bins_[std::size_t(b)];
      mode_.dmFields |= DM_DEFAULTSOURCE;
    }
    mode_.dmOrientation = Checked(idLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode_.dmFields |= DM_ORIENTATION;
  }

  // An answer's paper, source and orientation; values the printer does not
  // offer are not chosen.
  void ApplyPaperAnswer(const DialogAnswer& a) {
    // The result is ignored on purpose of the rule above: a value not in the list leaves the
    // current selection in place.
    if (a.Paper) SelectPaper(*a.Paper);
    if (a.Source) SelectSource(*a.Source);
    if (a.Orientation) SetOrientation(*a.Orientation);
  }

  // Sends the command a click on the button would send, so an answer takes the same route as a
  // user's press. The high word 0 is BN_CLICKED.
  void PressOk(bool ok) { SendMessage(Frame(), WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, 0), 0); }

  // Gives -1 when nothing is selected; callers test for it before they use the index.
  int Selection(int id) const { return int(SendDlgItemMessage(Frame(), id, CB_GETCURSEL)); }

  // The derived constructors set both before CreateFrame, because BuildControls reads them through
  // ShowMode.
  UnicodeString device_;
  DEVMODEW mode_;

 private:
  bool SelectIn(const std::vector<short>& values, short v, int id) {
    auto at = std::find(values.begin(), values.end(), v);
    if (at == values.end()) return false;
    // When a value occurs more than once, the first entry is selected.
    SelectAt(id, int(at - values.begin()));
    return true;
  }
  void SelectAt(int id, int index) { SendDlgItemMessage(Frame(), id, CB_SETCURSEL, WPARAM(index)); }

  std::vector<short> papers_;
  std::vector<short> bins_;
  bool custom_ = false;  // the last paper entry is the mode's own size
};

// ---- The printer's properties --------------------------------------------------------------
class PropertiesDialog : public PaperDialog {
 public:
  PropertiesDialog(HWND owner, const UnicodeString& device, const DEVMODEW& mode)
      : PaperDialog(DialogKind::PrinterProperties, LPCCHOOKPROC(), false, nullptr) {
    device_ = device;
    // A working copy: the caller's mode changes only when PrinterPropertiesDialog copies Mode()
    // back after OK.
    mode_ = mode;
    CreateFrame(owner, device + u" 属性", 320, 220, false);
  }
  const DEVMODEW& Mode() const { return mode_; }

 protected:
  void BuildControls() override {
    BuildPaperControls(10, 8);
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 186, 76, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 234, 186, 76, 24, IDCANCEL);
    // Comes after the controls, which it fills.
    ShowMode();
  }
  void ApplyAnswer(const DialogAnswer& a) override {
    if (a.Ok) ApplyPaperAnswer(a);
    PressOk(a.Ok);
  }
  bool TryOk() override {
    // Takes over the controls without a check, since the lists hold only valid choices and there
    // are no margins to test here.
    ReadMode();
    return true;
  }
};

// ---- Page setup ------------------------------------------------------------------------------
class PageSetupDialog : public PaperDialog {
 public:
  PageSetupDialog(PAGESETUPDLGW* psd, const UnicodeString& device, const DEVMODEW& mode)
      : PaperDialog(DialogKind::PageSetup, psd->lpfnPageSetupHook, (psd->Flags & PSD_ENABLEPAGESETUPHOOK) != 0, psd),
        psd_(psd) {
    device_ = device;
    mode_ = mode;
    inches_ = (psd->Flags & PSD_INTHOUSANDTHSOFINCHES) != 0;
    // The fallback margins are one inch (1000 thousandths) or 25 mm (2500 hundredths). Without a
    // unit flag the dialog works in hundredths of a millimetre.
    const int fallback = inches_ ? 1000 : 2500;
    margins_ = (psd->Flags & PSD_MARGINS) ? psd->rtMargin : RECT(fallback, fallback, fallback, fallback);
    CreateFrame(psd->hwndOwner, u"页面设置", 320, 372, false);
  }
  const DEVMODEW& Mode() const { return mode_; }
  const UnicodeString& Device() const { return device_; }
  const RECT& Margins() const { return margins_; }
  bool Inches() const { return inches_; }

 protected:
  void Describe(DialogCall& call) const override { call.Flags = psd_->Flags; }

  void BuildControls() override {
    const DWORD flags = psd_->Flags;
    BuildPaperControls(10, 8);
    AddControl(u"BUTTON", inches_ ? u"页边距(英寸)" : u"页边距(毫米)", BS_GROUPBOX, 140, 100, 170, 76, -1);
    const struct {
      const char16_t* label;
      int id, x, y, value;
    } boxes[] = {{u"左(&L):", idMarginLeft, 148, 118, margins_.Left},
                 {u"右(&R):", idMarginRight, 228, 118, margins_.Right},
                 {u"上(&T):", idMarginTop, 148, 146, margins_.Top},
                 {u"下(&B):", idMarginBottom, 228, 146, margins_.Bottom}};
    // Controls are created left, right, top, bottom, which is also the order in which Tab visits
    // the boxes.
    for (const auto& b : boxes) {
      AddLabel(b.label, b.x, b.y + 2, 34, 20);
      HWND e = AddControl(u"EDIT", ShowLength(b.value), WS_BORDER | WS_TABSTOP, b.x + 34, b.y, 40, 22, b.id);
      if (e && (flags & PSD_DISABLEMARGINS)) EnableWindow(e, FALSE_);
    }
    AddControl(u"BUTTON", u"打印机", BS_GROUPBOX, 10, 184, 300, 52, -1);
    HWND printers = AddControl(u"COMBOBOX", u"", CBS_DROPDOWNLIST | kList, 20, 204, 280, 22, idPrinterList);
    // The entries are added in the order of PrinterDevices and the list is not sorted, so a list
    // index is also an index into PrinterDevices. PrinterChosen and IndexOfPrinter build on this.
    for (const TPrinterDevice& d : PrinterDevices())
      SendMessage(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.Name.c_str()));
    SendMessage(printers, CB_SETCURSEL, WPARAM(IndexOfPrinter(device_)));
    if (flags & PSD_DISABLEPRINTER) EnableWindow(printers, FALSE_);
    AddControl(u"BUTTON", u"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 150, 338, 76, 24, IDOK);
    AddControl(u"BUTTON", u"取消", BS_PUSHBUTTON | WS_TABSTOP, 234, 338, 76, 24, IDCANCEL);
    ShowMode();
    // Disabled lists are still filled and ReadMode still reads them, so they hand back the values
    // they show.
    for (int id : {idPaperList, idSourceList})
      if (flags & PSD_DISABLEPAPER) EnableWindow(GetDlgItem(Frame(), id), FALSE_);
    for (int id : {idPortrait, idLandscape})
      if (flags & PSD_DISABLEORIENTATION) EnableWindow(GetDlgItem(Frame(), id), FALSE_);
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM, bool& handled) override {
    // Stays false even after PrinterChosen has run, so the message is reported as not handled.
    handled = false;
    if (msg == WM_COMMAND && LOWORD(w) == idPrinterList && HIWORD(w) == CBN_SELCHANGE) PrinterChosen();
    return 0;
  }

  void ApplyAnswer(const DialogAnswer& a) override {
    if (!a.Ok) return PressOk(false);
    // The printer comes before the paper because PrinterChosen refills the paper and source lists,
    // and the answer's values must be looked up in the new ones.
    if (a.Printer && IndexOfPrinter(*a.Printer) >= 0 && !(psd_->Flags & PSD_DISABLEPRINTER)) {
      SendDlgItemMessage(Frame(), idPrinterList, CB_SETCURSEL, WPARAM(IndexOfPrinter(*a.Printer)));
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the change is followed up by hand.
      PrinterChosen();
    }
    ApplyPaperAnswer(a);
    // The answer's margins are in the record's unit. They go through the boxes as text, and TryOk
    // reads and checks them like typed ones.
    if (a.Margins && !(psd_->Flags & PSD_DISABLEMARGINS)) {
      const std::pair<int, int> boxes[] = {{idMarginLeft, a.Margins->Left},
                                           {idMarginTop, a.Margins->Top},
                                           {idMarginRight, a.Margins->Right},
                                           {idMarginBottom, a.Margins->Bottom}};
      for (auto [id, v] : boxes) SetWindowTextW(GetDlgItem(Frame(), id), ShowLength(v));
    }
    PressOk(true);
  }

  bool TryOk() override {
    // Must come first, as PaperSize below works from mode_ and needs the paper and orientation now
    // chosen.
    ReadMode();
    RECT m;
    // Reading stops at the first bad box and leaves the rest of m unset; the later tests look at m
    // only while ok is true.
    bool ok = ReadLength(idMarginLeft, m.Left) && ReadLength(idMarginTop, m.Top) &&
              ReadLength(idMarginRight, m.Right) && ReadLength(idMarginBottom, m.Bottom);
    const POINT paper = PaperSize();
    if (ok && (psd_->Flags & PSD_MINMARGINS)) {
      const RECT& mn = psd_->rtMinMargin;
      ok = m.Left >= mn.Left && m.Top >= mn.Top && m.Right >= mn.Right && m.Bottom >= mn.Bottom;
    }
    // The margins must leave some width and height: on paper 21000 wide, 10500 on the left and
    // 10500 on the right are refused. The sums are formed in 64 bits so they cannot overflow.
    ok = ok && std::int64_t(m.Left) + m.Right < paper.X && std::int64_t(m.Top) + m.Bottom < paper.Y;
    if (!ok) {
      MessageBoxW(Frame(), u"边距重叠或超出纸张。\n请输入新的边距。", u"页面设置", MB_OK | MB_ICONWARNING);
      return false;
    }
    // Reached only after all checks, so a refused entry leaves the earlier margins in place.
    margins_ = m;
    return true;
  }

 public:
  // The chosen paper in the record's unit, turned with the orientation.
  POINT PaperSize() const {
    const TPaperInfo* p = FindPaper(mode_.dmPaperSize);
    // Sizes here are tenths of a millimetre; a paper without a table entry counts as 210 x 297 mm.
    int w10 = p ? p->Width : 2100, l10 = p ? p->Length : 2970;
    // A size marked in the mode wins over the table.
    if ((mode_.dmFields & DM_PAPERWIDTH) && (mode_.dmFields & DM_PAPERLENGTH) && mode_.dmPaperWidth > 0 &&
        mode_.dmPaperLength > 0) {
      w10 = mode_.dmPaperWidth;
      l10 = mode_.dmPaperLength;
    }
    if (mode_.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w10, l10);
    // A width of 2100 becomes 21000 hundredths of a millimetre, or 2100 * 1000 / 254 = 8267.7,
    // rounded to 8268 thousandths of an inch.
    auto unit = [this](int mm10) { return inches_ ? int(std::lround(mm10 * 1000.0 / 254.0)) : mm10 * 10; };
    return POINT(unit(w10), unit(l10));
  }

 private:
  static int IndexOfPrinter(const UnicodeString& name) {
    const auto& list = PrinterDevices();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].Name == name) return int(i);
    return -1;
  }

  // Another printer: its defaults with the paper, source and orientation
  // chosen so far, where it offers them.
  void PrinterChosen() {
    const int i = Selection(idPrinterList);
    const auto& list = PrinterDevices();
    // Choosing the same printer again returns early, which keeps the current choices and avoids
    // refilling the lists.
    if (i < 0 || i >= int(list.size()) || list[std::size_t(i)].Name == device_) return;
    // Has to run before ShowMode, while papers_ and bins_ still match what the lists show.
    ReadMode();
    DEVMODEW chosen = mode_, next;
    device_ = list[std::size_t(i)].Name;
    // The new mode goes into next first, so if the printer gives none, mode_ still holds the
    // choices just read.
    if (ModeFor(device_, &chosen, next)) mode_ = next;
    ShowMode();
  }

  // A length of the record's unit as the boxes show it: millimetres or
  // inches, up to two decimals.
  UnicodeString ShowLength(int v) const {
    const double shown = inches_ ? v / 1000.0 : v / 100.0;
    // Two decimals always put a point in the text, so stripping zeros stops there and whole
    // numbers keep theirs: 10000 in millimetres gives "100.00", then "100.", then "100". 1250
    // gives "12.5".
    UnicodeString s = Utf8ToUnicode(FormatUtf8("%.2f", shown));
    while (!s.empty() && s.back() == u'0') s.pop_back();
    if (!s.empty() && s.back() == u'.') s.pop_back();
    return s;
  }

  // A box's length in the record's unit; false for a text that is no
  // number, a negative one or one past the paper sizes of the unit.
  bool ReadLength(int id, LONG& out) const {
    const std::string text = UnicodeToUtf8(Trim(GetWindowTextW(GetDlgItem(Frame(), id))));
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text has to be the number, so "25mm" is refused, and isfinite turns away the "inf"
    // and "nan" that strtod accepts. The upper limit keeps the scaled value, at most 100000 *
    // 1000, within a LONG.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || v > 100000) return false;
    // Rounds rather than truncates, because a decimal such as 25.4 has no exact double; it has to
    // give 2540 hundredths.
    out = LONG(std::lround(v * (inches_ ? 1000.0 : 100.0)));
    return true;
  }

  static std::string FormatUtf8(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
  }

  // The caller's record, not owned. The dialog only reads it; RunPageSetup writes the results back
  // after OK.
  PAGESETUPDLGW* psd_;
  RECT margins_;
  bool inches_ = false;
};

// The mode a record brings (when its block holds a whole one).
bool ModeIn(HGLOBAL block, DEVMODEW& out, bool& lockFailed) {
  // Tells a block that cannot be locked, which is an error for the caller, from an absent or too
  // small one, which just means no mode.
  lockFailed = false;
  if (!block) return false;
  const std::size_t size = GlobalSize(block);
  const void* p = GlobalLock(block);
  if (!p) {
    lockFailed = true;
    return false;
  }
  const bool whole = size >= sizeof(DEVMODEW);
  if (whole) std::memcpy(&out, p, sizeof out);
  GlobalUnlock(block);
  // The size the mode states for itself may fall short of the full structure by up to the length
  // of the form name. On false, out may already have been written.
  return whole && out.dmSize >= sizeof(DEVMODEW) - sizeof(out.dmFormName);
}

// Writes a mode into the record's block: in place when it is large
// enough, else into a grown or new block.
void ModeOut(HGLOBAL& block, const DEVMODEW& mode) {
  if (block && GlobalSize(block) < sizeof(DEVMODEW)) {
    HGLOBAL grown = GlobalReAlloc(block, sizeof(DEVMODEW), GMEM_MOVEABLE);
    // A failed GlobalReAlloc leaves the old block allocated, so it is freed here and a new one is
    // made below. The handle in the record can change either way.
    if (!grown) GlobalFree(block);
    block = grown;
  }
  if (!block) block = GlobalAlloc(GHND, sizeof(DEVMODEW));
  // If the allocation failed too, the lock gives null and the record is left with a null handle.
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, &mode, sizeof mode);
    GlobalUnlock(block);
  }
}

void NamesOut(HGLOBAL& block, const UnicodeString& device) {
  const auto& list = PrinterDevices();
  UnicodeString driver, port;
  for (const TPrinterDevice& d : list)
    if (d.Name == device) {
      driver = d.Driver;
      port = d.Port;
    }
  // The old block is replaced rather than reused, so a copy of the handle kept elsewhere is no
  // longer valid. The new handle is null when MakeDevNames fails.
  if (block) GlobalFree(block);
  // The first printer in the list counts as the default one, as it does in ChoosePrinter.
  block = MakeDevNames(driver, device, port, !list.empty() && list.front().Name == device);
}

// The printer a record names: DEVNAMES, else its mode's device, else the
// first; 0 or the error.
DWORD ChoosePrinter(const PAGESETUPDLGW& psd, const DEVMODEW* in, UnicodeString& device) {
  const auto& list = PrinterDevices();
  if (list.empty()) return PDERR_NODEFAULTPRN;
  auto known = [&](const UnicodeString& n) {
    return std::any_of(list.begin(), list.end(), [&](const TPrinterDevice& d) { return d.Name == n; });
  };
  if (psd.hDevNames) {
    UnicodeString driver, port;
    // Names that are present but unreadable are an error; the mode's device is not tried instead.
    if (!ReadDevNames(psd.hDevNames, driver, device, port)) return CDERR_MEMLOCKFAILURE;
    return known(device) ? 0 : PDERR_PRINTERNOTFOUND;
  }
  // A mode from a printer that is not in the list does not fail: the first printer is used, and
  // the mode's marked fields are still merged in by ModeFor.
  device = in && known(ModeDevice(*in)) ? ModeDevice(*in) : list.front().Name;
  return 0;
}

BOOL RunPageSetup(PAGESETUPDLGW* psd) {
  // Cleared first so that a code from an earlier call is not taken for this one's.
  SetLastDialogError(0);
  if (!psd || psd->lStructSize != 84) {
    SetLastDialogError(CDERR_STRUCTSIZE);
    return FALSE_;
  }
  if (((psd->Flags & PSD_ENABLEPAGESETUPHOOK) && !psd->lpfnPageSetupHook) ||
      ((psd->Flags & PSD_ENABLEPAGEPAINTHOOK) && !psd->lpfnPagePaintHook)) {
    SetLastDialogError(CDERR_NOHOOK);
    return FALSE_;
  }
  // A request for defaults hands back new blocks, so both handles must come in null.
  if ((psd->Flags & PSD_RETURNDEFAULT) && (psd->hDevMode || psd->hDevNames)) {
    SetLastDialogError(PDERR_RETDEFFAILURE);
    return FALSE_;
  }
  DEVMODEW in;
  bool lockFailed = false;
  const bool hasMode = ModeIn(psd->hDevMode, in, lockFailed);
  UnicodeString device;
  DWORD error = lockFailed ? CDERR_MEMLOCKFAILURE : ChoosePrinter(*psd, hasMode ? &in : nullptr, device);
  DEVMODEW mode;
  // Evaluated only with a printer chosen. The record's mode passes through the driver, so the
  // dialog starts from a full mode for this printer.
  if (!error && !ModeFor(device, hasMode ? &in : nullptr, mode)) error = PDERR_PRINTERNOTFOUND;
  if (error) {
    SetLastDialogError(error);
    return FALSE_;
  }
  // Returns the defaults without a dialog and leaves the margins and paper size in the record
  // untouched.
  if (psd->Flags & PSD_RETURNDEFAULT) {
    ModeOut(psd->hDevMode, mode);
    NamesOut(psd->hDevNames, device);
    return TRUE_;
  }
  PageSetupDialog dlg(psd, device, mode);
  // Returning here on cancel leaves the blocks, margins and paper size as the caller passed them.
  if (!dlg.RunModal()) return FALSE_;
  ModeOut(psd->hDevMode, dlg.Mode());
  NamesOut(psd->hDevNames, dlg.Device());
  psd->rtMargin = dlg.Margins();
  psd->ptPaperSize = dlg.PaperSize();
  // With neither unit flag given, the results are in hundredths of a millimetre, and the flag is
  // set to tell the caller so.
  if (!(psd->Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
    psd->Flags |= PSD_INHUNDREDTHSOFMILLIMETERS;
  return TRUE_;
}

}  // namespace

}  // namespace dialogs

BOOL PageSetupDlgW(PAGESETUPDLGW* psd) { return dialogs::RunPageSetup(psd); }

LONG PrinterPropertiesDialog(HWND Owner, const UnicodeString& Device, DEVMODEW& Mode) {
  dialogs::PropertiesDialog dlg(Owner, Device, Mode);
  // Mode is left as it was unless the dialog ends with OK.
  if (!dlg.RunModal()) return IDCANCEL;
  Mode = dlg.Mode();
  return IDOK_;
}

}  // namespace plat
