// The rich edit control: what the grid, the printer and the Cell Designer
// use of it, its lines and streams, attributes, searching, window
// recreation, notifications and printing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/GdiCairo.h"
#include "controls/VeltRichEdit.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/richedit/RichStream.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"
#include "platform/classes/Filer.h"

using namespace plat;
using namespace velt;

namespace {

// A stream that takes at most `limit` bytes per write.
class ShortStream : public TMemoryStream {
 public:
  int Write(const void* Buffer, int Count) override { return TMemoryStream::Write(Buffer, std::min(Count, 3)); }
};

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    RichEditSetStreamChunkSize(4096);
    form = new TForm(Application);
    form->SetBounds(0, 0, 400, 300);
    edit = new TVeltRichEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 300, 200);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    RichEditSetStreamChunkSize(4096);
    ResetWindowSystem();
  }
  static std::string Bytes(TMemoryStream& s) {
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.GetSize()));
  }
  static void Load(TVeltCustomRichEdit* e, const std::string& bytes) {
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), Int64(bytes.size()));
    m.SetPosition(0);
    e->GetRichLines()->LoadFromStream(&m);
  }
  UnicodeString Text() { return edit->GetTextRange(0, 1 << 20); }

  TForm* form = nullptr;
  TVeltRichEdit* edit = nullptr;
};

}  // namespace

TEST_F(RichEditTest, TheGridAndPrinterUsesWork) {
  // A hidden converter: text, default attributes, a stream out and in, and format range.
  auto* conv = new TVeltRichEdit(form);
  conv->SetVisible(false);
  conv->SetParent(form);
  conv->SetText(u"");
  conv->HandleNeeded();  // attributes are written to the window
  conv->GetDefAttributes()->SetName(u"宋体");
  conv->GetDefAttributes()->SetSize(12);
  conv->GetDefAttributes()->SetStyle({fsBold});
  conv->GetDefAttributes()->SetColor(clRed);
  conv->SetText(u"cell text");
  EXPECT_EQ(conv->GetText(), u"cell text");
  conv->SetSelection(0, 4, false);
  EXPECT_EQ(conv->GetSelAttributes()->GetName(), u"宋体");
  EXPECT_EQ(conv->GetSelAttributes()->GetSize(), 12);
  EXPECT_TRUE(conv->GetSelAttributes()->GetStyle().Contains(fsBold));
  EXPECT_EQ(conv->GetSelAttributes()->GetColor(), clRed);
  TMemoryStream cell;
  conv->GetRichLines()->SaveToStream(&cell);
  EXPECT_EQ(Bytes(cell).rfind("{\\rtf1", 0), 0u);
  cell.SetPosition(0);
  edit->SetSelection(3, 4, false);
  edit->GetRichLines()->LoadFromStream(&cell);
  EXPECT_EQ(Text(), u"cell text");
  EXPECT_EQ(edit->GetSelection().cpMax, 0) << "loading selects (0, 0)";
  edit->SetSelection(1, 2, false);
  EXPECT_TRUE(edit->GetSelAttributes()->GetStyle().Contains(fsBold));
  // The printer's and the cell painter's use: EM_FORMATRANGE onto a canvas DC, then free.
  HDC dc = CreateImageDC(200, 60);
  FORMATRANGE fr;
  fr.hdc = fr.hdcTarget = dc;
  fr.rc = {0, 0, 200 * 15, 60 * 15};
  fr.rcPage = fr.rc;
  fr.chrg = {0, -1};
  EXPECT_EQ(conv->Perform(EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr)), 9);
  conv->Perform(EM_FORMATRANGE, 0, 0);
  int red = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) > 200 && GetGValue(c) < 80) ++red;
    }
  EXPECT_GT(red, 20);
  DeleteDC(dc);
}

TEST_F(RichEditTest, LinesEdgeCases) {
  TRichEditStrings* lines = edit->GetRichLines();
  EXPECT_EQ(lines->GetCount(), 0);
  lines->Add(u"one");
  EXPECT_EQ(lines->GetCount(), 1);
  EXPECT_EQ(lines->Get(0), u"one");
  lines->Add(u"two");
  lines->Insert(lines->GetCount(), u"three");
  EXPECT_EQ(lines->GetCount(), 3);
  EXPECT_EQ(lines->Get(2), u"three");
  lines->Put(1, u"TWO");
  EXPECT_EQ(lines->Get(1), u"TWO");
  lines->Delete(2);  // the last line's text goes, not the break before it
  EXPECT_EQ(Text(), u"one\rTWO\r");
  EXPECT_EQ(lines->GetCount(), 2);
  // A line longer than 4096 comes whole.
  lines->Clear();
  UnicodeString longLine(5000, u'a');
  edit->SetWordWrap(false);
  lines->Add(longLine);
  EXPECT_EQ(lines->Get(0), longLine);
}

