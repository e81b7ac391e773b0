/*
 * Keeps a grid's column widths in a settings store and brings them back, the same way for INI
 * files and the registry. The grid's two members each wrap the grid in a short-lived
 * TColumnLayout, which opens the store for that one call. Saving and loading meet only in the
 * value name, so a width belongs to a column's position.
 */
#include "grid/data/ColumnLayout.h"

#include <memory>

#include "grid/VeltGrid.h"
#include "platform/classes/IniFiles.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

std::unique_ptr<plat::TStoredIniFile> OpenStore(const UnicodeString& Path, TLocation Location) {
  if (Location == slRegistry) return std::make_unique<plat::TRegistryIniFile>(Path);
  return std::make_unique<plat::TIniFile>(Path);
}

// Column 3 gives "Col3"; with another pattern, layouts already saved would read as missing.
UnicodeString ValueName(int Col) { return u"Col" + plat::IntToStr(Col); }

}  // namespace

void TColumnLayout::Save(const UnicodeString& Path, const UnicodeString& Section, TLocation Location) {
  std::unique_ptr<plat::TStoredIniFile> Store = OpenStore(Path, Location);
  Store->BeginUpdate();
  // Without this, saving 6 columns over an earlier 10 would leave Col6 to Col9 behind.
  Store->EraseSection(Section);
  for (int Col = 0; Col < G.GetCols(); ++Col) Store->WriteInteger(Section, ValueName(Col), G.GetColWidth(Col));
  Store->EndUpdate();
}

void TColumnLayout::Load(const UnicodeString& Path, const UnicodeString& Section, TLocation Location) {
  G.HideEditor();
  std::unique_ptr<plat::TStoredIniFile> Store = OpenStore(Path, Location);
  // Read first: a store that raises changes nothing.
  std::vector<int> Widths;
  for (int Col = 0; Col < G.GetCols(); ++Col) {
    int Width = G.GetColWidth(Col), Stored = 0;
    // A missing value reads as empty text, which fails the conversion, so Width stays current; 0
    // and 32767 pass, 32768 does not.
    if (plat::TryStrToInt(plat::Trim(Store->ReadString(Section, ValueName(Col), UnicodeString())), Stored) &&
        Stored >= 0 && Stored <= MaxWidth)
      Width = Stored;
    Widths.push_back(Width);
  }
  G.BeginUpdate();
  try {
    for (int Col = 0; Col < static_cast<int>(Widths.size()) && Col < G.GetCols(); ++Col)
      if (G.GetColWidth(Col) != Widths[static_cast<std::size_t>(Col)]) G.SetColWidth(Col, Widths[static_cast<std::size_t>(Col)]);
  } catch (...) {
    // Balances BeginUpdate before the exception goes on.
    G.EndUpdate();
    throw;
  }
  G.EndUpdate();
}

// The column widths kept in an INI file section or under a registry key
// (TColumnLayout).
void TCustomVeltGrid::SaveLayout(const UnicodeString& Path, const UnicodeString& Section, TLocation Location) {
  TColumnLayout(*this).Save(Path, Section, Location);
}

void TCustomVeltGrid::LoadLayout(const UnicodeString& Path, const UnicodeString& Section, TLocation Location) {
  TColumnLayout(*this).Load(Path, Section, Location);
}

}  // namespace velt
