#pragma once
// The components in the form designer: TVeltGrid and TVeltPrint on the
// palette page "VeltLib"; the grid's component editor, whose verbs open the
// Cell Designer on the grid and the about box; a drop-down of the current
// printer's papers for the report's PageSize; and the grid's About
// property, whose ellipsis opens the about box.

#include <array>
#include <memory>

#include "platform/classes/Strings.h"
#include "platform/design/DesignRegistry.h"

namespace velt {

class TVeltGridEditor : public plat::TComponentEditor {
 public:
  using plat::TComponentEditor::TComponentEditor;
  // 0: "Grid Designer" (DoDesign); 1: "About Veltlib" (the about box).
  void ExecuteVerb(int Index) override;
  plat::UnicodeString GetVerb(int Index) override;
  int GetVerbCount() override { return 2; }
  // The Cell Designer on a copy of the grid; an OK tells the form designer
  // that the form changed.
  void DoDesign();
};

// PageSize as the current printer's paper names. The list is read when the
// editor is made: the printer's papers in its order (at most MaxPapers of
// them), then "[Custom]" with code 256; no printer, no list. A value whose
// code no paper has shows as that code. A text is taken as a paper's name,
// else as the decimal code of a listed paper; any other text raises
// EPropertyError and the value stays.
class TVeltPageSizeProperty : public plat::TOrdinalProperty {
 public:
  static constexpr int MaxPapers = 255;
  static constexpr plat::WORD CustomPaper = 256;

  TVeltPageSizeProperty(plat::IDesigner* Designer, int PropCount);
  plat::TPropertyAttributes GetAttributes() override { return {plat::paValueList}; }
  plat::UnicodeString GetValue() override;
  void GetValues(const plat::TGetStrProc& Proc) override;
  void SetValue(const plat::UnicodeString& Value) override;
  // Reads the current printer's papers into the tables; errors on the way
  // are swallowed, with the tables as far as they were filled.
  void GetSettings();

  std::array<plat::WORD, 256> PaperSizes{};
  std::unique_ptr<plat::TStringList> FPaperNames;
  int PaperSizesNum = 0;
};

// The grid's About: always empty; the ellipsis shows the about box.
class TVeltAboutProperty : public plat::TPropertyEditor {
 public:
  using plat::TPropertyEditor::TPropertyEditor;
  void Edit() override;
  plat::TPropertyAttributes GetAttributes() override { return {plat::paDialog, plat::paReadOnly}; }
  plat::UnicodeString GetValue() override { return plat::UnicodeString(); }
};

namespace VeltGridReg {
// The form designer's entry: the palette, the component editor and the two
// property editors. (Qualified by its unit: the GIF unit has a Register too.)
void Register();
}  // namespace VeltGridReg

}  // namespace velt
