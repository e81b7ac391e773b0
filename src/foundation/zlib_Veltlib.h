#pragma once
// Compression streams over zlib: TCompressionStream deflates what is written
// to it onto a destination stream, TDecompressionStream inflates from a
// source stream. CompressStream and DecompressStream replace a whole stream
// by an int32 uncompressed size followed by one zlib stream, and back; the
// grid document stores its compressed form that way.
//
// Failures of zlib raise ECompressionError or EDecompressionError with the
// message "error" (both are EZlibError); misuse (reading a compression
// stream, writing a decompression stream, seeking against the direction)
// raises the stream's exception with sInvalidStreamOp. Positions are 64-bit.
// Neither stream owns its underlying stream, which must outlive it.

#include <cstdint>
#include <memory>
#include <vector>

#include <zlib.h>

#include "foundation/Zlibconst_Veltlib.h"
#include "platform/classes/Events.h"
#include "platform/classes/Streams.h"
#include "platform/system/Exceptions.h"

namespace velt {

class EZlibError : public plat::Exception {
 public:
  explicit EZlibError(plat::UnicodeString M) : plat::Exception(std::move(M)) {}
};
class ECompressionError : public EZlibError {
 public:
  explicit ECompressionError(plat::UnicodeString M) : EZlibError(std::move(M)) {}
};
class EDecompressionError : public EZlibError {
 public:
  explicit EDecompressionError(plat::UnicodeString M) : EZlibError(std::move(M)) {}
};

// clNone, clFastest, clDefault and clMax: zlib levels 0, 1, -1 and 9.
enum TCompressionLevel : std::uint8_t { clNone, clFastest, clDefault, clMax };

// The buffer through which each stream talks to its underlying stream.
inline constexpr int ZlibBufferSize = 131072;
// The most bytes deflate can make of one input byte: inflating more than
// this many times the compressed size is not deflate's output.
inline constexpr std::int64_t DeflateMaxRatio = 1032;

// Return Code unchanged when it is 0 or positive; raise the stream's
// exception with "error" when it is negative.
int RaiseOnCompressionError(int Code);
int RaiseOnDecompressionError(int Code);

class TCustomZlibStream : public plat::TStream {
 public:
  explicit TCustomZlibStream(plat::TStream* Strm);
  TCustomZlibStream(const TCustomZlibStream&) = delete;
  TCustomZlibStream& operator=(const TCustomZlibStream&) = delete;

  // Called each time the buffer is exchanged with the underlying stream.
  plat::TNotifyEvent OnProgress;

 protected:
  virtual void Progress(plat::TObject* Sender);
  // Puts the underlying stream back where this object last left it (another
  // user may have moved it).
  void Reseek();

  plat::TStream* FStrm;
  plat::Int64 FStrmPos;
  z_stream FZRec{};
  std::vector<Bytef> FBuffer;
};

class TCompressionStream : public TCustomZlibStream {
 public:
  // Deflate at Level onto Dest from its current position; ECompressionError
  // when zlib cannot start.
  TCompressionStream(TCompressionLevel Level, plat::TStream* Dest);
  // Finishes the zlib stream when Finish was not called, swallowing any
  // error (call Finish to learn of one), and ends the deflater.
  ~TCompressionStream() override;

  // Raises ECompressionError (sInvalidStreamOp).
  int Read(void* Buffer, int Count) override;
  // Deflates Count bytes; returns Count. ECompressionError after Finish.
  int Write(const void* Buffer, int Count) override;
  // Offset 0 from the current position: the uncompressed bytes taken so far;
  // anything else raises ECompressionError (sInvalidStreamOp).
  plat::Int64 Seek(plat::Int64 Offset, plat::TSeekOrigin Origin) override;
  // Completes the zlib stream on Dest (writes what deflate still holds and
  // its trailer); the exceptions of zlib and of Dest pass on. Once only.
  void Finish();
  // 0 before any write, else (1 - out / in) x 100.
  float GetCompressionRate() const;
  float CompressionRate() const { return GetCompressionRate(); }

 private:
  void FlushBuffer(bool Full);
  bool FFinished = false;
};

class TDecompressionStream : public TCustomZlibStream {
 public:
  // Inflate from Source, whose zlib data begins at its current position.
  explicit TDecompressionStream(plat::TStream* Source);
  // Gives the input read but not consumed back to Source and ends the
  // inflater.
  ~TDecompressionStream() override;

  // Inflates up to Count bytes into Buffer. Returns fewer once the zlib data
  // has ended (0 after its end). Damaged data, or a source that runs dry
  // before the zlib data ends, raises EDecompressionError.
  int Read(void* Buffer, int Count) override;
  // Raises EDecompressionError (sInvalidStreamOp).
  int Write(const void* Buffer, int Count) override;
  // Offset 0 from the beginning restarts at the first zlib byte; a forward
  // target (from the current position, or from the beginning beyond the
  // bytes produced) reads and discards up to it, stopping at the end of the
  // data; anything else raises EDecompressionError (sInvalidStreamOp).
  // Returns the uncompressed position.
  plat::Int64 Seek(plat::Int64 Offset, plat::TSeekOrigin Origin) override;
  // True once the zlib data has ended.
  bool GetEndOfData() const { return FEnded; }

