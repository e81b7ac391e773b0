#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Streams.h"

using namespace plat;

namespace {

// A scratch directory removed with the fixture.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "classes_streams_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    Dir = buf.data();
  }
  void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }
  UnicodeString Path(const std::string& name) const { return Utf8ToUnicode(Dir + "/" + name); }
  std::string Dir;
};

std::vector<unsigned char> Bytes(TMemoryStream& m) {
  auto* p = static_cast<unsigned char*>(m.Memory());
  return std::vector<unsigned char>(p, p + m.GetSize());
}

}  // namespace

TEST(TMemoryStreamTest, ReadWriteSeekAndSize) {
  TMemoryStream m;
  EXPECT_EQ(m.Memory(), nullptr);
  EXPECT_EQ(m.Write("abcdef", 6), 6);
  EXPECT_EQ(m.GetPosition(), 6);
  EXPECT_EQ(m.GetSize(), 6);
  EXPECT_EQ(m.Seek(-2, soFromEnd), 4);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2);  // a short read at the end is no error
  EXPECT_STREQ(buf, "ef");
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.Seek(-3, soFromCurrent);
  EXPECT_EQ(m.GetPosition(), 3);
  m.SetPosition(1);
  EXPECT_EQ(m.Write("XY", 2), 2);
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 6), "aXYdef");
  EXPECT_EQ(m.Read(buf, -1), 0);
}

TEST(TMemoryStreamTest, CapacityGrowsInBlocksOf8KAndNewBytesAreZero) {
  TMemoryStream m;
  m.Write("x", 1);
  EXPECT_EQ(m.GetCapacity(), 8192);
  m.SetSize(8193);
  EXPECT_EQ(m.GetCapacity(), 16384);
  auto bytes = Bytes(m);
  EXPECT_EQ(bytes[0], 'x');
  for (std::size_t i = 1; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

  // Shrinking then growing again shows zeros, not the old content.
  m.SetPosition(0);
  std::vector<unsigned char> ones(100, 1);
  m.WriteBuffer(ones.data(), 100);
  m.SetSize(10);
  m.SetSize(100);
  bytes = Bytes(m);
  EXPECT_EQ(bytes[9], 1);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[99], 0);

  // A position beyond the end: writing fills the gap with zeros.
  TMemoryStream gap;
  gap.Write("ab", 2);
  gap.SetPosition(6);
  gap.Write("z", 1);
  EXPECT_EQ(Bytes(gap), (std::vector<unsigned char>{'a', 'b', 0, 0, 0, 0, 'z'}));
  // SetSize below the position moves the position to the new end.
  gap.SetSize(3);
  EXPECT_EQ(gap.GetPosition(), 3);
  gap.Clear();
  EXPECT_EQ(gap.GetSize(), 0);
  EXPECT_EQ(gap.Memory(), nullptr);
}

TEST(TMemoryStreamTest, WritingPieceByPieceMovesTheBytesRarely) {
  // 64 MB in 128 KB pieces: the room grows by half again each time, so it
  // changes a few dozen times rather than with every piece.
  TMemoryStream m;
  std::vector<unsigned char> piece(128 * 1024);
  int changes = 0;
  Int64 capacity = 0;
  for (int i = 0; i < 512; ++i) {
    std::fill(piece.begin(), piece.end(), static_cast<unsigned char>(i));
    m.WriteBuffer(piece.data(), static_cast<Int64>(piece.size()));
    if (m.GetCapacity() != capacity) ++changes, capacity = m.GetCapacity();
  }
  EXPECT_LE(changes, 40);
  ASSERT_EQ(m.GetSize(), Int64{512} * 128 * 1024);
  auto* bytes = static_cast<unsigned char*>(m.Memory());
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(bytes[Int64{i} * 128 * 1024], static_cast<unsigned char>(i)) << i;
    ASSERT_EQ(bytes[Int64{i + 1} * 128 * 1024 - 1], static_cast<unsigned char>(i)) << i;
  }
  // Growing by SetSize step by step is no slower.
  TMemoryStream sized;
  changes = 0;
  capacity = 0;
  for (Int64 n = 4096; n <= Int64{32} << 20; n += 4096) {
    sized.SetSize(n);
    if (sized.GetCapacity() != capacity) ++changes, capacity = sized.GetCapacity();
  }
  EXPECT_LE(changes, 40);

  // Room set aside up front: the bytes never move while the stream fills it.
  TMemoryStream reserved;
  reserved.SetCapacity(1 << 20);
  void* start = reserved.Memory();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(reserved.GetSize(), 0);
  for (int i = 0; i < 8; ++i) {
    std::fill(piece.begin(), piece.end(), static_cast<unsigned char>(i + 1));
    reserved.WriteBuffer(piece.data(), static_cast<Int64>(piece.size()));
  }
  EXPECT_EQ(reserved.Memory(), start);
  EXPECT_EQ(reserved.GetCapacity(), 1 << 20);
  // Less room than the bytes held keeps them all.
  reserved.SetCapacity(10);
  ASSERT_EQ(reserved.GetSize(), 1 << 20);
  EXPECT_GE(reserved.GetCapacity(), reserved.GetSize());
  bytes = static_cast<unsigned char*>(reserved.Memory());
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[(1 << 20) - 1], 8);
  EXPECT_THROW(reserved.SetCapacity(Int64{1} << 50), EStreamError);
  EXPECT_EQ(reserved.GetSize(), 1 << 20);
}

