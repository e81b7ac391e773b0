// The "EDIT" window class: single-line and multi-line text editing drawn by
// us, with the messages and notifications of the system's edit control.
#include "platform/windows/WinClass.h"
#include "platform/stdctrls/ClassProcs.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/stdctrls/EditText.h"
#include "platform/windows/Clipbrd.h"

namespace plat {

namespace {

constexpr int kMaxLimit = 0x7FFFFFFE;

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || IsBreak(c); }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

using edittext::CaretStops;
using edittext::DrawPieces;
using edittext::MayRunRightToLeft;
using edittext::RunLevels;
using edittext::TextPiece;

struct Line {
  int start = 0;
  int len = 0;  // without the break
  int brk = 0;  // characters of the line break after it (0 for a wrapped line)
};

// The lines a paragraph's text wraps into (starts relative to the
// paragraph), by its text: a change re-measures only the paragraphs it made.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
using WrapCache = std::unordered_map<std::u16string, std::vector<Line>, TextHash, std::equal_to<>>;

class EditControl {
 public:
  explicit EditControl(HWND h) : h_(h) {
    text_ = GetWindowTextW(h);
    if (Style() & ES_PASSWORD) password_ = u'*';
    dc_ = CreateCompatibleDC(nullptr);
    Layout();
  }
  ~EditControl() {
    if (dc_) DeleteDC(dc_);
  }
  EditControl(const EditControl&) = delete;
  EditControl& operator=(const EditControl&) = delete;

  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);
  bool destroyed = false;

