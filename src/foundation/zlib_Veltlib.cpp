// Compression streams over zlib, the buffer routines and the whole-stream
// forms used by the grid document.

#include "foundation/zlib_Veltlib.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>
#include <memory>

#include "foundation/GridRoutines.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::Int64;
using plat::TStream;

namespace {

// Wraps zlib's deflate and inflate in a pair of streams, one-call buffer routines, whole-stream
// replacement and a windowed reader. The two streams share a base that remembers where the
// underlying stream was left and exchanges data with it through one fixed buffer; compressed
// output is complete only after Finish, called directly or by the destructor. The whole-stream
// forms put a 32-bit size before the zlib data, and unpacking checks that size first, then
// requires the data to end at exactly that many bytes. Packing, and unpacking of streams not held
// in memory, build the result in a private temporary file before the original is replaced.
constexpr const char16_t* ZlibFailure = u"error";

int LevelOf(TCompressionLevel Level) {
  switch (Level) {
    case clNone: return Z_NO_COMPRESSION;
    case clFastest: return Z_BEST_SPEED;
    case clDefault: return Z_DEFAULT_COMPRESSION;
    case clMax: return Z_BEST_COMPRESSION;
  }
  // Reached only by a value outside the four enumerators, such as one cast from a number.
  return Z_DEFAULT_COMPRESSION;
}

// The whole-stream forms stage their bytes in a private temporary file.
struct TTempFile {
  // The file is made as the object is constructed, so a failure raises EFCreateError there; both
  // users construct it before they empty their stream.
  std::unique_ptr<plat::TFileStream> File = CreatePrivateTempStream();
};

int OpenUnnamed(const std::string& Folder) {
  int Handle = -1;
#ifdef O_TMPFILE
  // A failure here is not reported: a kernel or file system that refuses O_TMPFILE falls through
  // to the named file below.
  Handle = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (Handle >= 0) return Handle;
#endif
  // File systems without unnamed files: a new name, gone before any byte
  // is written.
  std::string Pattern = Folder + "/velt-XXXXXX";
  // mkostemp writes the chosen name over the X's in place, so Pattern must be writable, and
  // afterwards it holds the real name that unlink needs.
  Handle = ::mkostemp(Pattern.data(), O_CLOEXEC);
  // Unlinking removes only the name; the open handle keeps the file alive. When mkostemp failed
  // nothing is called here, so errno still tells the caller why.
  if (Handle >= 0) ::unlink(Pattern.c_str());
  return Handle;
}

}  // namespace

std::unique_ptr<plat::TFileStream> CreatePrivateTempStream() {
  // Trailing slashes go, because OpenUnnamed adds its own: "/var/tmp//" becomes "/var/tmp", while
  // a lone "/" stays.
  std::string Folder = plat::UnicodeToUtf8(plat::GetTempPath());
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  if (Folder.empty()) Folder = "/tmp";
  int Handle = OpenUnnamed(Folder);
  if (Handle < 0) {
    // Saved at once, since building the message makes calls that may change errno.
    const int Error = errno;
    throw plat::EFCreateError(u"Cannot create a temporary file in \"" + plat::Utf8ToUnicode(Folder) + u"\". " +
                              plat::Utf8ToUnicode(std::strerror(Error)));
  }
  return std::make_unique<plat::TFileStream>(Handle, plat::Utf8ToUnicode("/proc/self/fd/" + std::to_string(Handle)));
}

// Only negative codes are errors here. Z_OK (0) and Z_STREAM_END (1) come back to the caller,
// which is how Finish can wrap the call in its loop condition.
int RaiseOnCompressionError(int Code) {
  if (Code < 0) throw ECompressionError(ZlibFailure);
  return Code;
}

// Z_NEED_DICT is positive (2) and so passes through; callers that cannot supply a dictionary must
// test for it themselves.
int RaiseOnDecompressionError(int Code) {
  if (Code < 0) throw EDecompressionError(ZlibFailure);
  return Code;
}

// ---- TCustomZlibStream ----

TCustomZlibStream::TCustomZlibStream(TStream* Strm)
    : FStrm(Strm), FStrmPos(Strm->GetPosition()), FBuffer(ZlibBufferSize) {}