TEST(TMemoryStreamTest, BytesSurviveMovesBetweenSmallAndLargeBlocks) {
  // Large streams keep their bytes in a block of their own: a stream that
  // grows into one, shrinks out of it and grows again keeps every byte.
  TMemoryStream m;
  auto Pattern = [](Int64 i) { return static_cast<unsigned char>((i * 131) >> 7); };
  std::vector<unsigned char> piece(1 << 20);
  for (Int64 at = 0; at < (Int64{48} << 20); at += Int64(piece.size())) {
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = Pattern(at + Int64(i));
    m.WriteBuffer(piece.data(), Int64(piece.size()));
  }
  auto Holds = [&](Int64 size) {
    const auto* bytes = static_cast<const unsigned char*>(m.Memory());
    for (Int64 i = 0; i < size; i += 4093)
      if (bytes[i] != Pattern(i)) return false;
    return bytes[size - 1] == Pattern(size - 1);
  };
  ASSERT_TRUE(Holds(Int64{48} << 20));
  m.SetSize(Int64{3} << 20);
  m.SetCapacity(Int64{3} << 20);  // back into a small block
  EXPECT_LT(m.GetCapacity(), Int64{8} << 20);
  ASSERT_TRUE(Holds(Int64{3} << 20));
  m.SetCapacity(Int64{20} << 20);  // and out again
  EXPECT_GE(m.GetCapacity(), Int64{20} << 20);
  ASSERT_TRUE(Holds(Int64{3} << 20));
  m.SetSize(Int64{30} << 20);
  const auto* bytes = static_cast<const unsigned char*>(m.Memory());
  EXPECT_EQ(bytes[(Int64{30} << 20) - 1], 0) << "new bytes read as zero";
  ASSERT_TRUE(Holds(Int64{3} << 20));
  m.Clear();
  EXPECT_EQ(m.GetCapacity(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

// The system refusing memory (a process limit on its address space): the
// growth raises and the stream keeps its bytes, whether its block is a
// mapping of its own (exactly 8 MB) or on the heap; it grows again once
// the memory is there.
TEST(TMemoryStreamTest, ARefusedGrowthRaisesAndKeepsTheBytes) {
#if defined(VELT_SANITIZED) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's own mappings need the address space the limit takes away";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "the sanitizer's own mappings need the address space the limit takes away";
#endif
#endif
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    auto Pattern = [](Int64 i) { return static_cast<unsigned char>((i * 131) >> 7); };
    auto Fill = [&](TMemoryStream& m, Int64 size) {
      std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
      for (Int64 i = 0; i < size; ++i) bytes[static_cast<std::size_t>(i)] = Pattern(i);
      m.WriteBuffer(bytes.data(), size);
    };
    auto Holds = [&](TMemoryStream& m, Int64 size) {
      if (m.GetSize() != size) return false;
      const auto* b = static_cast<const unsigned char*>(m.Memory());
      for (Int64 i = 0; i < size; ++i)
        if (b[i] != Pattern(i)) return false;
      return true;
    };
    TMemoryStream mapped, heap;
    Fill(mapped, Int64{8} << 20);
    Fill(heap, Int64{3} << 20);
    // The address space now used, and 64 MB more.
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    if (pages <= 0) ::_exit(2);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{64} << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    int failures = 0;
    for (TMemoryStream* m : {&mapped, &heap}) {
      const Int64 size = m->GetSize();
      for (Int64 wanted : {Int64{1} << 30, Int64{2} << 30}) {
        bool raised = false;
        try {
          m->SetSize(wanted);
        } catch (const EStreamError&) {
          raised = true;
        }
        failures += !raised;
        failures += !Holds(*m, size);
        raised = false;
        try {
          m->SetPosition(size);
          std::vector<unsigned char> big(16);
          m->SetPosition(wanted);
          m->WriteBuffer(big.data(), 16);
        } catch (const EStreamError&) {
          raised = true;
        }
        failures += !raised;
        m->SetSize(size);
        failures += !Holds(*m, size);
      }
      // Growth within the limit still works and keeps the bytes.
      m->SetSize(size + (Int64{16} << 20));
      m->SetSize(size);
      failures += !Holds(*m, size);
    }
    ::_exit(failures == 0 ? 0 : 10 + std::min(failures, 100));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(Child, &status, 0), Child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + failures, or 2/3 when the limit could not be set";
}

// Many large streams at once, each of its own size around the 8 MB mark,
// written, resized and read back: no stream sees another's bytes.
TEST(TMemoryStreamTest, ManyLargeStreamsKeepTheirOwnBytes) {
  std::vector<std::unique_ptr<TMemoryStream>> streams;
  const Int64 sizes[] = {(Int64{8} << 20) - 1, Int64{8} << 20, (Int64{8} << 20) + 1, Int64{10} << 20, 4096};
  for (int i = 0; i < 20; ++i) {
    auto m = std::make_unique<TMemoryStream>();
    const Int64 size = sizes[i % 5];
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size), static_cast<unsigned char>(i + 1));
    m->WriteBuffer(bytes.data(), size);
    streams.push_back(std::move(m));
  }
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 20; ++i) {
      TMemoryStream& m = *streams[static_cast<std::size_t>(i)];
      const Int64 size = sizes[i % 5];
      // Across the mark and back: the first bytes stay.
      m.SetSize(round == 0 ? size + (Int64{7} << 20) : 100);
      m.SetCapacity(m.GetSize());
      m.SetSize(std::min<Int64>(size, m.GetSize()));
    }
  for (int i = 0; i < 20; ++i) {
    TMemoryStream& m = *streams[static_cast<std::size_t>(i)];
    ASSERT_EQ(m.GetSize(), std::min<Int64>(sizes[i % 5], 100));
    const auto* b = static_cast<const unsigned char*>(m.Memory());
    for (Int64 at = 0; at < m.GetSize(); ++at) ASSERT_EQ(b[at], i + 1) << "stream " << i << " byte " << at;
  }
}

