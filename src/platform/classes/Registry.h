#pragma once
// TRegistry over the registry stand-in: keys ("SOFTWARE\\Maker\\App")
// holding named integer and text values under two roots,
// HKEY_CURRENT_USER (the store that TRegistryIniFile uses) and
// HKEY_LOCAL_MACHINE, each kept in a file of its own in the registry
// folder (RegistryFileName's folder unless SetRegistryFolder names
// another). Key names compare without regard to case; a leading "\\" is
// ignored.
//
// A store the process cannot write (its folder cannot be made, its file
// cannot be opened for writing, or SetRegistryWritable(Root, false), which
// stands in for the rights a machine-wide store asks for) refuses to open
// keys for writing: OpenKey answers false for it, OpenKeyReadOnly still
// reads.

#include <map>

#include "platform/classes/IniFiles.h"
#include "platform/classes/Object.h"
#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"

namespace plat {

using HKEY = unsigned int;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

PLAT_EXCEPTION(ERegistryException, Exception);

// The folder the stores live in; empty goes back to the default. Tests set
// their own.
void SetRegistryFolder(const UnicodeString& Folder);
UnicodeString GetRegistryFolder();
// The file that holds a root's keys.
UnicodeString RegistryRootFileName(HKEY Root);
// Whether the process may write a root's store (true by default); false
// makes OpenKey refuse that root.
void SetRegistryWritable(HKEY Root, bool Writable);

enum TRegDataType { rdUnknown, rdString, rdInteger };

class TRegistry : public TObject {
 public:
  // The root starts as HKEY_CURRENT_USER.
  TRegistry() = default;
  ~TRegistry() override;

  HKEY GetRootKey() const { return FRootKey; }
  // Closes an open key first. Another value than the two roots raises
  // ERegistryException.
  void SetRootKey(HKEY Value);
  const UnicodeString& GetCurrentPath() const { return FCurrentPath; }
  bool GetReadOnly() const { return FReadOnly; }

  // Opens Key for reading and writing; a missing key is created when
  // CanCreate is set (its parents too), else the answer is false. False as
  // well when the store cannot be written.
  bool OpenKey(const UnicodeString& Key, bool CanCreate);
  // Opens an existing key for reading only; false when it is missing.
  bool OpenKeyReadOnly(const UnicodeString& Key);
  bool KeyExists(const UnicodeString& Key);
  // Writes nothing itself: every write goes out at once.
  void CloseKey();

  bool ValueExists(const UnicodeString& Name);
  TRegDataType GetDataType(const UnicodeString& Name);
  // Raise ERegistryException without an open key, for a missing value and
  // for a value of the other type.
  int ReadInteger(const UnicodeString& Name);
  UnicodeString ReadString(const UnicodeString& Name);
  // Raise ERegistryException without a key open for writing, or when the
  // store cannot be written (the store is left as it was).
  void WriteInteger(const UnicodeString& Name, int Value);
  void WriteString(const UnicodeString& Name, const UnicodeString& Value);
  bool DeleteValue(const UnicodeString& Name);

 private:
  const UnicodeString* FindValue(const UnicodeString& Name);
  void WriteValue(const UnicodeString& Name, const UnicodeString& Stored);
  void Load();
  TIniSections FData;  // the root's store as last read
  HKEY FRootKey = HKEY_CURRENT_USER;
  UnicodeString FCurrentPath;
  bool FOpen = false;
  bool FReadOnly = false;
};

}  // namespace plat