void TCustomZlibStream::Progress(plat::TObject* Sender) {
  if (OnProgress) OnProgress(Sender);
}

void TCustomZlibStream::Reseek() {
  // The streams call this before they use FStrm and record FStrmPos after each transfer, so the
  // underlying stream may be moved between calls without data landing in, or coming from, the
  // wrong place.
  if (FStrm->GetPosition() != FStrmPos) FStrm->SetPosition(FStrmPos);
}

// ---- TCompressionStream ----

TCompressionStream::TCompressionStream(TCompressionLevel Level, TStream* Dest) : TCustomZlibStream(Dest) {
  FZRec.next_out = FBuffer.data();
  FZRec.avail_out = ZlibBufferSize;
  // FZRec starts zeroed, which makes zlib use its default allocator. The whole buffer is offered
  // as output beforehand, so the first deflate has room.
  RaiseOnCompressionError(deflateInit(&FZRec, LevelOf(Level)));
}

TCompressionStream::~TCompressionStream() {
  if (!FFinished) {
    try {
      Finish();
    } catch (...) {
      // A destructor does not raise; Finish reports the failure to a caller
      // that wants to know.
    }
  }
  deflateEnd(&FZRec);
}

// With Full, writes only a buffer that has no room left; without it, writes whatever is there.
// With 31072 bytes free, 100000 are used: FlushBuffer(true) leaves them waiting and
// FlushBuffer(false) writes them. After a call with Full there is always room for the next
// deflate.
void TCompressionStream::FlushBuffer(bool Full) {
  int Used = ZlibBufferSize - static_cast<int>(FZRec.avail_out);
  if (Used == 0 || (Full && FZRec.avail_out != 0)) return;
  FStrm->WriteBuffer(FBuffer.data(), Used);
  // The buffer is offered again only after the write has returned; if the write raises, its bytes
  // are still counted as pending.
  FZRec.next_out = FBuffer.data();
  FZRec.avail_out = ZlibBufferSize;
  FStrmPos = FStrm->GetPosition();
  Progress(this);
}

int TCompressionStream::Read(void*, int) { throw ECompressionError(sInvalidStreamOp); }

int TCompressionStream::Write(const void* Buffer, int Count) {
  if (FFinished) throw ECompressionError(sInvalidStreamOp);
  if (Count <= 0) return 0;
  // zlib's next_in is not const in its type, but deflate only reads through it.
  FZRec.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
  FZRec.avail_in = static_cast<uInt>(Count);
  Reseek();
  // Runs until deflate has taken all the input, so no pointer into the caller's buffer is needed
  // after the return. Taken does not mean written: bytes may wait inside deflate or in FBuffer
  // until Finish.
  while (FZRec.avail_in > 0) {
    RaiseOnCompressionError(deflate(&FZRec, Z_NO_FLUSH));
    FlushBuffer(true);
  }
  return Count;
}

void TCompressionStream::Finish() {
  if (FFinished) return;
  // Set before the work, so that a Finish that raises is not tried again by the destructor and
  // later writes are refused.
  FFinished = true;
  FZRec.next_in = nullptr;
  FZRec.avail_in = 0;
  Reseek();
  while (RaiseOnCompressionError(deflate(&FZRec, Z_FINISH)) != Z_STREAM_END) FlushBuffer(true);
  // The loop above writes full buffers only; the last, partly filled one goes out here.
  FlushBuffer(false);
}

Int64 TCompressionStream::Seek(Int64 Offset, plat::TSeekOrigin Origin) {
  // Answers a position query from zlib's own count, without touching the underlying stream.
  if (Offset == 0 && Origin == plat::soCurrent) return static_cast<Int64>(FZRec.total_in);
  throw ECompressionError(sInvalidStreamOp);
}

float TCompressionStream::GetCompressionRate() const {
  if (FZRec.total_in == 0) return 0;
  // 1000 bytes in and 250 out give 75. The result is negative when the output is larger: 10 in and
  // 18 out give -80. Before Finish, total_out leaves out what deflate still holds, so the rate is
  // provisional.
  return static_cast<float>((1.0 - static_cast<double>(FZRec.total_out) / static_cast<double>(FZRec.total_in)) * 100.0);
}