// Room made in place and then filled gives the stream a Write of the same
// bytes would: at the end, over held bytes, past the end with a gap of
// zeros, across the 8 KB blocks and into a block of its own. Refused room
// leaves the stream as it was.
TEST(TMemoryStreamTest, WriteSpaceFilledInPlaceEqualsAWrite) {
  struct TCase {
    const char* What;
    Int64 Held, Position, Count;
  };
  const TCase Cases[] = {
      {"at the end", 10, 10, 5},         {"over held bytes", 10, 2, 5},
      {"past the end", 10, 7, 9},        {"after a gap", 10, 30, 4},
      {"nothing", 10, 4, 0},             {"into an empty stream", 0, 0, 3},
      {"across 8 KB blocks", 8190, 8100, 300}, {"into a large block", 100, 50, Int64{9} << 20},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TMemoryStream Space, Written;
    std::vector<unsigned char> Held(static_cast<std::size_t>(C.Held)), Fill(static_cast<std::size_t>(C.Count));
    for (std::size_t I = 0; I < Held.size(); ++I) Held[I] = static_cast<unsigned char>(I * 7 + 1);
    for (std::size_t I = 0; I < Fill.size(); ++I) Fill[I] = static_cast<unsigned char>(I * 13 + 5);
    for (TMemoryStream* M : {&Space, &Written}) {
      M->WriteBuffer(Held.data(), C.Held);
      M->SetPosition(C.Position);
    }
    unsigned char* At = Space.WriteSpace(C.Count);
    if (C.Count > 0) std::memcpy(At, Fill.data(), Fill.size());
    Written.WriteBuffer(Fill.data(), C.Count);
    EXPECT_EQ(Space.GetPosition(), Written.GetPosition());
    EXPECT_TRUE(Bytes(Space) == Bytes(Written));
  }
  TMemoryStream M;
  M.WriteBuffer("abc", 3);
  EXPECT_THROW(M.WriteSpace(-1), EWriteError);
  M.SetPosition(std::numeric_limits<Int64>::max() - 2);
  EXPECT_THROW(M.WriteSpace(4), EWriteError);
  M.Seek(-10, soFromBeginning);
  EXPECT_THROW(M.WriteSpace(1), EWriteError);
  EXPECT_EQ(M.GetSize(), 3);
  EXPECT_EQ(std::string(static_cast<char*>(M.Memory()), 3), "abc");
}

