#pragma once
// IGridReportSettings: what a grid document asks of the report printer
// linked to the grid. The printer library implements it; the grid only
// holds the link (TCustomVeltGrid::SetReportSettings) and passes the block
// through its documents as the chunk "PrnD".

#include "platform/classes/Streams.h"

namespace velt {

class IGridReportSettings {
 public:
  virtual ~IGridReportSettings() = default;
  // Writes the printer's settings block ("PrnD" first) into the empty
  // Stream; writing nothing leaves the document without the chunk.
  virtual void SaveReportSettings(plat::TStream* Stream) = 0;
  // Reads a settings block from Stream's position 0. A damaged block raises
  // (EReadError) and leaves the settings as they were: the document reader
  // applies it before it changes the grid, so the load stays whole.
  virtual void LoadReportSettings(plat::TStream* Stream) = 0;
  // The document version whose block is about to be read (texts are ANSI
  // below 9); the reader sets it back to 14 afterwards.
  virtual void SetReportVersion(int Version) = 0;
};

}  // namespace velt
