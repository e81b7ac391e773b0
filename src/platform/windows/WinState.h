#pragma once
// State of the window system shared by its parts (window tree, messages and
// timers, input and focus, painting, scroll bars, system services). Not part
// of the interface: only the window system's own sources include it.

#include <cairo.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/windows/WinApi.h"

namespace plat::winsys {

constexpr int kScrollSize = 17;

struct ScrollBarState {
  int min = 0;
  int max = 100;  // a standard bar starts with the range 0..100
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool tracking = false;
  bool disabled = false;
};

struct Wnd {
  HWND h = nullptr;
  HWND parent = nullptr;
  // A top-level window made with a parent window but without WS_CHILD is
  // owned by that window's top-level window (GW_OWNER).
  HWND owner = nullptr;
  std::vector<HWND> children;  // front first
  UnicodeString cls;
  UnicodeString text;
  std::function<UnicodeString()> textSource;  // when set, the text is made on demand
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG id = 0;  // GWL_ID: a child's identifier in its parent
  UINT classStyle = 0;
  TRect rect;
  WNDPROC proc;
  bool redraw = true;
  cairo_region_t* update = nullptr;
  bool erase = false;
  // Paints begun (BeginPaint, DefWindowProc's validation): what is invalid
  // after a WM_PAINT that began one was invalidated during or after it.
  unsigned paintsBegun = 0;
  cairo_surface_t* surface = nullptr;
  ScrollBarState bars[2];
  std::map<UnicodeString, HANDLE> props;
  bool destroying = false;
  // Non-client area. The client rectangle (window coordinates) that the
  // window's own WM_NCCALCSIZE set; while customClient is false it follows
  // the styles (border, edges, scroll bars).
  bool customClient = false;
  TRect client;
  // The frame's pixels (whole-window size) once the window paints its own
  // frame (a WM_NCPAINT handler that does not pass it on, or GetWindowDC);
  // otherwise the default frame is drawn from the styles when composing.
  cairo_surface_t* frame = nullptr;
  bool ownFrame = false;
  bool ncDirty = false;    // WM_NCPAINT is due
  bool ncDefault = false;  // the last WM_NCPAINT reached DefWindowProc
  bool ncKnownDefault = false;  // it did, and nobody drew on the frame: no more WM_NCPAINT needed
  // The window region (SetWindowRgn), window coordinates: only its pixels
  // show and take the mouse.
  bool hasRegion = false;
  std::vector<TRect> region;