TEST_F(RichEditTest, PlainTextChunksAndFallbacks) {
  struct Case {
    std::string bytes;
    UnicodeString text;
  };
  const Case cases[] = {
      {"a\rb", u"a\rb"},            // a lone CR stays a line break
      {"a\r\nb\r\nc", u"a\rb\rc"},  // CR LF pairs split or not across chunks
      {"a\nb", u"a\rb"},
      {std::string("ab\0cd\0ef", 8), u"abcdef"},  // zero bytes are dropped, the rest loads
      {"x\r\r\ny", u"x\r\ry"},
  };
  for (int chunk : {2, 3, 5, 4096}) {
    RichEditSetStreamChunkSize(chunk);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(chunk) + ": " + c.bytes);
      Load(edit, c.bytes);  // not RTF: the second try reads it as plain text
      EXPECT_EQ(Text(), c.text);
    }
  }
  RichEditSetStreamChunkSize(4096);
  // UTF-16 plain text loads as UTF-16.
  edit->SetStreamFormat(sfPlainText);
  edit->SetStreamMode({smUnicode});
  std::u16string wide = u"中文\r\nline";
  Load(edit, std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  EXPECT_EQ(Text(), u"中文\rline");
  TMemoryStream out;
  edit->GetRichLines()->SaveToStream(&out);
  EXPECT_EQ(Bytes(out), std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  // RTF given to a plain-text control loads as rich text.
  edit->SetStreamMode({});
  Load(edit, "{\\rtf1 {\\b rich}}");
  EXPECT_EQ(Text(), u"rich");
  // A stream that takes fewer bytes than written fails the save.
  ShortStream shortStream;
  EXPECT_THROW(edit->GetRichLines()->SaveToStream(&shortStream), EOutOfResources);
}

TEST_F(RichEditTest, FilesChooseTheirFormatByExtension) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velt_rich_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  UnicodeString rtf = Utf8ToUnicode((dir / "doc.RTF").string()), txt = Utf8ToUnicode((dir / "doc.txt").string());
  edit->SetText(u"hello");
  edit->SetSelection(0, 5, false);
  edit->GetSelAttributes()->SetStyle({fsItalic});
  edit->SetStreamFormat(sfPlainText);
  edit->GetRichLines()->SaveToFile(rtf);  // the "rtf" record writes rich text
  EXPECT_EQ(edit->GetStreamFormat(), sfPlainText);
  std::ifstream f(UnicodeToUtf8(rtf), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str().rfind("{\\rtf1", 0), 0u);
  edit->GetRichLines()->SaveToFile(txt);
  edit->SetStreamFormat(sfDefault);
  edit->GetRichLines()->LoadFromFile(rtf);
  edit->SetSelection(0, 2, false);
  EXPECT_TRUE(edit->GetSelAttributes()->GetStyle().Contains(fsItalic));
  // A missing file raises and leaves Format as it was.
  edit->SetStreamFormat(sfRichText);
  EXPECT_ANY_THROW(edit->GetRichLines()->LoadFromFile(Utf8ToUnicode((dir / "missing.txt").string())));
  EXPECT_EQ(edit->GetStreamFormat(), sfRichText);
  // A registration with an upper-case extension is found by any case.
  TVeltCustomRichEdit::RegisterConversionFormat(u"TXT2", true, &MakeConversion<TOEMConversion>);
  EXPECT_EQ(RichConversionFormats()->Extension, u"txt2");
  fs::remove_all(dir);
}