// ---- TDecompressionStream ----

TDecompressionStream::TDecompressionStream(TStream* Source) : TCustomZlibStream(Source), FStart(FStrmPos) {
  FZRec.next_in = FBuffer.data();
  // No input is loaded yet; the empty count makes the first Read fetch from the source.
  FZRec.avail_in = 0;
  RaiseOnDecompressionError(inflateInit(&FZRec));
}

TDecompressionStream::~TDecompressionStream() {
  try {
    if (FZRec.avail_in > 0) {
      Reseek();
      // Input is read a buffer at a time, usually past the end of the zlib data. If 131072 bytes
      // were read and 1000 used, this steps back 130072, so the source stands right after the last
      // byte consumed.
      FStrm->Seek(-static_cast<Int64>(FZRec.avail_in), plat::soCurrent);
    }
  } catch (...) {
  }
  inflateEnd(&FZRec);
}

int TDecompressionStream::Read(void* Buffer, int Count) {
  if (Count <= 0 || FEnded) return 0;
  FZRec.next_out = static_cast<Bytef*>(Buffer);
  FZRec.avail_out = static_cast<uInt>(Count);
  // Needed even when input is still buffered, because the loop may run out of it and read from the
  // source.
  Reseek();
  while (FZRec.avail_out > 0) {
    if (FZRec.avail_in == 0) {
      int Got = FStrm->Read(FBuffer.data(), ZlibBufferSize);
      // The source ran dry before the zlib data ended: it was cut short.
      if (Got <= 0) throw EDecompressionError(ZlibFailure);
      FZRec.next_in = FBuffer.data();
      FZRec.avail_in = static_cast<uInt>(Got);
      FStrmPos = FStrm->GetPosition();
      Progress(this);
    }
    // May consume input without producing output, or the reverse; the loop goes on until Buffer is
    // full or the data end.
    int Code = inflate(&FZRec, Z_NO_FLUSH);
    if (Code == Z_STREAM_END) {
      FEnded = true;
      break;
    }
    if (Code == Z_NEED_DICT) throw EDecompressionError(ZlibFailure);
    RaiseOnDecompressionError(Code);
  }
  // What was asked for less the room left: 100 wanted with 30 free returns 70. A short count
  // arises only at the end of the data.
  return Count - static_cast<int>(FZRec.avail_out);
}

int TDecompressionStream::Write(const void*, int) { throw EDecompressionError(sInvalidStreamOp); }

Int64 TDecompressionStream::Seek(Int64 Offset, plat::TSeekOrigin Origin) {
  Int64 Done = static_cast<Int64>(FZRec.total_out);
  // Tested before the forward cases, so a seek to 0 rewinds even when nothing has been produced
  // yet.
  if (Offset == 0 && Origin == plat::soBeginning) {
    RaiseOnDecompressionError(inflateReset(&FZRec));
    FZRec.next_in = FBuffer.data();
    // The buffered input belongs to the old place in the source and is dropped; the next Read
    // fetches again from FStart.
    FZRec.avail_in = 0;
    FStrm->SetPosition(FStart);
    FStrmPos = FStart;
    FEnded = false;
    return 0;
  }
  // How many bytes to inflate and discard. With 1000 produced, a target of 5000 from the beginning
  // leaves 4000, while a target of 500 lies behind and raises.
  Int64 Distance;
  if (Origin == plat::soCurrent && Offset >= 0)
    Distance = Offset;
  else if (Origin == plat::soBeginning && Offset >= Done)
    Distance = Offset - Done;
  else
    throw EDecompressionError(sInvalidStreamOp);
  char Scrap[8192];
  while (Distance > 0) {
    int Piece = static_cast<int>(std::min<Int64>(Distance, sizeof Scrap));
    int Got = Read(Scrap, Piece);
    Distance -= Got;
    // Read falls short only when the data have ended, so the seek stops there and returns the
    // position actually reached.
    if (Got < Piece) break;
  }
  return static_cast<Int64>(FZRec.total_out);
}