TEST(TMemoryStreamTest, BadPositionsAndSizesFailCleanly) {
  TMemoryStream m;
  m.Write("abc", 3);
  m.Seek(-10, soFromCurrent);  // allowed, but nothing can be read or written there
  char c;
  EXPECT_EQ(m.Read(&c, 1), 0);
  EXPECT_EQ(m.Write("q", 1), 0);
  EXPECT_THROW(m.ReadBuffer(&c, 1), EReadError);
  EXPECT_THROW(m.WriteBuffer("q", 1), EWriteError);
  EXPECT_THROW(m.SetSize(-1), EStreamError);
  m.SetPosition(std::numeric_limits<Int64>::max() - 2);
  EXPECT_THROW(m.WriteBuffer("qqqq", 4), EWriteError);  // would overflow the position
  m.SetPosition(Int64{1} << 60);
  EXPECT_THROW(m.WriteBuffer("q", 1), EStreamError);  // cannot allocate that much
  EXPECT_EQ(m.GetSize(), 3);
  EXPECT_EQ(m.Seek(1, static_cast<TSeekOrigin>(7)), -1);
}

TEST(TStreamTest, ReadBufferAndWriteBufferRaiseOnShortTransfers) {
  TMemoryStream m;
  m.Write("abc", 3);
  m.SetPosition(0);
  char buf[4];
  try {
    m.ReadBuffer(buf, 4);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  m.SetPosition(0);
  m.ReadBuffer(buf, 0);
  m.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(TStreamTest, ValuesAreLittleEndian) {
  TMemoryStream m;
  m.WriteValue<std::int32_t>(0x01020304);
  m.WriteValue<std::uint16_t>(0xBEEF);
  m.WriteValue<double>(1.5);
  m.WriteValue<std::uint8_t>(7);
  auto bytes = Bytes(m);
  ASSERT_EQ(bytes.size(), 4u + 2 + 8 + 1);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 6),
            (std::vector<unsigned char>{4, 3, 2, 1, 0xEF, 0xBE}));
  // 1.5 = 0x3FF8000000000000
  EXPECT_EQ(bytes[12], 0xF8);
  EXPECT_EQ(bytes[13], 0x3F);
  m.SetPosition(0);
  EXPECT_EQ(m.ReadValue<std::int32_t>(), 0x01020304);
  EXPECT_EQ(m.ReadValue<std::uint16_t>(), 0xBEEF);
  EXPECT_EQ(m.ReadValue<double>(), 1.5);
  EXPECT_EQ(m.ReadValue<std::uint8_t>(), 7);
  EXPECT_THROW(m.ReadValue<std::int32_t>(), EReadError);
}

