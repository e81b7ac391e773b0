// The lines of the rich edit control, its streams and files, the conversion
// formats and the unit's start-up.

#include "controls/RichEditStrings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"

namespace velt {

using namespace plat;

namespace {

// The framework's rich edit messages.
constexpr const char16_t* sRichEditInsertError = u"RichEdit line insertion error";
constexpr const char16_t* sRichEditLoadFail = u"Failed to Load Stream";
constexpr const char16_t* sRichEditSaveFail = u"Failed to Save Stream";

// The cookie of one streaming run. It lives on the stack of LoadFromStream or SaveToStream, which
// is long enough because SendMessage returns only when the control has finished calling back.
// SwallowLF is the state that must survive from one callback to the next.
struct StreamInfo {
  TConversion* Converter = nullptr;
  TStream* Stream = nullptr;
  bool Convert = true;     // plain ANSI text: line breaks to CR LF
  bool SwallowLF = false;  // the last chunk ended in CR: an LF that starts this one is its pair
};

// Reads a chunk for EM_STREAMIN. Plain ANSI text gets CR LF line breaks: a
// lone CR or LF becomes CR LF, a CR LF pair stays one, also when a chunk
// ends between its two bytes; zero bytes are dropped and the rest of the
// chunk loads. Rich text and UTF-16 pass unchanged.
DWORD RichEditStreamLoad(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* count) {
  *count = 0;
  // An exception must not pass through the control that calls back. It ends here as a nonzero
  // result, which stops the streaming and comes out as dwError in the caller's EDITSTREAM.
  try {
    auto* info = reinterpret_cast<StreamInfo*>(cookie);
    if (!info->Converter || size <= 0) return 0;
    if (!info->Convert) {
      *count = info->Stream->Read(buffer, size);
      return 0;
    }
    // A byte read can grow to two, so half the buffer's size is read: with 4096 the read is 2048
    // bytes, and even if all of them are line feeds the output is 4096.
    int half = std::max<LONG>(size / 2, 1);
    std::vector<BYTE> read(std::size_t(half) + 1);
    LONG out = 0;
    // A chunk that gives nothing (only zeros, or the LF of a split pair)
    // must not end the stream: read on until something comes or the end.
    for (int n = 1; out == 0 && n > 0;) {
      n = info->Stream->Read(read.data(), half);
      for (int i = 0; i < n; ++i) {
        BYTE b = read[std::size_t(i)];
        // A dropped zero leaves SwallowLF as it was, so zeros at the start of a chunk do not part
        // an LF from the CR that ended the chunk before.
        if (b == 0) continue;
        if (b == '\n' && info->SwallowLF) {
          info->SwallowLF = false;
          continue;
        }
        info->SwallowLF = false;
        if (b == '\r' || b == '\n') {
          buffer[out++] = '\r';
          buffer[out++] = '\n';
          // The LF of a pair is skipped here if it is in the same chunk; at the chunk's end it is
          // left to the next read. So "a CR" followed by "LF b" gives "a CR LF" and then "b", with
          // one line break.
          if (b == '\r') {
            if (i + 1 < n && read[std::size_t(i) + 1] == '\n') ++i;
            else if (i + 1 == n) info->SwallowLF = true;
          }
          continue;
        }
        buffer[out++] = b;
      }
    }
    *count = out;
    return 0;
  } catch (...) {
    return 1;
  }
}

// Hands the control's bytes to the stream unchanged and reports how many it took. A write that
// throws becomes error 2, which SaveToStream turns into its exception; without a converter the
// count stays 0.
DWORD RichEditStreamSave(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* count) {
  *count = 0;
  try {
    auto* info = reinterpret_cast<StreamInfo*>(cookie);
    if (info->Converter) *count = info->Stream->Write(buffer, size);
    return 0;
  } catch (...) {
    return 2;
  }
}

// Owns the format records, while FormatHead and the Next pointers only link them. Both are
// function statics, built at first use, so they can be used from another unit's start-up code.
std::vector<std::unique_ptr<TRichConversionFormat>>& FormatStore() {
  static std::vector<std::unique_ptr<TRichConversionFormat>> store;
  return store;
}

TRichConversionFormat*& FormatHead() {
  static TRichConversionFormat* head = nullptr;
  return head;
}

// Puts the record at the head, so a lookup meets the newest first and a later registration for an
// extension wins over an earlier one. The extension must come without its dot, as ExtensionOf
// removes it from the names it is compared with. Growing the store moves the unique_ptrs but not
// the records, so the links stay valid.
void AddFormat(const UnicodeString& ext, bool plain, TConversionClass cls) {
  auto rec = std::make_unique<TRichConversionFormat>();
  rec->Extension = AnsiLowerCase(ext);
  rec->PlainText = plain;
  rec->ConversionClass = cls;
  rec->Next = FormatHead();
  FormatHead() = rec.get();
  FormatStore().push_back(std::move(rec));
}

int gInitCount = 0;

// The extension of a file name, lower case, without its dot.
UnicodeString ExtensionOf(const UnicodeString& name) {
  // "Notes.RTF" gives ".RTF", then "RTF", then "rtf", the form in which AddFormat keeps
  // extensions. A name without an extension gives an empty string.
  UnicodeString ext = ExtractFileExt(name);
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  return AnsiLowerCase(ext);
}

}  // namespace

// Decides the line break that Insert writes and whether TextType may ask for Unicode text. It is 1
// until the start-up has registered the classes.
BYTE RichEditVersion = 1;
UINT CFEmbeddedObject = 0, CFLinkSource = 0, CFRtf = 0, CFRtfNoObjs = 0;

void VeltRichEditInitialize() {
  if (gInitCount++ > 0) return;
  RichEditVersion = 1;
  // The platform's engine stands in for the newer library on a recent system.
  RegisterRichEditClasses();
  RichEditVersion = 3;
  CFEmbeddedObject = RegisterClipboardFormat(u"Embedded Object");
  CFLinkSource = RegisterClipboardFormat(u"Link Source");
  CFRtf = RegisterClipboardFormat(CF_RTF_NAME);
  CFRtfNoObjs = RegisterClipboardFormat(CF_RTFNOOBJS_NAME);
  // The list is emptied before the built-in formats go in, so records added before the first
  // start-up would be lost. After it the order is "txt", "rtf".
  FormatStore().clear();
  FormatHead() = nullptr;
  AddFormat(u"rtf", false, &MakeConversion<TConversion>);
  AddFormat(u"txt", true, &MakeConversion<TConversion>);
}

void VeltRichEditFinalize() {
  // A call with the count at zero returns at once, so the count cannot turn negative.
  if (gInitCount == 0 || --gInitCount > 0) return;
  // Every record goes, the registered ones too.
  FormatHead() = nullptr;
  // Pointers obtained from RichConversionFormats are invalid from here on.
  FormatStore().clear();
}

TRichConversionFormat* RichConversionFormats() { return FormatHead(); }

void TVeltCustomRichEdit::RegisterConversionFormat(const UnicodeString& AExtension, bool APlainText,
                                                   TConversionClass AConversionClass) {
  // Must come before AddFormat, because the first start-up clears the list.
  VeltRichEditInitialize();
  AddFormat(AExtension, APlainText, AConversionClass);
}

// ============================================================================
// TRichEditStrings

TRichEditStrings::~TRichEditStrings() = default;

// The control reports an empty last line after a closing line break, and one line when it holds
// nothing. That line is not counted: "a", break, "b", break is 3 lines for the control and 2 here,
// and an empty control gives 0.
int TRichEditStrings::GetCount() const {
  HWND h = RichEdit->GetHandle();
  int n = int(SendMessage(h, EM_GETLINECOUNT, 0, 0));
  int last = int(SendMessage(h, EM_LINEINDEX, WPARAM(n - 1), 0));
  if (n > 0 && SendMessage(h, EM_LINELENGTH, WPARAM(last), 0) == 0) --n;
  return n;
}

UnicodeString TRichEditStrings::Get(int Index) const {
  HWND h = RichEdit->GetHandle();
  int start = int(SendMessage(h, EM_LINEINDEX, WPARAM(Index), 0));
  // EM_LINEINDEX takes -1 as the line with the caret, so a negative index needs its own test; a
  // line past the end gives -1 as start.
  if (Index < 0 || start < 0) return {};
  // EM_LINELENGTH wants a character position, not a line number, and leaves the line break out.
  int len = int(SendMessage(h, EM_LINELENGTH, WPARAM(start), 0));
  return RichEdit->GetTextRange(start, start + len);
}

namespace {

// Replaces the selection for the program: the lines are the program's to
// set also in a read-only rich edit (a form read into one, its Lines set
// after ReadOnly), as a read-only memo's are; read-only stops the user.
void ReplaceSelection(HWND h, const char16_t* Text) {
  const bool ReadOnly = (SendMessage(h, EM_GETOPTIONS, 0, 0) & ECO_READONLY) != 0;
  if (ReadOnly) SendMessage(h, EM_SETOPTIONS, ECOOP_AND, LPARAM(~DWORD(ECO_READONLY)));
  try {
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(Text));
  } catch (...) {
    // The replacement can run handlers that destroy the window, so the handle is tested before the
    // read-only option is put back.
    if (ReadOnly && IsWindow(h)) SendMessage(h, EM_SETOPTIONS, ECOOP_OR, ECO_READONLY);
    throw;
  }
  if (ReadOnly && IsWindow(h)) SendMessage(h, EM_SETOPTIONS, ECOOP_OR, ECO_READONLY);
}

}  // namespace