// ---- Buffers ----

void CompressBuf(const void* InBuf, int InBytes, std::vector<std::uint8_t>& Out) {
  if (InBytes < 0) throw ECompressionError(ZlibFailure);
  z_stream Z{};
  RaiseOnCompressionError(deflateInit(&Z, Z_BEST_COMPRESSION));
  // deflateBound gives the largest size the output should need, so one deflate call normally
  // finishes and the loop below is only a fallback.
  Out.assign(deflateBound(&Z, static_cast<uLong>(InBytes)), 0);
  Z.next_in = static_cast<Bytef*>(const_cast<void*>(InBuf));
  Z.avail_in = static_cast<uInt>(InBytes);
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  int Code;
  while ((Code = deflate(&Z, Z_FINISH)) != Z_STREAM_END) {
    if (Code < 0 && Code != Z_BUF_ERROR) {
      deflateEnd(&Z);
      throw ECompressionError(ZlibFailure);
    }
    // Resizing may move the block, so the bytes already written are counted first and next_out is
    // rebuilt from that count.
    std::size_t Used = Out.size() - Z.avail_out;
    Out.resize(Out.size() + 256);
    Z.next_out = Out.data() + Used;
    Z.avail_out = static_cast<uInt>(Out.size() - Used);
  }
  // total_out is the true length; the rest of the block was spare room.
  Out.resize(Z.total_out);
  RaiseOnCompressionError(deflateEnd(&Z));
}

void DecompressBuf(const void* InBuf, int InBytes, int OutEstimate, std::vector<std::uint8_t>& Out,
                   std::int64_t MaxOut) {
  if (InBytes < 0) throw EDecompressionError(ZlibFailure);
  // The output limit is the smaller of MaxOut and what deflate could produce: 100 input bytes
  // allow at most 103200.
  std::int64_t Cap = std::min<std::int64_t>(MaxOut, DeflateMaxRatio * InBytes);
  // The growth step is the input size rounded up to a multiple of 256: 100 gives 256 and 300 gives
  // 512.
  std::int64_t Step = ((static_cast<std::int64_t>(InBytes) + 255) / 256) * 256;
  if (Step == 0) Step = 256;
  z_stream Z{};
  RaiseOnDecompressionError(inflateInit(&Z));
  // Releases zlib's state before raising, as a z_stream has no destructor to do it.
  auto Fail = [&Z]() {
    inflateEnd(&Z);
    throw EDecompressionError(ZlibFailure);
  };
  // Sized to at most Cap + 1, one byte over the limit, so that output of exactly Cap bytes can be
  // told from output that goes past it.
  Out.assign(static_cast<std::size_t>(std::min<std::int64_t>(OutEstimate > 0 ? OutEstimate : Step, Cap + 1)), 0);
  Z.next_in = static_cast<Bytef*>(const_cast<void*>(InBuf));
  Z.avail_in = static_cast<uInt>(InBytes);
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  int Code;
  // Z_BUF_ERROR here usually means the output block is full, which is cured by growing it; the
  // test below separates that from real failures.
  while ((Code = inflate(&Z, Z_FINISH)) != Z_STREAM_END) {
    // Damaged data, or input used up before the end of the zlib data.
    if ((Code < 0 && Code != Z_BUF_ERROR) || Code == Z_NEED_DICT || (Z.avail_in == 0 && Z.avail_out > 0)) Fail();
    std::size_t Used = Out.size() - Z.avail_out;
    if (static_cast<std::int64_t>(Used) > Cap) Fail();
    Out.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(Out.size()) + Step, Cap + 1)));
    Z.next_out = Out.data() + Used;
    Z.avail_out = static_cast<uInt>(Out.size() - Used);
  }
  // Repeats the limit check for data that ended in the same call that used the extra byte.
  if (static_cast<std::int64_t>(Z.total_out) > Cap) Fail();
  Out.resize(Z.total_out);
  RaiseOnDecompressionError(inflateEnd(&Z));
}

