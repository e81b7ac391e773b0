// Colour table optimisation: the tables of all frames merged into one global
// table of the colours in use.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gif/GIFInternal.h"

namespace velt {
using namespace gif;

namespace {

// Rewrites the frames of a loaded image in place so that it takes fewer bytes, through two
// separate entry points. OptimizeColorMap counts how often the pixels use each table entry, adds
// up equal colours, keeps the most used ones and sends the pixels through one map per old table
// into a single global table. Optimize runs a chain of passes chosen by an option set, each
// relying on what the passes before it left. Both end the painters first, then hold the painter
// list's lock until they return, and both drop the cached bitmaps and palettes made from the old
// data.
struct TOptimizeEntry {
  // Pixels that use the entry. Once duplicates are merged, the representing entry holds the sum
  // and the others hold 0, which sorts them to the end.
  std::int64_t Count = 0;
  int OldIndex = 0;
  int NewIndex = 256;  // not yet assigned
  TGIFColor Color{};
  int SameAs = -1;  // merged duplicate: index of the representing entry (gathered list)
};

// One table and the frames that use it.
struct THistogram {
  TGIFColorMap* ColorMap = nullptr;
  // Several frames for the global table, exactly one for a local table. No frame is in two
  // histograms, so its pixels are remapped just once.
  std::vector<TGIFSubImage*> Images;
  std::vector<TOptimizeEntry> Entries;  // by old index
  std::vector<int> Map;                 // old index -> new index
};

// Sum of the three channel differences, from 0 to 765. For (10,20,30) and (13,18,30) it is 3 + 2 +
// 0 = 5.
int Distance(const TGIFColor& a, const TGIFColor& b) {
  return std::abs(a.Red - b.Red) + std::abs(a.Green - b.Green) + std::abs(a.Blue - b.Blue);
}

}  // namespace

void TGIFImage::OptimizeColorMap() {
  // Painters read the pixels and tables being rewritten: they end first.
  PaintStop();
  // InternalPaint adds painters under this same lock, so no other thread can start a play while
  // pixels and tables disagree.
  FPainters->LockList();
  struct Unlock {
    plat::TThreadList* List;
    ~Unlock() { List->UnlockList(); }
  } unlock{FPainters.get()};
  TGIFGlobalColorMap* global = GetGlobalColorMap();
  std::vector<THistogram> histograms;
  bool useTransparency = false;
  auto count = [&](THistogram& h, TGIFSubImage* f) {
    const int size = h.ColorMap->GetCount();
    TGIFGraphicControlExtension* gce = f->GetGraphicControlExtension();
    const bool transparent = f->GetTransparent() && gce;
    // -1 matches no byte, so a frame without transparency has all its pixels counted.
    const int t = transparent ? gce->GetTransparentColorIndex() : -1;
    bool seen = false;
    BYTE* p = f->GetData();
    for (std::int64_t i = 0; i < f->GetDataSize(); ++i) {
      // Transparent pixels are not counted: their table colour is not shown and must not win a
      // place in the new table.
      if (p[i] == t) {
        seen = true;
        continue;
      }
      if (p[i] >= size) {
        Warning(f, gsWarning, sInvalidColor);
        // Entry 0 exists here, as only tables with at least one colour get a histogram.
        p[i] = 0;
      }
      ++h.Entries[p[i]].Count;
    }
    if (transparent && !seen) {
      // Transparency that no pixel uses is switched off, so it does not cost the new table a slot.
      gce->SetTransparentColorIndex(0);
      gce->SetTransparent(false);
    }
    if (transparent && seen) useTransparency = true;
  };
  auto start = [&](TGIFColorMap* map) {
    THistogram h;
    h.ColorMap = map;
    // The colours are copied, since the tables themselves are cleared before the pixels are
    // remapped.
    h.Entries.resize(std::size_t(map->GetCount()));
    for (int i = 0; i < map->GetCount(); ++i) {
      h.Entries[std::size_t(i)].OldIndex = i;
      h.Entries[std::size_t(i)].Color = map->GetColor(i);
    }
    return h;
  };
  if (global->GetCount() > 0) {
    THistogram h = start(global);
    for (int i = 0; i < FImages->Count(); ++i) {
      TGIFSubImage* f = FImages->GetImage(i);
      // A frame with a table of its own does not use the global one; the loop after this block
      // handles it.
      if (f->GetEmpty() || f->GetColorMap()->GetCount() > 0) continue;
      count(h, f);
      h.Images.push_back(f);
    }
    if (!h.Images.empty()) histograms.push_back(std::move(h));
  }
  for (int i = 0; i < FImages->Count(); ++i) {
    TGIFSubImage* f = FImages->GetImage(i);
    if (f->GetEmpty() || f->GetColorMap()->GetCount() == 0) continue;
    THistogram h = start(f->GetColorMap());
    count(h, f);
    h.Images.push_back(f);
    histograms.push_back(std::move(h));
  }
  if (histograms.empty()) return;

  // Gather the used entries; equal colours add up in the first of them.
  struct Ref {
    std::size_t Histogram;
    int Index;
  };
  // References rather than copies, so that counts and new indices are written straight into the
  // histograms.
  std::vector<Ref> all;
  for (std::size_t k = 0; k < histograms.size(); ++k)
    for (const TOptimizeEntry& e : histograms[k].Entries)
      if (e.Count > 0) all.push_back({k, e.OldIndex});
  auto entry = [&](const Ref& r) -> TOptimizeEntry& { return histograms[r.Histogram].Entries[std::size_t(r.Index)]; };
  auto key = [](const TGIFColor& c) { return (int(c.Red) << 16) | (int(c.Green) << 8) | c.Blue; };
  std::stable_sort(all.begin(), all.end(),
                   [&](const Ref& a, const Ref& b) { return key(entry(a).Color) < key(entry(b).Color); });
  // Sorting has put equal colours side by side. Each entry is compared with the representative of
  // its left neighbour: three equal colours counted 5, 3 and 2 give the first a count of 8, then
  // 10, and both others get SameAs set to the first.
  for (std::size_t i = 1; i < all.size(); ++i) {
    std::size_t j = i - 1;
    while (entry(all[j]).SameAs >= 0) j = std::size_t(entry(all[j]).SameAs);
    if (key(entry(all[i]).Color) != key(entry(all[j]).Color)) continue;
    entry(all[j]).Count += entry(all[i]).Count;
    entry(all[i]).Count = 0;
    entry(all[i]).SameAs = int(j);
  }
  // The most used colours make the table; the rest map to the nearest kept.
  std::vector<std::size_t> order(all.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable, so colours with equal counts stay in colour order and the result is the same on each
  // run.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return entry(all[a]).Count > entry(all[b]).Count; });
  // One of the 256 indices is kept back for the shared transparent entry.
  const std::size_t limit = useTransparency ? 255 : 256;
  std::vector<TGIFColor> table;
  for (std::size_t i : order) {
    TOptimizeEntry& e = entry(all[i]);
    if (e.Count <= 0 || table.size() >= limit) break;
    e.NewIndex = int(table.size());
    table.push_back(e.Color);
  }
  auto nearest = [&](const TGIFColor& c) {
    // 766 is one more than the largest distance, so the first entry is taken at once. Equal
    // distances keep the lower index; an empty table gives 0.
    int best = 0, bestDistance = 766;
    for (std::size_t k = 0; k < table.size(); ++k) {
      const int d = Distance(c, table[k]);
      if (d < bestDistance) {
        bestDistance = d;
        best = int(k);
      }
    }
    return best;
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    TOptimizeEntry& e = entry(all[i]);
    if (e.NewIndex != 256) continue;
    // The representative stands earlier in the list, so it already has its index when a duplicate
    // asks for it.
    if (e.SameAs >= 0) {
      std::size_t j = std::size_t(e.SameAs);
      while (entry(all[j]).SameAs >= 0) j = std::size_t(entry(all[j]).SameAs);
      e.NewIndex = entry(all[j]).NewIndex != 256 ? entry(all[j]).NewIndex : nearest(e.Color);
    } else {
      e.NewIndex = nearest(e.Color);
    }
  }
  int newTransparent = -1;
  if (useTransparency) {
    // At most 255, because the limit above left room. All transparent frames share this index,
    // whatever index each used before.
    newTransparent = int(table.size());
    table.push_back(TGIFColor{0, 0, 0});
  }
  // The background index keeps its colour as near as the new table allows.
  int background = -1;
  // Must come before global->Clear(), which removes the colour that the old index stands for.
  if (global->GetCount() > 0 && GetBackgroundColorIndex() < global->GetCount())
    background = table.empty() ? 0 : nearest(global->GetColor(GetBackgroundColorIndex()));

  for (THistogram& h : histograms) {
    // Covers every byte value, so any pixel can be looked up without a range check. Merged entries
    // have a count of 0 and are recognised by SameAs.
    h.Map.assign(256, 0);
    for (const TOptimizeEntry& e : h.Entries)
      if (e.Count > 0 || e.SameAs >= 0) h.Map[std::size_t(e.OldIndex)] = e.NewIndex == 256 ? 0 : e.NewIndex;
  }
  for (int i = 0; i < FImages->Count(); ++i) FImages->GetImage(i)->GetColorMap()->Clear();
  global->Clear();
  if (!table.empty()) global->ImportColorMap(table.data(), int(table.size()));
  global->SetOptimized(true);
  for (THistogram& h : histograms)
    for (TGIFSubImage* f : h.Images) {
      TGIFGraphicControlExtension* gce = f->GetGraphicControlExtension();
      // Read afresh, as the counting step may have switched the frame's transparency off.
      const int t = f->GetTransparent() && gce ? gce->GetTransparentColorIndex() : -1;
      // The transparent index is tested before the map is used: transparent pixels were not
      // counted, so the map could send them to an ordinary colour.
      BYTE* p = f->GetData();
      for (std::int64_t i = 0; i < f->GetDataSize(); ++i)
        p[i] = BYTE(p[i] == t && newTransparent >= 0 ? newTransparent : h.Map[p[i]]);
      if (t >= 0 && newTransparent >= 0) gce->SetTransparentColorIndex(newTransparent);
    }
  if (background >= 0) SetBackgroundColorIndex(BYTE(background));
  for (int i = 0; i < FImages->Count(); ++i) {
    TGIFSubImage* f = FImages->GetImage(i);
    f->FreeBitmap();
    f->FreeMask();
    f->SetPalette(nullptr);
  }
  FreeBitmap();
  SetPalette(nullptr);
}

// ---------------------------------------------------------------------------
// Optimize

namespace {
inline constexpr const char* sProgressOptimizing = "Optimizing...";

bool Has(TGIFOptimizeOptions Options, TGIFOptimizeOption Option) { return Options & GIFOptimizeOption(Option); }

// A frame without a graphic control extension counts as dmNone.
TDisposalMethod DisposalOf(TGIFSubImage* Frame) {
  TGIFGraphicControlExtension* gce = Frame->GetGraphicControlExtension();
  return gce ? gce->GetDisposal() : dmNone;
}

bool IsTransparentFrame(TGIFSubImage* Frame) {
  return Frame->GetTransparent() && Frame->GetGraphicControlExtension() &&
         Frame->GetGraphicControlExtension()->GetTransparent();
}

// The delay a painter gives a frame, in units (see TGIFPainter).
int EffectiveDelay(TGIFSubImage* Frame) {
  TGIFGraphicControlExtension* gce = Frame->GetGraphicControlExtension();
  // A zero delay becomes the default before the minimum applies, as in TGIFPainter::Run. The cap
  // that Run adds for synchronous play is left out.
  if (!gce || gce->GetDelay() == 0) return GIFDefaultDelay;
  return std::max<int>(gce->GetDelay(), GIFMinimumDelay);
}

// False for a frame without pixel data.
bool UsesIndex(TGIFSubImage* Frame, BYTE Index) {
  const BYTE* p = Frame->GetData();
  return p && std::memchr(p, Index, std::size_t(Frame->GetDataSize())) != nullptr;
}

// Every pixel of a non-empty frame is its transparent index.
bool AllTransparent(TGIFSubImage* Frame) {
  if (!IsTransparentFrame(Frame) || !Frame->GetData()) return false;
  const BYTE t = Frame->GetGraphicControlExtension()->GetTransparentColorIndex();
  const BYTE* p = Frame->GetData();
  for (std::int64_t i = 0; i < Frame->GetDataSize(); ++i)
    if (p[i] != t) return false;
  return true;
}

bool HasLoopExtension(TGIFSubImage* Frame) {
  TGIFExtensionList* ext = Frame->GetExtensions();
  for (int k = 0; k < ext->Count(); ++k)
    if (dynamic_cast<TGIFAppExtNSLoop*>(ext->GetExtension(k))) return true;
  return false;
}

// Shared edges count as covered, so a rectangle covers itself.
bool Covers(const TRect& Outer, const TRect& Inner) {
  return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right &&
         Outer.Bottom >= Inner.Bottom;
}
}  // namespace

void TGIFImage::Optimize(TGIFOptimizeOptions Options, TColorReduction ColorReduction, TDitherMode, int) {
  if (GetEmpty()) return;
  PaintStop();
  FPainters->LockList();
  struct Unlock {
    plat::TThreadList* List;
    ~Unlock() { List->UnlockList(); }
  } unlock{FPainters.get()};
  DoProgress(plat::psStarting, 0, false, sProgressOptimizing);
  int stepsDone = 0;
  // More than the passes can use: ten frames give 60, while the five passes make at most 48 steps,
  // or 80 percent. The closing call reports 100.
  const int total = 6 * std::max(FImages->Count(), 1);
  auto step = [&] {
    ++stepsDone;
    DoProgress(plat::psRunning, BYTE(std::min(100, stepsDone * 100 / total)), false, sProgressOptimizing);
  };
  try {
    if (Has(Options, ooColorMap)) {
      if (GetGlobalColorMap()->GetCount() > 0) GetGlobalColorMap()->Optimize();
      for (int i = 0; i < FImages->Count(); ++i) {
        TGIFSubImage* f = FImages->GetImage(i);
        if (f->GetColorMap()->GetCount() > 0) f->GetColorMap()->Optimize();
        step();
      }
    }
    // Runs before the merge, which looks at disposals to find the frame that stays visible.
    if (Has(Options, ooCleanup)) OptimizeDisposals(step);
    if (Has(Options, ooMerge)) {
      // From the last frame down, so each frame is merged with an earlier one that this pass has
      // not yet changed.
      for (int i = FImages->Count() - 1; i >= 1; --i) {
        // A dmPrevious frame is taken away again after it is shown, so the search passes over it.
        // With frame 1 set to dmPrevious, frame 2 is merged with frame 0. The search stops at
        // frame 0 whatever its disposal.
        int k = i - 1;
        while (k > 0 && DisposalOf(FImages->GetImage(k)) == dmPrevious) --k;
        FImages->GetImage(i)->Merge(FImages->GetImage(k));
        step();
      }
    }
    if (Has(Options, ooCrop)) OptimizeCrop(step);
    // Last, because the crop may add a graphic control extension or raise a delay, and extensions
    // are judged by their final values.
    if (Has(Options, ooCleanup)) OptimizeExtensions(step);
    if (Has(Options, ooReduceColors) && !Has(Options, ooCleanup) && ColorReduction == rmPalette)
      Error(sInvalidReduction);
  } catch (...) {
    // Passes already done are not undone, so the caches are dropped here too before the error goes
    // on to the caller.
    DoProgress(plat::psEnding, 0, true, sProgressOptimizing);
    FreeBitmap();
    SetPalette(nullptr);
    throw;
  }
  DoProgress(plat::psEnding, 100, true, sProgressOptimizing);
  FreeBitmap();
  SetPalette(nullptr);
  Changed(this);
}

// Transparency nobody uses goes; a disposal whose area the next frame paints
// over completely becomes dmNone, unless the next frame restores what was
// under it (dmPrevious): then the disposal still shows.
void TGIFImage::OptimizeDisposals(const std::function<void()>& Step) {
  const int n = FImages->Count();
  // Finished for all frames before the disposal loop starts: a frame that loses its unused
  // transparency here counts as opaque when it is tested there as the next frame.
  for (int i = 0; i < n; ++i) {
    TGIFSubImage* f = FImages->GetImage(i);
    if (IsTransparentFrame(f) && !f->GetEmpty() &&
        !UsesIndex(f, f->GetGraphicControlExtension()->GetTransparentColorIndex())) {
      f->GetGraphicControlExtension()->SetTransparent(false);
      f->FreeBitmap();
      f->FreeMask();
    }
  }
  // The last frame has no follower to paint over it, so its disposal stays.
  for (int i = 0; i + 1 < n; ++i) {
    TGIFSubImage* f = FImages->GetImage(i);
    TGIFSubImage* next = FImages->GetImage(i + 1);
    TGIFGraphicControlExtension* gce = f->GetGraphicControlExtension();
    if (gce && (gce->GetDisposal() == dmBackground || gce->GetDisposal() == dmPrevious) && !IsTransparentFrame(next) &&
        !next->GetEmpty() && DisposalOf(next) != dmPrevious && Covers(next->GetBoundsRect(), f->GetBoundsRect()))
      gce->SetDisposal(dmNone);
    Step();
  }
}

// Transparent frames shrink to their opaque pixels. A frame left with none
// goes, its time added to the frame before (capped at 65535 units), unless
// that would change what is shown: the first frame, a frame cleared after
// (dmBackground), a frame after one whose disposal acts when it is drawn,
// and a frame holding the loop point.
void TGIFImage::OptimizeCrop(const std::function<void()>& Step) {
  // Backwards, so a deletion does not shift the frames still to come and time adds up. If frames 1
  // and 2 are fully transparent, with delays 10, 20 and 30 units and none below the minimum, frame
  // 1 first gets 50 and then frame 0 gets 60.
  for (int i = FImages->Count() - 1; i >= 0; --i) {
    TGIFSubImage* f = FImages->GetImage(i);
    Step();
    if (!IsTransparentFrame(f) || f->GetEmpty() || DisposalOf(f) == dmBackground) continue;
    if (!AllTransparent(f)) {
      f->Crop();
      continue;
    }
    if (i == 0 || HasLoopExtension(f)) continue;
    TGIFSubImage* previous = FImages->GetImage(i - 1);
    const TDisposalMethod d = DisposalOf(previous);
    if (d == dmBackground || d == dmPrevious) continue;
    // The sum is made in int and capped before it is narrowed to WORD: 40000 + 30000 would not fit
    // and becomes 65535.
    const int delay = std::min(EffectiveDelay(previous) + EffectiveDelay(f), 65535);
    TGIFGraphicControlExtension* gce = previous->GetGraphicControlExtension();
    // Without the extension the frame played for the default delay, which the sum already
    // includes; now it needs a place to store the new value.
    if (!gce) {
      gce = new TGIFGraphicControlExtension(previous);
      previous->GetExtensions()->Add(gce);
    }
    gce->SetDelay(WORD(delay));
    FImages->Delete(i);
  }
}

// Extensions that change nothing shown go, then frames left empty at the end.
// Those after the last frame show nothing at all.
void TGIFImage::OptimizeExtensions(const std::function<void()>& Step) {
  FTrailing->GetExtensions()->Clear();
  // The count at the start. It stays fixed while frames are deleted, so the single-frame tests do
  // not change halfway.
  const int n = FImages->Count();
  const bool firstHasLoop = n > 0 && HasLoopExtension(FImages->GetImage(0));
  // Going down lets a run of empty frames at the end disappear: with frames 3 and 4 of five empty,
  // deleting 4 makes 3 the last one, and it can go next.
  for (int i = n - 1; i >= 0; --i) {
    TGIFSubImage* f = FImages->GetImage(i);
    TGIFExtensionList* ext = f->GetExtensions();
    for (int k = ext->Count() - 1; k >= 0; --k) {
      TGIFExtension* e = ext->GetExtension(k);
      bool drop = dynamic_cast<TGIFCommentExtension*>(e) || dynamic_cast<TGIFTextExtension*>(e) ||
                  dynamic_cast<TGIFUnknownAppExtension*>(e);
      // A later loop extension is never read once the first frame has one.
      if (dynamic_cast<TGIFAppExtNSLoop*>(e)) drop = n == 1 || (i > 0 && firstHasLoop);
      if (drop) ext->Delete(k);
    }
    if (TGIFGraphicControlExtension* gce = f->GetGraphicControlExtension()) {
      // Without transparency or user input, a zero delay with no disposal plays just like a
      // missing extension. In a single-frame image the delay and disposal do not matter either.
      const TDisposalMethod d = gce->GetDisposal();
      if (!gce->GetTransparent() && !gce->GetUserInput() &&
          (n == 1 || (gce->GetDelay() == 0 && (d == dmNone || d == dmNoDisposal))))
        ext->Delete(ext->IndexOf(gce));
    }
    // An empty frame ends a pass: only one at the end can go.
    if (f->GetEmpty() && ext->Count() == 0 && i == FImages->Count() - 1 && FImages->Count() > 1) FImages->Delete(i);
    Step();
  }
}

}  // namespace velt

namespace velt {
// The optimisation changes the image in memory, not a copy made for the stream.
void TGIFImage::WriteData(TStream* Stream) {
  if (GIFImageOptimizeOnStream)
    Optimize(GIFOptimizeOption(ooCrop) | GIFOptimizeOption(ooMerge) | GIFOptimizeOption(ooCleanup) |
                 GIFOptimizeOption(ooColorMap) | GIFOptimizeOption(ooReduceColors),
             rmNone, dmNearest, 8);
  SaveToStream(Stream);
}
}  // namespace velt