TEST_F(RichEditTest, TextAttributesAsTheirTablesSay) {
  edit->SetText(u"abc def");
  TVeltTextAttributes* a = edit->GetSelAttributes();
  edit->SetSelection(0, 3, false);
  a->SetSize(11);
  CHARFORMAT2A f;
  a->GetAttributes(f);
  EXPECT_EQ(f.yHeight, 220);
  f.dwMask = CFM_SIZE;
  f.yHeight = 225;
  a->SetAttributes(f);
  EXPECT_EQ(a->GetSize(), 11);
  a->SetColor(clDefault);
  EXPECT_EQ(a->GetColor(), clWindowText);
  a->SetBackColor(clDefault);
  EXPECT_EQ(a->GetBackColor(), clWindow);
  a->SetUnderlineType(utWave);
  EXPECT_EQ(a->GetUnderlineType(), utWave);
  EXPECT_TRUE(a->GetStyle().Contains(fsUnderline));
  a->SetUnderlineType(utNone);
  EXPECT_FALSE(a->GetStyle().Contains(fsUnderline));
  a->SetSubscriptStyle(ssSuperscript);
  EXPECT_EQ(a->GetSubscriptStyle(), ssSuperscript);
  a->SetOffset(3);
  EXPECT_EQ(a->GetOffset(), 3);
  // Mixed faces: the name starts with "?", and caFace is not consistent.
  edit->SetSelection(4, 7, false);
  a->SetName(u"Courier New");
  edit->SetSelection(0, 7, false);
  EXPECT_EQ(a->GetName()[0], u'?');
  TRxConsistentAttributes ca = a->GetConsistentAttributes();
  EXPECT_FALSE(ca.Contains(caFace));
  EXPECT_TRUE(ca.Contains(caProtected));
  // Assigning the word attributes copies what the word's range has in common.
  edit->SetSelection(5, 5, false);
  auto* other = new TVeltRichEdit(form);  // the form frees it
  other->SetParent(form);
  other->SetText(u"xyz");
  other->SetSelection(0, 3, false);
  other->GetSelAttributes()->Assign(edit->GetWordAttributes());
  EXPECT_EQ(other->GetSelAttributes()->GetName(), u"Courier New");
  // Without a window every read is a zeroed record.
  TVeltRichEdit windowless(nullptr);
  EXPECT_EQ(windowless.GetSelAttributes()->GetSize(), 0);
  EXPECT_EQ(windowless.GetSelAttributes()->GetName(), u"");
  EXPECT_EQ(windowless.GetSelAttributes()->GetColor(), TColor(0));
}

TEST_F(RichEditTest, ParagraphAttributesReadBackWhatTheyWrite) {
  edit->SetText(u"para");
  TVeltParaAttributes* p = edit->GetParagraph();
  p->SetLeftIndent(0);
  p->SetNumbering(nsBullet);
  EXPECT_EQ(p->GetNumbering(), nsBullet);
  EXPECT_EQ(p->GetLeftIndent(), 10);
  p->SetNumbering(nsNone);
  EXPECT_EQ(p->GetLeftIndent(), 0);
  struct Twips {
    const char* name;
    void (TVeltParaAttributes::*set)(int);
    int (TVeltParaAttributes::*get)();
  };
  const Twips fields[] = {{"first", &TVeltParaAttributes::SetFirstIndent, &TVeltParaAttributes::GetFirstIndent},
                          {"left", &TVeltParaAttributes::SetLeftIndent, &TVeltParaAttributes::GetLeftIndent},
                          {"right", &TVeltParaAttributes::SetRightIndent, &TVeltParaAttributes::GetRightIndent},
                          {"before", &TVeltParaAttributes::SetSpaceBefore, &TVeltParaAttributes::GetSpaceBefore},
                          {"after", &TVeltParaAttributes::SetSpaceAfter, &TVeltParaAttributes::GetSpaceAfter},
                          {"spacing", &TVeltParaAttributes::SetLineSpacing, &TVeltParaAttributes::GetLineSpacing},
                          {"numbering tab", &TVeltParaAttributes::SetNumberingTab, &TVeltParaAttributes::GetNumberingTab}};
  for (const Twips& t : fields) {
    (p->*t.set)(17);
    EXPECT_EQ((p->*t.get)(), 17) << t.name;
  }
  p->SetLineSpacingRule(lsSpecified);
  EXPECT_EQ(p->GetLineSpacingRule(), lsSpecified);
  EXPECT_EQ(p->GetLineSpacing(), 17);
  p->SetAlignment(paCenter);
  EXPECT_EQ(p->GetAlignment(), paCenter);
  // Tab[3] written on a paragraph without tabs: the count takes it in.
  p->SetTab(3, 50);
  EXPECT_EQ(p->GetTabCount(), 4);
  EXPECT_EQ(p->GetTab(3), 50);
  EXPECT_THROW(p->SetTab(32, 1), EListError);
  EXPECT_THROW(p->GetTab(-1), EListError);
  for (TParaTableStyle s : {tsTableCell, tsTableRow, tsTableCellEnd, tsNone}) {
    p->SetTableStyle(s);
    EXPECT_EQ(p->GetTableStyle(), s);
  }
  p->SetHeadingStyle(2);
  EXPECT_EQ(p->GetHeadingStyle(), 2);
}