void DecompressToUserBuf(const void* InBuf, int InBytes, void* OutBuf, int BufSize) {
  if (InBytes < 0 || BufSize < 0) throw EDecompressionError(ZlibFailure);
  z_stream Z{};
  RaiseOnDecompressionError(inflateInit(&Z));
  Z.next_in = static_cast<Bytef*>(const_cast<void*>(InBuf));
  Z.avail_in = static_cast<uInt>(InBytes);
  Z.next_out = static_cast<Bytef*>(OutBuf);
  Z.avail_out = static_cast<uInt>(BufSize);
  int Code = inflate(&Z, Z_FINISH);
  // The state is released before Code is judged, so the raise below leaves nothing allocated.
  RaiseOnDecompressionError(inflateEnd(&Z));
  if (Code != Z_STREAM_END) throw EZlibError(sTargetBufferTooSmall);
}

// ---- Whole streams ----

void CompressStream(TStream* Stream) {
  Int64 Size = Stream->GetSize();
  // The size is stored as a signed 32-bit number, so 2147483647 bytes is the most that fits. The
  // check comes before the stream is touched.
  if (Size > std::numeric_limits<std::int32_t>::max())
    throw ECompressionError(u"error: a stream of 2 GiB or more cannot be stored with its size");
  TTempFile Temp;
  {
    TCompressionStream Z(clMax, Temp.File.get());
    Stream->SetPosition(0);
    std::vector<char> Chunk(ZlibBufferSize);
    for (Int64 Left = Size; Left > 0;) {
      int Piece = static_cast<int>(std::min<Int64>(Left, ZlibBufferSize));
      Stream->ReadBuffer(Chunk.data(), Piece);
      Z.Write(Chunk.data(), Piece);
      Left -= Piece;
    }
    // Called here, not left to the destructor, because the destructor swallows errors and the
    // stream would then be replaced by incomplete data.
    Z.Finish();
  }
  // From here the original bytes are gone; everything before this line only read them.
  Stream->SetSize(0);
  Stream->SetPosition(0);
  Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Size));
  Temp.File->SetPosition(0);
  Stream->CopyFrom(Temp.File.get(), Temp.File->GetSize());
}

