#pragma once
// The rich-text document: UTF-16 text whose paragraphs end in CR (the last
// paragraph has no CR of its own), a character format for every character
// and a paragraph format for every paragraph. Formats are kept once each in
// tables; the text refers to them by index, so a large document costs a few
// bytes per character.
//
// Positions (cp) are UTF-16 indexes 0..GetLength(). Ranges are [start, end).
// A document is also the form of a fragment: what is cut, pasted, streamed in
// with SFF_SELECTION, and kept by undo.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/richedit/GapBuffer.h"
#include "platform/richedit/RichEditApi.h"
#include "platform/system/UString.h"

namespace plat {

// A picture held in the text as one object character (U+FFFC). PNG, JPEG
// and device-independent bitmaps are shown; every other kind is kept as its
// bytes and written back as it came.
struct RichPicture {
  enum TKind { pkPng, pkJpeg, pkDib, pkOther };
  TKind Kind = pkOther;
  std::string Data;   // the picture's bytes
  std::string Words;  // control words of the picture group not kept below (e.g. "\\wmetafile8")
  LONG Width = 0, Height = 0;          // \picw, \pich
  LONG GoalWidth = 0, GoalHeight = 0;  // \picwgoal, \pichgoal (twips)
  LONG ScaleX = 100, ScaleY = 100;     // percent
};
constexpr char16_t kObjectChar = 0xFFFC;
// An OLE object held at an object character (RichOle.h).
struct RichObject;

// Every CHARFORMAT2 field (the face name in full), and the target of a link
// that came from a HYPERLINK field.
struct RichCharFormat {
  DWORD Effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;  // CFE_ bits (within CFM_EFFECTS2)
  LONG Height = 200;                                  // twips
  LONG Offset = 0;                                    // twips, positive raises
  COLORREF TextColor = 0;
  COLORREF BackColor = 0;
  BYTE CharSet = DEFAULT_CHARSET;
  BYTE PitchAndFamily = 0;
  UnicodeString Face = u"Arial";
  WORD Weight = FW_NORMAL;
  SHORT Spacing = 0;
  LCID Lcid = 0;
  SHORT Style = 0;
  WORD Kerning = 0;
  BYTE UnderlineType = 0;
  BYTE Animation = 0;
  BYTE RevAuthor = 0;
  UnicodeString LinkTarget;
  std::shared_ptr<const RichPicture> Picture;  // the object character's picture
  std::shared_ptr<RichObject> Object;          // the object character's OLE object
  bool operator==(const RichCharFormat&) const = default;
};

// The paragraph format is the PARAFORMAT2 record itself (cbSize and dwMask
// unused). The default: left aligned, no indents, single spacing.
PARAFORMAT2 DefaultParaFormat();
bool SameParaFormat(const PARAFORMAT2& a, const PARAFORMAT2& b);

// Applies the fields of `cf` that its mask names to `f` (bold and weight,
// underline and underline type kept in step).
void ApplyCharFormat(RichCharFormat& f, const CHARFORMAT2W& cf);
// Fills every field of `cf` from `f`; the mask is left as it is.
void FillCharFormat(const RichCharFormat& f, CHARFORMAT2W& cf);
void ApplyParaFormat(PARAFORMAT2& p, const PARAFORMAT2& pf);

class RichDocument {
 public:
  RichDocument();

  // Called after paragraphs [first, first + oldCount) were replaced by
  // [first, first + newCount) (text or paragraph format changed); layouts
  // keep their caches in step through it.
  using ParaListener = std::function<void(int first, int oldCount, int newCount)>;
  int AddListener(ParaListener l);
  void RemoveListener(int id);
  // Expires when the document is destroyed (a layout may outlive it).
  std::weak_ptr<const int> LifeToken() const { return FListeners.Token; }

  // The text is kept with a gap at the place of the last edit, so typing
  // costs the same in a small and a large document. Read it by character
  // or by range; WholeText copies all of it.
  int GetLength() const { return int(FText.size()); }
  char16_t CharAt(int cp) const { return FText[std::size_t(cp)]; }  // 0 <= cp < GetLength()
  UnicodeString GetTextRange(int start, int end) const;
  UnicodeString WholeText() const { return GetTextRange(0, GetLength()); }
  // [start, end) (clamped) in one piece, valid until the next change or the
  // next view; costs the distance from the last edit to the range.
  std::u16string_view TextView(int start, int end) const;

  int ParaCount() const { return int(FParaStart.size()); }
  int ParaStart(int i) const { return FParaStart[std::size_t(i)] + (i >= FShiftFrom ? FShift : 0); }
  // The paragraph's text end (its CR, or the document end for the last).
  int ParaEnd(int i) const { return i + 1 < ParaCount() ? ParaStart(i + 1) - 1 : GetLength(); }
  int ParaOf(int cp) const;
  const PARAFORMAT2& ParaFormat(int i) const { return FParaFormats[FParaFmt[i]]; }