// Replaces the text of the line and leaves its line break, so the following lines stay separate.
// An index outside the control's lines does nothing. FLinesUpdating is set just around the
// replacement and cleared on failure too.
void TRichEditStrings::Put(int Index, const UnicodeString& S) {
  if (Index < 0) return;
  HWND h = RichEdit->GetHandle();
  int start = int(SendMessage(h, EM_LINEINDEX, WPARAM(Index), 0));
  if (start < 0) return;
  int len = int(SendMessage(h, EM_LINELENGTH, WPARAM(start), 0));
  CHARRANGE r{start, start + len};
  SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  RichEdit->FLinesUpdating = true;
  try {
    ReplaceSelection(h, S.c_str());
  } catch (...) {
    RichEdit->FLinesUpdating = false;
    throw;
  }
  RichEdit->FLinesUpdating = false;
}

// Selects up to the start of the next line, so the break goes with the text. With "ab" and "cd"
// and one-character breaks, Delete(0) removes 0 to 3. The last line has no next one: Delete(1)
// removes 3 to 5 and leaves the break after "ab", which GetCount does not count as a line.
void TRichEditStrings::Delete(int Index) {
  if (Index < 0) return;
  HWND h = RichEdit->GetHandle();
  int start = int(SendMessage(h, EM_LINEINDEX, WPARAM(Index), 0));
  if (start < 0) return;
  int end = int(SendMessage(h, EM_LINEINDEX, WPARAM(Index + 1), 0));
  if (end < 0) end = start + int(SendMessage(h, EM_LINELENGTH, WPARAM(start), 0));
  CHARRANGE r{start, end};
  SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  RichEdit->FLinesUpdating = true;
  ReplaceSelection(h, u"");
  RichEdit->FLinesUpdating = false;
}

