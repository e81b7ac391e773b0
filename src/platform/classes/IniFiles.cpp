/*
 * Keeps sections of named values in memory and mirrors them to UTF-8 text files. TIniSections
 * parses a file's text into ordered sections, with a name index per section, and turns them back
 * into text; each store object holds one as its working copy. TIniFile and TRegistryIniFile load
 * it on construction and pass edits through Change, which saves the whole text or puts the old
 * data back. TRegistry works on the same kind of file but loads it again when a key is opened,
 * looked up or written. Registry values carry their type as a prefix of the stored text.
 */
#include "platform/classes/IniFiles.h"
#include "platform/classes/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/classes/SafeSave.h"
#include "platform/classes/Streams.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// Replaces FileName by the UTF-8 bytes of Text; a failure leaves the old
// file.
void ReplaceFile(const UnicodeString& FileName, const UnicodeString& Text) {
  const std::string Bytes = UnicodeToUtf8(Text);
  SafeSaveToFile(FileName, [&](TStream* Stream) {
    // Empty text makes no write call, so the stream is left as it was handed over.
    if (!Bytes.empty()) Stream->WriteBuffer(Bytes.data(), static_cast<int>(Bytes.size()));
  });
}

// A path that stat cannot reach gives empty text, so a store that was never saved starts without
// sections. A file that is there but does not open raises instead of passing for an empty store,
// which the next save would write over it.
UnicodeString ReadWholeFile(const UnicodeString& FileName) {
  const std::string Name = UnicodeToUtf8(FileName);
  struct stat St {};
  if (::stat(Name.c_str(), &St) != 0) return UnicodeString();
  std::ifstream In(Name, std::ios::binary);
  if (!In) throw EFOpenError(u"Cannot open file \"" + FileName + u"\".");
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  std::string S = Bytes.str();
  // These three bytes are the UTF-8 byte order mark; left in, they would become part of the first
  // line, where Parse looks for "[".
  if (S.size() >= 3 && S.compare(0, 3, "\xEF\xBB\xBF") == 0) S.erase(0, 3);
  return Utf8ToUnicode(S);
}

// Creates the folders of a path that do not exist yet.
void MakeFolders(const UnicodeString& Folder) {
  std::string Path = UnicodeToUtf8(Folder);
  // Makes each prefix that ends before a slash, then the whole path: "/a/b" gives "/a", then
  // "/a/b". Starting at 1 keeps a leading slash from yielding an empty name. The results of mkdir
  // are ignored, since a folder that exists already fails too; a real failure shows when the file
  // is written.
  for (std::size_t I = 1; I <= Path.size(); ++I)
    if (I == Path.size() || Path[I] == '/') ::mkdir(Path.substr(0, I).c_str(), 0700);
}

// "0x1F" is rewritten to "$1F", the hexadecimal form TryStrToInt takes. A bare "0x" is too short
// for this and goes on unchanged. Value is meaningful to the callers only when the result is true.
bool ParseInteger(const UnicodeString& Text, int& Value) {
  UnicodeString T = Trim(Text);
  if (T.size() > 2 && T[0] == u'0' && (T[1] == u'x' || T[1] == u'X')) T = u"$" + T.substr(2);
  return TryStrToInt(T, Value);
}

}  // namespace

// ---- Sections in memory.

UnicodeString TIniSections::FoldedName(const UnicodeString& Name) {
  // Just the letters a to z are folded, "k" (107) becoming "K" (75). The index must treat two
  // names as equal exactly when SameText does, as sections are found by SameText and values by
  // this key.
  UnicodeString K = Name;
  for (char16_t& C : K)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);  // as SameText compares
  return K;
}

// A section that is not found gives FSections.size(), which callers must test before using the
// result as an index.
std::size_t TIniSections::SectionAt(const UnicodeString& Name) const {
  for (std::size_t I = 0; I < FSections.size(); ++I)
    if (SameText(FSections[I].first, Name)) return I;
  return FSections.size();
}

