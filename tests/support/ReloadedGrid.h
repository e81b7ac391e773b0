#pragma once
// A grid loaded from the document another grid saves: the round trip the
// tests check a document against the grid it was saved from.

#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"
#include "platform/windows/Forms.h"

namespace testsupport {

// A new grid on Form loaded from the document Grid saves, its cells'
// attributes with it; Form frees it.
inline velt::TVeltGrid* ReloadedGrid(velt::TCustomVeltGrid* Grid, plat::TForm* Form) {
  plat::TMemoryStream Doc;
  Grid->SaveToStream(&Doc, true, true);
  auto* Loaded = new velt::TVeltGrid(Form);
  Loaded->SetParent(Form);
  Doc.SetPosition(0);
  Loaded->LoadFromStream(&Doc);
  return Loaded;
}

}  // namespace testsupport
