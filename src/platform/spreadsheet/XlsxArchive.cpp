/*
 * Reads the parts of a zip archive held in memory and parses XML parts through caller-supplied
 * handlers. The archive constructor runs minizip over the caller's buffer and lists the entries
 * once; later lookups go through that list without regard to case. Parts then come out inflated,
 * in pieces or whole, or raw as stored. The XML reader feeds pieces to expat, whose callbacks pass
 * elements and text on to the handlers, and failures on either side surface as exceptions once the
 * C library has returned. Path and relationship helpers build on both. Each archive has one
 * current entry and one stream position, so its reads must not be nested.
 */
#include "platform/spreadsheet/XlsxArchive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "platform/system/SysUtils.h"

namespace plat {

// ---- Zip over memory ------------------------------------------------------------

namespace {

// The view that the callbacks below work on. The constructor hands them FMem as an untyped
// pointer, so FMem must have this same layout. Pos never passes Size, which MemRead relies on when
// it subtracts the two.
struct MemStream {
  const std::uint8_t* Data;
  std::size_t Size, Pos;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const char*, int) { return opaque; }
uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* m = static_cast<MemStream*>(stream);
  // A request past the end is cut short: with 10 bytes left, asking for 64 gives 10, and at the
  // end gives 0.
  std::size_t n = std::min<std::size_t>(size, m->Size - m->Pos);
  std::memcpy(buf, m->Data + m->Pos, n);
  m->Pos += n;
  return static_cast<uLong>(n);
}
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
long ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<MemStream*>(stream)->Pos); }
long ZCALLBACK MemSeek(voidpf, voidpf stream, uLong offset, int origin) {
  auto* m = static_cast<MemStream*>(stream);
  std::size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->Pos : m->Size;
  // Offset is tested alone first so that the sum cannot wrap: both terms are then at most Size,
  // which the constructor holds to 0x7FFFFFFF. Landing exactly on Size is allowed. A refused seek
  // leaves Pos as it was.
  if (offset > m->Size || base + offset > m->Size) return -1;
  m->Pos = base + offset;
  return 0;
}
int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

