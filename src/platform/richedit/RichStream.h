#pragma once
// Rich text and plain text in and out of a document: the RTF reader and
// writer, plain text in an ANSI code page or UTF-16, and the EDITSTREAM
// transfers of EM_STREAMIN and EM_STREAMOUT.
//
// RTF is untrusted input. The reader works without recursion; groups nest at
// most kRtfMaxDepth deep; \binN, numbers, hex digits, font and colour indexes
// are checked; what it cannot read makes it fail (nothing is kept). What it
// reads: font and colour tables, code pages by charset (\ansicpg, \'hh, \uN
// with \ucN), the character and paragraph formats of RichDocument, HYPERLINK
// fields as links, the table flags (\intbl, \cell, \row), pictures (kept as
// their bytes with their kind and size); unknown words and \* groups are
// skipped. The writer writes 7-bit RTF that this reader reads back equal.

#include <memory>
#include <string>
#include <string_view>

#include "platform/richedit/RichDocument.h"

namespace plat {

constexpr int kRtfMaxDepth = 512;

// Reads RTF into `out` (replacing it). `base` is the format of text that
// sets nothing itself. When `dropFinalPar` is set, a \par that ends the text
// is taken as the document's end mark (the whole-document form). False, with
// `out` cleared, when the data is not RTF this reader can read.
bool ReadRtf(std::string_view data, RichDocument& out, const RichCharFormat& base, bool dropFinalPar = true);
// Writes [start, end) of `doc` as RTF. `flags`: SF_RTFNOOBJS leaves pictures
// out, SFF_PLAINRTF leaves out the language words.
std::string WriteRtf(const RichDocument& doc, int start, int end, UINT flags = SF_RTF);

// Plain text: bytes in `codePage` (an unsupported page reads as 1252), or
// UTF-16LE when `unicode`. CR LF, LF and CR end paragraphs; zero characters
// are dropped.
RichDocument ReadPlainText(std::string_view data, bool unicode, int codePage, const RichCharFormat& f);
// Writes [start, end) with CR LF line breaks; objects become spaces;
// characters outside the code page become "?".
std::string WritePlainText(const RichDocument& doc, int start, int end, bool unicode, int codePage);

// The size of the chunks EM_STREAMIN asks for and EM_STREAMOUT hands out
// (4096 by default; tests set small ones). Values below 2 give 2, so that
// a chunk always has room for a CR LF pair.
void RichEditSetStreamChunkSize(int size);
int RichEditGetStreamChunkSize();

// EM_STREAMIN: reads the whole stream through the callback, then replaces
// the document (or [selStart, selEnd) with SFF_SELECTION). Returns the count
// of characters read; on failure (a callback error, or data the format cannot
// read) es.dwError is non-zero and the document is left as it was.
// `replaced` receives the range of new text.
LRESULT RichStreamIn(RichDocument& doc, int selStart, int selEnd, UINT format, int codePage,
                     const RichCharFormat& base, EDITSTREAM& es, CHARRANGE* replaced = nullptr);
// EM_STREAMOUT: writes the document (or [selStart, selEnd) with
// SFF_SELECTION) through the callback. Returns the bytes written; a callback
// error, or a callback that takes fewer bytes than given, sets es.dwError.
LRESULT RichStreamOut(const RichDocument& doc, int selStart, int selEnd, UINT format, int codePage,
                      EDITSTREAM& es);

}  // namespace plat