// Needed after a value is removed from the middle: those behind it move down one place, so their
// stored positions no longer fit. emplace keeps the first of equal names, the same rule Parse
// follows.
void TIniSections::Reindex(std::size_t Section) {
  auto& Index = FIndexes[Section];
  Index.clear();
  const TValues& Values = FSections[Section].second;
  for (std::size_t I = 0; I < Values.size(); ++I) Index.emplace(FoldedName(Values[I].first), I);
}

void TIniSections::Parse(const UnicodeString& Text) {
  FSections.clear();
  FIndexes.clear();
  std::size_t At = 0;
  // An index rather than a pointer, because adding sections can move the vector's elements.
  std::size_t Current = 0;
  bool InSection = false;
  while (At <= Text.size()) {
    std::size_t End = Text.find(u'\n', At);
    // A last line without a line break runs to the end of the text; At then becomes size + 1,
    // which ends the loop.
    if (End == UnicodeString::npos) End = Text.size();
    UnicodeString Line = Trim(Text.substr(At, End - At));
    At = End + 1;
    if (Line.empty() || Line[0] == u';' || Line[0] == u'#') continue;
    if (Line[0] == u'[' && Line.back() == u']') {
      UnicodeString Name = Trim(Line.substr(1, Line.size() - 2));
      // A header that repeats an earlier name continues that section, so its values are merged
      // there instead of forming a second section.
      Current = SectionAt(Name);
      if (Current == FSections.size()) {
        FSections.emplace_back(Name, TValues());
        FIndexes.emplace_back();
      }
      InSection = true;
      continue;
    }
    std::size_t Eq = Line.find(u'=');
    if (!InSection || Eq == UnicodeString::npos) continue;
    // The index entry is made before the value is stored, with the position the value is about to
    // take: the third value of a section gets 2. A failed emplace means the name is already there.
    UnicodeString Name = Trim(Line.substr(0, Eq));
    // The first of repeated names holds.
    if (Name.empty() || !FIndexes[Current].emplace(FoldedName(Name), FSections[Current].second.size()).second) continue;
    // The name is trimmed but the text after "=" keeps its leading blanks: "Left = 5" gives the
    // name "Left" and the value " 5". Further "=" signs belong to the value.
    FSections[Current].second.emplace_back(Name, Line.substr(Eq + 1));
  }
}

// Parse must be able to read this form back. Comment lines are not held in memory, so they are not
// part of the text.
UnicodeString TIniSections::Text() const {
  UnicodeString T;
  for (const auto& [Name, Values] : FSections) {
    T += u"[" + Name + u"]\n";
    for (const auto& [Key, Value] : Values) T += Key + u"=" + Value + u"\n";
    T += u"\n";
  }
  return T;
}

const TIniSections::TValues* TIniSections::Section(const UnicodeString& Name) const {
  const std::size_t I = SectionAt(Name);
  return I < FSections.size() ? &FSections[I].second : nullptr;
}

// The pointer leads into FSections and holds until the sections are next changed or parsed; null
// means that the section or the name is missing.
const UnicodeString* TIniSections::Find(const UnicodeString& SectionName, const UnicodeString& Name) const {
  const std::size_t S = SectionAt(SectionName);
  if (S == FSections.size()) return nullptr;
  const auto It = FIndexes[S].find(FoldedName(Name));
  return It == FIndexes[S].end() ? nullptr : &FSections[S].second[It->second].second;
}

void TIniSections::Set(const UnicodeString& SectionName, const UnicodeString& Name, const UnicodeString& Value) {
  std::size_t S = SectionAt(SectionName);
  if (S == FSections.size()) {
    FSections.emplace_back(SectionName, TValues());
    FIndexes.emplace_back();
  }
  TValues& Values = FSections[S].second;
  // One emplace both looks the name up and reserves its position. An existing name keeps its place
  // and its first spelling, and just its value is replaced.
  const auto [It, Added] = FIndexes[S].emplace(FoldedName(Name), Values.size());
  if (!Added) {
    Values[It->second].second = Value;
    return;
  }
  Values.emplace_back(Name, Value);
}

