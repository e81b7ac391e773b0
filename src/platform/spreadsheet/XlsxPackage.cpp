// Saving a workbook into the package it was read from (XlsPackageBytes):
// every part the model does not edit is copied as stored, byte for byte;
// only the sheets whose content changed are rewritten, the sheets added are
// added, and the shared parts they touch (workbook, relationships, content
// types, styles) are edited in place rather than written anew.
//
// The rewritten sheets come from the library (XlsWriteWhole) in a package
// of their own; their styles are merged into the old styles part (equal
// ones used again), their texts go inline, and the parts they bring
// (comments, drawings, pictures) are copied in under names not yet taken.
// A sheet rewritten in place keeps its own settings (KeepSheetSettings).

#include <fcntl.h>
#include <minizip/zip.h>
#include <unistd.h>


#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <cstring>
#include <optional>
#include <fstream>
#include <functional>
#include <limits>
#include <set>

#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/spreadsheet/XlsxXmlText.h"
#include "platform/system/SysUtils.h"

namespace plat {

// ---- Sheet digests ------------------------------------------------------------------

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h * 0xBF58476D1CE4E5B9ULL;
}

std::uint64_t HashText(const UnicodeString& s) {
  std::uint64_t h = 1469598103934665603ULL ^ s.size();
  for (char16_t c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

std::uint64_t HashDouble(double d) {
  std::uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  return v;
}

std::uint64_t HashValue(const Variant& v) {
  if (v.IsEmpty()) return 1;
  if (v.IsNull()) return 2;
  if (v.VarType() == varBoolean) return v.AsBoolean() ? 3 : 4;
  if (VarIsStr(v)) return Mix(5, HashText(v.AsString()));
  return Mix(6, HashDouble(v.AsDouble()));
}

}  // namespace

std::uint64_t XlsSheetPrint(const TXlsSheet& S) {
  // A sum of the cells' digests.
  std::uint64_t cells = 0;
  S.Cells.ForEach([&](int r, int col, const TXlsCell& c) {
    std::uint64_t h = Mix(Mix(static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(col)),
                          static_cast<std::uint64_t>(c.Style));
    h = Mix(Mix(h, HashValue(c.Value)), HashText(c.Formula));
    if (c.Result != TXlsCell::TResult::WorkedOut) h = Mix(h, static_cast<std::uint64_t>(c.Result));
    cells += Mix(h, 0x51);
  });
  std::uint64_t h = Mix(cells, S.Cells.size());
  for (const auto& [c, w] : S.ColWidths) h = Mix(Mix(h, static_cast<std::uint64_t>(c)), HashDouble(w));
  h = Mix(h, 0xC0);
  for (const auto& [r, ht] : S.RowHeights) h = Mix(Mix(h, static_cast<std::uint64_t>(r)), HashDouble(ht));
  h = Mix(h, 0x80);
  for (const auto& m : S.Merges)
    for (int v : {m.Top, m.Left, m.Bottom, m.Right}) h = Mix(h, static_cast<std::uint64_t>(v));
  h = Mix(h, 0xE0);
  for (const auto& [rc, t] : S.Comments)
    h = Mix(Mix(Mix(h, static_cast<std::uint64_t>(rc.first)), static_cast<std::uint64_t>(rc.second)), HashText(t));
  for (const auto& [rc, v] : S.CommentVisible)
    h = Mix(Mix(Mix(h, static_cast<std::uint64_t>(rc.first)), static_cast<std::uint64_t>(rc.second)), v ? 1 : 2);
  h = Mix(h, 0xF0);
  for (const auto& p : S.Pictures) {
    std::uint64_t d = 1469598103934665603ULL;
    for (std::uint8_t b : p.Data) d = (d ^ b) * 1099511628211ULL;
    h = Mix(Mix(Mix(Mix(Mix(h, d), static_cast<std::uint64_t>(p.Row)), static_cast<std::uint64_t>(p.Col)),
                HashDouble(p.OffsetX)),
            HashDouble(p.OffsetY));
  }
  return h;
}

namespace {

using namespace xlsxtext;

// ---- The parts of the rewritten sheets -----------------------------------------------------

// The library's package of the rewritten sheets, read back.
class TNewParts {
 public:
  TNewParts(std::vector<std::uint8_t> AllBytes, const TXlsReadLimits& L)
      : Bytes(std::move(AllBytes)), Zip(Bytes.data(), Bytes.size(), L) {
    std::string wb = "xl/workbook.xml";
    auto wbRels = XlsReadRels(Zip, wb, 16);
    for (const auto& [id, rel] : wbRels) {
      if (rel.first == "styles") Styles = Zip.Read(rel.second);
      else if (rel.first == "sharedStrings") StringsXml(Zip.Read(rel.second));
    }
    TXmlReader r;
    r.OnStart = [&](const TXmlElement& e, int) {
      if (e.Name != "sheet") return;
      auto id = e.Attr("id");
      auto it = id ? wbRels.find(*id) : wbRels.end();
      if (it == wbRels.end()) throw EXlsError(u"The written workbook lacks a sheet");
      SheetParts.push_back(it->second.second);
    };
    r.Parse(Zip.Read(wb), 16);
    TXmlReader t;
    t.OnStart = [&](const TXmlElement& e, int) {
      auto type = e.Attr("ContentType");
      if (!type) return;
      if (auto ext = e.Attr("Extension")) Defaults[Lower(*ext)] = *type;
      else if (auto part = e.Attr("PartName")) Overrides[Lower(XlsResolvePath("", *part))] = *type;
    };
    t.Parse(Zip.Read("[Content_Types].xml"), 16);
  }
  std::string ContentType(const std::string& Part) const {
    auto o = Overrides.find(Lower(Part));
    if (o != Overrides.end()) return o->second;
    auto dot = Part.rfind('.');
    auto d = Defaults.find(Lower(dot == std::string::npos ? "" : Part.substr(dot + 1)));
    return d == Defaults.end() ? "application/octet-stream" : d->second;
  }

  std::vector<std::uint8_t> Bytes;
  TXlsArchive Zip;
  std::string Styles;
  std::vector<std::string> Strings;  // each <si>'s content
  std::vector<std::string> SheetParts;

 private:
  void StringsXml(const std::string& x) {
    TElement sst;
    if (!FindElement(x, "sst", 0, sst)) return;
    for (const auto& si : Children(x, sst))
      Strings.push_back(si.Start.Empty ? "<t></t>" : Slice(x, si.Start.End, si.ContentEnd));
  }
  std::map<std::string, std::string> Defaults, Overrides;
};

// A sheet of the library's package as it goes into the old one: its styles
// numbered as the merged styles part numbers them (XfMap: the library's
// cell format to the merged one; empty: unchanged), its texts inline, and the tab
// selected only when it is the active sheet.
std::string RewriteSheet(const std::string& x, const std::vector<long long>& XfMap, const std::vector<std::string>& Strings,
                         bool Selected) {
  std::string out;
  out.reserve(x.size() + x.size() / 4);
  std::size_t p = 0;
  bool textCell = false;
  TTag t;
  auto shift = [&](const std::string& tag, const char* attr) {
    long long s = AttrInt(tag, attr, 0);
    if (s <= 0 || XfMap.empty()) return tag;
    if (s >= static_cast<long long>(XfMap.size())) throw EXlsError(u"The written sheet is malformed");
    return SetAttr(tag, attr, std::to_string(XfMap[static_cast<std::size_t>(s)]));
  };
  while (NextTag(x, p, t)) {
    out.append(x, p, t.Begin - p);
    std::string tag = Slice(x, t.Begin, t.End);
    p = t.End;
    if (t.Close) {
      if (t.Local == "c") textCell = false;
    } else if (t.Local == "c") {
      tag = shift(tag, "s");
      auto type = GetAttr(tag, "t");
      textCell = type && *type == "s" && !t.Empty;
      if (textCell) tag = SetAttr(tag, "t", "inlineStr");
    } else if (t.Local == "v" && textCell && !t.Empty) {
      std::size_t close = x.find("</" + t.QName + ">", t.End);
      if (close == std::string::npos) throw EXlsError(u"The written sheet is malformed");
      std::string idx = Slice(x, t.End, close);
      long long i = ToInt(&idx, -1);
      if (i < 0 || i >= static_cast<long long>(Strings.size())) throw EXlsError(u"The written sheet is malformed");
      tag = "<is>" + Strings[static_cast<std::size_t>(i)] + "</is>";
      p = close + t.QName.size() + 3;
    } else if (t.Local == "row") {
      tag = shift(tag, "s");
    } else if (t.Local == "col") {
      tag = shift(tag, "style");
    } else if (t.Local == "sheetView") {
      tag = RemoveAttr(tag, "tabSelected");
      if (Selected) tag = SetAttr(tag, "tabSelected", "1");
    }
    out += tag;
  }
  out.append(x, p, std::string::npos);
  return out;
}

// A worksheet's children in the order the file format gives them.
constexpr const char* kSheetOrder[] = {
    "sheetPr",          "dimension",     "sheetViews",      "sheetFormatPr",  "cols",
    "sheetData",        "sheetCalcPr",   "sheetProtection", "protectedRanges", "scenarios",
    "autoFilter",       "sortState",     "dataConsolidate", "customSheetViews", "mergeCells",
    "phoneticPr",       "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
    "pageMargins",      "pageSetup",     "headerFooter",    "rowBreaks",      "colBreaks",
    "customProperties", "cellWatches",   "ignoredErrors",   "smartTags",      "drawing",
    "legacyDrawing",    "legacyDrawingHF", "drawingHF",     "picture",        "oleObjects",
    "controls",         "webPublishItems", "tableParts",    "extLst"};

int SheetRank(const std::string& Local) {
  for (std::size_t k = 0; k < std::size(kSheetOrder); ++k)
    if (Local == kSheetOrder[k]) return static_cast<int>(k);
  return static_cast<int>(std::size(kSheetOrder));
}

// A sheet written anew in place of an old one keeps what belongs to the
// sheet rather than to its cells: its tab colour and outline settings, its
// views (panes, zoom, grid lines), its default sizes, and its page: print
// options, margins, page setup, header and footer, page breaks. The
// printer's own settings (a part of their own) are not kept.
std::string KeepSheetSettings(const std::string& Old, const std::string& New) {
  static const char* kKept[] = {"sheetPr",     "sheetViews", "sheetFormatPr", "printOptions", "pageMargins",
                                "pageSetup",   "headerFooter", "rowBreaks",   "colBreaks"};
  TElement oroot, nroot;
  if (!FindElement(Old, "worksheet", 0, oroot) || oroot.Start.Empty || !Prefix(oroot.Start).empty()) return New;
  if (!FindElement(New, "worksheet", 0, nroot) || nroot.Start.Empty || !Prefix(nroot.Start).empty()) return New;
  std::map<std::string, TElement> oldEl, newEl;
  for (const auto& c : Children(Old, oroot)) oldEl.emplace(c.Start.Local, c);
  const auto newChildren = Children(New, nroot);
  for (const auto& c : newChildren) newEl.emplace(c.Start.Local, c);
  TEdits edits;
  for (const char* name : kKept) {
    auto o = oldEl.find(name);
    if (o == oldEl.end()) continue;
    std::string el = Text(Old, o->second);
    if (std::string(name) == "pageSetup") {
      const std::string tag = Slice(Old, o->second.Start.Begin, o->second.Start.End);
      el = RemoveAttr(tag, "id") + el.substr(tag.size());
    }
    if (auto n = newEl.find(name); n != newEl.end()) {
      edits.Add(n->second.Start.Begin, n->second.End - n->second.Start.Begin, el);
      continue;
    }
    // Before the first child of the new sheet that follows it.
    std::size_t at = nroot.ContentEnd;
    for (const auto& c : newChildren)
      if (SheetRank(c.Start.Local) > SheetRank(name)) {
        at = c.Start.Begin;
        break;
      }
    edits.Add(at, 0, el);
  }
  return edits.Apply(New);
}

// The old styles part with the library's formats added: a number format,
// font, fill, border or cell format equal to one the part holds already is
// used again, the others are appended. XfMap tells where each of the
// library's cell formats ends up.
std::string MergeStyles(const std::string& Old, const std::string& New, std::vector<long long>& XfMap) {
  static const char* kOrder[] = {"numFmts", "fonts",  "fills",       "borders", "cellStyleXfs", "cellXfs",
                                 "cellStyles", "dxfs", "tableStyles", "colors",  "extLst"};
  TElement root;
  if (!FindElement(Old, "styleSheet", 0, root) || root.Start.Empty)
    throw EXlsError(u"The workbook's styles cannot take new formats");
  const std::string prefix = Prefix(root.Start);
  std::map<std::string, TElement> oldSec;
  for (const auto& c : Children(Old, root)) oldSec.emplace(c.Start.Local, c);
  TElement nroot;
  if (!FindElement(New, "styleSheet", 0, nroot)) throw EXlsError(u"The written styles are malformed");
  std::map<std::string, std::vector<std::string>> add;
  std::map<std::string, std::vector<TElement>> newSec;
  for (const auto& c : Children(New, nroot)) newSec[c.Start.Local] = Children(New, c);
  // The old records of a section as the text they would be appended as,
  // to their index (the first of equal ones).
  auto oldRecords = [&](const char* sec, long long& count) {
    std::map<std::string, long long> out;
    count = 0;
    auto it = oldSec.find(sec);
    if (it == oldSec.end()) return out;
    for (const auto& c : Children(Old, it->second)) out.emplace(Text(Old, c), count++);
    return out;
  };
  // Number formats: one already there is used again, the others numbered
  // past the old ones.
  std::map<long long, long long> fmtIds;
  std::map<std::string, long long> oldCodes;
  long long nextId = 164;
  if (auto it = oldSec.find("numFmts"); it != oldSec.end())
    for (const auto& f : Children(Old, it->second)) {
      std::string tag = Slice(Old, f.Start.Begin, f.Start.End);
      long long id = AttrInt(tag, "numFmtId", -1);
      if (auto code = GetAttr(tag, "formatCode")) oldCodes.emplace(*code, id);
      nextId = std::max(nextId, id + 1);
    }
  for (const auto& f : newSec["numFmts"]) {
    std::string el = Text(New, f), tag = Slice(New, f.Start.Begin, f.Start.End);
    long long id = AttrInt(tag, "numFmtId", -1);
    auto code = GetAttr(tag, "formatCode");
    if (auto o = code ? oldCodes.find(*code) : oldCodes.end(); o != oldCodes.end()) {
      fmtIds[id] = o->second;
      continue;
    }
    fmtIds[id] = nextId;
    if (code) oldCodes.emplace(*code, nextId);
    add["numFmts"].push_back(SetAttr(tag, "numFmtId", std::to_string(nextId)) + el.substr(tag.size()));
    ++nextId;
  }
  // Fonts, fills, borders and then cell formats: each record of the
  // library's either matches an old one (or one added just before) or is
  // appended.
  auto mergeSection = [&](const char* sec, const std::vector<std::string>& records) {
    long long count = 0;
    auto known = oldRecords(sec, count);
    std::vector<long long> map;
    for (const auto& r : records) {
      const std::string el = InNamespace(r, prefix, kMainNs);
      auto [it, fresh] = known.emplace(el, count);
      if (fresh) {
        add[sec].push_back(r);
        ++count;
      }
      map.push_back(it->second);
    }
    return map;
  };
  std::map<std::string, std::vector<long long>> maps;
  for (const char* sec : {"fonts", "fills", "borders"}) {
    std::vector<std::string> records;
    for (const auto& c : newSec[sec]) records.push_back(Text(New, c));
    maps[sec] = mergeSection(sec, records);
  }
  auto mapped = [&](const char* sec, long long i) {
    const auto& m = maps[sec];
    if (i < 0 || i >= static_cast<long long>(m.size())) throw EXlsError(u"The written styles are malformed");
    return m[static_cast<std::size_t>(i)];
  };
  std::vector<std::string> xfs;
  for (const auto& xf : newSec["cellXfs"]) {
    std::string tag = Slice(New, xf.Start.Begin, xf.Start.End), rest = Text(New, xf).substr(tag.size());
    long long nf = AttrInt(tag, "numFmtId", 0);
    if (auto m = fmtIds.find(nf); m != fmtIds.end()) tag = SetAttr(tag, "numFmtId", std::to_string(m->second));
    tag = SetAttr(tag, "fontId", std::to_string(mapped("fonts", AttrInt(tag, "fontId", 0))));
    tag = SetAttr(tag, "fillId", std::to_string(mapped("fills", AttrInt(tag, "fillId", 0))));
    tag = SetAttr(tag, "borderId", std::to_string(mapped("borders", AttrInt(tag, "borderId", 0))));
    if (oldSec.find("cellStyleXfs") == oldSec.end()) tag = RemoveAttr(tag, "xfId");
    xfs.push_back(tag + rest);
  }
  XfMap = mergeSection("cellXfs", xfs);
  TEdits edits;
  for (std::size_t k = 0; k < 6; ++k) {
    const std::string sec = kOrder[k];
    const auto& items = add[sec];
    if (items.empty()) continue;
    std::string body;
    for (const auto& i : items) body += InNamespace(i, prefix, kMainNs);
    auto it = oldSec.find(sec);
    if (it != oldSec.end()) {
      const TElement& e = it->second;
      std::string tag = Slice(Old, e.Start.Begin, e.Start.End);
      if (GetAttr(tag, "count"))
        tag = SetAttr(tag, "count", std::to_string(Children(Old, e).size() + items.size()));
      if (e.Start.Empty) {
        tag = tag.substr(0, tag.size() - 2) + ">";
        edits.Add(e.Start.Begin, e.End - e.Start.Begin, tag + body + "</" + e.Start.QName + ">");
      } else {
        edits.Add(e.Start.Begin, e.Start.End - e.Start.Begin, tag);
        edits.Add(e.ContentEnd, 0, body);
      }
      continue;
    }
    // A section the old part lacks goes before the first that follows it.
    std::size_t at = root.ContentEnd;
    for (std::size_t j = k + 1; j < std::size(kOrder); ++j)
      if (auto f = oldSec.find(kOrder[j]); f != oldSec.end()) {
        at = f->second.Start.Begin;
        break;
      }
    edits.Add(at, 0,
              InNamespace("<" + sec + " count=\"" + std::to_string(items.size()) + "\">", prefix, kMainNs) +
                  body + "</" + sec + ">");
  }
  return edits.Apply(Old);
}

// ---- Stale results ------------------------------------------------------------------------

// What makes a formula's stored result stale: a reference to one of
// Sheets ("Name!" or "'Name'!"), or one of Names (defined names). All lower
// case, as the formulas read once their entities are resolved.
struct TStale {
  std::vector<std::string> Sheets, Names;
};

// A formula's text as stored with its entities resolved: writers differ
// ("'A b'!A1" is "&apos;A b&apos;!A1" from LibreOffice, "&#39;" from others).
std::string XmlEntitiesResolved(const std::string& s) {
  if (s.find('&') == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t semi = s[i] == '&' ? s.find(';', i + 1) : std::string::npos;
    if (semi == std::string::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    const std::string e = s.substr(i + 1, semi - i - 1);
    unsigned long code = 0;
    if (e == "amp") code = '&';
    else if (e == "lt") code = '<';
    else if (e == "gt") code = '>';
    else if (e == "quot") code = '"';
    else if (e == "apos") code = '\'';
    else if (e.size() > 1 && e[0] == '#') {
      const bool hex = e[1] == 'x' || e[1] == 'X';
      const std::string digits = e.substr(hex ? 2 : 1);
      char* end = nullptr;
      if (!digits.empty()) code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (digits.empty() || !end || *end || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0;
    }
    if (code == 0) {
      out += s[i];
      continue;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    i = semi;
  }
  return out;
}

bool NameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '\\' || c == '?' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether the formula (as stored, escaped) refers to a sheet or a defined
// name of Stale, not inside a longer name. A name met inside a text
// literal counts too: a result dropped needlessly is worked out again.
bool RefersToStale(const std::string& Formula, const TStale& Stale) {
  const std::string f = Lower(XmlEntitiesResolved(Formula));
  for (const auto& n : Stale.Sheets) {
    std::string quoted;
    for (char c : n) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    if (f.find("'" + quoted + "'!") != std::string::npos) return true;
    for (std::size_t at = f.find(n + "!"); at != std::string::npos; at = f.find(n + "!", at + 1))
      if (at == 0 || !NameChar(f[at - 1])) return true;
  }
  for (const auto& n : Stale.Names)
    for (std::size_t at = f.find(n); at != std::string::npos; at = f.find(n, at + 1)) {
      const std::size_t end = at + n.size();
      if ((at == 0 || !NameChar(f[at - 1])) && (end >= f.size() || (!NameChar(f[end]) && f[end] != '!'))) return true;
    }
  return false;
}

// The defined names of a workbook part: name (lower case) and formula, as stored.
std::vector<std::pair<std::string, std::string>> DefinedNames(const std::string& Workbook) {
  std::vector<std::pair<std::string, std::string>> out;
  TElement names;
  if (!FindElement(Workbook, "definedNames", 0, names) || names.Start.Empty) return out;
  for (const auto& c : Children(Workbook, names)) {
    auto name = GetAttr(Slice(Workbook, c.Start.Begin, c.Start.End), "name");
    if (!name || c.Start.Empty) continue;
    out.emplace_back(Lower(*name), Slice(Workbook, c.Start.End, c.ContentEnd));
  }
  return out;
}

// The sheet's XML without the stored results of the formulas that refer to
// what Stale holds (shared formulas by their master), in one pass; Any
// tells whether one was dropped.
std::string DropStaleResults(const std::string& X, const TStale& Stale, bool& Any) {
  TEdits edits;
  std::set<std::string> staleShared;
  bool inCell = false, stale = false;
  TTag t;
  for (std::size_t p = 0; NextTag(X, p, t); p = t.End) {
    if (t.Local == "c") {
      inCell = !t.Close && !t.Empty;
      stale = false;
    } else if (inCell && t.Local == "f" && !t.Close) {
      const std::string tag = Slice(X, t.Begin, t.End);
      auto si = GetAttr(tag, "si");
      std::string text;
      if (!t.Empty) {
        std::size_t e = X.find("</", t.End);
        if (e == std::string::npos) break;
        text = Slice(X, t.End, e);
      }
      stale = RefersToStale(text, Stale);
      if (si && stale) staleShared.insert(*si);
      else if (si && staleShared.count(*si)) stale = true;
    } else if (inCell && stale && t.Local == "v" && !t.Close) {
      std::size_t end = t.End;
      if (!t.Empty) {
        std::size_t e = X.find("</", t.End);
        std::size_t g = e == std::string::npos ? e : X.find('>', e);
        if (g == std::string::npos) break;
        end = g + 1;
      }
      edits.Add(t.Begin, end - t.Begin, "");
      Any = true;
      p = end;
      t.End = end;
    }
  }
  return Any ? edits.Apply(X) : X;
}

// ---- Writing a zip ------------------------------------------------------------------------

// The workbook's bytes are staged in a file of this process alone: made
// 0600 without a name (or unlinked as it is made), reached by the writers
// through /proc/self/fd, gone when closed or when the process dies.
class TTempPath {
 public:
  TTempPath() {
    std::string folder = UnicodeToUtf8(GetTempPath());
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) folder = "/tmp";
#ifdef O_TMPFILE
    FHandle = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (FHandle < 0) {
      std::string pattern = folder + "/velt-XXXXXX";
      FHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (FHandle >= 0) ::unlink(pattern.c_str());
    }
    if (FHandle < 0) throw EXlsError(u"Cannot create a temporary file in " + Utf8ToUnicode(folder));
    Path = "/proc/self/fd/" + std::to_string(FHandle);
  }
  ~TTempPath() { ::close(FHandle); }
  TTempPath(const TTempPath&) = delete;
  TTempPath& operator=(const TTempPath&) = delete;
  std::string Path;

 private:
  int FHandle = -1;
};

std::vector<char> ReadFileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) throw EXlsError(u"Cannot read the written workbook back");
  std::vector<char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(bytes.data(), size)) throw EXlsError(u"Cannot read the written workbook back");
  return bytes;
}

class TZipOut {
 public:
  explicit TZipOut(const std::string& Path) : FZip(zipOpen64(Path.c_str(), 0)) {
    if (!FZip) throw EXlsError(u"Cannot start a workbook file");
  }
  ~TZipOut() {
    if (FZip) zipClose(FZip, nullptr);
  }
  void Add(const std::string& Name, const std::string& Bytes) {
    zip_fileinfo info{};
    Check(zipOpenNewFileInZip64(FZip, Name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                                Bytes.size() >= 0xFFFFFFFFu),
          Name);
    Write(Name, Bytes);
    Check(zipCloseFileInZip(FZip), Name);
  }
  void AddRaw(const std::string& Name, const TXlsArchive::TRaw& Raw) {
    zip_fileinfo info{};
    info.dosDate = Raw.DosDate;
    info.internal_fa = Raw.InternalAttr;
    info.external_fa = Raw.ExternalAttr;
    Check(zipOpenNewFileInZip2_64(FZip, Name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Raw.Method, Raw.Level,
                                  1, Raw.Size >= 0xFFFFFFFFu),
          Name);
    Write(Name, Raw.Bytes);
    Check(zipCloseFileInZipRaw64(FZip, Raw.Size, Raw.Crc), Name);
  }
  void Close() {
    int rc = zipClose(FZip, nullptr);
    FZip = nullptr;
    if (rc != ZIP_OK) throw EXlsError(u"Cannot finish the workbook file");
  }

 private:
  void Write(const std::string& Name, const std::string& Bytes) {
    for (std::size_t off = 0; off < Bytes.size();) {
      unsigned n = static_cast<unsigned>(std::min<std::size_t>(Bytes.size() - off, 1u << 30));
      Check(zipWriteInFileInZip(FZip, Bytes.data() + off, n), Name);
      off += n;
    }
  }
  static void Check(int rc, const std::string& Name) {
    if (rc != ZIP_OK) throw EXlsError(u"Cannot write the part " + Utf8ToUnicode(Name));
  }
  zipFile FZip;
};

// ---- The merge ------------------------------------------------------------------------------

class TPackageMerge {
 public:
  explicit TPackageMerge(const TXlsWorkbook& Model)
      : M(Model), O(*Model.Origin), Limits(Big()), OldLimits(XlsReadLimits()),
        P(O.Bytes.data(), O.Bytes.size(), OldLimits) {
    for (const auto& n : P.Names()) {
      Stored.emplace(Lower(n), n);
      Taken.insert(Lower(n));
    }
  }
  // The new package's bytes; the origin's own when nothing changed.
  std::vector<char> Run();

 private:
  static TXlsReadLimits Big() {
    TXlsReadLimits l;
    l.MaxFileBytes = l.MaxInflatedBytes = l.MaxPartBytes = std::size_t{1} << 31;
    l.MaxEntries = 1u << 20;
    return l;
  }
  struct TOut {
    const TXlsSheet* Sheet;
    int Origin;  // index into O.Sheets, -1 for a new sheet
    bool Rewrite;
    std::string Part, RelId;
  };
  void PlanSheets();
  void WriteNewSheets();
  std::string CopyNewPart(const std::string& Part);
  std::string ForeignIn(const std::string& Part);
  void KeepDrawing(const std::string& OldPart, std::string& Sheet, std::string& Rels);
  std::string UniqueName(const std::string& Wanted);
  std::string WorkbookXml(const std::string& Old);
  void DropStaleResults();
  void FullCalcOnLoad(const std::string& Old, const TElement& Root, const std::string& Prefix, TEdits& Edits);
  std::string WorkbookRels(const std::string& Old);
  std::string ContentTypes(const std::string& Old);
  void CollectUnreached();
  std::string Content(const std::string& LowerName, bool Old);
  std::set<std::string> Reach(bool Old);
  int ActiveIndex() const;
  std::string NewRelId();
  void RewriteSheets();
  void MergeSharedParts();
  std::string SheetRels(const std::string& NewPart);

  const TXlsWorkbook& M;
  const TXlsOrigin& O;
  TXlsReadLimits Limits;     // for the library's own package
  TXlsReadLimits OldLimits;  // the file's parts read here count as when it was read
  TXlsArchive P;
  std::map<std::string, std::string> Stored;  // lower-case name to stored name
  std::set<std::string> Taken;                // lower-case names used
  std::vector<TOut> Out;
  std::vector<int> Deleted;  // origin sheets no longer in the model
  std::unique_ptr<TNewParts> N;
  std::vector<TXlsResultFixes> Fixes;  // by the library's sheets
  std::map<std::string, std::string> Replaced;  // lower-case name to new content
  std::set<std::string> Dropped;                // lower-case names
  std::vector<std::pair<std::string, std::string>> Added;
  std::map<std::string, std::string> Copied;  // library part to its name here
  std::vector<std::pair<std::string, std::string>> NewTypes;  // part, content type
  struct TNewRel {
    std::string Id, Type, Target;
  };
  std::vector<TNewRel> NewWorkbookRels;
  std::set<std::string> GoneWorkbookRels;  // ids
  std::set<std::string> RelIds;             // ids the workbook's relationships use
  std::string StylesPart;                   // the old package's, if any
  std::vector<long long> XfMap;  // the library's cell formats to the merged ones; empty: the same
};

void TPackageMerge::PlanSheets() {
  std::vector<bool> kept(O.Sheets.size(), false);
  for (const auto& s : M.Sheets) {
    TOut o{s.get(), -1, true, "", ""};
    for (std::size_t j = 0; j < O.Sheets.size(); ++j)
      if (!kept[j] && O.Sheets[j].Sheet.lock().get() == s.get()) {
        kept[j] = true;
        o.Origin = static_cast<int>(j);
        o.Rewrite = XlsSheetPrint(*s) != O.Sheets[j].Print;
        o.Part = O.Sheets[j].Part;
        o.RelId = O.Sheets[j].RelId;
        break;
      }
    Out.push_back(o);
  }
  for (std::size_t j = 0; j < O.Sheets.size(); ++j)
    if (!kept[j]) Deleted.push_back(static_cast<int>(j));
  if (!M.Foreign.Any()) return;
  // A sheet deleted takes its charts, pivot tables and conditional formats
  // with it, and so does one whose cells were all deleted (its charts are
  // kept: KeepDrawing). A sheet otherwise edited that holds one is not
  // rewritten: the model does not carry them.
  for (const auto& o : Out)
    if (o.Rewrite && o.Origin >= 0 && !o.Sheet->Emptied)
      if (std::string what = ForeignIn(o.Part); !what.empty())
        throw EXlsError(u"The workbook holds parts that would be lost on saving: " + Utf8ToUnicode(what));
}

// What a sheet part holds that the model does not carry: "conditional
// format", "pivot table", "chart", or "" for none.
std::string TPackageMerge::ForeignIn(const std::string& Part) {
  const std::string xml = P.Read(Part);
  TElement el;
  if (FindElement(xml, "conditionalFormatting", 0, el)) return "conditional format";
  for (const auto& r : ParseRels(P.Read(RelsName(Part), true))) {
    if (r.External) continue;
    const std::string tail = TypeTail(r.Type);
    if (tail == "pivotTable") return "pivot table";
    if (tail != "drawing") continue;
    const std::string drawing = XlsResolvePath(Part, r.Target);
    for (const auto& d : ParseRels(P.Read(RelsName(drawing), true)))
      if (!d.External && (TypeTail(d.Type) == "chart" || TypeTail(d.Type) == "chartEx")) return "chart";
  }
  return "";
}

// An old sheet written anew keeps its drawing (its charts) when the new
// sheet brings none of its own: the element goes into Sheet, the
// relationship to the old drawing part into Rels.
void TPackageMerge::KeepDrawing(const std::string& OldPart, std::string& Sheet, std::string& Rels) {
  const std::string old = P.Read(OldPart);
  TElement od, nd, root;
  if (!FindElement(old, "drawing", 0, od) || FindElement(Sheet, "drawing", 0, nd)) return;
  if (!FindElement(Sheet, "worksheet", 0, root) || root.Start.Empty || !Prefix(root.Start).empty()) return;
  auto id = GetAttr(Slice(old, od.Start.Begin, od.Start.End), "id");
  if (!id) return;
  std::string target;
  for (const auto& r : ParseRels(P.Read(RelsName(OldPart), true)))
    if (r.Id == *id && !r.External && TypeTail(r.Type) == "drawing") target = XlsResolvePath(OldPart, r.Target);
  if (target.empty() || !Stored.count(Lower(target))) return;
  std::string rid = "rIdVd";
  while (Rels.find("\"" + rid + "\"") != std::string::npos) rid += "1";
  // Before the first child that follows a drawing.
  std::size_t at = root.ContentEnd;
  for (const auto& c : Children(Sheet, root))
    if (SheetRank(c.Start.Local) > SheetRank("drawing")) {
      at = c.Start.Begin;
      break;
    }
  Sheet.insert(at, std::string("<drawing xmlns:r=\"") + kRelNs + "\" r:id=\"" + rid + "\"/>");
  const std::string rel = "<Relationship Id=\"" + rid + "\" Type=\"" + std::string(kRelNs) + "/drawing\" Target=\"/" +
                          Escape(target) + "\"/>";
  TElement rroot;
  if (Rels.empty() || !FindElement(Rels, "Relationships", 0, rroot)) {
    Rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           rel + "</Relationships>";
  } else if (rroot.Start.Empty) {
    const std::string tag = Slice(Rels, rroot.Start.Begin, rroot.Start.End);
    Rels.replace(rroot.Start.Begin, rroot.End - rroot.Start.Begin,
                 tag.substr(0, tag.size() - 2) + ">" + rel + "</" + rroot.Start.QName + ">");
  } else {
    Rels.insert(rroot.ContentEnd, rel);
  }
}

std::string TPackageMerge::UniqueName(const std::string& Wanted) {
  if (Taken.insert(Lower(Wanted)).second) return Wanted;
  auto slash = Wanted.rfind('/');
  auto dot = Wanted.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = Wanted.size();
  std::size_t stem = dot;
  while (stem > 0 && stem > slash + 1 && std::isdigit(static_cast<unsigned char>(Wanted[stem - 1]))) --stem;
  for (int k = 1;; ++k) {
    std::string n = Wanted.substr(0, stem) + std::to_string(k) + Wanted.substr(dot);
    if (Taken.insert(Lower(n)).second) return n;
  }
}

// A part of the library's package (and the parts it refers to) copied in.
std::string TPackageMerge::CopyNewPart(const std::string& Part) {
  if (auto it = Copied.find(Part); it != Copied.end()) return it->second;
  const std::string name = UniqueName(Part);
  Copied[Part] = name;
  std::string bytes = N->Zip.Read(Part);
  std::string relsXml = N->Zip.Read(RelsName(Part), true);
  Added.push_back({name, std::move(bytes)});
  NewTypes.push_back({name, N->ContentType(Part)});
  if (!relsXml.empty()) {
    TEdits edits;
    TTag t;
    for (std::size_t p = 0; NextTag(relsXml, p, t); p = t.End) {
      if (t.Close || t.Local != "Relationship") continue;
      std::string tag = Slice(relsXml, t.Begin, t.End);
      auto target = GetAttr(tag, "Target");
      auto mode = GetAttr(tag, "TargetMode");
      if (!target || (mode && *mode == "External")) continue;
      std::string copied = CopyNewPart(XlsResolvePath(Part, *target));
      // The copy keeps the folders: only the file's name may differ.
      auto cut = target->rfind('/');
      auto base = copied.rfind('/');
      std::string to = (cut == std::string::npos ? "" : target->substr(0, cut + 1)) +
                       (base == std::string::npos ? copied : copied.substr(base + 1));
      edits.Add(t.Begin, t.End - t.Begin, SetAttr(tag, "Target", Escape(to)));
    }
    const std::string rels = RelsName(name);
    Taken.insert(Lower(rels));
    Added.push_back({rels, edits.Apply(relsXml)});
  }
  return name;
}

void TPackageMerge::WriteNewSheets() {
  std::vector<const TXlsSheet*> which;
  for (const auto& o : Out)
    if (o.Rewrite) which.push_back(o.Sheet);
  if (which.empty()) return;
  TTempPath tmp;
  Fixes = XlsWriteWhole(M, which, tmp.Path);
  std::vector<char> raw = ReadFileBytes(tmp.Path);
  N = std::make_unique<TNewParts>(std::vector<std::uint8_t>(raw.begin(), raw.end()), Limits);
  if (N->SheetParts.size() != which.size()) throw EXlsError(u"The written workbook lacks a sheet");
}

// The workbook part: the sheets in the model's order (the old elements kept
// with their state and ids), names local to a sheet following it, and the
// active tab.
std::string TPackageMerge::WorkbookXml(const std::string& Old) {
  TElement root, sheets;
  if (!FindElement(Old, "workbook", 0, root) || !FindElement(Old, "sheets", 0, sheets) || sheets.Start.Empty)
    throw EXlsError(u"The workbook part lists no sheets");
  const std::string prefix = Prefix(sheets.Start);
  // The prefix the relationships' namespace has at the root, if any.
  std::string relPrefix;
  {
    const std::string rootTag = Slice(Old, root.Start.Begin, root.Start.End);
    const std::string decl = std::string("=\"") + kRelNs + "\"";
    auto at = rootTag.find(decl);
    if (at != std::string::npos) {
      auto b = rootTag.rfind("xmlns:", at);
      if (b != std::string::npos) relPrefix = rootTag.substr(b + 6, at - b - 6);
    }
  }
  std::map<std::string, std::string> byRel;  // r:id to the old element
  long long maxId = 0;
  // The sheets the model does not list (chart sheets, dialog sheets) stay
  // where they were among the worksheets: after as many of them as came
  // before them. Old: each old element's place, a worksheet by its origin
  // index or another sheet (-1).
  std::map<std::string, int> originOfRel;
  for (std::size_t j = 0; j < O.Sheets.size(); ++j) originOfRel[O.Sheets[j].RelId] = static_cast<int>(j);
  std::vector<int> oldKinds;
  std::vector<std::pair<int, std::string>> others;  // worksheets before it, the element
  int worksheetsSeen = 0;
  for (const auto& c : Children(Old, sheets)) {
    std::string tag = Slice(Old, c.Start.Begin, c.Start.End);
    auto id = GetAttr(tag, "id");
    if (id) byRel[*id] = Text(Old, c);
    maxId = std::max(maxId, AttrInt(tag, "sheetId", 0));
    auto w = id ? originOfRel.find(*id) : originOfRel.end();
    if (w != originOfRel.end()) {
      oldKinds.push_back(w->second);
      ++worksheetsSeen;
    } else {
      oldKinds.push_back(-1 - static_cast<int>(others.size()));
      others.emplace_back(worksheetsSeen, Text(Old, c));
    }
  }
  std::string body;
  std::map<int, int> newIndex;  // old place (all sheets) to new place
  std::vector<int> outPlace(Out.size(), 0);  // Out's sheets' places among all
  int place = 0;
  std::size_t nextOther = 0;
  auto othersUpTo = [&](int Worksheets) {
    for (; nextOther < others.size() && others[nextOther].first <= Worksheets; ++nextOther) {
      for (std::size_t k = 0; k < oldKinds.size(); ++k)
        if (oldKinds[k] == -1 - static_cast<int>(nextOther)) newIndex[static_cast<int>(k)] = place;
      body += others[nextOther].second;
      ++place;
    }
  };
  othersUpTo(0);
  for (std::size_t i = 0; i < Out.size(); ++i) {
    const TOut& o = Out[i];
    const std::string name = Escape(UnicodeToUtf8(o.Sheet->Name));
    outPlace[i] = place;
    if (o.Origin >= 0) {
      for (std::size_t k = 0; k < oldKinds.size(); ++k)
        if (oldKinds[k] == o.Origin) newIndex[static_cast<int>(k)] = place;
      auto it = byRel.find(o.RelId);
      if (it == byRel.end()) throw EXlsError(u"The workbook part lacks a sheet it lists");
      std::string el = it->second;
      if (o.Sheet->Name != O.Sheets[static_cast<std::size_t>(o.Origin)].Name) {
        TTag t;
        NextTag(el, 0, t);
        el = SetAttr(el.substr(0, t.End), "name", name) + el.substr(t.End);
      }
      body += el;
    } else {
      std::string rel = relPrefix.empty() ? std::string(" xmlns:vr=\"") + kRelNs + "\" vr:id=\"" + o.RelId + "\""
                                          : " " + relPrefix + ":id=\"" + o.RelId + "\"";
      body += "<" + prefix + "sheet name=\"" + name + "\" sheetId=\"" + std::to_string(++maxId) + "\"" + rel + "/>";
    }
    ++place;
    othersUpTo(static_cast<int>(i) + 1);
  }
  othersUpTo(std::numeric_limits<int>::max());
  const int total = place;
  bool moved = total != static_cast<int>(oldKinds.size());
  for (const auto& [from, to] : newIndex) moved = moved || from != to;
  TEdits edits;
  edits.Add(sheets.Start.End, sheets.ContentEnd - sheets.Start.End, body);
  // Names local to a sheet follow it; those of a sheet gone go with it.
  TElement names;
  if (FindElement(Old, "definedNames", 0, names) && !names.Start.Empty) {
    std::string kept;
    bool changed = false;
    for (const auto& c : Children(Old, names)) {
      std::string el = Text(Old, c), tag = Slice(Old, c.Start.Begin, c.Start.End);
      long long local = AttrInt(tag, "localSheetId", -1);
      if (local >= 0) {
        auto it = newIndex.find(static_cast<int>(local));
        if (it == newIndex.end()) {
          changed = true;
          continue;
        }
        if (it->second != local) {
          el = SetAttr(tag, "localSheetId", std::to_string(it->second)) + el.substr(tag.size());
          changed = true;
        }
      }
      kept += el;
    }
    if (changed) {
      if (kept.empty()) edits.Add(names.Start.Begin, names.End - names.Start.Begin, "");
      else edits.Add(names.Start.End, names.ContentEnd - names.Start.End, kept);
    }
  }
  // The active tab stays on its sheet while that sheet is there; a book
  // whose sheets keep their places keeps its tab as it stands.
  TElement view;
  if (moved && FindElement(Old, "workbookView", 0, view)) {
    const int active = Out.empty() ? 0 : outPlace[static_cast<std::size_t>(ActiveIndex())];
    std::string tag = Slice(Old, view.Start.Begin, view.Start.End), was = tag;
    if (AttrInt(tag, "activeTab", 0) != active) tag = SetAttr(tag, "activeTab", std::to_string(active));
    if (AttrInt(tag, "firstSheet", 0) >= static_cast<long long>(total)) tag = SetAttr(tag, "firstSheet", "0");
    if (tag != was) edits.Add(view.Start.Begin, view.Start.End - view.Start.Begin, tag);
  }
  if (N) FullCalcOnLoad(Old, root, prefix, edits);
  return edits.Apply(Old);
}

// Formulas of the sheets kept may refer to the cells rewritten, and their
// stored results are then stale: the programs that open the book calculate
// all of it on loading.
void TPackageMerge::FullCalcOnLoad(const std::string& Old, const TElement& Root, const std::string& Prefix,
                                   TEdits& Edits) {
  for (const auto& c : Children(Old, Root)) {
    if (c.Start.Local != "calcPr") continue;
    const std::string tag = Slice(Old, c.Start.Begin, c.Start.End);
    const std::string now = SetAttr(tag, "fullCalcOnLoad", "1");
    if (now != tag) Edits.Add(c.Start.Begin, c.Start.End - c.Start.Begin, now);
    return;
  }
  // The element's place among the workbook's children.
  static const char* kAfter[] = {"oleSize",      "customWorkbookViews", "pivotCaches",       "smartTagPr",
                                 "smartTagTypes", "webPublishing",      "fileRecoveryPr",    "webPublishObjects",
                                 "extLst"};
  std::size_t at = Root.ContentEnd;
  for (const auto& c : Children(Old, Root))
    if (std::find_if(std::begin(kAfter), std::end(kAfter), [&](const char* n) { return c.Start.Local == n; }) !=
        std::end(kAfter)) {
      at = c.Start.Begin;
      break;
    }
  Edits.Add(at, 0, "<" + Prefix + "calcPr fullCalcOnLoad=\"1\"/>");
}

int TPackageMerge::ActiveIndex() const {
  if (O.ActiveSheet >= 0 && O.ActiveSheet < static_cast<int>(O.Sheets.size()))
    if (auto was = O.Sheets[static_cast<std::size_t>(O.ActiveSheet)].Sheet.lock())
      for (std::size_t i = 0; i < Out.size(); ++i)
        if (Out[i].Sheet == was.get()) return static_cast<int>(i);
  return M.ActiveSheet >= 0 && M.ActiveSheet < static_cast<int>(Out.size()) ? M.ActiveSheet : 0;
}

std::string TPackageMerge::NewRelId() {
  for (int k = 1;; ++k) {
    std::string id = "rIdV" + std::to_string(k);
    if (RelIds.insert(id).second) return id;
  }
}

// The relationships of the workbook part: those of sheets gone and of the
// calculation chain removed, those of new parts added.
std::string TPackageMerge::WorkbookRels(const std::string& Old) {
  TElement root;
  if (!FindElement(Old, "Relationships", 0, root)) throw EXlsError(u"The workbook's relationships are malformed");
  TEdits edits;
  for (const auto& c : Children(Old, root)) {
    auto id = GetAttr(Slice(Old, c.Start.Begin, c.Start.End), "Id");
    if (id && GoneWorkbookRels.count(*id)) edits.Add(c.Start.Begin, c.End - c.Start.Begin, "");
  }
  std::string add;
  for (const auto& r : NewWorkbookRels)
    add += "<" + Prefix(root.Start) + "Relationship Id=\"" + r.Id + "\" Type=\"" + r.Type + "\" Target=\"" +
           Escape(r.Target) + "\"/>";
  if (root.Start.Empty) {
    std::string tag = Slice(Old, root.Start.Begin, root.Start.End);
    edits.Add(root.Start.Begin, root.End - root.Start.Begin,
              tag.substr(0, tag.size() - 2) + ">" + add + "</" + root.Start.QName + ">");
  } else if (!add.empty()) {
    edits.Add(root.ContentEnd, 0, add);
  }
  return edits.Apply(Old);
}

// The content types: the parts dropped lose their entries, the parts added
// gain one each.
std::string TPackageMerge::ContentTypes(const std::string& Old) {
  TElement root;
  if (!FindElement(Old, "Types", 0, root) || root.Start.Empty)
    throw EXlsError(u"The workbook's content types are malformed");
  TEdits edits;
  for (const auto& c : Children(Old, root)) {
    if (c.Start.Local != "Override") continue;
    auto part = GetAttr(Slice(Old, c.Start.Begin, c.Start.End), "PartName");
    if (part && Dropped.count(Lower(XlsResolvePath("", *part)))) edits.Add(c.Start.Begin, c.End - c.Start.Begin, "");
  }
  std::string add;
  for (const auto& [part, type] : NewTypes)
    add += "<" + Prefix(root.Start) + "Override PartName=\"/" + Escape(part) + "\" ContentType=\"" + Escape(type) +
           "\"/>";
  if (!add.empty()) edits.Add(root.ContentEnd, 0, add);
  return edits.Apply(Old);
}

std::string TPackageMerge::Content(const std::string& LowerName, bool Old) {
  if (!Old) {
    if (Dropped.count(LowerName)) return {};
    if (auto r = Replaced.find(LowerName); r != Replaced.end()) return r->second;
    for (const auto& [n, c] : Added)
      if (Lower(n) == LowerName) return c;
  }
  auto s = Stored.find(LowerName);
  return s == Stored.end() ? std::string() : P.Read(s->second);
}

// The parts reached through relationships from the package's root, before
// the merge or after it.
std::set<std::string> TPackageMerge::Reach(bool Old) {
  std::set<std::string> seen{""};
  std::vector<std::string> todo{""};
  while (!todo.empty()) {
    std::string part = todo.back();
    todo.pop_back();
    for (const auto& r : ParseRels(Content(Lower(RelsName(part)), Old))) {
      if (r.External) continue;
      std::string t = Lower(XlsResolvePath(part, r.Target));
      if (seen.insert(t).second) todo.push_back(t);
    }
  }
  return seen;
}

// Parts that only the rewritten or deleted sheets reached go with them.
void TPackageMerge::CollectUnreached() {
  const auto before = Reach(true), after = Reach(false);
  for (const auto& n : before) {
    if (n.empty() || after.count(n) || !Stored.count(n)) continue;
    Dropped.insert(n);
    if (std::string rels = Lower(RelsName(n)); Stored.count(rels)) Dropped.insert(rels);
  }
}

void TPackageMerge::MergeSharedParts() {
  const bool changed =
      !Deleted.empty() || std::any_of(Out.begin(), Out.end(), [](const TOut& o) { return o.Rewrite; });
  for (const auto& r : ParseRels(P.Read(RelsName(O.WorkbookPart), true))) {
    RelIds.insert(r.Id);
    if (r.External) continue;
    const std::string tail = TypeTail(r.Type);
    if (tail == "styles") StylesPart = XlsResolvePath(O.WorkbookPart, r.Target);
    // The calculation chain names formula cells of the old sheets.
    if (tail == "calcChain" && changed) {
      Dropped.insert(Lower(XlsResolvePath(O.WorkbookPart, r.Target)));
      GoneWorkbookRels.insert(r.Id);
    }
  }
  if (!N) return;
  if (!StylesPart.empty()) {
    Replaced[Lower(StylesPart)] = MergeStyles(P.Read(StylesPart), N->Styles, XfMap);
  } else {
    const std::string name = UniqueName("xl/styles.xml");
    Added.push_back({name, N->Styles});
    NewTypes.push_back({name, N->ContentType("xl/styles.xml")});
    NewWorkbookRels.push_back({NewRelId(), std::string(kRelNs) + "/styles", "/" + name});
    XfMap.clear();
  }
}

// The sheets' relationships to the parts they bring, with those parts
// copied in under free names.
std::string TPackageMerge::SheetRels(const std::string& NewPart) {
  std::string rels = N->Zip.Read(RelsName(NewPart), true);
  if (rels.empty()) return rels;
  TEdits edits;
  TTag t;
  for (std::size_t p = 0; NextTag(rels, p, t); p = t.End) {
    if (t.Close || t.Local != "Relationship") continue;
    std::string tag = Slice(rels, t.Begin, t.End);
    auto target = GetAttr(tag, "Target");
    auto mode = GetAttr(tag, "TargetMode");
    if (!target || (mode && *mode == "External")) continue;
    edits.Add(t.Begin, t.End - t.Begin,
              SetAttr(tag, "Target", Escape("/" + CopyNewPart(XlsResolvePath(NewPart, *target)))));
  }
  return edits.Apply(rels);
}

void TPackageMerge::RewriteSheets() {
  const int active = ActiveIndex();
  std::size_t k = 0;
  for (std::size_t i = 0; i < Out.size(); ++i) {
    TOut& o = Out[i];
    if (!o.Rewrite) continue;
    const TXlsResultFixes& fixes = Fixes.at(k);
    const std::string np = N->SheetParts[k++];
    if (o.Origin < 0) {
      o.Part = UniqueName("xl/worksheets/sheet1.xml");
      o.RelId = NewRelId();
      NewTypes.push_back({o.Part, N->ContentType(np)});
      NewWorkbookRels.push_back({o.RelId, std::string(kRelNs) + "/worksheet", "/" + o.Part});
    }
    std::string written = XlsFixFormulaResults(N->Zip.Read(np), fixes);
    std::string rels = SheetRels(np);
    if (o.Origin >= 0) {
      written = KeepSheetSettings(P.Read(o.Part), written);
      KeepDrawing(o.Part, written, rels);
    }
    std::string sheet = RewriteSheet(written, XfMap, N->Strings, static_cast<int>(i) == active);
    const std::string relsName = RelsName(o.Part), relsLower = Lower(relsName);
    const bool hadRels = Stored.count(relsLower) != 0;
    if (o.Origin >= 0) Replaced[Lower(o.Part)] = std::move(sheet);
    else Added.push_back({o.Part, std::move(sheet)});
    if (rels.empty()) {
      if (hadRels) Dropped.insert(relsLower);
    } else if (hadRels) {
      Replaced[relsLower] = std::move(rels);
    } else {
      Taken.insert(relsLower);
      Added.push_back({relsName, std::move(rels)});
    }
  }
}

// The sheets kept hold formulas whose stored results may rest on the cells
// rewritten: those that refer to a rewritten sheet, to a sheet whose
// results were dropped, or to a defined name that reaches one of those
// (directly or through other names), lose their results, so that programs
// that do not calculate on loading (LibreOffice at its default settings)
// work them out. Each sheet is read once and edited in one pass.
void TPackageMerge::DropStaleResults() {
  TStale stale;
  for (const auto& o : Out)
    if (o.Rewrite) {
      stale.Sheets.push_back(Lower(UnicodeToUtf8(o.Sheet->Name)));
      if (o.Origin >= 0)
        stale.Sheets.push_back(Lower(UnicodeToUtf8(O.Sheets[static_cast<std::size_t>(o.Origin)].Name)));
    }
  for (int j : Deleted) stale.Sheets.push_back(Lower(UnicodeToUtf8(O.Sheets[static_cast<std::size_t>(j)].Name)));
  const auto names = DefinedNames(Content(Lower(O.WorkbookPart), false));
  std::vector<bool> staleName(names.size(), false);
  // Which names each name's formula uses (a whole name not followed by
  // "!"), read once: a long chain of names costs its length, not its cube.
  std::unordered_map<std::string, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < names.size(); ++i) byName[names[i].first].push_back(i);
  std::vector<std::vector<std::size_t>> usedBy(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string f = Lower(XmlEntitiesResolved(names[i].second));
    for (std::size_t at = 0; at < f.size();) {
      if (!NameChar(f[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < f.size() && NameChar(f[end])) ++end;
      if (end >= f.size() || f[end] != '!')
        if (auto it = byName.find(f.substr(at, end - at)); it != byName.end())
          for (std::size_t j : it->second) usedBy[j].push_back(i);
      at = end;
    }
  }
  // The names that reach a stale sheet, through as many names as it takes.
  auto spreadToNames = [&] {
    TStale sheetsOnly;
    sheetsOnly.Sheets = stale.Sheets;
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!staleName[i] && RefersToStale(names[i].second, sheetsOnly)) {
        staleName[i] = true;
        todo.push_back(i);
      }
    while (!todo.empty()) {
      const std::size_t i = todo.back();
      todo.pop_back();
      stale.Names.push_back(names[i].first);
      for (std::size_t k : usedBy[i])
        if (!staleName[k]) {
          staleName[k] = true;
          todo.push_back(k);
        }
    }
  };
  spreadToNames();
  std::map<std::size_t, std::string> xml;  // the kept sheets' parts holding formulas
  for (std::size_t i = 0; i < Out.size(); ++i) {
    const TOut& o = Out[i];
    if (o.Rewrite || o.Origin < 0) continue;
    auto r = Replaced.find(Lower(o.Part));
    std::string x = r != Replaced.end() ? r->second : P.Read(o.Part);
    if (x.find("<f") == std::string::npos && x.find(":f") == std::string::npos) continue;
    xml.emplace(i, std::move(x));
  }
  // A sheet that lost a result makes its own name stale, and the sheets
  // read before it (itself among them) are read again for that name: each
  // round adds a sheet's name, so there are no more rounds than sheets.
  std::set<std::size_t> staleSheets;
  for (bool more = true; more;) {
    more = false;
    for (auto& [i, x] : xml) {
      bool any = false;
      std::string now = plat::DropStaleResults(x, stale, any);
      if (!any) continue;
      const TOut& o = Out[i];
      x = std::move(now);
      Replaced[Lower(o.Part)] = x;
      if (staleSheets.insert(i).second) {
        stale.Sheets.push_back(Lower(UnicodeToUtf8(o.Sheet->Name)));
        spreadToNames();
        more = true;
      }
    }
  }
}

std::vector<char> TPackageMerge::Run() {
  PlanSheets();
  for (int j : Deleted) {
    const auto& d = O.Sheets[static_cast<std::size_t>(j)];
    Dropped.insert(Lower(d.Part));
    if (Stored.count(Lower(RelsName(d.Part)))) Dropped.insert(Lower(RelsName(d.Part)));
    GoneWorkbookRels.insert(d.RelId);
  }
  WriteNewSheets();
  MergeSharedParts();
  if (N) RewriteSheets();
  auto replace = [&](const std::string& Part, const std::string& Now) {
    if (Now != P.Read(Part)) Replaced[Lower(Part)] = Now;
  };
  replace(O.WorkbookPart, WorkbookXml(P.Read(O.WorkbookPart)));
  const std::string wbRels = RelsName(O.WorkbookPart);
  if (!NewWorkbookRels.empty() || !GoneWorkbookRels.empty()) replace(wbRels, WorkbookRels(P.Read(wbRels)));
  if (N) DropStaleResults();
  CollectUnreached();
  if (!Dropped.empty() || !NewTypes.empty())
    replace("[Content_Types].xml", ContentTypes(P.Read("[Content_Types].xml")));
  if (Replaced.empty() && Dropped.empty() && Added.empty()) return {O.Bytes.begin(), O.Bytes.end()};
  TTempPath tmp;
  TZipOut zip(tmp.Path);
  for (const auto& n : P.Names()) {
    const std::string l = Lower(n);
    if (Dropped.count(l)) continue;
    if (auto r = Replaced.find(l); r != Replaced.end()) zip.Add(n, r->second);
    else zip.AddRaw(n, P.ReadRaw(n));
  }
  for (const auto& [n, c] : Added) zip.Add(n, c);
  zip.Close();
  return ReadFileBytes(tmp.Path);
}

}  // namespace

