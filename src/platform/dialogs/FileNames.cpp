/*
 * Splits, joins, cleans up and matches POSIX paths for the file dialogs, and lists folders. The
 * text functions work on the UTF-16 string alone, while CurrentFolder, IsFolder, FileExists and
 * ListFolder ask std::filesystem through UTF-8. Those use the error_code overloads, so a
 * file-system error becomes the root, false or a shorter list instead of an exception. ListFolder
 * filters names through MatchesPattern, which cuts the pattern list at each ";" and hands one
 * pattern at a time to Match. No state is kept between calls.
 */
#include "platform/dialogs/FileNames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/system/SysUtils.h"

namespace plat::dialogs {

namespace fs = std::filesystem;

namespace {
fs::path ToPath(const UnicodeString& p) { return fs::path(UnicodeToUtf8(p)); }
}  // namespace

bool IsAbsolutePath(const UnicodeString& p) { return !p.empty() && p.front() == u'/'; }

UnicodeString FolderOf(const UnicodeString& p) {
  size_t slash = p.rfind(u'/');
  if (slash == UnicodeString::npos) return UnicodeString();
  if (slash == 0) return u"/";
  return p.substr(0, slash);
}

UnicodeString NameOf(const UnicodeString& p) {
  size_t slash = p.rfind(u'/');
  return slash == UnicodeString::npos ? p : p.substr(slash + 1);
}

UnicodeString ExtensionOf(const UnicodeString& p) {
  UnicodeString name = NameOf(p);
  size_t dot = name.rfind(u'.');
  // A dot in first place marks a hidden name, not an extension: ".profile" gives "", while
  // "a.tar.gz" gives "gz".
  if (dot == UnicodeString::npos || dot == 0) return UnicodeString();
  return name.substr(dot + 1);
}

UnicodeString JoinPath(const UnicodeString& folder, const UnicodeString& name) {
  if (folder.empty()) return name;
  // The root already ends in "/", so "/" and "a" give "/a" and not "//a".
  if (folder.back() == u'/') return folder + name;
  return folder + u"/" + name;
}

UnicodeString NormalFolder(const UnicodeString& p) {
  UnicodeString r = p;
  while (r.size() > 1 && r.back() == u'/') r.pop_back();
  return r;
}

UnicodeString CurrentFolder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? UnicodeString(u"/") : Utf8ToUnicode(cwd.string());
}

UnicodeString NormalPath(const UnicodeString& p) {
  // "/a/./b//../c" collects a and b, drops b at the "..", then adds c, giving "/a/c". A ".." with
  // nothing left to drop is ignored.
  std::vector<UnicodeString> parts;
  size_t i = 0;
  // At i equal to the size, find and substr are still valid and yield an empty part, which is
  // skipped. The last part sets i one past the size, which ends the loop.
  while (i <= p.size()) {
    size_t slash = p.find(u'/', i);
    if (slash == UnicodeString::npos) slash = p.size();
    UnicodeString part = p.substr(i, slash - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  UnicodeString r;
  for (const UnicodeString& part : parts) r += u"/" + part;
  return r.empty() ? UnicodeString(u"/") : r;
}

bool IsFolder(const UnicodeString& p) {
  if (p.empty()) return false;
  std::error_code ec;
  return fs::is_directory(ToPath(p), ec);
}

bool FileExists(const UnicodeString& p) {
  if (p.empty()) return false;
  std::error_code ec;
  // exists is true for folders as well, so they are ruled out separately.
  return fs::exists(ToPath(p), ec) && !fs::is_directory(ToPath(p), ec);
}

bool HasWildcard(const UnicodeString& name) { return name.find_first_of(u"*?") != UnicodeString::npos; }

UnicodeString Trim(const UnicodeString& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return s.substr(b, e - b);
}

std::vector<UnicodeString> SplitNames(const UnicodeString& text, bool multi) {
  std::vector<UnicodeString> out;
  if (text.empty()) return out;
  // Without a quote, spaces belong to the name: my file.txt is one name even with multiple
  // selection.
  if (!multi || text.find(u'"') == UnicodeString::npos) {
    out.push_back(text);
    return out;
  }
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'"', i);
    if (open == UnicodeString::npos) {
      UnicodeString rest = Trim(text.substr(i));
      if (!rest.empty()) out.push_back(rest);
      break;
    }
    // Text outside the quotes counts as a name too: x "a b" gives x and a b. A missing closing
    // quote lets the last name run to the end.
    UnicodeString before = Trim(text.substr(i, open - i));
    if (!before.empty()) out.push_back(before);
    size_t close = text.find(u'"', open + 1);
    if (close == UnicodeString::npos) close = text.size();
    UnicodeString name = text.substr(open + 1, close - open - 1);
    if (!name.empty()) out.push_back(name);
    i = close + 1;
  }
  return out;
}

UnicodeString QuoteNames(const std::vector<UnicodeString>& names) {
  UnicodeString r;
  for (const UnicodeString& n : names) {
    if (!r.empty()) r += u' ';
    r += u'"' + n + u'"';
  }
  return r;
}

namespace {
// The pattern must cover the whole name. "?" takes one character, and only A to Z are compared
// without case.
bool Match(const char16_t* n, const char16_t* p) {
  for (; *p; ++p, ++n) {
    if (*p == u'*') {
      while (p[1] == u'*') ++p;
      if (!p[1]) return true;
      // The rest of the pattern is tried at each position: for "a.b.txt" and "*.txt" it fails at
      // "a" and ".b.txt" before ".txt" fits. That rest needs at least one character, so the empty
      // tail is not tried.
      for (const char16_t* k = n; *k; ++k)
        if (Match(k, p + 1)) return true;
      return false;
    }
    if (!*n) return false;
    char16_t a = *n, b = *p;
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (b != u'?' && a != b) return false;
  }
  return !*n;
}
}  // namespace

bool MatchesPattern(const UnicodeString& name, const UnicodeString& patterns) {
  // An empty list accepts every name, but an empty part inside a list, as in "*.txt;", accepts
  // none.
  if (patterns.empty()) return true;
  size_t i = 0;
  while (i <= patterns.size()) {
    size_t semi = patterns.find(u';', i);
    if (semi == UnicodeString::npos) semi = patterns.size();
    UnicodeString p = Trim(patterns.substr(i, semi - i));
    // "*.*" matches names without a dot too, as it always has.
    if (p == u"*.*" || p == u"*" || (!p.empty() && Match(name.c_str(), p.c_str()))) return true;
    i = semi + 1;
  }
  return false;
}

std::vector<FolderEntry> ListFolder(const UnicodeString& folder, const UnicodeString& patterns, bool showHidden) {
  std::vector<FolderEntry> dirs, files;
  std::error_code ec;
  fs::directory_iterator it(ToPath(folder), fs::directory_options::skip_permission_denied, ec);
  // A folder that can't be opened gives an empty list; an error on the way keeps the entries read
  // so far.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    UnicodeString name = Utf8ToUnicode(it->path().filename().string());
    if (!showHidden && !name.empty() && name.front() == u'.') continue;
    // A separate error code keeps one unreadable entry from ending the loop. Such an entry counts
    // as a file.
    std::error_code e2;
    bool dir = it->is_directory(e2);
    if (dir)
      dirs.push_back({name, true});
    else if (MatchesPattern(name, patterns))
      files.push_back({name, false});
  }
  auto byName = [](const FolderEntry& a, const FolderEntry& b) { return AnsiCompareText(a.Name, b.Name) < 0; };
  std::sort(dirs.begin(), dirs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

}  // namespace plat::dialogs