void TIniSections::AddSection(const UnicodeString& SectionName) {
  if (Section(SectionName)) return;
  FSections.emplace_back(SectionName, TValues());
  // FIndexes must grow and shrink together with FSections, as both are addressed by the same
  // section number.
  FIndexes.emplace_back();
}

// The result tells Change whether there is anything to save.
bool TIniSections::EraseSection(const UnicodeString& SectionName) {
  const std::size_t S = SectionAt(SectionName);
  if (S == FSections.size()) return false;
  FSections.erase(FSections.begin() + static_cast<std::ptrdiff_t>(S));
  FIndexes.erase(FIndexes.begin() + static_cast<std::ptrdiff_t>(S));
  return true;
}

bool TIniSections::Erase(const UnicodeString& SectionName, const UnicodeString& Name) {
  const std::size_t S = SectionAt(SectionName);
  if (S == FSections.size()) return false;
  const auto It = FIndexes[S].find(FoldedName(Name));
  if (It == FIndexes[S].end()) return false;
  TValues& Values = FSections[S].second;
  Values.erase(Values.begin() + static_cast<std::ptrdiff_t>(It->second));
  Reindex(S);
  return true;
}

std::vector<UnicodeString> TIniSections::SectionNames() const {
  std::vector<UnicodeString> Names;
  for (const auto& S : FSections) Names.push_back(S.first);
  return Names;
}

// ---- The common reads.

int TCustomIniFile::ReadInteger(const UnicodeString& Section, const UnicodeString& Ident, int Default) {
  int Value = 0;
  // Goes through the virtual ReadString, so a store that overrides it can take off its own type
  // prefix before the number is parsed.
  return ParseInteger(ReadString(Section, Ident, UnicodeString()), Value) ? Value : Default;
}

void TCustomIniFile::WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

// Counts values, so a section that has a header but no values is reported as missing.
bool TCustomIniFile::SectionExists(const UnicodeString& Section) {
  TStringList Names;
  ReadSection(Section, &Names);
  return Names.GetCount() > 0;
}

bool TCustomIniFile::ValueExists(const UnicodeString& Section, const UnicodeString& Ident) {
  TStringList Names;
  ReadSection(Section, &Names);
  return Names.IndexOf(Ident) >= 0;
}

// ---- Stores written out on every change.

void TStoredIniFile::BeginUpdate() {
  // Only the outermost call takes the copy; a nested one must not replace it, or a failed save
  // would undo just part of the batch. Begin, Begin, End, End saves once, at the second End.
  if (FUpdateCount++ == 0) {
    FBefore = FData;
    FPending = false;
  }
}

void TStoredIniFile::EndUpdate() {
  // The zero test comes first so that an EndUpdate without a BeginUpdate does nothing and the
  // count cannot go negative.
  if (FUpdateCount == 0 || --FUpdateCount > 0 || !FPending) return;
  FPending = false;
  try {
    Save();
  } catch (...) {
    FData = std::move(FBefore);
    throw;
  }
}

void TStoredIniFile::Change(const std::function<bool(TIniSections&)>& Edit) {
  if (FUpdateCount > 0) {
    // Edit stands to the left of || so that it runs even when a change is already pending; the
    // other way round, later edits of a batch would be skipped.
    FPending = Edit(FData) || FPending;
    return;
  }
  // Edit works on FData in place, so the copy has to be taken before it runs. An edit that reports
  // no change is not saved.
  TIniSections Old = FData;
  if (!Edit(FData)) return;
  try {
    Save();
  } catch (...) {
    FData = std::move(Old);
    throw;
  }
}

// ---- TIniFile.

TIniFile::TIniFile(const UnicodeString& FileName) : TStoredIniFile(FileName) { FData.Parse(ReadWholeFile(FileName)); }

void TIniFile::Save() { ReplaceFile(GetFileName(), FData.Text()); }

