// The rich-text engine on a generated 1 MB RTF document (about 20,000
// paragraphs, Latin and CJK, varied formats): reading, laying out at 600
// pixels, painting the first screen, format range of all pages onto an image.
// Through a rich edit window: loading a stream, a keystroke (key down,
// character, key up and the repaint) in the middle at 1 MB and 10 MB, typing
// on in one place, replace-all of 16,000 matches. Peer: Pango layouts of the
// same plain text, one per paragraph, at the same width and font; and the
// same with the document's font runs as attributes.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>
#include <string>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichStream.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// The generated document of about `bytes` bytes.
std::string MakeDocument(std::size_t bytes) {
  {
    std::string s = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset134 "
                    "\\'cb\\'ce\\'cc\\'e5;}}{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "layout", "format", "paragraph"};
    for (int p = 0; s.size() < bytes; ++p) {
      // Mostly short paragraphs, as cells and notes are; every seventh
      // centred, every eleventh indented.
      if (p % 7 == 0) s += "\\pard\\qc ";
      else if (p % 11 == 0) s += "\\pard\\li360\\fi-180 ";
      else if (p % 7 == 1 || p % 11 == 1) s += "\\pard ";
      s += words[p % 8];
      s += " {\\b ";
      s += words[(p + 3) % 8];
      s += "} {\\i\\cf1 x}";
      if (p % 2) s += " {\\f1\\cf2 \\u20013\\'3f\\u25991\\'3f}";
      s += " " + std::to_string(p) + "\\par\n";
    }
    return s + "}";
  }
}

const std::string& Document() {
  static const std::string rtf = MakeDocument(1000000);
  return rtf;
}

RichDocument Loaded() {
  RichDocument d;
  ReadRtf(Document(), d, RichCharFormat());
  return d;
}

