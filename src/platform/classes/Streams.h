#pragma once
// Streams: TStream (the abstract byte stream with 64-bit positions),
// TMemoryStream, TFileStream and TStringStream.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/classes/Encoding.h"
#include "platform/classes/Object.h"
#include "platform/system/Types.h"

namespace plat {

enum TSeekOrigin : WORD { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

class TStream : public TObject {
 public:
  // Reads up to Count bytes into Buffer; returns the number read (0 at the
  // end of the stream, for Count <= 0 and on errors).
  virtual int Read(void* Buffer, int Count) = 0;
  // Writes up to Count bytes; returns the number written.
  virtual int Write(const void* Buffer, int Count) = 0;
  // Moves the position; returns the new position, or -1 when the stream
  // cannot move there.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  Int64 GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
  virtual Int64 GetSize();
  // Changes the size; the base stream cannot and does nothing.
  virtual void SetSize(Int64 NewSize);

  // Read or write exactly Count bytes, else EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* Buffer, Int64 Count);
  void WriteBuffer(const void* Buffer, Int64 Count);
  // Copies Count bytes from Source's position into this stream; Count 0
  // copies the whole of Source from its start. Returns the count copied.
  Int64 CopyFrom(TStream* Source, Int64 Count);

  // Little-endian values of trivially copyable types (integers, doubles,
  // packed records); raise EReadError/EWriteError on short transfers.
  template <class T>
  T ReadValue() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    ReadBuffer(&value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big && std::is_arithmetic_v<T>) SwapBytes(&value, sizeof(T));
    return value;
  }
  template <class T>
  void WriteValue(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    T copy = value;
    if constexpr (std::endian::native == std::endian::big && std::is_arithmetic_v<T>) SwapBytes(&copy, sizeof(T));
    WriteBuffer(&copy, sizeof(T));
  }

 private:
  static void SwapBytes(void* p, std::size_t n) {
    auto* b = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
  }
};

// A stream over a block of memory that it owns. The capacity grows in blocks
// of 8 KB; bytes between the old end and a new, larger size read as zero.
// A position beyond the end is allowed: writing there fills the gap with
// zeros; reading there gives nothing.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 GetSize() override { return FSize; }
  void SetSize(Int64 NewSize) override;

  // The stream's bytes (nil while the capacity is 0); valid until the next
  // change of size.
  void* Memory() const { return FMemory; }
  void* GetMemory() const { return FMemory; }
  Int64 GetCapacity() const { return FCapacity; }
  // Sets aside room for NewCapacity bytes (never less than the size), so
  // that a stream of known size is written without moving its bytes.
  void SetCapacity(Int64 NewCapacity);
  // Makes room for Count bytes at the position as writing them would (the
  // size grows; a gap before them reads as zeros), moves the position past
  // them and returns where they start. The caller fills all Count bytes
  // before the next change of size: a writer that knows its record's length
  // stores it in place, without a copy. Raises EWriteError for Count < 0 or a
  // position that cannot grow.
  unsigned char* WriteSpace(Int64 Count);

  void Clear();
  // Replaces the content by the whole of Stream (read from its start).
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const UnicodeString& FileName);
  // Writes the whole content into Stream at its position.
  void SaveToStream(TStream* Stream);
  void SaveToFile(const UnicodeString& FileName);

 protected:
  Int64 StoredSize() const { return FSize; }

 private:
  void Grow(Int64 Needed);

  unsigned char* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
  Int64 FCapacity = 0;
};

// File open modes: one access mode, or fmCreate, combined with a share mode.
// The share modes are accepted and ignored.
constexpr WORD fmCreate = 0xFF00;
constexpr WORD fmOpenRead = 0x0000;
constexpr WORD fmOpenWrite = 0x0001;
constexpr WORD fmOpenReadWrite = 0x0002;
constexpr WORD fmShareCompat = 0x0000;
constexpr WORD fmShareExclusive = 0x0010;
constexpr WORD fmShareDenyWrite = 0x0020;
constexpr WORD fmShareDenyRead = 0x0030;
constexpr WORD fmShareDenyNone = 0x0040;

// A stream over a file. fmCreate creates the file or empties an existing one
// and opens it for reading and writing. Failures raise EFCreateError
// "Cannot create file \"name\". reason" or EFOpenError "Cannot open file
// \"name\". reason". The name is UTF-16 and reaches the system as UTF-8.
class TFileStream : public TStream {
 public:
  TFileStream(const UnicodeString& FileName, WORD Mode);
  // Takes over Handle, a file already open for reading and writing; the
  // stream closes it.
  TFileStream(int Handle, const UnicodeString& FileName) : FFileName(FileName), FHandle(Handle) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  // Truncates or extends the file (EOSError on failure); the position moves
  // to the new end.
  void SetSize(Int64 NewSize) override;

  const UnicodeString& GetFileName() const { return FFileName; }
  const UnicodeString& FileName() const { return FFileName; }
  int GetHandle() const { return FHandle; }

 private:
  UnicodeString FFileName;
  int FHandle = -1;
};

// A memory stream holding text as bytes in one encoding (ANSI by default, or
// UTF-8, UTF-16), without byte order mark.
class TStringStream : public TMemoryStream {
 public:
  TStringStream() = default;
  explicit TStringStream(const UnicodeString& AString, TEncoding Encoding = TEncoding::Default);
  // Takes the bytes as they are, as ANSI text.
  explicit TStringStream(const AnsiString& Bytes);

  // The whole content decoded.
  UnicodeString DataString() const;
  UnicodeString GetDataString() const { return DataString(); }
  // Decodes up to Count bytes from the position and moves past them.
  UnicodeString ReadString(int Count);
  // Encodes the text and writes it at the position.
  void WriteString(const UnicodeString& AString);
  TEncoding GetEncoding() const { return FEncoding; }

 private:
  TEncoding FEncoding = TEncoding::Default;
};

}  // namespace plat
