#pragma once
// POSIX path helpers of the file dialogs (UTF-16 in, UTF-16 out).

#include <vector>

#include "platform/system/UString.h"

namespace plat::dialogs {

bool IsAbsolutePath(const UnicodeString& p);
// "/a/b" -> "/a"; "/a" -> "/"; "b" -> "".
UnicodeString FolderOf(const UnicodeString& p);
UnicodeString NameOf(const UnicodeString& p);
// The extension without its dot ("" when the name has none).
UnicodeString ExtensionOf(const UnicodeString& p);
UnicodeString JoinPath(const UnicodeString& folder, const UnicodeString& name);
// Without a trailing "/" (the root keeps it).
UnicodeString NormalFolder(const UnicodeString& p);
UnicodeString CurrentFolder();
// An absolute path with "." and ".." taken out and "//" made one ("/.."
// stays "/").
UnicodeString NormalPath(const UnicodeString& p);
bool IsFolder(const UnicodeString& p);
bool FileExists(const UnicodeString& p);
bool HasWildcard(const UnicodeString& name);
UnicodeString Trim(const UnicodeString& s);
// The names typed into a file-name box: with multiple selection, quoted
// names ("a b" "c") give several; otherwise the whole text is one name.
std::vector<UnicodeString> SplitNames(const UnicodeString& text, bool multi);
UnicodeString QuoteNames(const std::vector<UnicodeString>& names);
// The folder's entries that match a pattern list such as "*.txt;*.csv"
// (folders always), folders first, each group in name order.
struct FolderEntry {
  UnicodeString Name;
  bool Folder = false;
};
std::vector<FolderEntry> ListFolder(const UnicodeString& folder, const UnicodeString& patterns, bool showHidden);
bool MatchesPattern(const UnicodeString& name, const UnicodeString& pattern);

}  // namespace plat::dialogs