 private:
  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h_, GWL_STYLE)); }
  bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
  bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
  bool WordWrap() const { return Multi() && !(Style() & (ES_AUTOHSCROLL | WS_HSCROLL)); }
  int Len() const { return static_cast<int>(text_.size()); }
  int SelMin() const { return std::min(anchor_, caret_); }
  int SelMax() const { return std::max(anchor_, caret_); }

  // ---- Layout ----
  void SelectFont() { SelectObject(dc_, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT)); }
  int LineHeight() {
    SelectFont();
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return std::max<int>(1, tm.tmHeight);
  }
  int AveCharWidth() {
    SelectFont();
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return std::max<int>(1, tm.tmAveCharWidth);
  }
  std::u16string Shown(int start, int len) const {
    if (password_ && !Multi()) return std::u16string(static_cast<std::size_t>(len), password_);
    return text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
  }
  // The same without a copy where it can be: the text itself, or the
  // password characters put in `keep`.
  std::u16string_view ShownView(int start, int len, std::u16string& keep) const {
    if (password_ && !Multi()) return keep = Shown(start, len);
    return std::u16string_view(text_).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
  }
  // x of each character boundary of a piece of text (size len + 1), tabs
  // expanded to stops every 8 average character widths.
  // (The answer stays good until the next call.)
  const std::vector<int>& Positions(int start, int len) {
    SelectFont();
    {
      // A key asks for the caret's line several times over: the last answer
      // stands while the line and the font do.
      std::u16string keep;
      if (posValid_ && font_ == posFont_ && ShownView(start, len, keep) == posText_) return pos_;
    }
    std::u16string s = Shown(start, len);
    std::vector<int> pos(static_cast<std::size_t>(len) + 1, 0);
    int tab = 8 * AveCharWidth();
    int x = 0, i = 0;
    while (i < len) {
      if (s[i] == u'\t') {
        x = (x / tab + 1) * tab;
        pos[++i] = x;
        continue;
      }
      int j = i;
      while (j < len && s[j] != u'\t') ++j;
      for (const TextPiece& p : Pieces(std::u16string_view(s).substr(i, j - i))) {
        const std::vector<int>& e = Extents(std::u16string_view(s).substr(i + p.From, p.To - p.From), p.Lead);
        for (int k = p.From; k < p.To; ++k) pos[i + k + 1] = x + e[k - p.From];
        x += e.back();
      }
      i = j;
    }
    posValid_ = true;
    posFont_ = font_;
    posTabs_ = s.find(u'\t') != s.npos;
    posRtl_ = MayRunRightToLeft(s);
    posText_ = std::move(s);
    pos_ = std::move(pos);
    return pos_;
  }
  // DrawPieces of the stretch (and the order they show in), the last
  // stretch's kept.
  const std::vector<TextPiece>& Pieces(std::u16string_view stretch, bool* rtl = nullptr) {
    if (stretch != piecesText_ || pieces_.empty()) {
      pieces_ = DrawPieces(stretch, &piecesRtl_);
      pieceOrder_ = edittext::ShownOrder(pieces_, piecesRtl_);
      piecesText_ = stretch;
      pieceLeft_.clear();
    }
    if (rtl) *rtl = piecesRtl_;
    return pieces_;
  }
  // The pieces of the stretch [i, j) of a line's shown text `s` (columns
  // from the line's start) that show between x = xlo and xhi (from the
  // line's start), with the x each shows at, left to right.
  struct PlacedPiece {
    TextPiece Piece;
    int Left;
  };
  std::vector<PlacedPiece> Placed(std::u16string_view s, const std::vector<int>& pos, int i, int j, int xlo, int xhi) {
    const std::vector<TextPiece>& pieces = Pieces(s.substr(i, j - i));
    const std::vector<int>& lefts = PieceLefts(pos, i);
    std::vector<PlacedPiece> out;
    for (int k : pieceOrder_) {
      TextPiece p = pieces[static_cast<std::size_t>(k)];
      const int left = pos[i] + lefts[static_cast<std::size_t>(k)];
      if (left >= xhi) break;
      p.From += i;
      p.To += i;
      if (left + (pos[p.To] - pos[p.From]) > xlo || (p.To > p.From && pos[p.To] == pos[p.From] && left >= xlo)) out.push_back({p, left});
    }
    return out;
  }
  // The piece of that stretch holding column `at`, and where it shows.
  PlacedPiece PieceAt(std::u16string_view s, const std::vector<int>& pos, int i, int j, int at) {
    const std::vector<TextPiece>& pieces = Pieces(s.substr(i, j - i));
    const std::vector<int>& lefts = PieceLefts(pos, i);
    const auto it = std::upper_bound(pieces.begin(), pieces.end(), at - i, [](int v, const TextPiece& p) { return v < p.From; });
    const std::size_t k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - pieces.begin() - 1));
    TextPiece p = pieces[k];
    p.From += i;
    p.To += i;
    return {p, pos[i] + lefts[k]};
  }
  // The x of each piece of the last stretch given to Pieces from the
  // stretch's start (`i` its first column in `pos`), by the piece's index.
  const std::vector<int>& PieceLefts(const std::vector<int>& pos, int i) {
    if (pieceLeft_.size() != pieces_.size()) {
      pieceLeft_.assign(pieces_.size(), 0);
      int left = 0;
      for (int k : pieceOrder_) {
        const TextPiece& p = pieces_[static_cast<std::size_t>(k)];
        pieceLeft_[static_cast<std::size_t>(k)] = left;
        left += pos[i + p.To] - pos[i + p.From];
      }
    }
    return pieceLeft_;
  }
  // ShownClusters of a piece, kept by its text: a click asks for the same
  // piece's several times.
  const std::vector<edittext::ShownCluster>& Clusters(std::u16string_view shown, std::u16string_view text, char16_t lead) {
    // (Marked whether the text is shown as it stands: password characters
    // and the text they stand for are no text shown as it stands.)
    std::u16string key(1, lead);
    key.push_back(shown == text ? u'=' : u'*');
    key.append(shown);
    if (shown != text) key.append(text);
    if (auto it = clusters_.find(key); it != clusters_.end()) return it->second;
    if (clusters_.size() > 1024) clusters_.clear();
    return clusters_.emplace(std::move(key), edittext::ShownClusters(shown, text, lead)).first->second;
  }
  // The characters of line `l` that show between x = xlo and xhi (from the
  // line's start), cluster by cluster left to right, as drawn.
  struct ShownRun {
    int Left, Right, From, To;
    bool Rtl;
  };
  std::vector<ShownRun> ShownRuns(const Line& l, const std::vector<int>& pos, int xlo, int xhi);
  // The extent of each prefix of a piece (and its whole width last), laid
  // out after `lead`, by the piece's text: a key measures again only the
  // piece it changed.
  const std::vector<int>& Extents(std::u16string_view piece, char16_t lead = 0) {
    if (extentFont_ != font_ || extents_.size() > 16384) {
      extents_.clear();
      extentFont_ = font_;
    }
    std::u16string key(1, lead);
    key.append(piece);
    if (auto it = extents_.find(key); it != extents_.end()) return it->second;
    // The lead shows nothing; what it takes (if anything) is not the piece's.
    const int skip = lead ? 1 : 0;
    const std::u16string_view measured = std::u16string_view(key).substr(static_cast<std::size_t>(1 - skip));
    std::vector<int> all(measured.size() + 1, 0);
    SIZE sz{};
    GetTextExtentExPointW(dc_, measured.data(), static_cast<int>(measured.size()), 0, nullptr, all.data(), &sz);
    const int base = skip ? all[0] : 0;
    std::vector<int> e(piece.size() + 1, 0);
    for (std::size_t k = 0; k < piece.size(); ++k) e[k] = all[k + static_cast<std::size_t>(skip)] - base;
    e.back() = sz.cx - base;
    return extents_.emplace(std::move(key), std::move(e)).first->second;
  }
  // The x of the caret at column `col` of a line (from the line's start),
  // where it shows: after the character before it, on that character's
  // left in text running right to left.
  int CaretX(const Line& l, const std::vector<int>& pos, int col);
  TRect DefaultFormatRect() const {
    TRect c;
    GetClientRect(h_, &c);
    c.Left += leftMargin_;
    c.Right -= rightMargin_;
    if (c.Right < c.Left) c.Right = c.Left;
    return c;
  }
  TRect FormatRect() const { return hasRect_ ? rect_ : DefaultFormatRect(); }
  void Layout();
  void WrapParagraph(int start, int end, int brk, int width);
  // WrapParagraph through the cache of wrapped paragraphs (`fresh`: the
  // paragraphs of this layout, which become the cache).
  void WrapCached(int start, int end, int brk, int width, WrapCache& fresh);
  int LineOf(int index) const {
    auto it = std::upper_bound(lines_.begin(), lines_.end(), index, [](int v, const Line& l) { return v < l.start; });
    int i = static_cast<int>(it - lines_.begin()) - 1;
    return std::clamp(i, 0, static_cast<int>(lines_.size()) - 1);
  }
  // The line the caret shows on.
  int CaretLine() const {
    int line = LineOf(caret_);
    if (eolCaret_ == caret_ && line > 0 && lines_[line].start == caret_ && lines_[line - 1].brk == 0) --line;
    return line;
  }
  int VisibleLines() { return std::max(1, FormatRect().Height() / LineHeight()); }
  int LineX0(int line, int width) {
    TRect f = FormatRect();
    DWORD st = Style();
    int room = f.Width();
    int off = 0;
    if (width < room) {
      if (st & ES_RIGHT)
        off = room - width - 1;
      else if (st & ES_CENTER)
        off = (room - width) / 2;
    }
    (void)line;
    return f.Left + off - xOffset_;
  }
  // Where the caret at `index` shows (what EM_POSFROMCHAR tells): on `line`
  // when given (the caret at a wrapped line's end), else on the index's own
  // line; in text running right to left, left of the character before it.
  TPoint PosFromChar(int index, int line = -1);
  // The index a point falls nearest to, hit-tested in the order the line
  // is drawn (`shown`), or as if the line ran left to right.
  int CharFromPoint(TPoint p, int* lineOut = nullptr, bool shown = true);
  // The column of line `l` at x (from the line's start) in the order its
  // characters show: in a right-to-left run the first character is the
  // rightmost.
  int ShownColumn(const Line& l, const std::vector<int>& pos, int x);
  // The first character in reading order a single line shows: at the left
  // edge, or at the right edge of a line running right to left.
  int FirstVisibleChar();
  void ScrollCaret();
  void UpdateScrollBars();
  void ScrollLines(int delta);

  // ---- Editing ----
  void Notify(WORD code) {
    HWND parent = GetParent(h_);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetWindowLong(h_, GWL_ID), code), reinterpret_cast<LPARAM>(h_));
  }
  void Changed();  // text changed by the user or a message: redraw, notify
  void SyncWindowText() { DefWindowProc(h_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text_.c_str())); }
  void SaveUndo() {
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
    canUndo_ = true;
  }
  bool ReplaceSel(std::u16string s, bool undoable, bool typing);
  void DeleteRange(int from, int to);
  void Undo();
  void Copy();
  void Cut();
  void Paste();
  void Clear();
  // (`line`: the line a point was found on: the caret at the end of a
  // wrapped line stays on that line.)
  void SetCaret(int pos, bool extend, int line = -1);
  int PrevPos(int i) const;
  int NextPos(int i) const;
  // The caret stop nearest before (dir < 0) or after (dir > 0) index i.
  int ClusterStop(int i, int dir) const;
  // Where Backspace deletes from: a character beyond the first plane goes
  // whole with the modifiers joined to it, others one code point at a time.
  int BackspacePos(int i) const;
  int WordLeft(int i) const;
  int WordRight(int i) const;
  void Invalidate() {
    InvalidateRect(h_, nullptr, FALSE_);
    PlaceCaret();
  }
  // The system caret follows the insertion point while the edit has the focus.
  void PlaceCaret() {
    if (!focused_ || GetCaretInfo().owner != h_) return;
    TRect f = FormatRect();
    TPoint c = PosFromChar(caret_, CaretLine());
    if (c.X >= f.Right) c.X = f.Right - 1;
    SetCaretPos(c.X, c.Y);
  }

  // ---- Input and painting ----
  void KeyDown(int vk);
  void Char(char16_t ch);
  void Paint(HDC dc);
  void SetText(const UnicodeString& t);

  HWND h_;
  HDC dc_ = nullptr;
  std::u16string text_;
  std::vector<Line> lines_;
  int anchor_ = 0;
  int caret_ = 0;
  // End on a wrapped line leaves the caret at that line's end, the same
  // index as the next line's start: the index it was left at (-1: none).
  int eolCaret_ = -1;
  char16_t pendingHigh_ = 0;  // the first half of a character typed in two messages
  HFONT font_ = nullptr;
  char16_t password_ = 0;
  int limit_ = 0x7FFF;
  int leftMargin_ = 1;
  int rightMargin_ = 1;
  bool hasRect_ = false;
  TRect rect_;
  bool modified_ = false;
  std::u16string undoText_;
  int undoAnchor_ = 0;
  int undoCaret_ = 0;
  bool canUndo_ = false;
  bool typing_ = false;  // the last change was typed at the caret: undo takes the whole run
  WrapCache wrapCache_;
  std::unordered_map<std::u16string, std::vector<int>, TextHash, std::equal_to<>> extents_;
  HFONT extentFont_ = nullptr;
  std::u16string posText_;
  std::vector<int> pos_;
  HFONT posFont_ = nullptr;
  bool posValid_ = false;
  bool posTabs_ = false;  // the measured line holds a tab
  bool posRtl_ = false;   // and may run right to left
  std::u16string piecesText_;
  std::vector<TextPiece> pieces_;
  std::vector<int> pieceOrder_;
  std::vector<int> pieceLeft_;  // PieceLefts, while the pieces and the font stand
  std::unordered_map<std::u16string, std::vector<edittext::ShownCluster>, TextHash, std::equal_to<>> clusters_;
  bool piecesRtl_ = false;
  int wrapWidth_ = -1;  // what the cached wraps were measured with
  HFONT wrapFont_ = nullptr;
  char16_t wrapPassword_ = 0;
  int xOffset_ = 0;
  int topLine_ = 0;
  int goalX_ = -1;
  bool focused_ = false;
  bool tracking_ = false;
  bool inScrollBars_ = false;
};