void BM_RtfRead(benchmark::State& state) {
  for (auto _ : state) {
    RichDocument d;
    benchmark::DoNotOptimize(ReadRtf(Document(), d, RichCharFormat()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
  RichDocument d = Loaded();
  state.counters["paragraphs"] = d.ParaCount();
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);

void BM_RtfWrite(benchmark::State& state) {
  RichDocument d = Loaded();
  for (auto _ : state) benchmark::DoNotOptimize(WriteRtf(d, 0, d.GetLength()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);

void BM_LayoutAll(benchmark::State& state) {
  RichDocument d = Loaded();
  for (auto _ : state) {
    RichLayout l(d, 96, 96);
    l.SetWidth(600, true);
    benchmark::DoNotOptimize(l.Height());
  }
}
BENCHMARK(BM_LayoutAll)->Unit(benchmark::kMillisecond);

// The peer: one Pango layout per paragraph of the same plain text.
void BM_PeerPangoLayouts(benchmark::State& state) {
  RichDocument d = Loaded();
  std::vector<std::string> paras;
  for (int p = 0; p < d.ParaCount(); ++p)
    paras.push_back(UnicodeToUtf8(d.GetTextRange(d.ParaStart(p), d.ParaEnd(p))));
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* ctx = pango_font_map_create_context(map);
  PangoFontDescription* font = pango_font_description_from_string("");
  pango_font_description_set_family(font, RichFontFamily(u"Arial", 0).c_str());
  pango_font_description_set_absolute_size(font, 200 * 96 / 1440.0 * PANGO_SCALE);
  for (auto _ : state) {
    double h = 0;
    for (const auto& t : paras) {
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_font_description(l, font);
      pango_layout_set_width(l, 600 * PANGO_SCALE);
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_text(l, t.data(), int(t.size()));
      int w = 0, ht = 0;
      pango_layout_get_size(l, &w, &ht);
      h += ht;
      g_object_unref(l);
    }
    benchmark::DoNotOptimize(h);
  }
  pango_font_description_free(font);
  g_object_unref(ctx);
  g_object_unref(map);
}
BENCHMARK(BM_PeerPangoLayouts)->Unit(benchmark::kMillisecond);

// A second peer: the same Pango layouts with the document's font runs (bold,
// italic, the CJK face) as font attributes, one description per distinct
// font made before the loop. Pango shapes each run of one font apart, so
// this is what shaping the runs alone costs, before colours, indents,
// numbering, tabs and line placement.
void BM_PeerPangoLayoutsWithFontRuns(benchmark::State& state) {
  RichDocument d = Loaded();
  struct Run {
    int B0, B1;
    const PangoFontDescription* Font;
  };
  struct Para {
    std::string Text;
    std::vector<Run> Runs;
  };
  std::map<std::tuple<UnicodeString, BYTE, LONG, LONG, DWORD>, PangoFontDescription*> fonts;
  auto fontOf = [&](const RichCharFormat& f) {
    const DWORD effects = f.Effects & CFE_ITALIC;
    auto& slot = fonts[std::make_tuple(f.Face, f.CharSet, f.Height, f.Weight, effects)];
    if (slot) return static_cast<const PangoFontDescription*>(slot);
    slot = pango_font_description_from_string("");
    pango_font_description_set_family(slot, RichFontFamily(f.Face, f.CharSet).c_str());
    pango_font_description_set_absolute_size(slot, std::max(1.0, f.Height * 96 / 1440.0) * PANGO_SCALE);
    pango_font_description_set_weight(slot, PangoWeight(f.Weight ? int(f.Weight) : 400));
    pango_font_description_set_style(slot, (f.Effects & CFE_ITALIC) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return static_cast<const PangoFontDescription*>(slot);
  };
  std::vector<Para> paras;
  for (int p = 0; p < d.ParaCount(); ++p) {
    const int ps = d.ParaStart(p), pe = d.ParaEnd(p);
    Para para;
    std::vector<int> byteOf;
    para.Text = UnicodeToUtf8(d.GetTextRange(ps, pe), byteOf);
    for (int cp = ps; cp < pe;) {
      const int end = d.RunEnd(cp, pe);
      para.Runs.push_back({byteOf[std::size_t(cp - ps)], byteOf[std::size_t(end - ps)], fontOf(d.CharFormatAt(cp))});
      cp = end;
    }
    paras.push_back(std::move(para));
  }
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* ctx = pango_font_map_create_context(map);
  const PangoFontDescription* base = fontOf(RichCharFormat());
  for (auto _ : state) {
    double h = 0;
    for (const Para& para : paras) {
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_font_description(l, base);
      pango_layout_set_width(l, 600 * PANGO_SCALE);
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_text(l, para.Text.data(), int(para.Text.size()));
      PangoAttrList* attrs = pango_attr_list_new();
      for (const Run& r : para.Runs) {
        PangoAttribute* a = pango_attr_font_desc_new(r.Font);
        a->start_index = unsigned(r.B0);
        a->end_index = unsigned(r.B1);
        pango_attr_list_insert(attrs, a);
      }
      pango_layout_set_attributes(l, attrs);
      pango_attr_list_unref(attrs);
      int w = 0, ht = 0;
      pango_layout_get_size(l, &w, &ht);
      h += ht;
      g_object_unref(l);
    }
    benchmark::DoNotOptimize(h);
  }
  for (auto& [k, f] : fonts) pango_font_description_free(f);
  g_object_unref(ctx);
  g_object_unref(map);
}
BENCHMARK(BM_PeerPangoLayoutsWithFontRuns)->Unit(benchmark::kMillisecond);

void BM_PaintFirstScreen(benchmark::State& state) {
  RichDocument d = Loaded();
  RichLayout l(d, 96, 96);
  l.SetWidth(600, true);
  l.Height();
  HDC dc = CreateImageDC(600, 400);
  RichPaintOptions o;
  for (auto _ : state) l.Paint(dc, 0, 0, 0, 400, o);
  DeleteDC(dc);
}
BENCHMARK(BM_PaintFirstScreen)->Unit(benchmark::kMillisecond);

// The first screen of a document not laid out yet: what shows after a load.
void BM_FirstScreenOfAFreshLayout(benchmark::State& state) {
  RichDocument d = Loaded();
  HDC dc = CreateImageDC(600, 400);
  RichPaintOptions o;
  for (auto _ : state) {
    RichLayout l(d, 96, 96);
    l.SetWidth(600, true);
    l.Paint(dc, 0, 0, 0, 400, o);
    benchmark::DoNotOptimize(l.EstimatedHeight());
  }
  DeleteDC(dc);
}
BENCHMARK(BM_FirstScreenOfAFreshLayout)->Unit(benchmark::kMillisecond);

void BM_FormatRangeAllPages(benchmark::State& state) {
  RichDocument d = Loaded();
  HDC dc = CreateImageDC(794, 1123);  // A4 at 96 dpi
  int pages = 0;
  for (auto _ : state) {
    RichFormatCache cache;
    FORMATRANGE fr;
    fr.hdc = fr.hdcTarget = dc;
    fr.rcPage = {0, 0, 11906, 16838};
    LRESULT at = 0;
    pages = 0;
    while (at < d.GetLength()) {
      fr.rc = {1134, 1134, 10772, 15704};
      fr.chrg = {LONG(at), -1};
      at = cache.FormatRange(d, fr, true, RichPaintOptions());
      ++pages;
    }
  }
  state.counters["pages"] = pages;
  DeleteDC(dc);
}
BENCHMARK(BM_FormatRangeAllPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// A rich edit window (a child of a hidden top-level window) of 600 x 400.
HWND MakeRichEdit() {
  static bool started = [] {
    HeadlessHost::Use();
    RegisterRichEditClasses();
    return true;
  }();
  (void)started;
  static HWND top = CreateWindowExW(0, u"Host", u"", WS_POPUP, 0, 0, 640, 480, nullptr,
                                    [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
  WNDCLASSW wc;
  GetClassInfoW(u"RichEdit20W", &wc);
  HWND e = CreateWindowExW(0, u"RichEdit20W", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 0, 0, 600, 400,
                           top, wc.lpfnWndProc, wc.style);
  SendMessage(e, EM_EXLIMITTEXT, 0, 0x7FFFFFF0);
  SendMessage(e, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  return e;
}

struct StringCookie {
  const std::string* data;
  std::size_t pos = 0;
};

DWORD CALLBACK_ReadString(DWORD_PTR c, LPBYTE buf, LONG cb, LONG* pcb) {
  auto* k = reinterpret_cast<StringCookie*>(c);
  std::size_t n = std::min<std::size_t>(std::size_t(cb), k->data->size() - k->pos);
  std::memcpy(buf, k->data->data() + k->pos, n);
  k->pos += n;
  *pcb = LONG(n);
  return 0;
}

void StreamIn(HWND e, const std::string& rtf) {
  StringCookie k{&rtf};
  EDITSTREAM es;
  es.dwCookie = DWORD_PTR(&k);
  es.pfnCallback = CALLBACK_ReadString;
  SendMessage(e, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
}

const std::string& BigDocument(int mb) {
  static std::map<int, std::string> docs;
  auto it = docs.find(mb);
  if (it == docs.end()) it = docs.emplace(mb, MakeDocument(std::size_t(mb) * 1000000)).first;
  return it->second;
}

// Reading alone, the measure LoadFromStream is held to.
void BM_RtfReadSize(benchmark::State& state) {
  const std::string& rtf = BigDocument(int(state.range(0)));
  for (auto _ : state) {
    RichDocument d;
    benchmark::DoNotOptimize(ReadRtf(rtf, d, RichCharFormat()));
  }
}
BENCHMARK(BM_RtfReadSize)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

// EM_STREAMIN of the whole document into a window, to the first screen painted.
void BM_WindowLoadFromStream(benchmark::State& state) {
  const std::string& rtf = BigDocument(int(state.range(0)));
  HWND e = MakeRichEdit();
  HDC dc = CreateImageDC(600, 400);
  for (auto _ : state) {
    StreamIn(e, rtf);
    SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
  }
  DeleteDC(dc);
  DestroyWindow(e);
}
BENCHMARK(BM_WindowLoadFromStream)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(2);

// A key pressed and released through the window's messages, as the
// keyboard sends it, and the window painted as it shows the change.
void TypeKey(HWND e, HDC dc, WPARAM vk, char16_t c) {
  SendMessage(e, WM_KEYDOWN, vk, 1);
  if (c) SendMessage(e, WM_CHAR, c, 1);
  SendMessage(e, WM_KEYUP, vk, LPARAM(0xC0000001));
  SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
}

// One character typed in the middle of the text, through the window: each
// into the next paragraph, so that no paragraph grows with the iterations
// (the caret placed, untimed, before each).
void BM_WindowKeystrokeMidText(benchmark::State& state) {
  const std::string& rtf = BigDocument(int(state.range(0)));
  RichDocument d;
  ReadRtf(rtf, d, RichCharFormat());
  HWND e = MakeRichEdit();
  HDC dc = CreateImageDC(600, 400);
  StreamIn(e, rtf);
  int para = d.ParaCount() / 2, typed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int at = d.ParaStart(para++ % d.ParaCount()) + typed;
    SendMessage(e, EM_SETSEL, at, at);
    SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), 0);
    state.ResumeTiming();
    TypeKey(e, dc, 'X', u'x');
    ++typed;
  }
  state.counters["chars"] = double(SendMessage(e, WM_GETTEXTLENGTH, 0, 0));
  DeleteDC(dc);
  DestroyWindow(e);
}
BENCHMARK(BM_WindowKeystrokeMidText)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Typing on in one place in the middle of the text: a character and a
// backspace, two keystrokes an iteration, each painted.
void BM_WindowTypingMidText(benchmark::State& state) {
  const std::string& rtf = BigDocument(int(state.range(0)));
  HWND e = MakeRichEdit();
  HDC dc = CreateImageDC(600, 400);
  StreamIn(e, rtf);
  int at = int(SendMessage(e, WM_GETTEXTLENGTH, 0, 0)) / 2;
  SendMessage(e, EM_SETSEL, at, at);
  for (auto _ : state) {
    TypeKey(e, dc, 'X', u'x');
    TypeKey(e, dc, VK_BACK, u'\b');
  }
  DeleteDC(dc);
  DestroyWindow(e);
}
BENCHMARK(BM_WindowTypingMidText)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Replace-all through the window: about 20,000 matches of a letter in the 1 MB document.
void BM_WindowReplaceAll(benchmark::State& state) {
  HWND e = MakeRichEdit();
  std::string rtf = Document();
  int matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StreamIn(e, rtf);
    SendMessage(e, EM_SETSEL, 0, 0);
    state.ResumeTiming();
    REPLACEALLW ra;
    ra.chrg = {0, -1};
    ra.lpstrFind = u"l";
    ra.lpstrReplace = u"L!";
    matches = int(SendMessage(e, EM_REPLACEALL_RE, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&ra)));
  }
  state.counters["matches"] = matches;
  DestroyWindow(e);
}
BENCHMARK(BM_WindowReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(2);

// One character typed in the first item of a numbered list of 40,000 items.
void BM_WindowKeystrokeInFirstListItem(benchmark::State& state) {
  std::string rtf = "{\\rtf1\\ansi ";
  for (int i = 0; i < 40000; ++i) rtf += "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}item\\par\n";
  rtf += "}";
  HWND e = MakeRichEdit();
  StreamIn(e, rtf);
  for (auto _ : state) {
    SendMessage(e, EM_SETSEL, 2, 2);
    SendMessage(e, WM_CHAR, u'x', 1);
    state.PauseTiming();  // the item back as it was, so that it does not grow
    SendMessage(e, EM_SETSEL, 2, 3);
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u""));
    state.ResumeTiming();
  }
  DestroyWindow(e);
}
BENCHMARK(BM_WindowKeystrokeInFirstListItem)->Unit(benchmark::kMicrosecond);

// One character typed in a multi-line edit (a memo) of 8,000 wrapped lines.
void BM_MemoKeystroke(benchmark::State& state) {
  MakeRichEdit();  // the window system
  RegisterStandardClasses();
  std::u16string text;
  while (text.size() < 8000 * 40) text += u"a memo line that wraps at the edge of the window and goes on\r\n";
  HWND top = CreateWindowExW(0, u"Host", u"", WS_POPUP, 0, 0, 640, 480, nullptr,
                             [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); });
  HWND e = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 0, 0, 200, 400, top,
                           nullptr);
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  state.counters["lines"] = double(SendMessage(e, EM_GETLINECOUNT, 0, 0));
  SendMessage(e, EM_SETSEL, 100, 100);
  for (auto _ : state) SendMessage(e, WM_CHAR, u'x', 1);
  DestroyWindow(top);
}
BENCHMARK(BM_MemoKeystroke)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeMidText(benchmark::State& state) {
  RichDocument d = Loaded();
  RichLayout l(d, 96, 96);
  l.SetWidth(600, true);
  l.Height();
  int at = d.GetLength() / 2;
  RichCharFormat f = d.CharFormatAt(at);
  for (auto _ : state) {
    d.ReplaceText(at, at, u"x", f);
    benchmark::DoNotOptimize(l.Height());
  }
}
BENCHMARK(BM_KeystrokeMidText)->Unit(benchmark::kMicrosecond);

}  // namespace
