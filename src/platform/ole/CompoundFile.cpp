// Compound-file bytes to and from the storage tree, through libgsf.

#include <gsf/gsf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "platform/ole/StorageTree.h"

namespace plat {

namespace {
// Set while this thread reads a compound file: the library's complaints
// about the file are counted there and make the read fail.
thread_local int* tComplaints = nullptr;
}  // namespace

void InitCompoundFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    // A warning of the library while it reads a file means the file is
    // damaged: the read answers STG_E_DOCFILECORRUPT. Elsewhere the warning
    // takes its usual way.
    for (const char* domain : {"libgsf", "libgsf:msole", "GLib-GObject", "GLib"})
      g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                        [](const gchar* d, GLogLevelFlags level, const gchar* text, gpointer) {
                          if (tComplaints)
                            ++*tComplaints;
                          else
                            g_log_default_handler(d, level, text, nullptr);
                        },
                        nullptr);
  });
}

namespace ole {

namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

void ClsidToBytes(const CLSID& c, std::uint8_t out[16]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(c.D1 >> (8 * i));
  out[4] = static_cast<std::uint8_t>(c.D2);
  out[5] = static_cast<std::uint8_t>(c.D2 >> 8);
  out[6] = static_cast<std::uint8_t>(c.D3);
  out[7] = static_cast<std::uint8_t>(c.D3 >> 8);
  std::memcpy(out + 8, c.D4.data(), 8);
}

CLSID BytesToClsid(const std::uint8_t in[16]) {
  CLSID c;
  c.D1 = in[0] | in[1] << 8 | in[2] << 16 | static_cast<DWORD>(in[3]) << 24;
  c.D2 = static_cast<WORD>(in[4] | in[5] << 8);
  c.D3 = static_cast<WORD>(in[6] | in[7] << 8);
  std::memcpy(c.D4.data(), in + 8, 8);
  return c;
}

// Frees a GObject at the end of a scope.
struct Unref {
  void* p;
  ~Unref() {
    if (p) g_object_unref(p);
  }
};

// A libgsf output that writes into a buffer of ours: the file it makes
// needs no copy out of the library's memory.
struct BytesOutput {
  GsfOutput base;
  StgBytes::Buffer* buffer;
};
struct BytesOutputClass {
  GsfOutputClass base;
};

gboolean BytesOutputWrite(GsfOutput* output, size_t count, const guint8* data) {
  auto& b = *reinterpret_cast<BytesOutput*>(output)->buffer;
  auto pos = static_cast<std::size_t>(output->cur_offset);
  if (pos > SIZE_MAX - count) return FALSE;
  std::size_t end = pos + count;
  try {
    if (end > b.size()) {
      std::size_t old = b.size();
      ResizeBytes(b, end);  // unset: written below, or the gap zeroed
      if (pos > old) std::memset(b.data() + old, 0, pos - old);
    }
  } catch (const std::exception&) {
    return FALSE;
  }
  if (count) std::memcpy(b.data() + pos, data, count);
  return TRUE;
}

// The position is kept by the base class; seeking past the end leaves a
// gap that the next write fills with zeros.
gboolean BytesOutputSeek(GsfOutput*, gsf_off_t, GSeekType) { return TRUE; }
gboolean BytesOutputClose(GsfOutput*) { return TRUE; }

GType BytesOutputType() {
  static const GType type = g_type_register_static_simple(
      GSF_OUTPUT_TYPE, "VeltStorageBytesOutput", sizeof(BytesOutputClass),
      [](gpointer klass, gpointer) {
        auto* c = static_cast<GsfOutputClass*>(klass);
        c->Write = BytesOutputWrite;
        c->Seek = BytesOutputSeek;
        c->Close = BytesOutputClose;
      },
      sizeof(BytesOutput), nullptr, GTypeFlags(0));
  return type;
}

bool WriteChildren(GsfOutfile* dir, const StgNode& node) {
  for (auto& c : node.children) {
    std::string name = UnicodeToUtf8(c->name);
    GsfOutput* child = gsf_outfile_new_child(dir, name.c_str(), c->isStorage);
    if (!child) return false;
    Unref guard{child};
    bool ok = true;
    if (c->isStorage) {
      std::uint8_t id[16];
      ClsidToBytes(c->clsid, id);
      gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child), id);
      ok = WriteChildren(GSF_OUTFILE(child), *c);
    } else if (!c->data.empty()) {
      ok = gsf_output_write(child, c->data.size(), c->data.data());
    }
    if (!gsf_output_close(child)) ok = false;
    if (!ok) return false;
  }
  return true;
}

struct ReadState {
  const std::uint8_t* file;
  std::size_t fileSize;
  std::shared_ptr<const StgBytes::Buffer> owner;  // holds `file`, or null
  int elements = 0;
};

// A stream's bytes: a run of the file's own buffer when the stream lies in
// one piece there, else a copy.
HRESULT ReadStreamBytes(GsfInput* child, std::size_t size, ReadState& st, StgBytes& out) {
  if (!size) return S_OK;
  if (st.owner) {
    const guint8* p = gsf_input_read(child, size, nullptr);
    if (!p) return STG_E_DOCFILECORRUPT;
    auto at = reinterpret_cast<std::uintptr_t>(p), start = reinterpret_cast<std::uintptr_t>(st.file);
    if (at >= start && at - start <= st.fileSize && size <= st.fileSize - (at - start)) {
      out.Share(st.owner, static_cast<std::size_t>(at - start), size);
      return S_OK;
    }
    out.Write(0, p, size);  // gathered from several runs by the library
    return S_OK;
  }
  // Read through the library's own buffer a piece at a time: one copy, no zero fill.
  std::size_t done = 0;
  while (done < size) {
    std::size_t chunk = std::min<std::size_t>(size - done, 1u << 20);
    const guint8* p = gsf_input_read(child, chunk, nullptr);
    if (!p) return STG_E_DOCFILECORRUPT;
    if (!done) out.Reserve(size);
    out.Write(done, p, chunk);
    done += chunk;
  }
  return S_OK;
}