namespace {

// Inflates exactly Size bytes from Z into Out; more or fewer raise.
void InflateExactly(TDecompressionStream& Z, TStream* Out, Int64 Size) {
  std::vector<char> Chunk(ZlibBufferSize);
  for (Int64 Left = Size; Left > 0;) {
    int Piece = static_cast<int>(std::min<Int64>(Left, ZlibBufferSize));
    int Got = Z.Read(Chunk.data(), Piece);
    if (Got < Piece) throw EDecompressionError(ZlibFailure);  // fewer than S bytes
    Out->WriteBuffer(Chunk.data(), Got);
    Left -= Got;
  }
  // Exactly S: the zlib data must end here. A bomb stops one byte past S.
  char Extra;
  // Asking for one more byte also drives inflate through the checksum that ends the zlib data,
  // which the last full read may not have reached.
  if (Z.Read(&Extra, 1) != 0 || !Z.GetEndOfData()) throw EDecompressionError(ZlibFailure);
}

// Inflates the zlib data In[0..InLeft) into Out, emptied first, which is
// sized once for the Size bytes it is to hold; the data must end exactly
// at Size bytes (a bomb stops one byte past them). Raises
// EDecompressionError otherwise, Out then holding some of the bytes.
void InflateIntoMemory(const Bytef* In, Int64 InLeft, plat::TMemoryStream* Out, Int64 Size) {
  z_stream Z{};
  RaiseOnDecompressionError(inflateInit(&Z));
  try {
    Out->SetSize(0);
    Out->SetPosition(0);
    Out->SetCapacity(Size);
    // The stream grows a piece at a time as the data come: memory is taken
    // for what inflates, not for what is claimed.
    constexpr Int64 Piece = Int64{1} << 18;
    Int64 Given = 0;
    unsigned char Extra;
    bool Ended = false;
    for (;;) {
      if (Z.avail_in == 0 && InLeft > 0) {
        Z.next_in = const_cast<Bytef*>(In);
        // avail_in is 32 bits wide, so longer input is handed over in pieces, with In and InLeft
        // tracking what has not been given yet.
        Z.avail_in = static_cast<uInt>(std::min<Int64>(InLeft, std::numeric_limits<uInt>::max()));
        In += Z.avail_in;
        InLeft -= Z.avail_in;
      }
      if (Z.avail_out == 0 && Given < Size) {
        // Output room is given in steps of 256 KiB: a size of 600000 is given as 262144, 262144
        // and 75712.
        Int64 N = std::min(Piece, Size - Given);
        Out->SetSize(Given + N);  // within the capacity: the memory stays where it is
        Z.next_out = static_cast<Bytef*>(Out->GetMemory()) + Given;
        Z.avail_out = static_cast<uInt>(N);
        Given += N;
      } else if (Z.avail_out == 0) {
        // Past the S bytes the output goes to one spare byte: a bomb fills it.
        Z.next_out = &Extra;
        Z.avail_out = 1;
      }
      int Code = inflate(&Z, Z_NO_FLUSH);
      // Checked before the code, because data one byte too long may report their end in the same
      // call.
      if (static_cast<Int64>(Z.total_out) > Size) break;
      if (Code == Z_STREAM_END) {
        Ended = static_cast<Int64>(Z.total_out) == Size;
        break;
      }
      if (Code == Z_NEED_DICT || (Code < 0 && Code != Z_BUF_ERROR)) break;
      // Z_BUF_ERROR alone only means that no progress was possible and more input or room may
      // help; with no input left to give, nothing can.
      if (Code == Z_BUF_ERROR && Z.avail_in == 0 && InLeft == 0) break;  // cut short
    }
    if (!Ended) throw EDecompressionError(ZlibFailure);
  } catch (...) {
    inflateEnd(&Z);
    throw;
  }
  inflateEnd(&Z);
  Out->SetPosition(0);
}

// A stream in memory inflates in place: its packed bytes are set aside and
// come back when the data fail.
void DecompressMemoryStream(plat::TMemoryStream* Stream, Int64 Size) {
  plat::TMemoryStream Packed;
  Packed.SetCapacity(Stream->GetSize());
  Stream->SetPosition(0);
  Packed.CopyFrom(Stream, Stream->GetSize());
  try {
    // The first 4 bytes are the stored size, so the zlib data start after them.
    InflateIntoMemory(static_cast<const Bytef*>(Packed.GetMemory()) + 4, Packed.GetSize() - 4, Stream, Size);
  } catch (...) {
    // Stream may already hold part of the output, so it is emptied before the packed bytes, size
    // included, are written back.
    Stream->Clear();
    Packed.SaveToStream(Stream);
    throw;
  }
}

void CheckDeclaredSize(std::int32_t Size, Int64 Packed, std::int64_t MaxSize) {
  if (!DeclaredSizeHolds(Size, Packed, MaxSize)) throw EDecompressionError(ZlibFailure);
}

}  // namespace

void DecompressStream(TStream* Stream, std::int64_t MaxSize) {
  Stream->SetPosition(0);
  std::int32_t Size = Stream->ReadValue<std::int32_t>();
  // Runs before anything is allocated or replaced, so a refused size leaves the contents as they
  // were.
  CheckDeclaredSize(Size, Stream->GetSize() - 4, MaxSize);
  if (auto* Memory = dynamic_cast<plat::TMemoryStream*>(Stream)) {
    DecompressMemoryStream(Memory, Size);
    return;
  }
  // Other streams unpack through a temporary file.
  TTempFile Temp;
  {
    TDecompressionStream Z(Stream);
    // The enclosing block ends the reader before Stream is emptied, since its destructor moves
    // Stream's position. If inflating raises, Stream has only been read.
    InflateExactly(Z, Temp.File.get(), Size);
  }
  Stream->SetSize(0);
  Stream->SetPosition(0);
  Temp.File->SetPosition(0);
  if (Size > 0) Stream->CopyFrom(Temp.File.get(), Size);
  Stream->SetPosition(0);
}