  ~Wnd() {
    if (update) cairo_region_destroy(update);
    if (surface) cairo_surface_destroy(surface);
    if (frame) cairo_surface_destroy(frame);
  }
};

struct Timer {
  HWND h = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  UInt64 due = 0;
  TIMERPROC proc = nullptr;
};

struct RawInput {
  enum Kind { Mouse, Key, Char } kind = Mouse;
  MouseAction action = MouseAction::Move;
  TPoint pt;
  int button = 0;
  int wheel = 0;
  int vk = 0;
  bool down = false;
  char16_t ch = 0;
  UnicodeString chars;  // Key: the characters the key-down types
  DWORD time = 0;
};

// The characters of the key-down last taken from the input, waiting for
// TranslateMessage to queue them for the key-down's window.
struct KeyChars {
  HWND h = nullptr;
  UINT message = 0;
  WPARAM vk = 0;
  DWORD time = 0;
  UnicodeString chars;
};

struct CursorInfo {
  int shape = IDC_ARROW;
  UnicodeString name;
};

// Scroll-bar tracking started by a press on a window's own bar.
struct BarTrack {
  HWND h = nullptr;
  int bar = SB_VERT;
  int part = -1;  // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK
  int grabOffset = 0;
  UInt64 nextRepeat = 0;
  TPoint lastPt;
};

// The move or size loop started by a left press on a window's caption or
// sizing border (the hit-test code in `hit`); rectangles in the parent's
// client coordinates (the screen for a top-level window).
struct MoveSizeTrack {
  HWND h = nullptr;
  LRESULT hit = 0;
  TPoint start;
  TRect startRect;
};

struct System {
  std::unordered_map<HWND, std::unique_ptr<Wnd>> wnds;
  std::uintptr_t nextId = 1;
  std::vector<HWND> topLevels;  // front first
  std::deque<MSG> posted;
  std::deque<RawInput> input;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7F00;
  HWND focus = nullptr;
  HWND focusUntold = nullptr;  // has the focus but has not had its WM_SETFOCUS yet
  HWND active = nullptr;
  HWND capture = nullptr;
  BYTE keyState[256] = {};
  BYTE asyncKeyState[256] = {};
  TPoint cursorPos;
  TPoint asyncCursorPos;
  struct {
    HWND h = nullptr;
    int button = 0;
    UInt64 time = 0;
    TPoint pt;
    bool valid = false;
  } lastDown;
  UINT dblClickTime = 500;
  bool quit = false;
  int quitCode = 0;
  int screenW = 1280;
  int screenH = 1024;
  std::set<HWND> dirty;
  IWindowHost* host = nullptr;
  MessageBoxHandler msgBoxHandler;
  std::deque<int> msgBoxAnswers;
  std::vector<MessageBoxCall> msgBoxCalls;
  std::map<UnicodeString, UINT> registered;
  DWORD msgTime = 0;
  TPoint msgPos;
  std::map<std::uintptr_t, CursorInfo> cursors;
  std::uintptr_t nextCursor = 1;
  HCURSOR currentCursor = nullptr;
  std::optional<BarTrack> track;
  std::optional<MoveSizeTrack> moveSize;
  std::optional<KeyChars> keyChars;
  std::deque<MSG> heldInput;  // input turned into messages that a filter left
};

System& Sys();
Wnd* Find(HWND h);

// ---- Window tree ----
bool IsTop(const Wnd& w);
bool DrawsOwnBorder(const Wnd& w);
TRect ClientInWindow(const Wnd& w);
// The caret (Caret.cpp): forgotten by ResetWindowSystem, and drawn over the
// client rectangle (window coordinates) of its owner when h is the owner.
void ResetCaret();
// A destroyed window takes its caret with it.
void DropCaretOf(HWND h);
void ComposeCaret(cairo_t* cr, HWND h, const TRect& client);
// The client rectangle the styles give (the default WM_NCCALCSIZE).
TRect DefaultClientInWindow(const Wnd& w);
// Asks the window for its client rectangle (WM_NCCALCSIZE).
void RecalcClient(Wnd& w);
// The frame needs painting (WM_NCPAINT before the next WM_PAINT).
void InvalidateFrame(Wnd& w);
// Sends WM_NCPAINT when it is due.
void PaintFrameIfDue(HWND h);
// The frame surface made or resized to the window, the client surface kept
// inside it at the client rectangle (WinFrame.cpp says how).
void SyncFrameAndClient(Wnd& w);
// The client's store on its own, apart from any frame (SyncSurface for a
// window without a frame store).
void SyncClientStore(Wnd& w);
// Where a window DC may draw when the client lives inside the frame: the
// frame around the client (empty when the two are apart).
std::vector<TRect> FrameOnlyRects(const Wnd& w);
// The default frame drawn into the frame surface (when there is one).
void DrawDefaultFrame(Wnd& w);
// The default handling of WM_PRINT and of the WM_CTLCOLOR messages.
LRESULT DefPrint(HWND h, HDC dc, LPARAM flags);
LRESULT DefControlColor(UINT msg, HDC dc);
TSize ClientSize(const Wnd& w);
void MarkDirty(Wnd& w);
void SyncSurface(Wnd& w);
// The same for a window on the screen, or one that has a store already; a
// window out of sight without one stays without (it composes white).
void SyncSurfaceIfShown(Wnd& w);
// A store with pixels: not missing, and not the empty one cairo gives for a
// size it cannot hold (wider or taller than 32767); composing from that one
// would stop every later step of the composing.
bool HoldsPixels(cairo_surface_t* s);
// A new RGB24 image surface for a window's pixels (client or frame). A
// large one is mapped from the system on its own and unmapped when the
// surface goes, so that a window's replaced pixels (a resize, scroll bars
// coming) go back to the system at once instead of staying in the heap
// allocator's free lists for as long as the process runs.
cairo_surface_t* NewPixelStore(int width, int height);
bool VisibleChain(const Wnd* w);
HWND TopOf(HWND h);
TPoint WindowOrigin(const Wnd& w);
TPoint ClientOrigin(const Wnd& w);
std::vector<HWND>& SiblingList(Wnd& w);
void RemoveFrom(std::vector<HWND>& v, HWND h);
void RaiseTopLevel(HWND h);
void KeepOwnedAbove();
// Whether a point in window coordinates is part of the window (inside its
// rectangle and its region, when it has one).
bool InWindowShape(const Wnd& w, TPoint windowPt);
// The visible, enabled window under a screen point, leaving out the windows
// of `skip` (those that answered HTTRANSPARENT).
HWND HitWindow(TPoint screenPt, const std::vector<HWND>& skip);
void InvalidateClient(Wnd& w, const TRect* r);
bool HasUpdate(const Wnd& w);
bool ApplyClientSize(Wnd& w, TSize before);
void SendPosChanged(Wnd& w, UINT flags);
void ClientSizeChanged(Wnd& w, TSize before);
void DestroyTree(HWND h);
// The focus leaves a window going out of sight or away, for `to` (its
// parent, or none).
void FocusLeaves(HWND old, HWND to);

// ---- Scroll bars (window coordinates) ----
struct BarGeom {
  bool present = false;
  TRect bar, arrow1, arrow2, track, thumb;
  bool hasThumb = false;
};

int MaxScrollPos(const ScrollBarState& b);
BarGeom GetBarGeom(const Wnd& w, int bar);
int PosFromThumb(const Wnd& w, int bar, int off);
void SendScroll(HWND h, int bar, int code, int pos);
void BarTrackStep(BarTrack& t);
void StartBarTrack(HWND h, int bar, TPoint screenPt);
void BarTrackMouse(MouseAction action, TPoint screenPt);
// The move and size loop (WinMoveSize.cpp): started by DefWindowProc's
// WM_NCLBUTTONDOWN on HTCAPTION or a sizing border; every pointer move
// places the window with SetWindowPos (so WM_WINDOWPOSCHANGED follows), the
// release ends it and Escape puts the window back where it was.
void StartMoveSize(HWND h, LRESULT hit, TPoint screenPt);
void MoveSizeMouse(MouseAction action, TPoint screenPt);
void CancelMoveSize();

// The own implementations of the routines reached through the routine
// table (ScrollHooks.h); the public functions call through the table.
BOOL RealGetScrollInfo(HWND h, int bar, SCROLLINFO* info);
int RealSetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL redraw);
int RealSetScrollPos(HWND h, int bar, int pos, BOOL redraw);
BOOL RealSetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL RealShowWindow(HWND h, int cmd);