  // The format of the character at cp; at GetLength() the format of the
  // document's end mark (what text typed at the end would take).
  const RichCharFormat& CharFormatAt(int cp) const { return FFormats[FCharFmt[Clamp(cp)]]; }
  int FormatIndexAt(int cp) const { return int(FCharFmt[Clamp(cp)]); }
  const RichCharFormat& Format(int index) const { return FFormats[index]; }
  int FormatCount() const { return int(FFormats.size()); }
  // The end of the run of equally formatted characters that starts at cp,
  // at most `limit`.
  int RunEnd(int cp, int limit) const;
  int InternFormat(const RichCharFormat& f);

  // Replaces [start, end) by `fragment` (its text, character formats and the
  // formats of the paragraphs its CRs end). The paragraph that holds the
  // last inserted character keeps the format of the paragraph at `end`;
  // when the replacement reaches the end of the document it takes the
  // fragment's last paragraph format instead.
  void Replace(int start, int end, const RichDocument& fragment);
  // Replaces [start, end) by plain text in one format; CR LF and LF become
  // CR; new paragraphs take the format of the paragraph at `start`.
  void ReplaceText(int start, int end, std::u16string_view text, const RichCharFormat& f);
  // A copy of [start, end) as a fragment; its last paragraph takes the
  // format of the paragraph at `end`.
  RichDocument Extract(int start, int end) const;
  // A copy of [start, end) with each of `ranges` (sorted, apart, inside it)
  // replaced by `with` (CR ends paragraphs) in the format of the range's
  // first character and the format of its paragraph. Linear in the span.
  RichDocument ExtractReplacing(int start, int end, const std::vector<std::pair<int, int>>& ranges,
                                std::u16string_view with) const;
  void Clear();

  // Masked formats over a range: the mask keeps the bits whose fields are
  // the same throughout; the values are those of the first character. A
  // face that differs gives a name starting with "?".
  void GetCharFormat(int start, int end, CHARFORMAT2W& cf) const;
  void SetCharFormat(int start, int end, const CHARFORMAT2W& cf);
  void SetCharFormatAll(const CHARFORMAT2W& cf);  // every character and the end mark
  void GetParaFormat(int start, int end, PARAFORMAT2& pf) const;
  void SetParaFormat(int start, int end, const PARAFORMAT2& pf);

  // Paragraphs [first, last] changed without a change of text (layouts relay them).
  void NotifyParas(int first, int last);

  // Building a fragment from its start, without notifications: text in one
  // format (CR, LF and CR LF are not interpreted: use AppendParaEnd), a
  // paragraph end (a CR in format `fmt`; the paragraph it ends takes `pf`),
  // the format of the last paragraph and of the end mark.
  void AppendText(std::u16string_view text, int fmt);
  void AppendParaEnd(int fmt, const PARAFORMAT2& pf);
  void SetLastParaFormat(const PARAFORMAT2& pf);
  void SetEndFormat(int fmt) { FCharFmt.back() = std::uint32_t(fmt); }
  // Removes a CR that ends the text; the last paragraph takes its format.
  void DropFinalParaEnd();

 private:
  int Clamp(int cp) const { return cp < 0 ? 0 : cp > GetLength() ? GetLength() : cp; }
  int InternPara(const PARAFORMAT2& p);
  void RebuildParas(int first, int oldCount, int startCp, int endCp, const std::vector<std::uint32_t>& fmts,
                    std::uint32_t tailFmt);
  void Notify(int first, int oldCount, int newCount);
  // Moves the paragraphs from `from` on by delta characters (lazily: see FShift).
  void ShiftParas(int from, int delta);
  void SetShiftFrom(int from);
  void FlushShift() {
    SetShiftFrom(ParaCount());
    FShift = 0;
  }

  GapBuffer<char16_t> FText;
  GapBuffer<std::uint32_t> FCharFmt;  // GetLength() + 1 entries: the last is the end mark
  std::vector<RichCharFormat> FFormats;
  std::unordered_map<std::size_t, std::vector<std::uint32_t>> FFormatIndex;
  // Paragraph starts; those from FShiftFrom on are stored FShift short of
  // where they are, so an edit moves only the starts between the last edit's
  // paragraph and its own rather than every start after it.
  std::vector<int> FParaStart;
  int FShiftFrom = 0;
  int FShift = 0;
  std::vector<std::uint32_t> FParaFmt;
  std::vector<PARAFORMAT2> FParaFormats;
  // Listeners belong to one document: a copy or a moved-to document starts
  // without any, with a token of its own.
  struct Listeners {
    std::vector<std::pair<int, ParaListener>> List;
    int Next = 1;
    std::shared_ptr<const int> Token = std::make_shared<const int>(0);
    Listeners() = default;
    Listeners(const Listeners&) {}
    Listeners(Listeners&&) noexcept {}
    Listeners& operator=(const Listeners&) { return *this; }
    Listeners& operator=(Listeners&&) noexcept { return *this; }
  };
  Listeners FListeners;
};

}  // namespace plat