UnicodeString TIniFile::ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                   const UnicodeString& Default) {
  // A name that is present with an empty value gives the empty text, not Default.
  const UnicodeString* V = FData.Find(Section, Ident);
  return V ? *V : Default;
}

void TIniFile::WriteString(const UnicodeString& Section, const UnicodeString& Ident, const UnicodeString& Value) {
  // These entries could not be read back as written: the name "a=b" with the value "c" would
  // return as the name "a" with the value "b=c", and a line break would start a new line. The test
  // comes before Change, so a refused entry leaves the data alone.
  if (Section.empty() || Ident.empty() || Ident.find(u'=') != UnicodeString::npos ||
      Value.find(u'\n') != UnicodeString::npos)
    throw Exception(u"Invalid INI file entry \"" + Section + u"\" / \"" + Ident + u"\".");
  Change([&](TIniSections& D) {
    D.Set(Section, Ident, Value);
    return true;
  });
}

void TIniFile::ReadSection(const UnicodeString& Section, TStrings* Idents) {
  Idents->Clear();
  if (const auto* Values = FData.Section(Section))
    for (const auto& V : *Values) Idents->Add(V.first);
}

void TIniFile::ReadSections(TStrings* Sections) {
  Sections->Clear();
  for (const auto& Name : FData.SectionNames()) Sections->Add(Name);
}

void TIniFile::EraseSection(const UnicodeString& Section) {
  Change([&](TIniSections& D) { return D.EraseSection(Section); });
}

void TIniFile::DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) {
  Change([&](TIniSections& D) { return D.Erase(Section, Ident); });
}

// ---- The registry stand-in.

namespace {
// A static inside the function is built at its first use, so the order in which globals are
// initialised does not matter. Empty means that no folder was set.
UnicodeString& RegistryFolderOverride() {
  static UnicodeString Folder;
  return Folder;
}
}  // namespace

// The file name is worked out anew at each load and save, so this also affects stores that are
// already open.
void SetRegistryFolder(const UnicodeString& Folder) { RegistryFolderOverride() = Folder; }

UnicodeString GetRegistryFolder() {
  // A folder that was set comes back as given, with or without a closing slash; RegistryFileName
  // adds the slash itself.
  if (!RegistryFolderOverride().empty()) return RegistryFolderOverride();
  return ExtractFilePath(RegistryFileName());
}

UnicodeString RegistryFileName() {
  if (!RegistryFolderOverride().empty()) {
    UnicodeString Folder = RegistryFolderOverride();
    if (Folder.back() != u'/') Folder += u'/';
    return Folder + u"registry.ini";
  }
  // A variable that is set but empty counts as unset. With neither variable the file lies below
  // the current folder.
  std::string Folder;
  if (const char* Config = std::getenv("XDG_CONFIG_HOME"); Config && *Config)
    Folder = Config;
  else if (const char* Home = std::getenv("HOME"); Home && *Home)
    Folder = std::string(Home) + "/.config";
  else
    Folder = ".";
  return Utf8ToUnicode(Folder + "/velt/registry.ini");
}

namespace {
// The prefix records the type: the integer 5 is stored as "dword:5" and the text "5" as "sz:5".
// Since texts are marked too, the text "dword:1" becomes "sz:dword:1" and is not taken for an
// integer.
const UnicodeString DwordPrefix = u"dword:";
const UnicodeString TextPrefix = u"sz:";
}  // namespace

TRegistryIniFile::TRegistryIniFile(const UnicodeString& Key) : TStoredIniFile(Key) {
  // Loads the keys of the whole file, not just those below the root key, because Save writes the
  // whole file back.
  FData.Parse(ReadWholeFile(RegistryFileName()));
}

UnicodeString TRegistryIniFile::KeyOf(const UnicodeString& Section) const {
  // The root key is what the constructor passed as file name. "Software\Maker\" and "Window" give
  // "Software\Maker\Window"; an empty section gives the root with a closing backslash, which
  // ReadSections uses as its prefix.
  UnicodeString Root = GetFileName();
  while (!Root.empty() && Root.back() == u'\\') Root.pop_back();
  return Root + u"\\" + Section;
}

