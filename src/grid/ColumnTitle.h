#pragma once
// TVeltColumnTitle: the heading of one column (caption, alignment,
// background colour and font) as the top heading panel, the report printer
// and the spreadsheet export show it. Each column owns exactly one.

#include <memory>

#include "grid/GridTypes.h"
#include "platform/graphics/Graphics.h"

namespace velt {

class TVeltColumnTitle : public plat::TPersistent {
 public:
  // Takes the grid's font and title colour as they are now; alignment
  // centred, caption empty. A column without grid gets a default font and
  // the button-face colour.
  explicit TVeltColumnTitle(TVeltColumn* Column);
  ~TVeltColumnTitle() override;

  TVeltColumn* GetColumn() const { return FColumn; }
  TAlignment GetAlignment() const { return FAlignment; }
  const plat::UnicodeString& GetCaption() const { return FCaption; }
  TColor GetColor() const { return FColor; }
  plat::TFont* GetFont() const { return FFont.get(); }

  // Each setter stores a changed value and repaints the heading panel
  // (Invalidate); an equal value changes nothing.
  void SetAlignment(TAlignment Value);
  virtual void SetCaption(const plat::UnicodeString& Value);
  void SetColor(TColor Value);
  // Copies Value into the title's own font; the font's change repaints.
  void SetFont(plat::TFont* Value);

  // Copies alignment, caption and colour straight into the fields, then the
  // font (which repaints once). A nil Source does nothing.
  void Assign(plat::TPersistent* Source) override;

  // Detaches the old adapter, stores the new one and attaches it.
  void SetColumnTitleAdapter(IColumnTitleAdapterRef Value);
  const IColumnTitleAdapterRef& GetColumnTitleAdapter() const { return FColumnTitleAdapter; }

  // Invalidates the grid's top heading panel unless the grid is assigning,
  // an update block is open or there is no panel.
  void Invalidate();

  // The grid writes its title colour straight in (SetTitleColor).
  void StoreColor(TColor Value) { FColor = Value; }

 private:
  void FontChanged(plat::TObject* Sender);

  TVeltColumn* FColumn;
  plat::UnicodeString FCaption;
  std::unique_ptr<plat::TFont> FFont;
  TColor FColor;
  TAlignment FAlignment = plat::taCenter;
  IColumnTitleAdapterRef FColumnTitleAdapter;
};

}  // namespace velt