TEST_F(RichEditTest, SelectionTextAndSearching) {
  edit->SetText(u"find the 中文 word here, the end");
  edit->SetSelection(5, 8, false);
  char16_t buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(edit->GetSelTextBuf(buf, 3), 2);  // BufSize - 1 characters and the terminator
  EXPECT_EQ(buf[0], u't');
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], u'#');
  EXPECT_EQ(edit->GetTextRange(5, 3), u"");
  // Negative starts: the range the control copies after its clamps, the
  // whole text for a negative end, never past the buffer.
  const UnicodeString whole = u"find the 中文 word here, the end";
  for (auto [a, b] : {std::pair{-1, -1}, std::pair{-10, -1}, std::pair{-10, 4}, std::pair{20, 1000}})
    EXPECT_EQ(edit->GetTextRange(a, b), whole.substr(std::size_t(std::max(a, 0)),
                                                     std::size_t((b < 0 ? int(whole.size()) : std::min(b, int(whole.size()))) - std::max(a, 0))))
        << a << "," << b;
  EXPECT_EQ(edit->FindText(u"中文", 0, 100, {}), 9);
  EXPECT_EQ(edit->FindText(u"the", 10, -20, {}), 23) << "a negative length searches the same range";
  EXPECT_EQ(edit->FindText(u"", 0, 100, {}), -1);
  EXPECT_EQ(edit->FindText(u"THE", 0, 100, {stMatchCase}), -1);
  EXPECT_EQ(edit->FindText(u"the", 0, 100, {stBackward}), 23);
  EXPECT_EQ(edit->FindText(u"word", 0, 100, {stSetSelection}), 12);
  EXPECT_EQ(edit->GetSelText(), u"word");
  edit->SetSelection(14, 14, false);
  EXPECT_EQ(edit->WordAtCursor(), u"word");
  edit->SetText(u"line one\rline two");
  edit->SetSelection(12, 12, false);
  EXPECT_EQ(edit->GetCaretPos(), TPoint(3, 1));
  edit->SetSelLength(0);
  EXPECT_EQ(edit->GetSelLength(), 0);
}

TEST_F(RichEditTest, RecreatingTheWindowKeepsContentModifiedAndFormat) {
  edit->SetText(u"kept text");
  edit->SetSelection(0, 4, false);
  edit->GetSelAttributes()->SetStyle({fsBold});
  edit->SetModified(true);
  edit->SetStreamFormat(sfRichText);
  edit->SetSelectionBar(false);  // recreates the window
  EXPECT_EQ(Text(), u"kept text");
  EXPECT_TRUE(edit->GetModified());
  EXPECT_EQ(edit->GetStreamFormat(), sfRichText);
  edit->SetSelection(0, 2, false);
  EXPECT_TRUE(edit->GetSelAttributes()->GetStyle().Contains(fsBold));
  // Plain text drops the formats; back to rich text keeps the characters.
  edit->SetPlainTextProp(true);
  EXPECT_EQ(Text(), u"kept text");
  edit->SetSelection(0, 2, false);
  EXPECT_FALSE(edit->GetSelAttributes()->GetStyle().Contains(fsBold));
  edit->SetPlainTextProp(false);
  EXPECT_EQ(Text(), u"kept text");
}