void TRegistryIniFile::Save() {
  UnicodeString Name = RegistryFileName();
  // The folders must exist before the file is written, which matters for the first save of a new
  // user.
  MakeFolders(ExtractFilePath(Name));
  ReplaceFile(Name, FData.Text());
}

UnicodeString TRegistryIniFile::ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                           const UnicodeString& Default) {
  const UnicodeString* V = FData.Find(KeyOf(Section), Ident);
  if (!V) return Default;
  // An integer comes back as its digits, and a value without a prefix as it stands.
  if (V->compare(0, TextPrefix.size(), TextPrefix) == 0) return V->substr(TextPrefix.size());
  if (V->compare(0, DwordPrefix.size(), DwordPrefix) == 0) return V->substr(DwordPrefix.size());
  return *V;
}

int TRegistryIniFile::ReadInteger(const UnicodeString& Section, const UnicodeString& Ident, int Default) {
  // ReadString has already removed the prefix, so "dword:5" and "sz:5" both read as 5 here, unlike
  // in TRegistry.
  return TCustomIniFile::ReadInteger(Section, Ident, Default);
}

void TRegistryIniFile::WriteString(const UnicodeString& Section, const UnicodeString& Ident,
                                   const UnicodeString& Value) {
  if (Value.find(u'\n') != UnicodeString::npos || Ident.find(u'=') != UnicodeString::npos || Ident.empty())
    throw Exception(u"Invalid registry value \"" + Ident + u"\".");
  Change([&](TIniSections& D) {
    D.Set(KeyOf(Section), Ident, TextPrefix + Value);
    return true;
  });
}

void TRegistryIniFile::WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, int Value) {
  // The stored text is the prefix and digits, so the name alone needs checking.
  if (Ident.empty() || Ident.find(u'=') != UnicodeString::npos)
    throw Exception(u"Invalid registry value \"" + Ident + u"\".");
  Change([&](TIniSections& D) {
    D.Set(KeyOf(Section), Ident, DwordPrefix + IntToStr(Value));
    return true;
  });
}

void TRegistryIniFile::ReadSection(const UnicodeString& Section, TStrings* Idents) {
  Idents->Clear();
  if (const auto* Values = FData.Section(KeyOf(Section)))
    for (const auto& V : *Values) Idents->Add(V.first);
}

void TRegistryIniFile::ReadSections(TStrings* Sections) {
  Sections->Clear();
  // Lists direct subkeys: under "Software\App", the section "Software\App\Window" gives "Window",
  // while "Software\App\Window\Pos" has a further backslash and is left out.
  UnicodeString Prefix = KeyOf(UnicodeString());
  for (const auto& Name : FData.SectionNames())
    if (Name.size() > Prefix.size() && SameText(Name.substr(0, Prefix.size()), Prefix) &&
        Name.find(u'\\', Prefix.size()) == UnicodeString::npos)
      Sections->Add(Name.substr(Prefix.size()));
}

void TRegistryIniFile::EraseSection(const UnicodeString& Section) {
  // Removes the section of this one key; deeper keys are sections of their own and stay.
  Change([&](TIniSections& D) { return D.EraseSection(KeyOf(Section)); });
}

void TRegistryIniFile::DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) {
  Change([&](TIniSections& D) { return D.Erase(KeyOf(Section), Ident); });
}

// ---- TRegistry over the stores of the two roots.