bool DeclaredSizeHolds(std::int32_t Size, std::int64_t Packed, std::int64_t MaxSize) {
  // 10 packed bytes allow a size up to 10320. With no packed bytes only 0 passes here, and the
  // inflating that follows then fails for want of zlib data.
  return Size >= 0 && Size <= DeflateMaxRatio * Packed && Size <= MaxSize;
}

int InflateHead(const void* Data, std::int64_t Count, void* Out, int OutSize) {
  z_stream Z{};
  // The counts are tested before inflateInit, so this return has no zlib state to release.
  if (Count < 0 || OutSize < 0 || inflateInit(&Z) != Z_OK) return -1;
  Z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(Data));
  Z.avail_in = static_cast<uInt>(std::min<std::int64_t>(Count, std::numeric_limits<uInt>::max()));
  Z.next_out = static_cast<Bytef*>(Out);
  Z.avail_out = static_cast<uInt>(OutSize);
  const int Code = inflate(&Z, Z_SYNC_FLUSH);
  const int Got = OutSize - static_cast<int>(Z.avail_out);
  inflateEnd(&Z);
  // Damaged data give -1 even when some bytes were already written to Out, so Out means something
  // only up to a returned count of 0 or more.
  return Code == Z_OK || Code == Z_STREAM_END || (Code == Z_BUF_ERROR && Got > 0) ? Got : -1;
}

void DecompressBytes(const void* Data, std::int64_t Count, plat::TMemoryStream* Out, std::int64_t MaxSize) {
  if (Count < 4) throw plat::EReadError(u"Stream read error");
  const auto* B = static_cast<const unsigned char*>(Data);
  // Built from bytes, lowest first, so neither alignment nor the machine's byte order matters: 10
  // 27 00 00 in hex gives 10000. A top byte of 80 hex or more gives a negative size, which the
  // check below refuses.
  const auto Size = static_cast<std::int32_t>(std::uint32_t{B[0]} | std::uint32_t{B[1]} << 8 |
                                              std::uint32_t{B[2]} << 16 | std::uint32_t{B[3]} << 24);
  CheckDeclaredSize(Size, Count - 4, MaxSize);
  InflateIntoMemory(static_cast<const Bytef*>(Data) + 4, Count - 4, Out, Size);
}

// ---- TInflatingReader ----

TInflatingReader::TInflatingReader(const void* Packed, std::int64_t Count, std::int64_t Size, int Window)
    : FPacked(static_cast<const unsigned char*>(Packed)), FCount(std::max<std::int64_t>(Count, 0)), FSize(Size) {
  if (Size < 0) throw EDecompressionError(ZlibFailure);
  // At least 4096 bytes, whatever the caller asks; a window of 0 could not grow by doubling in
  // Bytes.
  FWindow.resize(static_cast<std::size_t>(std::max(Window, 4096)));
  RaiseOnDecompressionError(inflateInit(&FZ));
  Restart();
}

TInflatingReader::~TInflatingReader() { inflateEnd(&FZ); }

void TInflatingReader::Fail() { throw EDecompressionError(ZlibFailure); }

void TInflatingReader::Restart() {
  RaiseOnDecompressionError(inflateReset(&FZ));
  FZ.next_in = const_cast<Bytef*>(FPacked);
  FZ.avail_in = static_cast<uInt>(std::min<std::int64_t>(FCount, std::numeric_limits<uInt>::max()));
  // With all three at 0 the window counts as empty, although its memory is kept for reuse.
  FStart = FHave = FDone = 0;
  FEnded = false;
}

void TInflatingReader::FeedInput() {
  // Input beyond 4 GiB comes in pieces.
  if (FZ.avail_in > 0) return;
  // The distance from next_in to the start tells how much was consumed. With 5368709120 packed
  // bytes, the first piece is 4294967295 and the second 1073741825. At the end of the input
  // avail_in stays 0.
  const std::int64_t Used = reinterpret_cast<const unsigned char*>(FZ.next_in) - FPacked;
  FZ.avail_in = static_cast<uInt>(std::min<std::int64_t>(FCount - Used, std::numeric_limits<uInt>::max()));
}

