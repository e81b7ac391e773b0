/*
 * Carries compound files between memory, disk and outside tools for the OLE tests. The usual path
 * is to build a MemStorage, fill it with PutStream, commit it, take its Bytes, open them as a
 * second storage with OpenBytes and compare what GetStream returns. The shell helpers tell whether
 * an outside tool is there, so a test can skip itself.
 */
#pragma once
// Helpers of the OLE tests: temporary files, outside tools, storages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ole/Ole.h"

namespace oletest {

// The process id keeps parallel runs apart, while the same stem gives the same path again within
// one process.
inline std::string TempName(const std::string& stem) {
  return "/tmp/velt_ole_" + std::to_string(getpid()) + "_" + stem;
}

inline void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::string& name) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs a shell command; answers its standard output, and whether it ran.
inline bool RunShell(const std::string& cmd, std::string& out) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A command that starts but exits with a non-zero status also counts as failed; the Have helpers
  // rest on this.
  return pclose(p) == 0;
}

inline bool HaveOlefile() {
  std::string out;
  return RunShell("/usr/bin/python3 -c 'import olefile' 2>/dev/null", out);
}

inline bool HaveGsf() {
  std::string out;
  return RunShell("command -v gsf >/dev/null 2>&1", out);
}

// The bytes of a global memory block.
inline std::vector<std::uint8_t> BlockBytes(plat::HGLOBAL h) {
  // GlobalSize is the size of the allocation, which may exceed the bytes in use.
  std::vector<std::uint8_t> r(plat::GlobalSize(h));
  if (!r.empty()) {
    std::memcpy(r.data(), plat::GlobalLock(h), r.size());
    plat::GlobalUnlock(h);
  }
  return r;
}

// A new root storage on its own lock bytes.
struct MemStorage {
  // Declared before the storage, so it is destroyed after it: members go in reverse order.
  plat::TInterfaceRef<plat::ILockBytes> lockBytes;
  plat::TInterfaceRef<plat::IStorage> storage;
  MemStorage() {
    plat::ILockBytes* lb = nullptr;
    EXPECT_EQ(plat::CreateILockBytesOnHGlobal(nullptr, plat::TRUE_, &lb), plat::S_OK);
    lockBytes = plat::TakeRef(lb);
    plat::IStorage* stg = nullptr;
    EXPECT_EQ(plat::StgCreateDocfileOnILockBytes(lb, 0x1012, 0, &stg), plat::S_OK);
    storage = plat::TakeRef(stg);
  }
  std::vector<std::uint8_t> Bytes() {
    plat::HGLOBAL h = nullptr;
    // The handle still belongs to the lock bytes, so it is copied from and not freed.
    plat::GetHGlobalFromILockBytes(lockBytes.Get(), &h);
    return BlockBytes(h);
  }
};

// Opens a root storage over bytes (nil and the result on failure); with
// `keepLocked` the block stays locked while it opens.
inline plat::HRESULT OpenBytes(const std::vector<std::uint8_t>& bytes, plat::TInterfaceRef<plat::IStorage>& out,
                               plat::HGLOBAL* block = nullptr, bool keepLocked = false) {
  plat::HGLOBAL h = plat::GlobalAlloc(plat::GMEM_MOVEABLE, bytes.size());
  if (block) *block = h;
  if (!bytes.empty()) std::memcpy(plat::GlobalLock(h), bytes.data(), bytes.size());
  if (!keepLocked) plat::GlobalUnlock(h);
  plat::ILockBytes* lb = nullptr;
  // TRUE_ hands the block to the lock bytes, so a caller that receives it through `block` may read
  // or write it but must not free it.
  plat::CreateILockBytesOnHGlobal(h, plat::TRUE_, &lb);
  auto lbRef = plat::TakeRef(lb);
  plat::IStorage* stg = nullptr;
  plat::HRESULT hr = plat::StgOpenStorageOnILockBytes(lb, nullptr, 0x12, nullptr, 0, &stg);
  if (keepLocked) plat::GlobalUnlock(h);
  out = plat::TakeRef(stg);
  return hr;
}

inline void PutStream(plat::IStorage* stg, const char16_t* name, const std::string& bytes) {
  plat::IStream* s = nullptr;
  ASSERT_EQ(stg->CreateStream(name, 0x1012, 0, 0, &s), plat::S_OK);
  auto ref = plat::TakeRef(s);
  s->Write(bytes.data(), static_cast<plat::ULONG>(bytes.size()), nullptr);
}

inline std::string GetStream(plat::IStorage* stg, const char16_t* name) {
  plat::IStream* s = nullptr;
  // The marker text makes a missing stream differ from an empty one in a comparison.
  if (stg->OpenStream(name, nullptr, 0x10, 0, &s) != plat::S_OK) return "<missing>";
  auto ref = plat::TakeRef(s);
  // Reads at most 65536 bytes; a longer stream comes back cut, without an error.
  std::string r(1 << 16, '\0');
  plat::ULONG got = 0;
  s->Read(r.data(), static_cast<plat::ULONG>(r.size()), &got);
  r.resize(got);
  return r;
}

}  // namespace oletest