namespace {

// A root without an entry counts as allowed; StoreWritable then decides by the file system.
std::map<HKEY, bool>& WritableRoots() {
  static std::map<HKEY, bool> Roots;
  return Roots;
}

bool KnownRoot(HKEY Root) { return Root == HKEY_CURRENT_USER || Root == HKEY_LOCAL_MACHINE; }

// "\\SOFTWARE\\Maker\\" -> "SOFTWARE\\Maker"; runs of "\\" count as one.
UnicodeString NormalKey(const UnicodeString& Key) {
  UnicodeString K;
  for (char16_t C : Key) {
    if (C == u'\\' && (K.empty() || K.back() == u'\\')) continue;
    K += C;
  }
  while (!K.empty() && K.back() == u'\\') K.pop_back();
  return K;
}

bool StoreWritable(HKEY Root) {
  auto It = WritableRoots().find(Root);
  // An entry of false forbids writing outright, but true does not force it: the checks below still
  // apply.
  if (It != WritableRoots().end() && !It->second) return false;
  const UnicodeString File = RegistryRootFileName(Root);
  const UnicodeString Folder = ExtractFilePath(File);
  MakeFolders(Folder);
  const std::string F = UnicodeToUtf8(Folder), N = UnicodeToUtf8(File);
  struct stat St {};
  if (::stat(F.c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || ::access(F.c_str(), W_OK) != 0) return false;
  // A file that does not exist yet needs just the writable folder; one that exists must be
  // writable itself as well.
  return ::stat(N.c_str(), &St) != 0 || ::access(N.c_str(), W_OK) == 0;
}

}  // namespace

void SetRegistryWritable(HKEY Root, bool Writable) { WritableRoots()[Root] = Writable; }

UnicodeString RegistryRootFileName(HKEY Root) {
  if (Root == HKEY_LOCAL_MACHINE) {
    // The machine store lies beside the user's file, so SetRegistryFolder moves both.
    UnicodeString Folder = ExtractFilePath(RegistryFileName());
    return Folder + u"registry-machine.ini";
  }
  return RegistryFileName();
}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY Value) {
  if (!KnownRoot(Value)) throw ERegistryException(u"Invalid registry root key");
  // The open path belongs to the old root. An invalid root is refused before this point and leaves
  // the open key as it was.
  CloseKey();
  FRootKey = Value;
}

void TRegistry::Load() { FData.Parse(ReadWholeFile(RegistryRootFileName(FRootKey))); }

bool TRegistry::KeyExists(const UnicodeString& Key) {
  // Also refreshes FData, which OpenKey and OpenKeyReadOnly rely on for the reads that follow.
  Load();
  const UnicodeString K = NormalKey(Key);
  if (K.empty()) return true;
  for (const auto& Name : FData.SectionNames()) {
    if (SameText(Name, K)) return true;
    // A key also exists when just a deeper one has a section: "Software\Maker\App" makes
    // "Software\Maker" exist. Testing for the backslash keeps "Software\Make" from matching it.
    if (Name.size() > K.size() && Name[K.size()] == u'\\' && SameText(Name.substr(0, K.size()), K)) return true;
  }
  return false;
}

bool TRegistry::OpenKey(const UnicodeString& Key, bool CanCreate) {
  // Closing first means that a failed open leaves no key open, not the previous one.
  CloseKey();
  const UnicodeString K = NormalKey(Key);
  if (!StoreWritable(FRootKey)) return false;
  if (!KeyExists(K)) {
    if (!CanCreate || K.empty()) return false;
    TIniSections Before = FData;
    FData.AddSection(K);
    try {
      // A new key is written at once, even without values; if that fails, it is taken out of
      // memory again and the open fails.
      ReplaceFile(RegistryRootFileName(FRootKey), FData.Text());
    } catch (const Exception&) {
      FData = Before;
      return false;
    }
  }
  FCurrentPath = K;
  FOpen = true;
  FReadOnly = false;
  return true;
}

// Does not ask whether the store is writable and creates nothing; the read-only flag then makes
// WriteValue raise and DeleteValue return false.
bool TRegistry::OpenKeyReadOnly(const UnicodeString& Key) {
  CloseKey();
  const UnicodeString K = NormalKey(Key);
  try {
    if (!KeyExists(K)) return false;
  } catch (const Exception&) {
    return false;  // a store that cannot be read holds no key
  }
  FCurrentPath = K;
  FOpen = true;
  FReadOnly = true;
  return true;
}