void TInflatingReader::Fill(std::int64_t Upto) {
  // The room left in the window or the distance to the target, whichever is smaller. With a window
  // of 262144, FHave 1000, FDone 5000 and a target of 20000, that is min(261144, 15000) = 15000.
  const std::int64_t Want =
      std::min<std::int64_t>(static_cast<std::int64_t>(FWindow.size()) - FHave, std::min(Upto, FSize) - FDone);
  if (Want <= 0) return;
  if (FEnded) Fail();  // fewer than Size bytes
  FZ.next_out = FWindow.data() + FHave;
  FZ.avail_out = static_cast<uInt>(Want);
  while (FZ.avail_out > 0) {
    FeedInput();
    const int Code = inflate(&FZ, Z_NO_FLUSH);
    if (Code == Z_STREAM_END) {
      FEnded = true;
      break;
    }
    // Damaged, a dictionary asked for, or cut short (no progress).
    if (Code != Z_OK) Fail();
  }
  const std::int64_t Got = Want - FZ.avail_out;
  // Both counts grow together, which keeps FDone equal to FStart + FHave.
  FHave += Got;
  FDone += Got;
  if (Got < Want) Fail();  // ended before Size bytes
}

const unsigned char* TInflatingReader::Bytes(std::int64_t At, std::int64_t N) {
  // Written as FSize - N, since At + N could overflow for huge arguments.
  if (At < 0 || N < 0 || At > FSize - N) Fail();
  if (At < FStart) Restart();
  // The whole range is already in the window, so nothing is inflated and nothing moves.
  if (At + N <= FDone) return FWindow.data() + (At - FStart);
  if (At >= FDone) {
    // Bytes passed over are inflated and dropped.
    while (FDone < At) {
      FStart = FDone;
      FHave = 0;
      // Stops exactly at At, never beyond, so the window that follows can begin there.
      Fill(At);
    }
    FStart = At;
    FHave = 0;
  } else {
    // The bytes from At on that are at hand move to the window's front.
    const std::int64_t Kept = FDone - At;
    // With FStart 100, FDone 300 and At 250, the 50 bytes at window offset 150 move to the front.
    // The ranges can overlap, hence memmove.
    std::memmove(FWindow.data(), FWindow.data() + (At - FStart), static_cast<std::size_t>(Kept));
    FStart = At;
    FHave = Kept;
  }
  // A record longer than the window grows it as its bytes come: memory is
  // taken for what inflates, not for what a record claims.
  for (;;) {
    Fill(FSize);
    if (FHave >= N) break;
    // Getting here means the window is full, because a Fill that reached the end of the data would
    // have satisfied N. A window of 4096 and a record of 10000 grow to 8192, then 10000.
    FWindow.resize(static_cast<std::size_t>(std::min<std::int64_t>(N, 2 * static_cast<std::int64_t>(FWindow.size()))));
  }
  return FWindow.data();
}

void TInflatingReader::Finish() {
  // What the reader left is inflated and dropped.
  while (FDone < FSize) {
    FStart = FDone;
    FHave = 0;
    Fill(FSize);
  }
  // Marks the window empty at the end, so a later Bytes call for an earlier offset starts over
  // through Restart.
  FStart = FDone;
  FHave = 0;
  if (FEnded) return;
  // Exactly Size: the data end here. A bomb fills the spare byte.
  unsigned char Extra;
  FZ.next_out = &Extra;
  FZ.avail_out = 1;
  for (;;) {
    FeedInput();
    const int Code = inflate(&FZ, Z_NO_FLUSH);
    // Tested before the end code, because the surplus byte and the end of the data can come from
    // the same call.
    if (FZ.avail_out == 0) Fail();
    if (Code == Z_STREAM_END) break;
    if (Code != Z_OK) Fail();
  }
  FEnded = true;
}

// Runs the whole inflation through a throwaway reader, in window-sized memory. False can also mean
// that memory ran out, not only that the data are bad.
bool TInflatingReader::Sound(const void* Packed, std::int64_t Count, std::int64_t Size) {
  try {
    TInflatingReader R(Packed, Count, Size);
    R.Finish();
    return true;
  } catch (const EZlibError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace velt
