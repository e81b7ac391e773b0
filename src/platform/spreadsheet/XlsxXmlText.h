#pragma once
// The package merge edits the parts' XML as text, so that everything an edit
// does not touch stays byte for byte as the other program wrote it: finding
// tags and elements, escaping, attributes, namespaces and relationships.
// Used by the package merge (XlsxPackage.cpp) alone.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/XlsxArchive.h"

namespace plat::xlsxtext {

// The edits below work on the parts' text so that everything they do not
// touch stays as it was written.

struct TTag {
  std::size_t Begin = 0, End = 0;  // the tag's '<' and one past its '>'
  std::string QName, Local;
  bool Close = false, Empty = false;
};

// The next element tag at or after Pos (comments, declarations, processing
// instructions and CDATA skipped); false at the end or on a broken tag.
inline bool NextTag(const std::string& x, std::size_t Pos, TTag& t) {
  for (std::size_t i = x.find('<', Pos); i != std::string::npos; i = x.find('<', i + 1)) {
    if (x.compare(i, 4, "<!--") == 0) {
      std::size_t e = x.find("-->", i + 4);
      if (e == std::string::npos) return false;
      i = e + 2;
      continue;
    }
    if (x.compare(i, 9, "<![CDATA[") == 0) {
      std::size_t e = x.find("]]>", i + 9);
      if (e == std::string::npos) return false;
      i = e + 2;
      continue;
    }
    if (i + 1 < x.size() && (x[i + 1] == '?' || x[i + 1] == '!')) {
      std::size_t e = x.find('>', i);
      if (e == std::string::npos) return false;
      i = e;
      continue;
    }
    t.Begin = i;
    t.Close = i + 1 < x.size() && x[i + 1] == '/';
    std::size_t n = i + (t.Close ? 2 : 1), ne = n;
    while (ne < x.size() && !std::isspace(static_cast<unsigned char>(x[ne])) && x[ne] != '/' && x[ne] != '>') ++ne;
    t.QName = x.substr(n, ne - n);
    auto colon = t.QName.find(':');
    t.Local = colon == std::string::npos ? t.QName : t.QName.substr(colon + 1);
    // The end, past quoted attribute values.
    char quote = 0;
    std::size_t e = ne;
    for (; e < x.size(); ++e) {
      if (quote) {
        if (x[e] == quote) quote = 0;
      } else if (x[e] == '"' || x[e] == '\'') {
        quote = x[e];
      } else if (x[e] == '>') {
        break;
      }
    }
    if (e >= x.size()) return false;
    t.End = e + 1;
    t.Empty = !t.Close && x[e - 1] == '/';
    return true;
  }
  return false;
}

inline std::string Prefix(const TTag& t) {
  auto colon = t.QName.find(':');
  return colon == std::string::npos ? "" : t.QName.substr(0, colon + 1);
}

// An element: its start tag, and where it ends (one past its end tag).
struct TElement {
  TTag Start;
  std::size_t ContentEnd = 0, End = 0;  // the end tag's '<'; one past its '>'
};

// The first element of local name Local from Pos; its end found by counting
// nested elements of the same name.
inline bool FindElement(const std::string& x, const std::string& Local, std::size_t Pos, TElement& el) {
  TTag t;
  for (std::size_t p = Pos; NextTag(x, p, t); p = t.End) {
    if (t.Close || t.Local != Local) continue;
    el.Start = t;
    if (t.Empty) {
      el.ContentEnd = el.End = t.End;
      return true;
    }
    int depth = 1;
    TTag u;
    for (std::size_t q = t.End; NextTag(x, q, u); q = u.End) {
      if (u.QName != t.QName) continue;
      if (u.Close && --depth == 0) {
        el.ContentEnd = u.Begin;
        el.End = u.End;
        return true;
      }
      if (!u.Close && !u.Empty) ++depth;
    }
    return false;
  }
  return false;
}

// The direct child elements of El.
inline std::vector<TElement> Children(const std::string& x, const TElement& El) {
  std::vector<TElement> out;
  if (El.Start.Empty) return out;
  TTag t;
  for (std::size_t p = El.Start.End; p < El.ContentEnd && NextTag(x, p, t) && t.Begin < El.ContentEnd;) {
    if (t.Close) {
      p = t.End;
      continue;
    }
    TElement c;
    if (!FindElement(x, t.Local, t.Begin, c)) break;
    out.push_back(c);
    p = c.End;
  }
  return out;
}

inline std::string Slice(const std::string& x, std::size_t b, std::size_t e) { return x.substr(b, e - b); }
inline std::string Text(const std::string& x, const TElement& el) { return Slice(x, el.Start.Begin, el.End); }

// An attribute of a start tag by local name, as written (entities left).
inline std::optional<std::string> GetAttr(const std::string& Tag, const std::string& Local, std::size_t* ValueAt = nullptr,
                                   std::size_t* NameAt = nullptr) {
  std::size_t i = Tag.find_first_of(" \t\r\n/>");
  while (i != std::string::npos && i < Tag.size()) {
    while (i < Tag.size() && (std::isspace(static_cast<unsigned char>(Tag[i])))) ++i;
    std::size_t n = i;
    while (i < Tag.size() && Tag[i] != '=' && Tag[i] != '>' && Tag[i] != '/' &&
           !std::isspace(static_cast<unsigned char>(Tag[i])))
      ++i;
    if (i >= Tag.size() || Tag[i] != '=') return std::nullopt;
    std::string name = Tag.substr(n, i - n);
    auto colon = name.find(':');
    std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
    ++i;
    if (i >= Tag.size() || (Tag[i] != '"' && Tag[i] != '\'')) return std::nullopt;
    char q = Tag[i];
    std::size_t v = i + 1, e = Tag.find(q, v);
    if (e == std::string::npos) return std::nullopt;
    if (local == Local && name.rfind("xmlns", 0) != 0) {
      if (ValueAt) *ValueAt = v;
      if (NameAt) *NameAt = n;
      return Tag.substr(v, e - v);
    }
    i = e + 1;
  }
  return std::nullopt;
}

inline std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Tag with attribute Local set to Value (escaped already): replaced where
// present, else added as Name.
inline std::string SetAttr(const std::string& Tag, const std::string& Local, const std::string& Value,
                    const std::string& Name = "") {
  std::size_t at = 0;
  if (auto old = GetAttr(Tag, Local, &at)) return Tag.substr(0, at) + Value + Tag.substr(at + old->size());
  std::size_t end = Tag.size() - (Tag.size() >= 2 && Tag[Tag.size() - 2] == '/' ? 2 : 1);
  return Tag.substr(0, end) + " " + (Name.empty() ? Local : Name) + "=\"" + Value + "\"" + Tag.substr(end);
}

inline std::string RemoveAttr(const std::string& Tag, const std::string& Local) {
  std::size_t v = 0, n = 0;
  auto old = GetAttr(Tag, Local, &v, &n);
  if (!old) return Tag;
  std::size_t b = n;
  while (b > 0 && std::isspace(static_cast<unsigned char>(Tag[b - 1]))) --b;
  return Tag.substr(0, b) + Tag.substr(v + old->size() + 1);
}

inline long long AttrInt(const std::string& Tag, const std::string& Local, long long Def) {
  auto v = GetAttr(Tag, Local);
  return ToInt(v ? &*v : nullptr, Def);
}

// Declares the default namespace on an element cut from another document,
// when the one it goes into writes that namespace with a prefix.
inline std::string InNamespace(const std::string& Element, const std::string& Prefix, const std::string& Ns) {
  if (Prefix.empty()) return Element;
  std::size_t n = 1;
  while (n < Element.size() && !std::isspace(static_cast<unsigned char>(Element[n])) && Element[n] != '/' &&
         Element[n] != '>')
    ++n;
  return Element.substr(0, n) + " xmlns=\"" + Ns + "\"" + Element.substr(n);
}

// Text edits at positions of the original text. At one place the
// insertions come first, the one added first ending up first, then the
// replacement.
struct TEdits {
  struct TEdit {
    std::size_t At, Erase;
    std::string Insert;
    std::size_t Order;
  };
  std::vector<TEdit> List;
  void Add(std::size_t At, std::size_t Erase, std::string Insert) {
    List.push_back({At, Erase, std::move(Insert), List.size()});
  }
  // One pass over x, however many the edits: the text between them is
  // copied once.
  std::string Apply(const std::string& x) {
    if (List.empty()) return x;
    std::stable_sort(List.begin(), List.end(), [](const TEdit& a, const TEdit& b) {
      if (a.At != b.At) return a.At < b.At;
      if (a.Erase != b.Erase) return a.Erase < b.Erase;  // insertions before a replacement
      return a.Order < b.Order;
    });
    std::string out;
    std::size_t grow = 0;
    for (const auto& e : List) grow += e.Insert.size();
    out.reserve(x.size() + grow);
    std::size_t p = 0;
    for (const auto& e : List) {
      if (e.At < p) continue;  // inside a span already replaced
      out.append(x, p, e.At - p);
      out += e.Insert;
      p = e.At + e.Erase;
    }
    out.append(x, std::min(p, x.size()), std::string::npos);
    return out;
  }
};

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

inline std::string RelsName(const std::string& Part) {
  auto slash = Part.rfind('/');
  return (slash == std::string::npos ? "" : Part.substr(0, slash + 1)) + "_rels/" +
         (slash == std::string::npos ? Part : Part.substr(slash + 1)) + ".rels";
}

struct TRel {
  std::string Id, Type, Target;
  bool External = false;
};

inline std::vector<TRel> ParseRels(const std::string& Xml) {
  std::vector<TRel> out;
  if (Xml.empty()) return out;
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name != "Relationship") return;
    auto id = e.Attr("Id"), type = e.Attr("Type"), target = e.Attr("Target"), mode = e.Attr("TargetMode");
    if (id && type && target) out.push_back({*id, *type, *target, mode && *mode == "External"});
  };
  r.Parse(Xml, 16);
  return out;
}

inline std::string TypeTail(const std::string& Type) {
  auto s = Type.rfind('/');
  return s == std::string::npos ? Type : Type.substr(s + 1);
}

}  // namespace plat::xlsxtext