void EditControl::WrapParagraph(int start, int end, int brk, int width) {
  int len = end - start;
  if (len == 0 || width <= 0) {
    lines_.push_back({start, len, brk});
    return;
  }
  const std::vector<int>& pos = Positions(start, len);
  int from = 0;
  while (from < len) {
    int base = pos[from];
    int fit = from;
    while (fit < len && pos[fit + 1] - base <= width) ++fit;
    if (fit >= len) {
      lines_.push_back({start + from, len - from, brk});
      return;
    }
    // Break after the last space that fits; a word longer than the line is cut.
    int cut = fit;
    for (int k = fit; k > from; --k)
      if (text_[start + k - 1] == u' ' || text_[start + k - 1] == u'\t') {
        cut = k;
        break;
      }
    if (cut == from) cut = std::max(from + 1, fit);
    if (cut < len && IsLowSurrogate(text_[start + cut]) && cut > from + 1) --cut;
    // Spaces at the break stay on the line they end.
    while (cut < len && text_[start + cut] == u' ') ++cut;
    lines_.push_back({start + from, cut - from, 0});
    from = cut;
  }
  lines_.push_back({start + len, 0, brk});
}

void EditControl::WrapCached(int start, int end, int brk, int width, WrapCache& fresh) {
  std::u16string_view key(text_.data() + start, static_cast<std::size_t>(end - start));
  auto put = [&](const std::vector<Line>& rel) {
    for (Line l : rel) lines_.push_back({l.start + start, l.len, 0});
    lines_.back().brk = brk;
  };
  if (auto it = fresh.find(key); it != fresh.end()) return put(it->second);
  if (auto it = wrapCache_.find(key); it != wrapCache_.end()) {
    auto node = wrapCache_.extract(it);
    put(node.mapped());
    fresh.insert(std::move(node));
    return;
  }
  std::size_t first = lines_.size();
  WrapParagraph(start, end, 0, width);
  std::vector<Line> rel(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.end());
  for (Line& l : rel) l.start -= start;
  lines_.back().brk = brk;
  fresh.emplace(std::u16string(key), std::move(rel));
}

void EditControl::Layout() {
  lines_.clear();
  eolCaret_ = -1;
  if (!Multi()) {
    lines_.push_back({0, Len(), 0});
  } else {
    int width = WordWrap() ? FormatRect().Width() : 0;
    if (width != wrapWidth_ || font_ != wrapFont_ || password_ != wrapPassword_) {
      wrapCache_.clear();
      wrapWidth_ = width;
      wrapFont_ = font_;
      wrapPassword_ = password_;
    }
    WrapCache fresh;
    int i = 0, n = Len();
    int start = 0;
    while (i <= n) {
      if (i == n || IsBreak(text_[i])) {
        int brk = 0;
        if (i < n) brk = (text_[i] == u'\r' && i + 1 < n && text_[i + 1] == u'\n') ? 2 : 1;
        if (WordWrap())
          WrapCached(start, i, brk, width, fresh);
        else
          lines_.push_back({start, i - start, brk});
        i += brk;
        start = i;
        if (brk == 0) break;
      } else {
        ++i;
      }
    }
    // A wrapped paragraph that exactly fills its lines leaves an empty tail
    // line only when it ends with a break.
    std::vector<Line> merged;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      const Line& l = lines_[k];
      if (l.len == 0 && !merged.empty() && merged.back().brk == 0 && merged.back().start + merged.back().len == l.start) {
        merged.back().brk = l.brk;
        continue;
      }
      merged.push_back(l);
    }
    lines_.swap(merged);
    wrapCache_.swap(fresh);
    if (lines_.empty()) lines_.push_back({0, 0, 0});
    if (lines_.back().brk) lines_.push_back({Len(), 0, 0});
  }
  int maxTop = std::max(0, static_cast<int>(lines_.size()) - 1);
  topLine_ = std::clamp(topLine_, 0, maxTop);
  UpdateScrollBars();
}

TPoint EditControl::PosFromChar(int index, int line) {
  index = std::clamp(index, 0, Len());
  if (line < 0) line = LineOf(index);
  const Line& l = lines_[line];
  const std::vector<int>& pos = Positions(l.start, l.len);
  int col = std::clamp(index - l.start, 0, l.len);
  int x = LineX0(line, pos.back()) + CaretX(l, pos, col);
  int y = FormatRect().Top + (Multi() ? (line - topLine_) * LineHeight() : 0);
  return TPoint(x, y);
}

int EditControl::CharFromPoint(TPoint p, int* lineOut, bool shown) {
  int line = 0;
  if (Multi()) {
    int lh = LineHeight();
    int dy = p.Y - FormatRect().Top;
    int rel = dy >= 0 ? dy / lh : -((-dy + lh - 1) / lh);
    line = std::clamp(topLine_ + rel, 0, static_cast<int>(lines_.size()) - 1);
  }
  const Line& l = lines_[line];
  const std::vector<int>& pos = Positions(l.start, l.len);
  int x = p.X - LineX0(line, pos.back());
  int col = l.len;
  if (shown) {
    col = ShownColumn(l, pos, x);
  } else {
    const std::vector<char> stop = CaretStops(std::u16string_view(text_).substr(l.start, l.len));
    for (int a = 0, b = 1; b <= l.len; ++b) {
      if (!stop[b]) continue;
      if (x < (pos[a] + pos[b]) / 2) {
        col = a;
        break;
      }
      a = b;
    }
  }
  int index = l.start + col;
  if (index > 0 && index < Len() && IsLowSurrogate(text_[index]) && IsHighSurrogate(text_[index - 1])) --index;
  if (lineOut) *lineOut = line;
  return index;
}