void TRichEditStrings::Insert(int Index, const UnicodeString& S) {
  if (Index < 0) return;
  HWND h = RichEdit->GetHandle();
  UnicodeString brk = RichEditVersion == 1 ? u"\r\n" : u"\r";
  int p = int(SendMessage(h, EM_LINEINDEX, WPARAM(Index), 0));
  UnicodeString text;
  // An existing line is pushed down: the new text goes to its start with a break after it. This
  // also serves an empty control and a text that ends in a break, whose empty last line has an
  // index of its own.
  if (p >= 0) {
    text = S + brk;
  } else {
    // No line has this index, so the text goes behind the line before it, with the break in front.
    // Adding "b" at 1 to a control holding "a" writes break and "b" at position 1.
    p = int(SendMessage(h, EM_LINEINDEX, WPARAM(Index - 1), 0));
    if (p < 0) return;
    int len = int(SendMessage(h, EM_LINELENGTH, WPARAM(p), 0));
    if (len == 0) return;
    p += len;
    text = brk + S;
  }
  CHARRANGE r{p, p};
  SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  RichEdit->FLinesUpdating = true;
  ReplaceSelection(h, text.c_str());
  RichEdit->FLinesUpdating = false;
  // The caret must now stand behind the inserted text: "ab" with CR LF at 3 must leave it at 7. A
  // smaller value means the control did not take all of it.
  if (RichEditVersion == 1 && RichEdit->GetSelStart() != p + int(text.size()))
    throw EOutOfResources(sRichEditInsertError);
}