TEST_F(RichEditTest, LinksProtectionAndUndoNames) {
  UnicodeString clicked;
  int clicks = 0;
  edit->OnURLClick = [&](TObject*, const UnicodeString& url, TMouseButton b) {
    clicked = url;
    clicks += b == mbLeft;
  };
  edit->SetText(u"go to http://example.org now");
  TPoint p = edit->GetCharPos(10);
  HWND h = edit->GetHandle();
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X + 2, p.Y + 3));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(p.X + 2, p.Y + 3));
  EXPECT_EQ(clicked, u"http://example.org");
  EXPECT_EQ(clicks, 1);
  // Down on the link, up elsewhere: nothing.
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X + 2, p.Y + 3));
  TPoint q = edit->GetCharPos(1);
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(q.X + 2, q.Y + 3));
  EXPECT_EQ(clicks, 1);
  // Protected text is refused without a handler, allowed by one.
  edit->SetSelection(0, 2, false);
  edit->GetSelAttributes()->SetProtected(true);
  edit->SetSelection(1, 1, false);
  SendMessage(h, WM_CHAR, u'x', 1);
  EXPECT_EQ(Text().substr(0, 2), u"go");
  edit->OnProtectChange = [](TObject*, int, int, bool& allow) { allow = true; };
  SendMessage(h, WM_CHAR, u'x', 1);
  EXPECT_EQ(Text().substr(0, 3), u"gxo");
  EXPECT_EQ(edit->GetUndoName(), unTyping);
  edit->SetSelection(3, 5, false);
  SendMessage(h, WM_CUT, 0, 0);
  EXPECT_EQ(edit->GetUndoName(), unCut);
  edit->Undo();
  EXPECT_EQ(edit->GetRedoName(), unCut);
  EXPECT_TRUE(edit->GetCanRedo());
}