HRESULT ReadChildren(GsfInfile* dir, StgNode& node, ReadState& st, int depth) {
  if (depth > MaxStorageDepth) return STG_E_DOCFILECORRUPT;
  int count = gsf_infile_num_children(dir);
  for (int i = 0; i < count; ++i) {
    if (++st.elements > MaxStorageElements) return STG_E_DOCFILECORRUPT;
    const char* name = gsf_infile_name_by_index(dir, i);
    GsfInput* child = gsf_infile_child_by_index(dir, i);
    if (!child || !name) {
      if (child) g_object_unref(child);
      return STG_E_DOCFILECORRUPT;
    }
    Unref guard{child};
    auto n = std::make_shared<StgNode>();
    n->name = Utf8ToUnicode(name);
    bool isDir = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    if (isDir) {
      n->isStorage = true;
      std::uint8_t id[16];
      if (GSF_IS_INFILE_MSOLE(child) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), id))
        n->clsid = BytesToClsid(id);
      HRESULT hr = ReadChildren(GSF_INFILE(child), *n, st, depth + 1);
      if (FAILED(hr)) return hr;
    } else {
      gsf_off_t size = gsf_input_size(child);
      // A stream cannot hold more than the whole file.
      if (size < 0 || static_cast<std::uint64_t>(size) > st.fileSize) return STG_E_DOCFILECORRUPT;
      try {
        HRESULT hr = ReadStreamBytes(child, static_cast<std::size_t>(size), st, n->data);
        if (FAILED(hr)) return hr;
      } catch (const std::exception&) {
        return STG_E_INSUFFICIENTMEMORY;
      }
    }
    node.children.push_back(std::move(n));
  }
  return S_OK;
}

}  // namespace

bool HasCompoundSignature(const std::uint8_t* bytes, std::size_t size) {
  return size >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

HRESULT WriteCompoundFile(const StgNode& root, StgBytes::Buffer& out) {
  InitCompoundFiles();
  out.clear();
  auto* sink = static_cast<BytesOutput*>(g_object_new(BytesOutputType(), nullptr));
  if (!sink) return STG_E_INSUFFICIENTMEMORY;
  sink->buffer = &out;
  GsfOutput* mem = GSF_OUTPUT(sink);
  Unref memGuard{mem};
  GsfOutfile* ole = gsf_outfile_msole_new(mem);
  if (!ole) return STG_E_WRITEFAULT;
  bool ok;
  {
    Unref oleGuard{ole};
    std::uint8_t id[16];
    ClsidToBytes(root.clsid, id);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), id);
    ok = WriteChildren(ole, root);
    if (!gsf_output_close(GSF_OUTPUT(ole))) ok = false;
  }
  if (!gsf_output_is_closed(mem) && !gsf_output_close(mem)) ok = false;
  if (!ok || gsf_output_size(mem) != static_cast<gsf_off_t>(out.size())) return STG_E_WRITEFAULT;
  return S_OK;
}

HRESULT ReadCompoundFile(const std::uint8_t* bytes, std::size_t size, std::shared_ptr<StgNode>& out,
                         std::shared_ptr<const StgBytes::Buffer> owner) {
  InitCompoundFiles();
  if (!HasCompoundSignature(bytes, size)) return STG_E_INVALIDHEADER;
  // Checked before the library sees it: it reads damaged structures as
  // missing or aliased entries, and leaks on some of them.
  if (!CompoundStructureSound(bytes, size)) return STG_E_DOCFILECORRUPT;
  int complaints = 0;
  struct Listen {
    int* saved;
    explicit Listen(int* c) : saved(tComplaints) { tComplaints = c; }
    ~Listen() { tComplaints = saved; }
  } listen(&complaints);
  GsfInput* in = gsf_input_memory_new(bytes, static_cast<gsf_off_t>(size), FALSE);
  if (!in) return STG_E_INSUFFICIENTMEMORY;
  Unref inGuard{in};
  GError* err = nullptr;
  GsfInfile* ole = gsf_infile_msole_new(in, &err);
  if (err) g_error_free(err);
  if (!ole) return STG_E_DOCFILECORRUPT;
  Unref oleGuard{ole};
  auto node = std::make_shared<StgNode>();
  node->name = u"Root Entry";
  node->isStorage = true;
  std::uint8_t id[16];
  if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), id)) node->clsid = BytesToClsid(id);
  if (owner && (bytes < owner->data() || size > owner->size() ||
                static_cast<std::size_t>(bytes - owner->data()) > owner->size() - size))
    owner.reset();  // not its bytes: copy
  ReadState st{bytes, size, std::move(owner)};
  HRESULT hr = ReadChildren(ole, *node, st, 0);
  if (FAILED(hr)) return hr;
  if (complaints) return STG_E_DOCFILECORRUPT;
  out = std::move(node);
  return S_OK;
}

}  // namespace ole
}  // namespace plat