void TRichEditStrings::Clear() { RichEdit->Clear(); }

void TRichEditStrings::EnableChange(bool Value) const {
  HWND h = RichEdit->GetHandle();
  DWORD mask = DWORD(SendMessage(h, EM_GETEVENTMASK, 0, 0));
  mask = Value ? mask | ENM_CHANGE : mask & ~DWORD(ENM_CHANGE);
  SendMessage(h, EM_SETEVENTMASK, 0, LPARAM(mask));
}

void TRichEditStrings::SetText(const UnicodeString& Text) {
  // Change notices are off while the base class sets the text, and on afterwards whether it
  // succeeds or throws.
  EnableChange(false);
  try {
    TStrings::SetText(Text);
  } catch (...) {
    EnableChange(true);
    throw;
  }
  EnableChange(true);
}

void TRichEditStrings::AddStrings(TStrings* Strings) {
  // Insert moves the selection for each line it adds; without the handler those moves are not
  // reported to the program.
  TNotifyEvent saved = RichEdit->OnSelectionChange;
  RichEdit->OnSelectionChange = nullptr;
  try {
    TStrings::AddStrings(Strings);
  } catch (...) {
    RichEdit->OnSelectionChange = saved;
    throw;
  }
  RichEdit->OnSelectionChange = saved;
}

void TRichEditStrings::SetUpdateState(bool Updating) {
  if (RichEdit->GetShowing()) SendMessage(RichEdit->GetHandle(), WM_SETREDRAW, Updating ? 0 : 1, 0);
  if (!Updating) {
    RichEdit->Refresh();
    RichEdit->Perform(CM_TEXTCHANGED, 0, 0);
  }
}

// Builds the format word for EM_STREAMIN and EM_STREAMOUT. The default format follows the
// control's PlainText. Leaving objects out exists for saving only, and the Unicode flag goes with
// plain text only. A default load into a rich control with smSelection gives SF_RTF with
// SFF_SELECTION.
UINT TRichEditStrings::TextType(bool Loading) const {
  bool rich = FFormat == sfRichText || (FFormat == sfDefault && !RichEdit->GetPlainText());
  UINT t = rich ? SF_RTF : SF_TEXT;
  if (rich) {
    if (!Loading && FMode.Contains(smNoObjects)) t = SF_RTFNOOBJS;
    if (FMode.Contains(smPlainRtf)) t |= SFF_PLAINRTF;
  } else if (FMode.Contains(smUnicode) && RichEditVersion >= 2) {
    t |= SF_UNICODE;
  }
  if (FMode.Contains(smSelection)) t |= SFF_SELECTION;
  return t;
}