std::vector<EditControl::ShownRun> EditControl::ShownRuns(const Line& l, const std::vector<int>& pos, int xlo, int xhi) {
  std::vector<ShownRun> out;
  std::u16string keep;
  const std::u16string_view s = ShownView(l.start, l.len, keep);
  const std::u16string_view text = std::u16string_view(text_).substr(static_cast<std::size_t>(l.start), s.size());
  const bool oneStretch = &pos == &pos_ && posValid_ && !posTabs_ && s == posText_;
  for (int i = 0; i < l.len;) {
    if (s[i] == u'\t') {
      if (pos[i + 1] > xlo && pos[i] < xhi) out.push_back({pos[i], pos[i + 1], i, i + 1, false});
      ++i;
      continue;
    }
    int j = oneStretch ? l.len : i;
    while (j < l.len && s[j] != u'\t') ++j;
    if (pos[j] > xlo && pos[i] < xhi) {
      for (const PlacedPiece& pp : Placed(s, pos, i, j, xlo, xhi)) {
        const TextPiece& p = pp.Piece;
        const std::size_t from = static_cast<std::size_t>(p.From), n = static_cast<std::size_t>(p.To - p.From);
        int left = pp.Left;
        for (const edittext::ShownCluster& c :
             Clusters(s.substr(from, n), text.substr(from, n), p.Lead)) {
          const int w = pos[p.From + c.To] - pos[p.From + c.From];
          out.push_back({left, left + w, p.From + c.From, p.From + c.To, c.Rtl});
          left += w;
        }
      }
    }
    i = j;
  }
  return out;
}

int EditControl::CaretX(const Line& l, const std::vector<int>& pos, int col) {
  std::u16string keep;
  const std::u16string_view s = ShownView(l.start, l.len, keep);
  // (What the line's measure found out stands for the line it measured.)
  const bool measured = &pos == &pos_ && posValid_ && s == posText_;
  if (measured ? !posRtl_ : !MayRunRightToLeft(s)) return pos[col];
  // The character before the caret shows it (the first one at the line's
  // start); a tab runs left to right.
  const int at = col > 0 ? col - 1 : 0;
  if (at >= l.len || s[at] == u'\t') return pos[col];
  // The clusters of the piece holding that character, in the order they show.
  int i = at, j = at;
  if (measured && !posTabs_) {
    i = 0;
    j = l.len;
  }
  while (i > 0 && s[i - 1] != u'\t') --i;
  while (j < l.len && s[j] != u'\t') ++j;
  const std::u16string_view text = std::u16string_view(text_).substr(static_cast<std::size_t>(l.start), s.size());
  const PlacedPiece pp = PieceAt(s, pos, i, j, at);
  const TextPiece& p = pp.Piece;
  const std::size_t from = static_cast<std::size_t>(p.From), n = static_cast<std::size_t>(p.To - p.From);
  int left = pp.Left;
  for (const edittext::ShownCluster& c : Clusters(s.substr(from, n), text.substr(from, n), p.Lead)) {
    const int w = pos[p.From + c.To] - pos[p.From + c.From];
    // After the character before the caret, or before the first one.
    if (col > 0 && p.From + c.To == col) return c.Rtl ? left : left + w;
    if (col == 0 && p.From + c.From == 0) return c.Rtl ? left + w : left;
    left += w;
  }
  return pos[col];
}

