#pragma once
// The few stream operations the picture classes need, in one place.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/system/Types.h"
#include "platform/system/UString.h"

namespace plat {

class TStream;

namespace graphics_io {

std::int64_t Position(TStream* s);
void Seek(TStream* s, std::int64_t pos);
// All bytes from the current position to the end.
std::vector<BYTE> ReadRest(TStream* s);
// Up to `count` bytes (fewer at the end of the stream).
std::vector<BYTE> ReadSome(TStream* s, std::size_t count);
void Write(TStream* s, std::span<const BYTE> data);
std::unique_ptr<TStream> OpenRead(const UnicodeString& fileName);
std::unique_ptr<TStream> Create(const UnicodeString& fileName);

}  // namespace graphics_io
}  // namespace plat
