#pragma once
// Replacing a file safely: the new content goes into a temporary file in the
// target's own folder, which is flushed to the disk and then renamed over the
// target in one step. Readers see the old file or the new one, never a part.

#include <functional>

#include "platform/classes/Streams.h"

namespace plat {

// Calls Write with a stream on a new temporary file beside FileName, flushes
// and closes it and renames it to FileName (an existing file is replaced).
// When Write raises, or creating, flushing or renaming fails, the temporary
// file is removed, an existing FileName is left as it was and the exception
// passes on (EFCreateError when the folder cannot take the file, EWriteError
// when the data cannot be flushed or the file not renamed).
// A FileName that is a symbolic link is followed: the file it names is
// replaced and the link stays. The new file keeps the permission bits of the
// file it replaces (and its owner and group where permitted). Temporary
// files of this target left by an interrupted save of a process that is no
// longer running are removed.
void SafeSaveToFile(const UnicodeString& FileName, const std::function<void(TStream* Stream)>& Write);

}  // namespace plat
