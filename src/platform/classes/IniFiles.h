#pragma once
// Settings stores with sections of named values: TIniFile over a text file
// of "[Section]" and "Name=Value" lines, TRegistryIniFile over the registry
// stand-in (one key per section under a root key). Names compare without
// regard to case. Every change is written out at once, the file replaced
// safely (SafeSaveToFile): a failed write leaves the old file and raises.

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/classes/Object.h"
#include "platform/classes/Strings.h"
#include "platform/system/UString.h"

namespace plat {

// Sections of values in memory, in the order they were first written.
class TIniSections {
 public:
  using TValues = std::vector<std::pair<UnicodeString, UnicodeString>>;
  // Reads the text of an INI file; lines that are neither a "[Section]"
  // nor a "Name=Value" are skipped, as are values before the first section.
  void Parse(const UnicodeString& Text);
  UnicodeString Text() const;
  const UnicodeString* Find(const UnicodeString& Section, const UnicodeString& Name) const;
  void Set(const UnicodeString& Section, const UnicodeString& Name, const UnicodeString& Value);
  // Adds an empty section unless one of that name is there.
  void AddSection(const UnicodeString& Section);
  bool EraseSection(const UnicodeString& Section);
  bool Erase(const UnicodeString& Section, const UnicodeString& Name);
  const TValues* Section(const UnicodeString& Section) const;
  std::vector<UnicodeString> SectionNames() const;

 private:
  std::vector<std::pair<UnicodeString, TValues>> FSections;
  // Per section (in the same order), where each name stands among its
  // values, by the name in capitals: a section of many values is read,
  // parsed and written in time in proportion to its values.
  std::vector<std::unordered_map<UnicodeString, std::size_t>> FIndexes;
  std::size_t SectionAt(const UnicodeString& Section) const;
  static UnicodeString FoldedName(const UnicodeString& Name);
  void Reindex(std::size_t Section);
};

class TCustomIniFile : public TObject {
 public:
  explicit TCustomIniFile(const UnicodeString& FileName) : FFileName(FileName) {}
  const UnicodeString& GetFileName() const { return FFileName; }

  virtual UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                                   const UnicodeString& Default) = 0;
  virtual void WriteString(const UnicodeString& Section, const UnicodeString& Ident, const UnicodeString& Value) = 0;
  // Default when the value is absent or no integer (decimal, or hexadecimal
  // after "$" or "0x").
  virtual int ReadInteger(const UnicodeString& Section, const UnicodeString& Ident, int Default);
  virtual void WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, int Value);
  // The names of the values of a section (none for a missing one).
  virtual void ReadSection(const UnicodeString& Section, TStrings* Idents) = 0;
  virtual void ReadSections(TStrings* Sections) = 0;
  virtual void EraseSection(const UnicodeString& Section) = 0;
  virtual void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) = 0;
  bool SectionExists(const UnicodeString& Section);
  virtual bool ValueExists(const UnicodeString& Section, const UnicodeString& Ident);

 private:
  UnicodeString FFileName;
};

// A store kept in memory and written out whole after every change; a change
// whose write fails is undone and the exception passes on.
class TStoredIniFile : public TCustomIniFile {
 public:
  using TCustomIniFile::TCustomIniFile;
  // Between these the changes are kept and written once at the outermost
  // EndUpdate; when that write fails every change since BeginUpdate is
  // undone and the exception passes on.
  void BeginUpdate();
  void EndUpdate();

 protected:
  virtual void Save() = 0;
  void Change(const std::function<bool(TIniSections&)>& Edit);
  TIniSections FData;

 private:
  int FUpdateCount = 0;
  bool FPending = false;
  TIniSections FBefore;
};

// An INI file in UTF-8. A missing file reads as empty and is created by the
// first change; a file that cannot be read raises EFOpenError.
class TIniFile : public TStoredIniFile {
 public:
  explicit TIniFile(const UnicodeString& FileName);
  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) override;
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident, const UnicodeString& Value) override;
  void ReadSection(const UnicodeString& Section, TStrings* Idents) override;
  void ReadSections(TStrings* Sections) override;
  void EraseSection(const UnicodeString& Section) override;
  void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) override;

 private:
  void Save() override;
};

// The registry stand-in: keys ("Software\\Maker\\App") holding named values,
// kept in one file under the user's configuration folder
// ($XDG_CONFIG_HOME, else $HOME/.config, then velt/registry.ini; another
// folder when SetRegistryFolder of Registry.h names one). This is the
// store of HKEY_CURRENT_USER.
UnicodeString RegistryFileName();

// Sections are subkeys of the root key given; integers are stored as
// integer values ("dword:" in the stand-in's file), texts as texts.
class TRegistryIniFile : public TStoredIniFile {
 public:
  explicit TRegistryIniFile(const UnicodeString& Key);
  UnicodeString ReadString(const UnicodeString& Section, const UnicodeString& Ident,
                           const UnicodeString& Default) override;
  void WriteString(const UnicodeString& Section, const UnicodeString& Ident, const UnicodeString& Value) override;
  int ReadInteger(const UnicodeString& Section, const UnicodeString& Ident, int Default) override;
  void WriteInteger(const UnicodeString& Section, const UnicodeString& Ident, int Value) override;
  void ReadSection(const UnicodeString& Section, TStrings* Idents) override;
  void ReadSections(TStrings* Sections) override;
  void EraseSection(const UnicodeString& Section) override;
  void DeleteKey(const UnicodeString& Section, const UnicodeString& Ident) override;

 private:
  UnicodeString KeyOf(const UnicodeString& Section) const;
  void Save() override;
};

}  // namespace plat