TEST(TStreamTest, CopyFromCountOrWholeStream) {
  TMemoryStream src;
  std::vector<unsigned char> data(100000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  src.WriteBuffer(data.data(), static_cast<Int64>(data.size()));

  TMemoryStream all;
  EXPECT_EQ(all.CopyFrom(&src, 0), 100000);  // 0 = everything, from the start
  EXPECT_EQ(Bytes(all), data);

  TMemoryStream part;
  src.SetPosition(10);
  EXPECT_EQ(part.CopyFrom(&src, 5), 5);
  EXPECT_EQ(Bytes(part), std::vector<unsigned char>(data.begin() + 10, data.begin() + 15));
  src.SetPosition(99998);
  EXPECT_THROW(part.CopyFrom(&src, 5), EReadError);
}

TEST_F(TempDirTest, FileStreamCreateWriteReopenRead) {
  UnicodeString name = Path("数据.bin");
  {
    TFileStream f(name, fmCreate | fmShareExclusive);
    f.WriteValue<std::int32_t>(42);
    f.WriteBuffer("hello", 5);
    EXPECT_EQ(f.GetSize(), 9);
    EXPECT_EQ(f.FileName(), name);
  }
  {
    TFileStream f(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(f.GetSize(), 9);
    EXPECT_EQ(f.ReadValue<std::int32_t>(), 42);
    char buf[10] = {};
    EXPECT_EQ(f.Read(buf, 10), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);  // opened for reading only
  }
  {
    TFileStream f(name, fmOpenReadWrite);
    f.Seek(0, soFromEnd);
    f.WriteBuffer("!", 1);
    f.SetSize(4);
    EXPECT_EQ(f.GetSize(), 4);
    EXPECT_EQ(f.GetPosition(), 4);
  }
  {
    TFileStream f(name, fmCreate);  // empties the file
    EXPECT_EQ(f.GetSize(), 0);
  }
}

TEST_F(TempDirTest, FileStreamErrorsNameTheFile) {
  UnicodeString missing = Path("missing.dat");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + missing + u"\". ", 0), 0u) << UnicodeToUtf8(e.Message());
    EXPECT_GT(e.Message().size(), missing.size() + 20);  // a reason follows
  }
  UnicodeString bad = Path("no/such/dir/file.dat");
  try {
    TFileStream f(bad, fmCreate);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().rfind(u"Cannot create file \"" + bad + u"\". ", 0), 0u);
  }
  EXPECT_THROW(TFileStream(Utf8ToUnicode(Dir), fmOpenRead), EFOpenError);  // a directory
  EXPECT_THROW(TFileStream(u"", fmOpenRead), EFOpenError);
  // Both are stream errors.
  EXPECT_THROW(TFileStream(missing, fmOpenReadWrite), EStreamError);
}

TEST_F(TempDirTest, MemoryStreamFileRoundTrip) {
  TMemoryStream m;
  m.WriteBuffer("\x00\x01\x02\xff", 4);
  m.SaveToFile(Path("m.bin"));
  TMemoryStream back;
  back.Write("old content", 11);
  back.LoadFromFile(Path("m.bin"));
  EXPECT_EQ(Bytes(back), (std::vector<unsigned char>{0, 1, 2, 0xff}));
  EXPECT_EQ(back.GetPosition(), 0);
  EXPECT_THROW(back.LoadFromFile(Path("none")), EFOpenError);
  EXPECT_EQ(back.GetSize(), 4);  // unchanged by the failed load
}

TEST(TStringStreamTest, TextInItsEncoding) {
  TStringStream utf8(U("价格 ok"), TEncoding::UTF8);
  EXPECT_EQ(utf8.GetSize(), 9);
  EXPECT_EQ(utf8.GetPosition(), 0);
  EXPECT_EQ(utf8.DataString(), U("价格 ok"));
  EXPECT_EQ(utf8.ReadString(6), U("价格"));
  EXPECT_EQ(utf8.ReadString(100), u" ok");  // clamped to what is left
  EXPECT_EQ(utf8.ReadString(1), u"");
  utf8.WriteString(u"!");
  EXPECT_EQ(utf8.DataString(), U("价格 ok!"));

  TStringStream ansi(U("价格"));  // ANSI by default: two bytes per Chinese character
  EXPECT_EQ(ansi.GetSize(), 4);
  EXPECT_EQ(ansi.DataString(), U("价格"));
  TStringStream raw(AnsiString("\xBC\xDB"));
  EXPECT_EQ(raw.DataString(), U("价"));

  TStringStream wide(u"ab", TEncoding::Unicode);
  EXPECT_EQ(wide.GetSize(), 4);
  EXPECT_EQ(std::string(static_cast<char*>(wide.Memory()), 4), std::string("a\0b\0", 4));
}
