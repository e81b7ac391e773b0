#pragma once
// The metafile picture of reports and its recording canvas: the platform's
// enhanced metafile and the canvas that records into it.

#include "platform/graphics/Metafile.h"

namespace velt {

using TMetafileEn = plat::TMetafile;
using TMetafileCanvasEn = plat::TMetafileCanvas;

}  // namespace velt