// ---- Input ----
int ButtonVk(int button);
WPARAM MouseKeys();
void ApplyKey(BYTE* state, int vk, bool down);
std::optional<MSG> ConvertMouse(const RawInput& ev);
std::optional<MSG> ConvertKey(const RawInput& ev);
// What a raw input is headed for, worked out without its effects: the
// window (null when none would take it) and the message it stands for.
HWND InputTarget(const RawInput& ev);
UINT InputMessage(const RawInput& ev);
// Whether a message filter lo..hi can take what the input may become.
bool InputKindInFilter(const RawInput& ev, UINT lo, UINT hi);

// ---- Messages ----
bool InFilter(UINT msg, UINT lo, UINT hi);
bool MatchesWindow(HWND msgWnd, HWND filter);
HWND FindPaintWindow(HWND filter);

// ---- Painting ----
void DrawNonClient(cairo_t* cr, const Wnd& w);
// One store per top-level window (WinShared.cpp). Places and regions are in
// the top-level window's client coordinates ("in top").
Wnd* StoreTop(const Wnd& w);
TPoint ClientAtInTop(const Wnd& w);
TPoint WindowAtInTop(const Wnd& w);
// The part of the window's client that shows (empty when it or an ancestor
// is hidden), out of its children's shapes when clipChildren.
cairo_region_t* VisibleInTop(const Wnd& w, bool clipChildren);
// The part of the whole window (frame and children included) that shows.
cairo_region_t* VisibleWhole(const Wnd& w);
// VisibleInTop(w, true) in the window's client coordinates.
std::vector<TRect> VisibleInClient(const Wnd& w);
// Whether the window's DCs draw into a store other windows share.
bool InSharedStore(const Wnd& w);
// Whether the child's client lies inside its top-level window's store (the
// store and the child's place there).
bool FitsTopStore(const Wnd& w, cairo_surface_t** store, TPoint* at);
void PaintStoreRegion(cairo_surface_t* store, cairo_surface_t* from, TPoint fromAt, const cairo_region_t* where);
// The top-level store's pixels of `from` moved by (dx, dy), written only
// inside `to`.
void MoveStorePixels(Wnd& top, const cairo_region_t* from, int dx, int dy, const cairo_region_t* to);
// Invalidates the window and its shown descendants where they meet `where`
// (in top), leaving out the tree of `skip`.
void InvalidateTreeIn(Wnd& w, const cairo_region_t* where, HWND skip, bool eraseRoot);
// A child leaving its place (hidden, destroyed, moved to another parent):
// what it covered is painted anew.
void ExposeUnder(Wnd& w);
// After a child's move, size or order change: its pixels carried to the new
// place (unless noCopy) and what each window newly shows invalidated.
void CarryPixels(Wnd& w, const cairo_region_t* showedBefore, TPoint wasAt, bool noCopy);
void InvalidateTree(Wnd& w);
// Children's views of a store being replaced are let go (made anew on use).
void DropChildViews(Wnd& w);
void SyncChildStore(Wnd& w);
void ComposeClientOf(cairo_t* cr, const Wnd& w, const TRect& client);
void ComposeInto(cairo_t* cr, const Wnd& w, double ox, double oy);
// Whether the surface is a child's view of its top-level window's store.
bool IsSharedStoreView(cairo_surface_t* surface);
// After windows moved, sized, showed, hid, changed order or shape, or went:
// client and paint DCs still out draw where their window shows now (into
// its current store, clipped to what shows), and those of windows that are
// gone draw nothing.
void RefreshWindowDCs();
// Held over a change of the window tree: the DCs still out follow it when
// the change is done (RefreshWindowDCs).
struct RefreshDCsAfter {
  RefreshDCsAfter() = default;
  RefreshDCsAfter(const RefreshDCsAfter&) = delete;
  RefreshDCsAfter& operator=(const RefreshDCsAfter&) = delete;
  ~RefreshDCsAfter() { RefreshWindowDCs(); }
};

}  // namespace plat::winsys