std::string Lower(std::string s) {
  // The cast matters because tolower is undefined for negative values, which a plain char above
  // 127 can be.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Data is not copied: the buffer must outlive the archive. The object must also stay at its
// address, since minizip keeps the pointer to FMem given as io.opaque.
TXlsArchive::TXlsArchive(const std::uint8_t* Data, std::size_t Size, const TXlsReadLimits& Limits)
    : FMem{Data, Size, 0}, FLimits(Limits) {
  // An empty zip archive already takes 22 bytes, its end record. The fixed upper bound keeps each
  // position within what MemTell can return as a long, even where that has 32 bits.
  if (!Data || Size < 22 || Size > Limits.MaxFileBytes || Size > 0x7FFFFFFF)
    throw EXlsError(u"The file is no workbook (not a zip archive of a readable size)");
  zlib_filefunc_def io{};
  io.zopen_file = MemOpen;
  io.zread_file = MemRead;
  io.zwrite_file = MemWrite;
  io.ztell_file = MemTell;
  io.zseek_file = MemSeek;
  io.zclose_file = MemClose;
  io.zerror_file = MemError;
  io.opaque = &FMem;
  FZip = unzOpen2("", &io);
  if (!FZip) throw EXlsError(u"The file is no workbook (not a zip archive)");
  // A constructor that raises runs no destructor: close the archive here.
  try {
    ListEntries();
  } catch (...) {
    unzClose(FZip);
    FZip = nullptr;
    throw;
  }
}

void TXlsArchive::ListEntries() {
  int rc = unzGoToFirstFile(FZip);
  while (rc == UNZ_OK) {
    // Tested before the entry is added, so an archive with exactly MaxEntries entries is still
    // accepted.
    if (FNames.size() >= FLimits.MaxEntries) throw EXlsError(u"The workbook has too many parts");
    char name[512];
    unz_file_info info{};
    if (unzGetCurrentFileInfo(FZip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      throw EXlsError(u"The workbook's directory is damaged");
    // minizip ends the name with a NUL only when it is shorter than the buffer.
    name[sizeof name - 1] = 0;
    FNames.emplace_back(name);
    // The lower-case name leads to the name as the archive spells it, which the case-sensitive
    // unzLocateFile calls need.
    FLower.emplace(Lower(name), name);
    rc = unzGoToNextFile(FZip);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) throw EXlsError(u"The workbook's directory is damaged");
}

TXlsArchive::~TXlsArchive() {
  if (FZip) unzClose(FZip);
}

bool TXlsArchive::Has(const std::string& Name) const { return FLower.count(Lower(Name)) != 0; }

// With Optional set, a missing part gives an empty string, the same as a part that is present but
// empty. A part that is present but damaged or over budget raises either way.
std::string TXlsArchive::Read(const std::string& Name, bool Optional) {
  if (Optional && FLower.find(Lower(Name)) == FLower.end()) return {};
  std::string out;
  ReadPieces(Name, [&](const char* Bytes, std::size_t Size) { out.append(Bytes, Size); });
  return out;
}

// Sink receives pieces before the checksum of the whole part is known, so what it gathered counts
// only once this method returns normally. Sink must not read from the same archive, because
// opening another entry closes the current one.
void TXlsArchive::ReadPieces(const std::string& Name,
                             const std::function<void(const char* Bytes, std::size_t Size)>& Sink) {
  auto it = FLower.find(Lower(Name));
  if (it == FLower.end()) throw EXlsError(u"The workbook lacks the part " + Utf8ToUnicode(Name));
  if (unzLocateFile(FZip, it->second.c_str(), 1) != UNZ_OK || unzOpenCurrentFile(FZip) != UNZ_OK)
    throw EXlsError(u"The workbook's part cannot be opened: " + Utf8ToUnicode(Name));
  std::size_t part = 0;
  char buf[65536];
  bool ok = true;
  try {
    for (;;) {
      // The bytes as they inflate, never the sizes the directory claims.
      int n = unzReadCurrentFile(FZip, buf, sizeof buf);
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      // FInflated carries on from part to part, and reading a part twice counts twice, whereas
      // part starts at zero on each call. Both are tested before Sink sees the piece.
      FInflated += static_cast<std::size_t>(n);
      part += static_cast<std::size_t>(n);
      if (FInflated > FLimits.MaxInflatedBytes || part > FLimits.MaxPartBytes)
        throw EXlsError(u"The workbook inflates beyond its budget");
      Sink(buf, static_cast<std::size_t>(n));
    }
  } catch (...) {
    // Whether Sink or the budget raised, the entry is closed before the exception goes on. The
    // checksum result is ignored here, as the part was not read to its end.
    unzCloseCurrentFile(FZip);
    throw;
  }
  if (unzCloseCurrentFile(FZip) != UNZ_OK) ok = false;  // a CRC mismatch lands here
  if (!ok) throw EXlsError(u"The workbook's part is damaged: " + Utf8ToUnicode(Name));
}

// Gives a part's bytes still compressed, with the values needed to store it in another archive
// without inflating it. Crc and Size are the directory's claims and are not checked against the
// bytes, and nothing is added to FInflated.
TXlsArchive::TRaw TXlsArchive::ReadRaw(const std::string& Name) {
  auto it = FLower.find(Lower(Name));
  if (it == FLower.end()) throw EXlsError(u"The workbook lacks the part " + Utf8ToUnicode(Name));
  unz_file_info64 info{};
  if (unzLocateFile(FZip, it->second.c_str(), 1) != UNZ_OK ||
      unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw EXlsError(u"The workbook's part cannot be opened: " + Utf8ToUnicode(Name));
  // Bit 0 of the zip flags marks encryption; the raw bytes would then be ciphertext, which TRaw
  // has no field to tell.
  if (info.flag & 1) throw EXlsError(u"The workbook's part is encrypted: " + Utf8ToUnicode(Name));
  TRaw raw;
  // The last argument asks for raw mode, in which minizip neither inflates nor checks the CRC.
  // Method and Level are filled in by this call.
  if (unzOpenCurrentFile2(FZip, &raw.Method, &raw.Level, 1) != UNZ_OK)
    throw EXlsError(u"The workbook's part cannot be opened: " + Utf8ToUnicode(Name));
  raw.Crc = info.crc;
  raw.Size = info.uncompressed_size;
  raw.DosDate = info.dosDate;
  raw.InternalAttr = info.internal_fa;
  raw.ExternalAttr = info.external_fa;
  char buf[65536];
  for (;;) {
    // Stored bytes are bounded by the archive itself.
    int n = unzReadCurrentFile(FZip, buf, sizeof buf);
    if (n < 0) {
      unzCloseCurrentFile(FZip);
      throw EXlsError(u"The workbook's part is damaged: " + Utf8ToUnicode(Name));
    }
    if (n == 0) break;
    raw.Bytes.append(buf, static_cast<std::size_t>(n));
  }
  unzCloseCurrentFile(FZip);
  return raw;
}

// ---- XML -----------------------------------------------------------------------------

const std::string* TXmlElement::Attr(const char* Local) const {
  for (const auto& [k, v] : Attrs)
    if (k == Local) return &v;
  return nullptr;
}

namespace {

// Shared by the expat callbacks of one parse. Error holds a refusal made here and Raised an
// exception from a handler; once either is set, the callbacks do nothing more. Element is reused
// for each start tag, so a handler must copy what it wants to keep.
struct ParseState {
  TXmlReader* Reader;
  XML_Parser Parser;
  int Depth = 0, MaxDepth;
  std::string Error;
  std::exception_ptr Raised;
  TXmlElement Element;
};

const char* LocalName(const char* n) {
  // expat joins namespace and name with the "|" chosen in TParser, so "ns|sheet" gives "sheet".
  // The last bar is sought because the namespace itself may hold one; a name without a namespace
  // has none.
  const char* bar = std::strrchr(n, '|');
  return bar ? bar + 1 : n;
}

void Stop(ParseState* s, const char* why) {
  // The first reason is kept. XML_FALSE makes the stop final rather than a pause.
  if (s->Error.empty()) s->Error = why;
  XML_StopParser(s->Parser, XML_FALSE);
}

void XMLCALL Start(void* ud, const XML_Char* name, const XML_Char** attrs) {
  auto* s = static_cast<ParseState*>(ud);
  // expat may still deliver some callbacks after XML_StopParser, hence this test here and in End
  // and Text.
  if (!s->Error.empty() || s->Raised) return;
  // The root has depth 1, so a MaxDepth of 2 allows the root and its children and refuses a
  // grandchild.
  if (++s->Depth > s->MaxDepth) return Stop(s, "nesting too deep");
  s->Element.Name = LocalName(name);
  s->Element.Attrs.clear();
  for (int i = 0; attrs[i]; i += 2) s->Element.Attrs.emplace_back(LocalName(attrs[i]), attrs[i + 1]);
  try {
    if (s->Reader->OnStart) s->Reader->OnStart(s->Element, s->Depth);
  } catch (...) {
    // An exception must not unwind through expat's C frames, so it is parked here and Feed raises
    // it again after XML_Parse returns.
    s->Raised = std::current_exception();
    XML_StopParser(s->Parser, XML_FALSE);
  }
}

void XMLCALL End(void* ud, const XML_Char* name) {
  auto* s = static_cast<ParseState*>(ud);
  if (!s->Error.empty() || s->Raised) return;
  try {
    if (s->Reader->OnEnd) s->Reader->OnEnd(LocalName(name), s->Depth);
  } catch (...) {
    s->Raised = std::current_exception();
    XML_StopParser(s->Parser, XML_FALSE);
  }
  // Lowered after OnEnd, so that an element's end reports the same depth as its start.
  --s->Depth;
}

void XMLCALL Text(void* ud, const XML_Char* t, int len) {
  auto* s = static_cast<ParseState*>(ud);
  if (!s->Error.empty() || s->Raised) return;
  try {
    // The text is not NUL-terminated, and expat may split one run over several calls, so a handler
    // has to append until the element ends.
    if (s->Reader->OnText) s->Reader->OnText(t, len);
  } catch (...) {
    s->Raised = std::current_exception();
    XML_StopParser(s->Parser, XML_FALSE);
  }
}

// Refusing the declaration at its start ends the parse before any entity can be defined or
// expanded. Built-in references such as "&amp;" need no declaration and still work.
void XMLCALL Doctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Stop(static_cast<ParseState*>(ud), "a document type declaration");
}

void XMLCALL EntityDecl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                        const XML_Char*, const XML_Char*) {
  Stop(static_cast<ParseState*>(ud), "an entity declaration");
}

}  // namespace

// One parse: the expat parser with the handlers above, fed piece by piece.
struct TXmlReader::TParser {
  // P must stay declared before S, whose initialiser copies it.
  XML_Parser P;
  ParseState S;
  TParser(TXmlReader* Reader, int MaxDepth) : P(XML_ParserCreateNS(nullptr, '|')), S{Reader, P, 0, MaxDepth, {}, {}, {}} {
    if (!P) throw EXlsError(u"Out of memory");
    // expat keeps this address for the callbacks, which is why a TParser cannot be copied.
    XML_SetUserData(P, &S);
    XML_SetElementHandler(P, Start, End);
    XML_SetCharacterDataHandler(P, Text);
    XML_SetStartDoctypeDeclHandler(P, Doctype);
    XML_SetEntityDeclHandler(P, EntityDecl);
    XML_SetParamEntityParsing(P, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  ~TParser() { XML_ParserFree(P); }
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;
  // Raises what a handler raised, or the parser's refusal.
  void Feed(const char* Bytes, std::size_t Size, bool Last) {
    // In slices: the parser takes an int length.
    const std::size_t kSlice = 1u << 24;
    // The test for the end sits at the bottom so that an empty piece still reaches expat once, as
    // the closing call of a parse needs. A 40 MiB text goes in as 16, 16 and 8 MiB, and only the
    // third slice can be marked last.
    for (std::size_t off = 0;;) {
      const std::size_t n = std::min(kSlice, Size - off);
      const bool last = Last && off + n >= Size;
      const XML_Status st = XML_Parse(P, Bytes + off, static_cast<int>(n), last ? XML_TRUE : XML_FALSE);
      // Raised and Error come before the status: after a stop XML_Parse only reports an aborted
      // parse, which would hide the real cause.
      if (S.Raised) std::rethrow_exception(S.Raised);
      if (!S.Error.empty()) throw EXlsError(u"The workbook's XML is refused: " + Utf8ToUnicode(S.Error));
      if (st != XML_STATUS_OK)
        throw EXlsError(u"The workbook's XML is malformed: " + Utf8ToUnicode(XML_ErrorString(XML_GetErrorCode(P))));
      off += n;
      if (off >= Size) break;
    }
  }
};

void TXmlReader::Parse(const std::string& Xml, int MaxDepth) {
  TParser p(this, MaxDepth);
  p.Feed(Xml.data(), Xml.size(), true);
}

void TXmlReader::Parse(TXlsArchive& Zip, const std::string& Part, int MaxDepth) {
  TParser p(this, MaxDepth);
  Zip.ReadPieces(Part, [&](const char* Bytes, std::size_t Size) { p.Feed(Bytes, Size, false); });
  // The pieces do not tell which is the last, so an empty final one closes the document; without
  // it a text cut off midway would pass unnoticed.
  p.Feed("", 0, true);
}

// ---- Paths and relationships ------------------------------------------------------------

std::string XlsResolvePath(const std::string& Base, const std::string& Target) {
  std::vector<std::string> parts;
  std::string t = Target;
  if (!t.empty() && t[0] == '/') {
    t.erase(0, 1);
  } else {
    auto slash = Base.rfind('/');
    std::string dir = slash == std::string::npos ? "" : Base.substr(0, slash);
    t = dir.empty() ? t : dir + "/" + t;
  }
  std::size_t i = 0;
  while (i <= t.size()) {
    std::size_t j = t.find('/', i);
    if (j == std::string::npos) j = t.size();
    std::string seg = t.substr(i, j - i);
    if (seg == "..") {
      // A ".." beyond the root is dropped, so the path stays within the archive.
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::map<std::string, std::pair<std::string, std::string>> XlsReadRels(TXlsArchive& Zip, const std::string& Part,
                                                                       int MaxDepth) {
  std::map<std::string, std::pair<std::string, std::string>> rels;
  auto slash = Part.rfind('/');
  // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels"; an empty Part
  // gives "_rels/.rels".
  std::string relsName = (slash == std::string::npos ? "" : Part.substr(0, slash + 1)) + "_rels/" +
                         (slash == std::string::npos ? Part : Part.substr(slash + 1)) + ".rels";
  std::string xml = Zip.Read(relsName, true);
  // A part without relationships is normal and gives an empty map.
  if (xml.empty()) return rels;
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name != "Relationship") return;
    auto id = e.Attr("Id"), type = e.Attr("Type"), target = e.Attr("Target"), mode = e.Attr("TargetMode");
    // An external target lies outside the archive and has no part path to resolve. Incomplete
    // entries are passed over rather than refused.
    if (!id || !type || !target || (mode && *mode == "External")) return;
    auto s = type->rfind('/');
    // Only the last segment of the type is kept, so a type ending in "/worksheet" is filed as
    // "worksheet" whatever comes before it. A repeated Id replaces the earlier entry.
    rels[*id] = {s == std::string::npos ? *type : type->substr(s + 1), XlsResolvePath(Part, *target)};
  };
  r.Parse(xml, MaxDepth);
  return rels;
}

}  // namespace plat
