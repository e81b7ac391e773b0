/*
 * Reads and writes a TStream from its current position, and opens file streams that the caller
 * then owns. ReadRest hands over to ReadSome when the stream reports bytes still ahead, and
 * otherwise reads until nothing comes.
 */
#include "platform/graphics/StreamIO.h"

#include <algorithm>

#include "platform/classes/Streams.h"

namespace plat::graphics_io {

std::int64_t Position(TStream* s) { return s->GetPosition(); }

void Seek(TStream* s, std::int64_t pos) { s->SetPosition(pos); }

std::vector<BYTE> ReadSome(TStream* s, std::size_t count) {
  std::vector<BYTE> out;
  while (out.size() < count) {
    // Growing by at most 1 MiB a turn keeps an exaggerated count from claiming all its memory at
    // once, and keeps the chunk within Read's int.
    std::size_t chunk = std::min<std::size_t>(count - out.size(), 1 << 20);
    std::size_t at = out.size();
    out.resize(at + chunk);
    int got = s->Read(out.data() + at, static_cast<int>(chunk));
    if (got <= 0) {
      out.resize(at);
      break;
    }
    // A short read is not taken as the end; only a result of zero or less stops the loop.
    out.resize(at + static_cast<std::size_t>(got));
  }
  return out;
}

std::vector<BYTE> ReadRest(TStream* s) {
  std::int64_t pos = s->GetPosition(), size = s->GetSize();
  if (size > pos) return ReadSome(s, static_cast<std::size_t>(size - pos));
  // Streams that do not know their size: read until nothing comes.
  std::vector<BYTE> out;
  BYTE buf[65536];
  for (;;) {
    int got = s->Read(buf, sizeof buf);
    if (got <= 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

void Write(TStream* s, std::span<const BYTE> data) {
  s->WriteBuffer(data.data(), static_cast<Int64>(data.size()));
}

std::unique_ptr<TStream> OpenRead(const UnicodeString& fileName) {
  return std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
}

std::unique_ptr<TStream> Create(const UnicodeString& fileName) {
  return std::make_unique<TFileStream>(fileName, fmCreate);
}

}  // namespace plat::graphics_io