 private:
  plat::Int64 FStart;  // where the zlib data begins in Source
  bool FEnded = false;
};

// Memory to memory. The output blocks of CompressBuf and DecompressBuf are
// returned in Out. DecompressBuf grows its output from OutEstimate (the
// input size when 0) and raises EDecompressionError when the output would
// pass MaxOut or deflate's ceiling for the input, or the data is damaged or
// cut short. DecompressToUserBuf raises EZlibError (sTargetBufferTooSmall)
// when the data does not end inside OutBuf.
void CompressBuf(const void* InBuf, int InBytes, std::vector<std::uint8_t>& Out);
void DecompressBuf(const void* InBuf, int InBytes, int OutEstimate, std::vector<std::uint8_t>& Out,
                   std::int64_t MaxOut = std::int64_t{1} << 30);
void DecompressToUserBuf(const void* InBuf, int InBytes, void* OutBuf, int BufSize);

// Replaces the whole of Stream by int32 S (its former size) and one zlib
// stream at level 9 of its former bytes; the position ends after the data.
// A stream of 2 GiB or more raises ECompressionError before anything
// changes.
void CompressStream(plat::TStream* Stream);
// The reverse: reads int32 S from position 0 and replaces the whole of
// Stream by the S bytes the zlib data after it inflates to. Raises
// EDecompressionError, leaving Stream as it was, when S is negative, beyond
// deflate's ceiling for the bytes present or beyond MaxSize, or when the
// data is damaged, or does not inflate to exactly S bytes; fewer than 4
// bytes raise EReadError. A stream in memory is sized for S once S passed
// these checks; inflating stops at S + 1 bytes, so a bomb costs no more than
// inflating S bytes.
void DecompressStream(plat::TStream* Stream, std::int64_t MaxSize = std::int64_t{1} << 31);
// Whether a declared size S passes DecompressStream's checks for Packed
// bytes of zlib data.
bool DeclaredSizeHolds(std::int32_t Size, std::int64_t Packed, std::int64_t MaxSize);
// Inflates the first bytes of the zlib data at Data (Count bytes) into Out,
// at most OutSize of them, without looking further: how many came, or -1
// when the data fail before. Makes nothing but zlib's own state.
int InflateHead(const void* Data, std::int64_t Count, void* Out, int OutSize);
// DecompressStream's work on Count bytes in memory at Data (S, then the
// zlib data), inflated into Out, which is emptied first and then holds the
// S bytes; the same checks and errors. The bytes at Data stay as they are.
void DecompressBytes(const void* Data, std::int64_t Count, plat::TMemoryStream* Out,
                     std::int64_t MaxSize = std::int64_t{1} << 31);

// zlib data in memory inflated as a reader takes them, in order: only a
// window of the bytes at hand is held, not the whole of what the data
// inflate to, so that a reader of a large document needs memory for what it
// builds, not for the document. The data must inflate to exactly Size
// bytes: fewer, more (a bomb stops one byte past Size), damaged data or a
// preset dictionary raise EDecompressionError. The packed bytes are not
// copied and must outlive the reader.
class TInflatingReader {
 public:
  TInflatingReader(const void* Packed, std::int64_t Count, std::int64_t Size, int Window = 1 << 18);
  ~TInflatingReader();
  TInflatingReader(const TInflatingReader&) = delete;
  TInflatingReader& operator=(const TInflatingReader&) = delete;

  std::int64_t Size() const { return FSize; }
  // The N bytes at offset At of the inflated data (0 <= At, At + N <=
  // Size), valid until the next call. Going forward inflates only up to
  // them (and a window beyond); going back before the bytes handed out last
  // inflates again from the beginning.
  const unsigned char* Bytes(std::int64_t At, std::int64_t N);
  // Inflates the rest: raises unless the data end at exactly Size bytes.
  void Finish();
  // Whether the whole of the data inflates to exactly Size bytes, read
  // afresh; nothing raised.
  static bool Sound(const void* Packed, std::int64_t Count, std::int64_t Size);

 private:
  void Restart();
  // Inflates into the window after its FHave bytes, up to its end, the
  // Size-th byte or offset Upto, whichever comes first.
  void Fill(std::int64_t Upto);
  void FeedInput();
  [[noreturn]] void Fail();

  const unsigned char* FPacked;
  std::int64_t FCount;
  std::int64_t FSize;
  z_stream FZ{};
  std::vector<unsigned char> FWindow;
  std::int64_t FStart = 0;  // offset of the window's first byte
  std::int64_t FHave = 0;   // bytes inflated into the window
  std::int64_t FDone = 0;   // bytes inflated from the beginning: FStart + FHave
  bool FEnded = false;      // the zlib data have ended
};

// A stream on a new temporary file that only this process can reach: made
// with mode 0600 in the temporary folder and without a name (or unlinked the
// moment it is made), so neither other users nor a crash or kill of the
// process ever find its bytes on the disk. The file goes when the stream is
// freed. Its FileName is "/proc/self/fd/N", which code that wants a path can
// open while the stream lives. EFCreateError when no such file can be made.
std::unique_ptr<plat::TFileStream> CreatePrivateTempStream();

}  // namespace velt
