#pragma once
// The pictures of the designer window's buttons: the command buttons of the
// upper tool bar (17 x 17) and the format buttons of the lower one
// (16 x 16), drawn in code. Each picture's bottom-left pixel is the button
// face colour, which the buttons draw transparent.

#include <memory>

#include "platform/graphics/Bitmap.h"

namespace velt {

enum class TButtonArt {
  FileNew, Open, Save, Export, Import, Print, PageLine, ShowPro,
  InsertRow, AppendRow, DelRow, InsertCol, AppendCol, DelCol,
  Merge, AllFrame, Frame, NoFrame, Copy, Paste, CellStyle, ColumnStyle,
  Bold, Italic, Underline, AlignLeft, AlignCenter, AlignRight,
};

std::unique_ptr<plat::TBitmap> MakeButtonArt(TButtonArt Art);

}  // namespace velt