std::vector<char> XlsPackageBytes(const TXlsWorkbook& Model) {
  if (Model.Origin && !Model.Origin->Bytes.empty()) return TPackageMerge(Model).Run();
  TTempPath tmp;
  const auto fixes = XlsWriteWhole(Model, {}, tmp.Path);
  std::vector<char> raw = ReadFileBytes(tmp.Path);
  if (std::all_of(fixes.begin(), fixes.end(), [](const TXlsResultFixes& f) { return f.empty(); })) return raw;
  // The sheets that need results the library could not write are put
  // together again with them; every other part is copied as written.
  TXlsReadLimits limits;
  limits.MaxFileBytes = limits.MaxInflatedBytes = limits.MaxPartBytes = std::size_t{1} << 31;
  limits.MaxEntries = 1u << 20;
  TNewParts parts(std::vector<std::uint8_t>(raw.begin(), raw.end()), limits);
  raw.clear();
  raw.shrink_to_fit();
  if (parts.SheetParts.size() != fixes.size()) throw EXlsError(u"The written workbook lacks a sheet");
  std::map<std::string, const TXlsResultFixes*> bySheet;
  for (std::size_t i = 0; i < fixes.size(); ++i)
    if (!fixes[i].empty()) bySheet[parts.SheetParts[i]] = &fixes[i];
  TTempPath out;
  {
    TZipOut zip(out.Path);
    for (const auto& n : parts.Zip.Names()) {
      auto f = bySheet.find(n);
      if (f != bySheet.end()) zip.Add(n, XlsFixFormulaResults(parts.Zip.Read(n), *f->second));
      else zip.AddRaw(n, parts.Zip.ReadRaw(n));
    }
    zip.Close();
  }
  return ReadFileBytes(out.Path);
}

}  // namespace plat