// Nothing has to be saved here, since changes are written when they are made.
void TRegistry::CloseKey() {
  FOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

// Looks in the copy in memory, not in the file. With no key open it gives null, so the reads raise
// and GetDataType returns rdUnknown. The pointer holds until FData is next loaded or changed.
const UnicodeString* TRegistry::FindValue(const UnicodeString& Name) {
  if (!FOpen) return nullptr;
  return FData.Find(FCurrentPath, Name);
}

bool TRegistry::ValueExists(const UnicodeString& Name) { return FindValue(Name) != nullptr; }

TRegDataType TRegistry::GetDataType(const UnicodeString& Name) {
  const UnicodeString* V = FindValue(Name);
  if (!V) return rdUnknown;
  if (V->compare(0, DwordPrefix.size(), DwordPrefix) == 0) return rdInteger;
  return rdString;
}

int TRegistry::ReadInteger(const UnicodeString& Name) {
  const UnicodeString* V = FindValue(Name);
  if (!V) throw ERegistryException(u"Failed to get data for '" + Name + u"'");
  int Value = 0;
  // The type is strict: "sz:5" raises although its text is a number. The prefix test comes first,
  // so substr never starts beyond the end.
  if (V->compare(0, DwordPrefix.size(), DwordPrefix) != 0 || !ParseInteger(V->substr(DwordPrefix.size()), Value))
    throw ERegistryException(u"Invalid data type for '" + Name + u"'");
  return Value;
}

UnicodeString TRegistry::ReadString(const UnicodeString& Name) {
  const UnicodeString* V = FindValue(Name);
  if (!V) throw ERegistryException(u"Failed to get data for '" + Name + u"'");
  // An integer is not handed out as text here, whereas TRegistryIniFile::ReadString returns its
  // digits.
  if (V->compare(0, DwordPrefix.size(), DwordPrefix) == 0)
    throw ERegistryException(u"Invalid data type for '" + Name + u"'");
  if (V->compare(0, TextPrefix.size(), TextPrefix) == 0) return V->substr(TextPrefix.size());
  return *V;
}

void TRegistry::WriteValue(const UnicodeString& Name, const UnicodeString& Stored) {
  if (!FOpen || FReadOnly) throw ERegistryException(u"Failed to set data for '" + Name + u"'");
  if (Name.empty() || Name.find(u'=') != UnicodeString::npos || Stored.find(u'\n') != UnicodeString::npos)
    throw ERegistryException(u"Failed to set data for '" + Name + u"'");
  if (!StoreWritable(FRootKey)) throw ERegistryException(u"Failed to set data for '" + Name + u"'");
  // Reads the file again before the change, so that values other stores have saved since the key
  // was opened are not overwritten by an old copy.
  Load();
  TIniSections Before = FData;
  FData.Set(FCurrentPath, Name, Stored);
  try {
    ReplaceFile(RegistryRootFileName(FRootKey), FData.Text());
  } catch (const Exception&) {
    // Puts memory back in step with the file, which still holds the old values, and reports the
    // failure as a registry error.
    FData = Before;
    throw ERegistryException(u"Failed to set data for '" + Name + u"'");
  }
}

void TRegistry::WriteInteger(const UnicodeString& Name, int Value) { WriteValue(Name, DwordPrefix + IntToStr(Value)); }

void TRegistry::WriteString(const UnicodeString& Name, const UnicodeString& Value) {
  WriteValue(Name, TextPrefix + Value);
}

bool TRegistry::DeleteValue(const UnicodeString& Name) {
  // Failures give false here, where WriteValue raises. A name that is not there also gives false,
  // and the file is not written.
  if (!FOpen || FReadOnly || !StoreWritable(FRootKey)) return false;
  Load();
  TIniSections Before = FData;
  if (!FData.Erase(FCurrentPath, Name)) return false;
  try {
    ReplaceFile(RegistryRootFileName(FRootKey), FData.Text());
  } catch (const Exception&) {
    FData = Before;
    return false;
  }
  return true;
}

}  // namespace plat