TEST_F(RichEditTest, PrintWritesAPdfThatReadsBack) {
  if (std::system("pdftotext -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  std::string pdf = std::filesystem::temp_directory_path() / ("velt_print_" + std::to_string(::getpid()) + ".pdf");
  Printer()->SetFileName(Utf8ToUnicode(pdf));
  UnicodeString text;
  for (int i = 0; i < 120; ++i) text += u"Printed line " + IntToStr(i) + u"\r";
  edit->SetText(text);
  edit->Print(u"Rich print");
  EXPECT_FALSE(Printer()->GetPrinting());
  std::string out = pdf + ".txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + out + "'").c_str()), 0);
  std::ifstream f(out);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_NE(ss.str().find("Printed line 0"), std::string::npos);
  EXPECT_NE(ss.str().find("Printed line 119"), std::string::npos);
  EXPECT_NE(ss.str().find('\f'), std::string::npos) << "more than one page";
  std::remove(pdf.c_str());
  std::remove(out.c_str());
  Printer()->SetFileName(u"");
}

TEST_F(RichEditTest, ContextMenuFollowsTheState) {
  edit->SetText(u"menu text");
  edit->SetSelection(0, 4, false);
  HWND h = edit->GetHandle();
  SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  SendMessage(h, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  TPopupRichMenu* menu = edit->GetRichPopupMenu();
  EXPECT_FALSE(menu->PopupWindows().empty()) << "a right-button release shows the menu";
  EXPECT_EQ(menu->GetItems()->GetCount(), 15);
  EXPECT_EQ(menu->Command(0)->GetCaption(), u"撤销(&U)");
  EXPECT_TRUE(menu->Command(1)->GetEnabled());   // cut: something is selected
  EXPECT_TRUE(menu->Command(5)->GetEnabled());   // select all: there is text
  EXPECT_TRUE(menu->Command(8)->GetEnabled());   // load: always
  menu->CloseMenu();
  menu->Command(6)->Click();  // superscript
  EXPECT_EQ(edit->GetSelAttributes()->GetSubscriptStyle(), ssSuperscript);
  edit->SetSelection(2, 2, false);
  menu->Init();
  EXPECT_FALSE(menu->Command(2)->GetEnabled());  // copy: nothing selected
  menu->Command(5)->Click();
  EXPECT_EQ(edit->GetSelLength(), 9);
  menu->Command(4)->Click();  // disabled: nothing happens
  EXPECT_EQ(Text(), u"menu text");
  menu->Init();
  menu->Command(4)->Click();  // delete
  EXPECT_EQ(Text(), u"");
  menu->Init();
  EXPECT_FALSE(menu->Command(9)->GetEnabled());  // save: no text
  EXPECT_TRUE(menu->Command(0)->GetEnabled());   // undo
}

TEST_F(RichEditTest, FindAndReplaceThroughTheDialogs) {
  edit->SetText(u"one two one two one");
  edit->SetSelection(0, 0, false);
  int notFound = 0;
  edit->OnTextNotFound = [&](TObject*, const UnicodeString&) { ++notFound; };
  DialogAnswer find;
  find.Kind = DialogKind::Find;
  find.FindWhat = u"two";
  find.FindFlags = FR_DOWN;
  PushDialogAnswer(find);
  TFindDialog* finder = edit->FindDialog(u"");
  EXPECT_EQ(edit->GetSelStart(), 4);
  EXPECT_EQ(edit->GetSelLength(), 3);
  EXPECT_TRUE(edit->CanFindNext());
  EXPECT_TRUE(edit->FindNext());
  EXPECT_EQ(edit->GetSelStart(), 12);
  EXPECT_FALSE(edit->FindNext());
  EXPECT_EQ(notFound, 1);
  // Replace all: every "one", one change event, one selection event.
  int changes = 0, selections = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->OnSelectionChange = [&](TObject*) { ++selections; };
  edit->SetSelection(0, 0, false);
  changes = selections = 0;
  DialogAnswer all;
  all.Kind = DialogKind::Replace;
  all.FindWhat = u"one";
  all.ReplaceWith = u"1";
  all.FindFlags = FR_DOWN;
  all.FindButton = FR_REPLACEALL;
  PushDialogAnswer(all);
  TReplaceDialog* dlg = edit->ReplaceDialog(u"", u"");
  EXPECT_EQ(Text(), u"1 two 1 two 1");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(selections, 1);
  dlg->CloseDialog();  // a dialog still open would only come to the top
  HeadlessHost::RunUntilIdle();
  // A replace-all that replaces nothing reports "not found" once and fires nothing.
  changes = selections = notFound = 0;
  DialogAnswer none = all;
  none.FindWhat = u"zzz";
  PushDialogAnswer(none);
  edit->ReplaceDialog(u"", u"");
  EXPECT_EQ(notFound, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(selections, 0);
  finder->CloseDialog();
  dlg->CloseDialog();
  HeadlessHost::RunUntilIdle();  // the dialogs' windows go
}

TEST_F(RichEditTest, ASelectionLoadThatIsNotRtfStaysInTheSelection) {
  edit->SetText(u"keep [old] this");
  edit->SetSelection(5, 10, false);
  edit->GetRichLines()->SetFormat(sfRichText);
  edit->GetRichLines()->SetMode({smSelection});
  Load(edit, "{\\rtf1 not closed");  // the RTF read fails: the bytes go in as text
  EXPECT_EQ(Text(), u"keep {\\rtf1 not closed this");
  edit->SetSelection(5, 5, false);
  Load(edit, "{\\rtf1 new}");
  EXPECT_EQ(Text(), u"keep new{\\rtf1 not closed this");
}

TEST_F(RichEditTest, FormatsOfProtectedTextAskFirst) {
  edit->SetText(u"guarded text");
  edit->SetSelection(0, 7, false);
  edit->GetSelAttributes()->SetProtected(true);
  int asked = 0;
  bool allow = false;
  edit->OnProtectChange = [&](TObject*, int, int, bool& a) {
    ++asked;
    a = allow;
  };
  edit->SetSelection(0, 3, false);
  edit->GetSelAttributes()->SetStyle({fsBold});
  edit->GetParagraph()->SetAlignment(paCenter);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(edit->GetSelAttributes()->GetStyle().Contains(fsBold));
  EXPECT_NE(edit->GetParagraph()->GetAlignment(), paCenter);
  allow = true;
  edit->GetSelAttributes()->SetStyle({fsBold});
  edit->GetParagraph()->SetAlignment(paCenter);
  EXPECT_EQ(asked, 4);
  EXPECT_TRUE(edit->GetSelAttributes()->GetStyle().Contains(fsBold));
  EXPECT_EQ(edit->GetParagraph()->GetAlignment(), paCenter);
  // Unprotected text is not asked about.
  edit->SetSelection(8, 12, false);
  edit->GetSelAttributes()->SetStyle({fsItalic});
  EXPECT_EQ(asked, 4);
}

// Replace-all in each direction and search mode, also when the replacement
// holds the text searched for: it ends, and replaces each match once.
TEST_F(RichEditTest, ReplaceAllEndsInEveryDirectionAndMode) {
  struct Case {
    const char16_t* text;
    int caret;
    const char16_t* find;
    const char16_t* with;
    DWORD flags;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"a xa A", 6, u"a", u"ba", 0, u"ba xba ba"},
      {u"a xa A", 6, u"a", u"ba", FR_MATCHCASE, u"ba xba A"},
      {u"a xa A", 6, u"a", u"ba", FR_WHOLEWORD, u"ba xa ba"},
      {u"a xa A", 6, u"a", u"ba", FR_WHOLEWORD | FR_MATCHCASE, u"ba xa A"},
      {u"a xa A", 0, u"a", u"ab", FR_DOWN, u"ab xab ab"},
      {u"a xa A", 0, u"A", u"aA", FR_DOWN | FR_MATCHCASE, u"a xa aA"},
      {u"a xa A", 0, u"a", u"a a", FR_DOWN | FR_WHOLEWORD, u"a a xa a a"},
      {u"aaa", 3, u"aa", u"b", 0, u"ab"},
      {u"aaa", 0, u"aa", u"b", FR_DOWN, u"ba"},
      {u"one\rtwo one", 0, u"one", u"1\r\n", FR_DOWN, u"1\r\rtwo 1\r"},
      {u"keep a | a a", 6, u"a", u"b", FR_DOWN, u"keep a | b b"},
      {u"a a | keep a", 5, u"a", u"b", 0, u"b b | keep a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(UnicodeToUtf8(c.text) + " " + UnicodeToUtf8(c.find) + "->" + UnicodeToUtf8(c.with) + " " +
                 std::to_string(c.flags));
    edit->SetText(c.text);
    edit->SetSelection(c.caret, c.caret, false);
    DialogAnswer all;
    all.Kind = DialogKind::Replace;
    all.FindWhat = c.find;
    all.ReplaceWith = c.with;
    all.FindFlags = c.flags;
    all.FindButton = FR_REPLACEALL;
    PushDialogAnswer(all);
    TReplaceDialog* dlg = edit->ReplaceDialog(u"", u"");
    EXPECT_EQ(Text(), c.result);
    dlg->CloseDialog();
    HeadlessHost::RunUntilIdle();
    // One undo step takes it all back.
    edit->Undo();
    EXPECT_EQ(Text(), c.text);
  }
}

namespace {
using RichEditClipboardTest = RichEditTest;

// Destroying a rich edit whose copy is on the clipboard asks whether it may
// stay: with the counts of what it holds, once, and only while the copy is
// still what the clipboard holds.
TEST_F(RichEditClipboardTest, DestroyingAsksWhetherTheCopyStaysOnTheClipboard) {
  struct Case {
    const char* Name;
    bool Copy, Replace, Keep, DeleteForm;
    int Asked;
    bool TextStays;
  } Cases[] = {
      {"kept", true, false, true, false, 1, true},
      {"dropped", true, false, false, false, 1, false},
      {"nothing copied", false, false, false, false, 0, true},
      {"replaced since", true, true, false, false, 0, true},
      {"dropped with its form", true, false, false, true, 1, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Clipboard()->SetAsText(u"before");
    auto* e = new TVeltRichEdit(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 200, 100);
    e->SetText(u"hello world");
    int Asked = 0, Chars = -1, Objects = -1;
    e->OnSaveClipboard = [&, Keep = C.Keep](TObject*, int NumObjects, int NumChars, bool& Save) {
      ++Asked;
      Objects = NumObjects;
      Chars = NumChars;
      Save = Keep;
    };
    if (C.Copy) {
      e->SetSelStart(0);
      e->SetSelLength(5);
      e->CopyToClipboard();
      ASSERT_EQ(Clipboard()->GetAsText(), u"hello");
    }
    if (C.Replace) Clipboard()->SetAsText(u"other");
    if (C.DeleteForm) {
      delete form;
      form = nullptr;
    } else {
      delete e;
    }
    EXPECT_EQ(Asked, C.Asked);
    if (C.Asked) {
      EXPECT_EQ(Chars, 5);
      EXPECT_EQ(Objects, 0);
    }
    UnicodeString Want = !C.Copy ? u"before" : C.Replace ? u"other" : u"hello";
    EXPECT_EQ(Clipboard()->GetAsText(), C.TextStays ? Want : UnicodeString());
    if (!form) {
      form = new TForm(Application);
      edit = nullptr;
    }
  }
}

// The handler asked while a rich edit goes pumps the queue, which holds
// typing, a replacement and a paint for the rich edit going, or releases
// the form: the rich edit goes once, its last messages reach nothing freed,
// and the answer still decides.
TEST_F(RichEditClipboardTest, AHandlerThatPumpsOrReleasesTheFormWhileTheRichEditGoes) {
  enum What { Pump, ReleaseForm, PumpWhileTheFormGoes };
  for (What W : {Pump, ReleaseForm, PumpWhileTheFormGoes}) {
    SCOPED_TRACE(static_cast<int>(W));
    if (!form) {
      form = new TForm(Application);
      form->SetBounds(0, 0, 400, 300);
      form->Show();
      edit = nullptr;
    }
    Clipboard()->SetAsText(u"before");
    auto* e = new TVeltRichEdit(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 200, 100);
    e->SetText(u"hello world");
    HeadlessHost::RunUntilIdle();
    e->SetSelStart(0);
    e->SetSelLength(5);
    e->CopyToClipboard();
    int Asked = 0;
    TForm* Form = form;
    e->OnSaveClipboard = [&](TObject*, int, int, bool& Save) {
      ++Asked;
      if (W == ReleaseForm) Form->Release();
      else Application->ProcessMessages();
      Save = false;
    };
    const HWND H = e->GetHandle();
    PostMessage(H, WM_CHAR, 'x', 0);
    PostMessage(H, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"gone"));
    e->Invalidate();
    if (W == PumpWhileTheFormGoes) {
      delete form;
      form = nullptr;
    } else {
      delete e;
    }
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Clipboard()->GetAsText(), UnicodeString());
    if (W == ReleaseForm) form = nullptr;  // freed by its release
  }
}
}  // namespace

// A plain-text control in every stream mode: its text survives a new
// window and a switch to rich text and back whole, whatever the code page
// holds and even when it begins like RTF; saved in a Unicode mode it reads
// back equal into a control of the same settings, through its lines'
// streams, a text file and a form file.
TEST_F(RichEditTest, PlainTextKeepsEveryCharacterInEveryStreamMode) {
  const TRichStreamModes Modes[] = {{}, {smUnicode}, {smNoObjects}, {smUnicode, smNoObjects}, {smPlainRtf}};
  const UnicodeString Written = u"{\\rtf1 looks rich}\r中文 ไทย é 😀\rlast";
  for (const TRichStreamModes& Mode : Modes) {
    SCOPED_TRACE(Mode.Word(0));
    auto Setup = [&](TVeltRichEdit* E) {
      E->SetPlainTextProp(true);
      E->SetStreamFormat(sfPlainText);
      E->SetStreamMode(Mode);
    };
    Setup(edit);
    edit->SetText(Written);
    ASSERT_EQ(Text(), Written);
    edit->SetSelectionBar(!edit->GetSelectionBar());  // a new window
    EXPECT_EQ(Text(), Written) << "through a new window";
    edit->SetPlainTextProp(false);
    edit->SetPlainTextProp(true);
    EXPECT_EQ(Text(), Written) << "to rich text and back";
    EXPECT_EQ(edit->GetStreamFormat(), sfPlainText);
    EXPECT_EQ(edit->GetStreamMode(), Mode);
    edit->SetText(Written);

    if (Mode.Contains(smUnicode)) {
      TMemoryStream Saved;
      edit->GetRichLines()->SaveToStream(&Saved);
      const UnicodeString Name = Utf8ToUnicode(::testing::TempDir() + "plain_modes.txt");
      edit->GetRichLines()->SaveToFile(Name);
      for (int Way = 0; Way < 2; ++Way) {
        auto* Other = new TVeltRichEdit(form);
        Other->SetParent(form);
        Setup(Other);
        Saved.SetPosition(0);
        if (Way == 0)
          Other->GetRichLines()->LoadFromStream(&Saved);
        else
          Other->GetRichLines()->LoadFromFile(Name);
        EXPECT_EQ(Other->GetTextRange(0, 1 << 20), Written) << (Way == 0 ? "a stream" : "a file");
        delete Other;
      }
      std::remove(UnicodeToUtf8(Name).c_str());
    }

    edit->SetName(u"Rich");
    TMemoryStream FormFile;
    WriteComponentToStream(&FormFile, form);
    FormFile.SetPosition(0);
    auto Copy = std::make_unique<TForm>(nullptr);
    ReadComponentFromStream(&FormFile, Copy.get());
    auto* Read = dynamic_cast<TVeltRichEdit*>(Copy->FindComponent(u"Rich"));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetRichLines()->GetText(), edit->GetRichLines()->GetText()) << "through a form file";
    EXPECT_EQ(Read->GetStreamMode(), Mode);
    Read->SetSelectionBar(!Read->GetSelectionBar());
    EXPECT_EQ(Read->GetRichLines()->GetText(), edit->GetRichLines()->GetText()) << "and its new window";
  }
}