int EditControl::ShownColumn(const Line& l, const std::vector<int>& pos, int x) {
  if (l.len == 0) return 0;
  // Left of the line the leftmost character takes the click, right of it
  // the rightmost.
  const int inside = std::clamp(x, 0, std::max(0, pos.back() - 1));
  std::vector<ShownRun> near = ShownRuns(l, pos, inside - 1, inside + 2);
  const ShownRun* hit = nullptr;
  for (const ShownRun& r : near) {
    if (r.Right <= r.Left) continue;
    if (!hit || inside >= r.Left) hit = &r;
  }
  if (!hit) return x < 0 ? 0 : l.len;
  // The nearer edge rounds to one of the character's columns, but a caret
  // shows by the character before it: where the direction changes, that
  // column's caret stands at the far end of a run, and the caret of a
  // column of the next character over may stand at the point. The click
  // takes the column whose caret shows nearest the point, of those of the
  // character hit and its neighbours.
  const bool leftHalf = x < (hit->Left + hit->Right) / 2;
  const int col = leftHalf != hit->Rtl ? hit->From : hit->To;
  std::u16string keep;
  const std::u16string_view s = ShownView(l.start, l.len, keep);
  if (&pos == &pos_ && posValid_ && s == posText_ ? !posRtl_ : !MayRunRightToLeft(s)) return col;
  std::vector<int> cols = {col, col == hit->From ? hit->To : hit->From};
  for (const ShownRun& r : ShownRuns(l, pos, hit->Left - 1, hit->Right + 1))
    for (int c : {r.To, r.From})
      if (std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
  int best = col, bestDistance = -1;
  for (int c : cols) {
    const int d = std::abs(CaretX(l, pos, c) - x);
    if (bestDistance < 0 || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

int EditControl::FirstVisibleChar() {
  const TRect f = FormatRect();
  const std::u16string s = Shown(0, Len());
  int base = 0;
  if (MayRunRightToLeft(s)) RunLevels(s, &base);
  if (!base) return CharFromPoint(TPoint(f.Left, f.Top), nullptr, false);
  // The rightmost character shown, rounded as a click there would be.
  return CharFromPoint(TPoint(f.Right - 1, f.Top));
}

void EditControl::ScrollCaret() {
  TRect f = FormatRect();
  int w = f.Width();
  int line = CaretLine();
  if (Multi()) {
    int vis = VisibleLines();
    int oldTop = topLine_;
    if (line < topLine_) topLine_ = line;
    if (line >= topLine_ + vis) topLine_ = line - vis + 1;
    if (topLine_ != oldTop) {
      UpdateScrollBars();
      Invalidate();
    }
    if (WordWrap()) return;
  }
  const Line& l = lines_[line];
  const std::vector<int>& pos = Positions(l.start, l.len);
  int cx = CaretX(l, pos, std::clamp(caret_ - l.start, 0, l.len));
  int old = xOffset_;
  if (pos.back() < w && !Multi()) {
    xOffset_ = 0;
  } else {
    if (cx < xOffset_) xOffset_ = std::max(0, cx - w / 4);
    if (cx >= xOffset_ + w) xOffset_ = cx - w + 1 + w / 4;
    if (!Multi()) xOffset_ = std::min(xOffset_, std::max(0, pos.back() + 1 - w));
  }
  if (xOffset_ != old) {
    // The horizontal scroll bar's thumb follows the text scrolled to the caret.
    UpdateScrollBars();
    Invalidate();
  }
}

void EditControl::UpdateScrollBars() {
  if (!Multi() || inScrollBars_) return;
  inScrollBars_ = true;
  DWORD st = Style();
  if (st & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = std::max(0, static_cast<int>(lines_.size()) - 1);
    si.nPage = static_cast<UINT>(VisibleLines());
    si.nPos = topLine_;
    SetScrollInfo(h_, SB_VERT, &si, TRUE_);
  }
  if (st & WS_HSCROLL) {
    int widest = 0;
    for (const Line& l : lines_) widest = std::max(widest, Positions(l.start, l.len).back());
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = widest;
    si.nPage = static_cast<UINT>(std::max(1, FormatRect().Width()));
    si.nPos = xOffset_;
    SetScrollInfo(h_, SB_HORZ, &si, TRUE_);
  }
  inScrollBars_ = false;
}

void EditControl::ScrollLines(int delta) {
  int maxTop = std::max(0, static_cast<int>(lines_.size()) - VisibleLines());
  int nt = std::clamp(topLine_ + delta, 0, std::max(maxTop, topLine_ < maxTop ? maxTop : topLine_));
  nt = std::clamp(nt, 0, std::max(0, static_cast<int>(lines_.size()) - 1));
  if (delta > 0) nt = std::min(nt, std::max(topLine_, maxTop));
  if (nt == topLine_) return;
  topLine_ = nt;
  UpdateScrollBars();
  Invalidate();
  Notify(EN_VSCROLL);
}

void EditControl::Changed() {
  modified_ = true;
  Layout();
  ScrollCaret();
  SyncWindowText();
  Invalidate();
  Notify(EN_UPDATE);
  Notify(EN_CHANGE);
}

bool EditControl::ReplaceSel(std::u16string s, bool undoable, bool typing) {
  DWORD st = Style();
  if (!Multi()) {
    auto b = std::find_if(s.begin(), s.end(), IsBreak);
    s.erase(b, s.end());
  }
  if (st & ES_UPPERCASE)
    for (char16_t& c : s)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  if (st & ES_LOWERCASE)
    for (char16_t& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  int lo = SelMin(), hi = SelMax();
  long long room = static_cast<long long>(limit_) - (Len() - (hi - lo));
  bool cut = false;
  if (room < static_cast<long long>(s.size())) {
    std::size_t keep = room > 0 ? static_cast<std::size_t>(room) : 0;
    if (keep > 0 && keep < s.size() && IsLowSurrogate(s[keep])) --keep;
    s.resize(keep);
    cut = true;
  }
  if (s.empty() && lo == hi) {
    if (cut) Notify(EN_MAXTEXT);
    return false;
  }
  if (undoable && !(typing && typing_)) SaveUndo();
  typing_ = typing;
  text_.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), s);
  anchor_ = caret_ = lo + static_cast<int>(s.size());
  goalX_ = -1;
  Changed();
  if (cut) Notify(EN_MAXTEXT);
  return true;
}

void EditControl::DeleteRange(int from, int to) {
  anchor_ = std::clamp(from, 0, Len());
  caret_ = std::clamp(to, 0, Len());
  ReplaceSel(u"", true, false);
}

void EditControl::Undo() {
  if (!canUndo_ || ReadOnly()) return;
  std::swap(text_, undoText_);
  std::swap(anchor_, undoAnchor_);
  std::swap(caret_, undoCaret_);
  anchor_ = std::clamp(anchor_, 0, Len());
  caret_ = std::clamp(caret_, 0, Len());
  typing_ = false;
  Changed();
}

void EditControl::Copy() {
  if (SelMin() == SelMax() || password_) return;
  Clipboard()->SetAsText(text_.substr(static_cast<std::size_t>(SelMin()), static_cast<std::size_t>(SelMax() - SelMin())));
}

void EditControl::Cut() {
  if (ReadOnly() || password_) return;
  Copy();
  Clear();
}

void EditControl::Paste() {
  if (ReadOnly()) return;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT)) return;
  ReplaceSel(Clipboard()->GetAsText(), true, false);
}

void EditControl::Clear() {
  if (ReadOnly() || SelMin() == SelMax()) return;
  ReplaceSel(u"", true, false);
}

int EditControl::PrevPos(int i) const { return i <= 0 ? 0 : ClusterStop(std::min(i, Len()), -1); }

int EditControl::NextPos(int i) const { return i >= Len() ? Len() : ClusterStop(std::max(i, 0), 1); }

int EditControl::ClusterStop(int i, int dir) const {
  // The stops of a stretch of text around i: a stop within `guard` of the
  // stretch's cut edges may be the cut's own, so the stretch grows until
  // the stop found lies clear of them (or at the text's ends).
  const int n = Len(), guard = 16;
  for (int span = 32;; span *= 4) {
    int lo = std::max(0, i - span), hi = std::min(n, i + span);
    if (lo > 0 && IsLowSurrogate(text_[lo])) --lo;
    if (hi < n && IsLowSurrogate(text_[hi])) ++hi;
    const std::vector<char> stop = CaretStops(std::u16string_view(text_).substr(lo, hi - lo));
    bool widen = false;
    if (dir < 0) {
      for (int k = i - 1; k >= lo; --k) {
        if (lo > 0 && k - lo < guard) {
          widen = true;
          break;
        }
        if (stop[k - lo]) return k;
      }
    } else {
      for (int k = i + 1; k <= hi; ++k) {
        if (hi < n && hi - k < guard) {
          widen = true;
          break;
        }
        if (stop[k - lo]) return k;
      }
    }
    if (!widen) return dir < 0 ? 0 : n;
  }
}

int EditControl::BackspacePos(int i) const {
  const int from = PrevPos(i);
  for (int k = from; k < i; ++k)
    if (IsHighSurrogate(text_[k]) || IsLowSurrogate(text_[k])) return from;
  if (i >= 2 && text_[i - 1] == u'\n' && text_[i - 2] == u'\r') return i - 2;
  return std::max(from, i - 1);
}

int EditControl::WordLeft(int i) const {
  while (i > 0 && IsSpace(text_[i - 1])) --i;
  while (i > 0 && !IsSpace(text_[i - 1])) --i;
  return i;
}

int EditControl::WordRight(int i) const {
  int n = Len();
  while (i < n && !IsSpace(text_[i])) ++i;
  while (i < n && IsSpace(text_[i])) ++i;
  return i;
}

void EditControl::SetCaret(int pos, bool extend, int line) {
  pos = std::clamp(pos, 0, Len());
  caret_ = pos;
  eolCaret_ = -1;
  if (line >= 0 && line + 1 < static_cast<int>(lines_.size()) && lines_[line].brk == 0 &&
      lines_[line + 1].start == pos && lines_[line].start + lines_[line].len == pos)
    eolCaret_ = pos;
  if (!extend) anchor_ = pos;
  typing_ = false;
  ScrollCaret();
  Invalidate();
}

void EditControl::KeyDown(int vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool multi = Multi();
  auto lineMove = [&](int delta) {
    int line = CaretLine();
    if (goalX_ < 0) goalX_ = PosFromChar(caret_, line).X;
    int target = std::clamp(line + delta, 0, static_cast<int>(lines_.size()) - 1);
    int lh = LineHeight();
    int keepGoal = goalX_;
    // Scroll first so that the target line's place is known.
    if (target < topLine_) topLine_ = target;
    if (target >= topLine_ + VisibleLines()) topLine_ = target - VisibleLines() + 1;
    int at = target;
    int idx = CharFromPoint(TPoint(goalX_, FormatRect().Top + (target - topLine_) * lh), &at);
    SetCaret(idx, shift, at);
    UpdateScrollBars();
    goalX_ = keepGoal;
  };
  switch (vk) {
    case VK_LEFT:
      goalX_ = -1;
      if (!shift && SelMin() != SelMax())
        SetCaret(SelMin(), false);
      else
        SetCaret(ctrl ? WordLeft(caret_) : PrevPos(caret_), shift);
      break;
    case VK_RIGHT:
      goalX_ = -1;
      if (!shift && SelMin() != SelMax())
        SetCaret(SelMax(), false);
      else
        SetCaret(ctrl ? WordRight(caret_) : NextPos(caret_), shift);
      break;
    case VK_UP:
      if (multi)
        lineMove(-1);
      else
        KeyDown(VK_LEFT);
      break;
    case VK_DOWN:
      if (multi)
        lineMove(1);
      else
        KeyDown(VK_RIGHT);
      break;
    case VK_PRIOR:
      if (multi) lineMove(-VisibleLines());
      break;
    case VK_NEXT:
      if (multi) lineMove(VisibleLines());
      break;
    case VK_HOME: {
      goalX_ = -1;
      const Line& l = lines_[CaretLine()];
      SetCaret(ctrl || !multi ? 0 : l.start, shift);
      break;
    }
    case VK_END: {
      goalX_ = -1;
      int line = CaretLine();
      const Line& l = lines_[line];
      SetCaret(ctrl || !multi ? Len() : l.start + l.len, shift);
      // At a wrap the end is also the next line's start: the caret stays here.
      if (multi && !ctrl && l.brk == 0 && line + 1 < static_cast<int>(lines_.size())) {
        eolCaret_ = caret_;
        ScrollCaret();
        PlaceCaret();
      }
      break;
    }
    case VK_DELETE:
      // Shift+Delete, Shift+Insert and Ctrl+Insert go through the clipboard
      // messages, so a control that filters what it pastes or cuts sees them.
      if (shift) {
        SendMessage(h_, WM_CUT, 0, 0);
      } else if (!ReadOnly()) {
        if (SelMin() != SelMax())
          Clear();
        else if (caret_ < Len())
          DeleteRange(caret_, ctrl ? WordRight(caret_) : NextPos(caret_));
      }
      break;
    case VK_INSERT:
      if (ctrl)
        SendMessage(h_, WM_COPY, 0, 0);
      else if (shift)
        SendMessage(h_, WM_PASTE, 0, 0);
      break;
    default:
      break;
  }
}

void EditControl::Char(char16_t ch) {
  bool multi = Multi();
  switch (ch) {
    case 1:  // Ctrl+A
      anchor_ = 0;
      caret_ = Len();
      typing_ = false;
      ScrollCaret();
      Invalidate();
      return;
    case 3: SendMessage(h_, WM_COPY, 0, 0); return;
    case 22: SendMessage(h_, WM_PASTE, 0, 0); return;
    case 24: SendMessage(h_, WM_CUT, 0, 0); return;
    case 26: Undo(); return;
    case u'\b':
    case 0x7F:
      if (ReadOnly()) {
        MessageBeep(0);
      } else if (SelMin() != SelMax()) {
        Clear();
      } else if (caret_ > 0) {
        DeleteRange(ch == 0x7F ? WordLeft(caret_) : BackspacePos(caret_), caret_);
      }
      return;
    case u'\r':
    case u'\n':
      if (multi && !ReadOnly()) ReplaceSel(u"\r\n", true, true);
      return;
    case u'\t':
      if (multi && !ReadOnly()) ReplaceSel(u"\t", true, true);
      return;
    default:
      break;
  }
  if (ch < 0x20) return;
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  if ((Style() & ES_NUMBER) && !(ch >= u'0' && ch <= u'9')) {
    MessageBeep(0);
    return;
  }
  // A character beyond the first plane comes as two messages: the pair goes
  // in whole or not at all, so the length limit cannot split it.
  char16_t high = pendingHigh_;
  pendingHigh_ = 0;
  if (IsHighSurrogate(ch)) {
    pendingHigh_ = ch;
    return;
  }
  std::u16string s(1, ch);
  if (high && IsLowSurrogate(ch)) s.insert(s.begin(), high);
  ReplaceSel(s, true, true);
}

void EditControl::Paint(HDC dc) {
  int saved = SaveDC(dc);
  bool enabled = IsWindowEnabled(h_) != FALSE_;
  bool asStatic = ReadOnly() || !enabled;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(asStatic ? COLOR_BTNFACE : COLOR_WINDOW));
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(h_))
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h_)));
  if (!brush) brush = GetSysColorBrush(asStatic ? COLOR_BTNFACE : COLOR_WINDOW);
  COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  TRect client;
  GetClientRect(h_, &client);
  FillRect(dc, &client, brush);
  SelectFont();
  SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  TRect f = FormatRect();
  IntersectClipRect(dc, f.Left, f.Top, f.Right, f.Bottom);
  int lh = LineHeight();
  bool showSel = focused_ || (Style() & ES_NOHIDESEL);
  int lo = SelMin(), hi = SelMax();
  int first = Multi() ? topLine_ : 0;
  int last = Multi() ? std::min(static_cast<int>(lines_.size()) - 1, topLine_ + VisibleLines()) : 0;
  for (int li = first; li <= last; ++li) {
    const Line& l = lines_[li];
    const std::vector<int>& pos = Positions(l.start, l.len);
    int x0 = LineX0(li, pos.back());
    int y = f.Top + (li - first) * lh;
    std::u16string s = Shown(l.start, l.len);
    // The text in `color`, the pieces that meet the columns [xlo, xhi) of
    // the box (a glyph may reach a little past its advance).
    const int slack = 2 * lh;
    auto drawRun = [&](COLORREF color, int xlo, int xhi) {
      SetTextColor(dc, color);
      int i = 0;
      while (i < l.len) {
        if (s[i] == u'\t') {
          ++i;
          continue;
        }
        int j = i;
        while (j < l.len && s[j] != u'\t') ++j;
        if (x0 + pos[j] + slack >= xlo && x0 + pos[i] - slack <= xhi) {
          for (const PlacedPiece& pp : Placed(s, pos, i, j, xlo - x0 - slack, xhi - x0 + slack)) {
            const TextPiece& p = pp.Piece;
            const int left = x0 + pp.Left;
            std::u16string led;
            if (p.Lead) led.push_back(p.Lead);
            led.append(s, static_cast<std::size_t>(p.From), static_cast<std::size_t>(p.To - p.From));
            ExtTextOutW(dc, left, y, 0, nullptr, led.data(), static_cast<UINT>(led.size()), nullptr);
          }
        }
        i = j;
      }
    };
    drawRun(textColor, f.Left, f.Right);
    int sa = std::max(lo, l.start), sb = std::min(hi, l.start + l.len + l.brk);
    if (showSel && lo != hi && sa < sb) {
      // The selected characters where they show (a selection in text whose
      // direction changes shows in several places), and the line's break
      // past its end.
      std::vector<TRect> marks;
      for (const ShownRun& r : ShownRuns(l, pos, f.Left - x0 - 1, f.Right - x0 + 1)) {
        if (r.From >= sb - l.start || r.To <= sa - l.start || r.Right <= r.Left) continue;
        if (!marks.empty() && marks.back().Right == x0 + r.Left)
          marks.back().Right = x0 + r.Right;
        else
          marks.push_back(TRect(x0 + r.Left, y, x0 + r.Right, y + lh));
      }
      if (sb > l.start + l.len) marks.push_back(TRect(x0 + pos.back(), y, x0 + pos.back() + AveCharWidth() / 2, y + lh));
      for (const TRect& sel : marks) {
        int s2 = SaveDC(dc);
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        IntersectClipRect(dc, sel.Left, sel.Top, sel.Right, sel.Bottom);
        drawRun(GetSysColor(COLOR_HIGHLIGHTTEXT), sel.Left, sel.Right);
        RestoreDC(dc, s2);
      }
    }
  }
  RestoreDC(dc, saved);
}