void TRichEditStrings::LoadFromStream(TStream* Stream) {
  std::unique_ptr<TConversion> temp;
  TConversion* conv = FConverter.get();
  if (!conv) {
    temp = RichEdit->GetDefaultConverter() ? RichEdit->GetDefaultConverter()() : std::make_unique<TConversion>();
    conv = temp.get();
  }
  HWND h = RichEdit->GetHandle();
  // Kept so that the second attempt reads the same bytes again.
  Int64 pos = Stream->GetPosition();
  UINT type = TextType(true);
  // The low four bits hold the format and the flags lie above them, hence the mask.
  StreamInfo info{conv, Stream, (type & 0xF) == SF_TEXT && !(type & SF_UNICODE), false};
  EDITSTREAM es;
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&info);
  es.pfnCallback = RichEditStreamLoad;
  SendMessage(h, EM_STREAMIN, type, reinterpret_cast<LPARAM>(&es));
  if (es.dwError) {
    Stream->SetPosition(pos);
    // The other format, into the same place: a selection load stays one.
    UINT other = ((type & SF_RTF) ? SF_TEXT : SF_RTF) | (type & SFF_SELECTION);
    // A fresh record, so that no pending LF from the failed attempt reaches this one.
    info = StreamInfo{conv, Stream, other == SF_TEXT, false};
    es.dwError = 0;
    SendMessage(h, EM_STREAMIN, other, reinterpret_cast<LPARAM>(&es));
    if (es.dwError) throw EOutOfResources(sRichEditLoadFail);
  }
  CHARRANGE r{0, 0};
  SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  SendMessage(h, EM_SCROLLCARET_RE, 0, 0);
}

void TRichEditStrings::SaveToStream(TStream* Stream) const {
  std::unique_ptr<TConversion> temp;
  TConversion* conv = FConverter.get();
  if (!conv) {
    temp = RichEdit->GetDefaultConverter() ? RichEdit->GetDefaultConverter()() : std::make_unique<TConversion>();
    conv = temp.get();
  }
  StreamInfo info{conv, Stream, false, false};
  EDITSTREAM es;
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&info);
  es.pfnCallback = RichEditStreamSave;
  SendMessage(RichEdit->GetHandle(), EM_STREAMOUT, TextType(false), reinterpret_cast<LPARAM>(&es));
  if (es.dwError) throw EOutOfResources(sRichEditSaveFail);
}

void TRichEditStrings::LoadFromFile(const UnicodeString& FileName) {
  VeltRichEditInitialize();
  UnicodeString ext = ExtensionOf(FileName);
  TRichConversionFormat* found = nullptr;
  for (TRichConversionFormat* f = RichConversionFormats(); f && !found; f = f->Next)
    if (f->Extension == ext) found = f;
  // A converter made here stays for later loads and saves, and one that is present is not
  // replaced.
  if (!FConverter && found && found->ConversionClass) FConverter = found->ConversionClass();
  TRichStreamFormat saved = FFormat;
  // The format holds for this file only; an unknown extension leaves the current one in force.
  if (found) FFormat = found->PlainText ? sfPlainText : sfRichText;
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
  } catch (...) {
    FFormat = saved;
    throw;
  }
  FFormat = saved;
}

void TRichEditStrings::SaveToFile(const UnicodeString& FileName) const {
  VeltRichEditInitialize();
  UnicodeString ext = ExtensionOf(FileName);
  TRichConversionFormat* found = nullptr;
  for (TRichConversionFormat* f = RichConversionFormats(); f && !found; f = f->Next)
    if (f->Extension == ext) found = f;
  if (!FConverter && found && found->ConversionClass) FConverter = found->ConversionClass();
  // SaveToStream reads the format from the object, so this const method changes it for the call
  // and puts it back on both paths.
  auto* self = const_cast<TRichEditStrings*>(this);
  TRichStreamFormat saved = FFormat;
  if (found) self->FFormat = found->PlainText ? sfPlainText : sfRichText;
  try {
    TFileStream file(FileName, fmCreate);
    SaveToStream(&file);
  } catch (...) {
    self->FFormat = saved;
    throw;
  }
  self->FFormat = saved;
}

}  // namespace velt