void EditControl::SetText(const UnicodeString& t) {
  text_ = t;
  anchor_ = caret_ = 0;
  xOffset_ = 0;
  topLine_ = 0;
  goalX_ = -1;
  canUndo_ = false;
  typing_ = false;
  modified_ = false;
  Layout();
  SyncWindowText();
  Invalidate();
  if (!Multi()) {
    Notify(EN_UPDATE);
    Notify(EN_CHANGE);
  }
}

int AsInt(WPARAM w) { return static_cast<int>(static_cast<std::intptr_t>(w)); }
int AsInt(LPARAM l, int) { return static_cast<int>(l); }

LRESULT EditControl::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT:
      SetText(lp ? UnicodeString(reinterpret_cast<const char16_t*>(lp)) : UnicodeString());
      return TRUE_;
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char16_t*>(lp);
      int max = AsInt(wp);
      if (!buf || max <= 0) return 0;
      int n = std::min(Len(), max - 1);
      std::copy(text_.begin(), text_.begin() + n, buf);
      buf[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return Len();
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      pieceLeft_.clear();
      wrapCache_.clear();  // the same handle may name another font now
      extents_.clear();
      posValid_ = false;
      Layout();
      ScrollCaret();
      if (lp) Invalidate();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      Layout();
      ScrollCaret();
      Invalidate();
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintClassWindow(h_, wp, [this](HDC dc) { Paint(dc); });
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
      focused_ = true;
      CreateCaret(h_, nullptr, 1, LineHeight());
      Invalidate();
      ShowCaret(h_);
      Notify(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      if (GetCaretInfo().owner == h_) DestroyCaret();
      tracking_ = false;
      Invalidate();
      Notify(EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Invalidate();
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multi() ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN:
      KeyDown(AsInt(wp));
      return 0;
    case WM_CHAR:
      Char(static_cast<char16_t>(wp));
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != h_) {
        SetFocus(h_);
        if (destroyed) return 0;
      }
      const TPoint p = LParamToPoint(lp);
      const TRect f = FormatRect();
      const int keepX = xOffset_;
      int line = 0;
      const int idx = CharFromPoint(p, &line);
      SetCaret(idx, (wp & MK_SHIFT) != 0, line);
      // A click on a character shown keeps the view where it is.
      if (xOffset_ != keepX && p.X >= f.Left && p.X < f.Right && p.Y >= f.Top && p.Y < f.Bottom) {
        xOffset_ = keepX;
        UpdateScrollBars();
        Invalidate();
      }
      goalX_ = -1;
      tracking_ = true;
      SetCapture(h_);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int idx = CharFromPoint(LParamToPoint(lp));
      int a = idx, b = idx;
      if (idx < Len() && IsSpace(text_[idx]) && !IsBreak(text_[idx])) {
        while (a > 0 && text_[a - 1] == u' ') --a;
        while (b < Len() && text_[b] == u' ') ++b;
      } else {
        while (a > 0 && !IsSpace(text_[a - 1])) --a;
        while (b < Len() && !IsSpace(text_[b])) ++b;
        while (b < Len() && text_[b] == u' ') ++b;
      }
      anchor_ = a;
      caret_ = b;
      typing_ = false;
      ScrollCaret();
      Invalidate();
      return 0;
    }
    case WM_MOUSEMOVE:
      if (tracking_) {
        int line = 0;
        int idx = CharFromPoint(LParamToPoint(lp), &line);
        if (idx != caret_ || (eolCaret_ == caret_) != (line != LineOf(idx))) SetCaret(idx, true, line);
      }
      return 0;
    case WM_RBUTTONUP:  // the default procedure asks for the context menu
      return DefWindowProc(h_, msg, wp, lp);
    case WM_LBUTTONUP:
      if (tracking_) {
        tracking_ = false;
        if (GetCapture() == h_) ReleaseCapture();
      }
      return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      tracking_ = false;
      return DefWindowProc(h_, msg, wp, lp);
    case WM_SETCURSOR:
      if (LOWORD(static_cast<std::uintptr_t>(lp)) == HTCLIENT && reinterpret_cast<HWND>(wp) == h_) {
        SetCursor(LoadCursor(nullptr, IDC_IBEAM));
        return TRUE_;
      }
      return DefWindowProc(h_, msg, wp, lp);
    case WM_MOUSEWHEEL:
      if (Multi()) {
        ScrollLines(-3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
        return 0;
      }
      return DefWindowProc(h_, msg, wp, lp);
    case WM_VSCROLL: {
      if (!Multi()) return 0;
      int vis = VisibleLines();
      switch (LOWORD(wp)) {
        case SB_LINEUP: ScrollLines(-1); break;
        case SB_LINEDOWN: ScrollLines(1); break;
        case SB_PAGEUP: ScrollLines(-vis); break;
        case SB_PAGEDOWN: ScrollLines(vis); break;
        case SB_TOP: ScrollLines(-topLine_); break;
        case SB_BOTTOM: ScrollLines(static_cast<int>(lines_.size())); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollLines(static_cast<SHORT>(HIWORD(wp)) - topLine_); break;
        default: break;
      }
      return 0;
    }
    case WM_HSCROLL: {
      int w = FormatRect().Width();
      int old = xOffset_;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: xOffset_ -= AveCharWidth(); break;
        case SB_LINERIGHT: xOffset_ += AveCharWidth(); break;
        case SB_PAGELEFT: xOffset_ -= w; break;
        case SB_PAGERIGHT: xOffset_ += w; break;
        case SB_LEFT: xOffset_ = 0; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: xOffset_ = static_cast<SHORT>(HIWORD(wp)); break;
        default: break;
      }
      xOffset_ = std::max(0, xOffset_);
      if (xOffset_ != old) {
        UpdateScrollBars();
        Invalidate();
        Notify(EN_HSCROLL);
      }
      return 0;
    }
    case WM_COPY: Copy(); return 0;
    case WM_CUT: Cut(); return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: Clear(); return 0;
    case WM_UNDO:
    case EM_UNDO: {
      bool could = canUndo_ && !ReadOnly();
      Undo();
      return could ? TRUE_ : FALSE_;
    }
    case EM_CANUNDO: return canUndo_ ? TRUE_ : FALSE_;
    case EM_EMPTYUNDOBUFFER:
      canUndo_ = false;
      typing_ = false;
      undoText_.clear();
      return 0;
    case EM_GETSEL: {
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(SelMin());
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(SelMax());
      if (SelMax() > 0xFFFF) return -1;
      return MAKELRESULT(SelMin(), SelMax());
    }
    case EM_SETSEL: {
      int a = AsInt(wp), b = AsInt(lp, 0);
      typing_ = false;
      goalX_ = -1;
      if (a == -1) {
        anchor_ = caret_;
      } else {
        if (b < 0 || b > Len()) b = Len();
        a = std::clamp(a, 0, Len());
        anchor_ = a;
        caret_ = b;
      }
      ScrollCaret();
      Invalidate();
      return 0;
    }
    case EM_REPLACESEL:
      ReplaceSel(lp ? UnicodeString(reinterpret_cast<const char16_t*>(lp)) : UnicodeString(), wp != 0, false);
      return 0;
    case EM_GETMODIFY: return modified_ ? TRUE_ : FALSE_;
    case EM_SETMODIFY: modified_ = wp != 0; return 0;
    case EM_GETLINECOUNT: return Multi() ? static_cast<LRESULT>(lines_.size()) : 1;
    case EM_LINEINDEX: {
      int line = AsInt(wp);
      if (line == -1) line = LineOf(caret_);
      if (line < 0 || line >= static_cast<int>(lines_.size())) return -1;
      return lines_[line].start;
    }
    case EM_LINELENGTH: {
      int idx = AsInt(wp);
      if (idx == -1) idx = caret_;
      if (idx < 0 || idx > Len()) return 0;
      return lines_[LineOf(idx)].len;
    }
    case EM_LINEFROMCHAR: {
      int idx = AsInt(wp);
      if (idx == -1) idx = SelMin();
      return LineOf(std::clamp(idx, 0, Len()));
    }
    case EM_GETLINE: {
      int line = AsInt(wp);
      auto* buf = reinterpret_cast<char16_t*>(lp);
      if (!buf || line < 0 || line >= static_cast<int>(lines_.size())) return 0;
      int max = buf[0];
      const Line& l = lines_[line];
      int n = std::min(l.len, max);
      std::copy(text_.begin() + l.start, text_.begin() + l.start + n, buf);
      return n;
    }
    case EM_LIMITTEXT: {
      int n = AsInt(wp);
      limit_ = n <= 0 ? kMaxLimit : n;
      return 0;
    }
    case EM_GETLIMITTEXT: return limit_;
    case EM_SETPASSWORDCHAR: {
      password_ = static_cast<char16_t>(wp);
      LONG st = GetWindowLong(h_, GWL_STYLE);
      SetWindowLong(h_, GWL_STYLE, password_ ? (st | static_cast<LONG>(ES_PASSWORD)) : (st & ~static_cast<LONG>(ES_PASSWORD)));
      Layout();
      ScrollCaret();
      Invalidate();
      return 0;
    }
    case EM_GETPASSWORDCHAR: return password_;
    case EM_SETREADONLY: {
      LONG st = GetWindowLong(h_, GWL_STYLE);
      SetWindowLong(h_, GWL_STYLE, wp ? (st | static_cast<LONG>(ES_READONLY)) : (st & ~static_cast<LONG>(ES_READONLY)));
      Invalidate();
      return TRUE_;
    }
    case EM_SETMARGINS: {
      int left = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)));
      int right = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp)));
      if (wp == EC_USEFONTINFO) {
        left = right = std::max(1, AveCharWidth() / 2);
        wp = EC_LEFTMARGIN | EC_RIGHTMARGIN;
      }
      if (wp & EC_LEFTMARGIN) leftMargin_ = std::max(0, left);
      if (wp & EC_RIGHTMARGIN) rightMargin_ = std::max(0, right);
      Layout();
      ScrollCaret();
      Invalidate();
      return 0;
    }
    case EM_GETMARGINS: return MAKELRESULT(leftMargin_, rightMargin_);
    case EM_GETRECT:
      if (lp) *reinterpret_cast<TRect*>(lp) = FormatRect();
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lp) {
        rect_ = *reinterpret_cast<const TRect*>(lp);
        hasRect_ = true;
      } else {
        hasRect_ = false;
      }
      Layout();
      ScrollCaret();
      if (msg == EM_SETRECT) Invalidate();
      return 0;
    case EM_SCROLL: {
      if (!Multi()) return FALSE_;
      int before = topLine_;
      int vis = VisibleLines();
      switch (AsInt(wp)) {
        case SB_LINEUP: ScrollLines(-1); break;
        case SB_LINEDOWN: ScrollLines(1); break;
        case SB_PAGEUP: ScrollLines(-vis); break;
        case SB_PAGEDOWN: ScrollLines(vis); break;
        default: return FALSE_;
      }
      return MAKELRESULT(topLine_ - before, TRUE_);
    }
    case EM_LINESCROLL:
      if (!Multi()) return FALSE_;
      ScrollLines(AsInt(lp, 0));
      if (!WordWrap() && wp) {
        xOffset_ = std::max(0, xOffset_ + AsInt(wp) * AveCharWidth());
        UpdateScrollBars();
        Invalidate();
      }
      return TRUE_;
    case EM_SCROLLCARET:
      ScrollCaret();
      return TRUE_;
    case EM_GETFIRSTVISIBLELINE:
      if (Multi()) return topLine_;
      return FirstVisibleChar();
    case EM_POSFROMCHAR: {
      int idx = AsInt(wp);
      if (idx < 0 || idx > Len()) return -1;
      TPoint p = PosFromChar(idx);
      return MAKELRESULT(p.X, p.Y);
    }
    case EM_CHARFROMPOS: {
      TPoint p = LParamToPoint(lp);
      int line = 0;
      int idx = CharFromPoint(p, &line);
      return MAKELRESULT(idx, line);
    }
    case EM_FMTLINES: return wp ? TRUE_ : FALSE_;
    case EM_SETTABSTOPS: return TRUE_;
    default:
      return DefWindowProc(h_, msg, wp, lp);
  }
}

}  // namespace

LRESULT EditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return StateWndProc<EditControl>(h, msg, wp, lp); }

}  // namespace plat
