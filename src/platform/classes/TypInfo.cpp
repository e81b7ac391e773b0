/*
 * Keeps the process-wide registry of published classes and answers which properties a class or an
 * instance has. Listings queue up in Pending until a lookup by name or by instance runs them; they
 * then enter their classes through Register. Lookups share one mutex-guarded Registry, which owns
 * the class records and caches the class found for each dynamic type. Property lists are built by
 * following parent types from record to record.
 */
#include "platform/classes/TypInfo.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {

struct Registry {
  std::mutex Lock;
  std::unordered_map<std::type_index, std::unique_ptr<TClassInfo>> ByType;
  // Points into the records ByType owns, so an entry must go before its record is replaced.
  std::map<UnicodeString, TClassInfo*> ByName;  // upper-case names
  std::unordered_map<std::type_index, const TClassInfo*> Resolved;  // dynamic type -> class info
};

Registry& Reg() {
  static Registry r;
  return r;
}

// Counts registered ancestors: 0 for a class without a parent or whose parent is not registered.
// The limit of 1000 ends the walk if parents form a loop.
int Depth(const TClassInfo* c) {
  int d = 0;
  for (const TClassInfo* p = c->Parent(); p && d < 1000; p = p->Parent()) ++d;
  return d;
}

}  // namespace

void RegisterComponentClass();

namespace {

// Listings added before the registry's first use (static initialisers)
// and not yet run. A plain function-local list: static initialisers of other
// files may add to it before this file's own statics exist.
struct PendingListings {
  std::mutex Lock;
  std::vector<void (*)()> Procs;
};

PendingListings& Pending() {
  static PendingListings p;
  return p;
}

// Runs the listings added so far (outside the registry's lock: they list
// classes, and may ask the registry themselves).
void RunPendingListings() {
  PendingListings& p = Pending();
  // Repeats until the queue is empty, because a listing may itself add another. Swapping the queue
  // out lets the procedures run with its mutex free.
  for (;;) {
    std::vector<void (*)()> procs;
    {
      std::lock_guard guard(p.Lock);
      if (p.Procs.empty()) return;
      procs.swap(p.Procs);
    }
    for (auto proc : procs) proc();
  }
}

}  // namespace

void AddClassListing(void (*Listing)()) {
  if (!Listing) return;
  PendingListings& p = Pending();
  std::lock_guard guard(p.Lock);
  p.Procs.push_back(Listing);
}

namespace typinfo_detail {

TClassInfo& Register(const UnicodeString& ClassName, std::type_index Type) {
  Registry& r = Reg();
  std::lock_guard guard(r.Lock);
  auto info = std::make_unique<TClassInfo>();
  info->ClassName = ClassName;
  info->Type = Type;
  TClassInfo& ref = *info;
  auto old = r.ByType.find(Type);
  // Drops the old name while its record still exists; the assignment to ByType below destroys that
  // record, and pointers to it then dangle.
  if (old != r.ByType.end()) r.ByName.erase(UpperCase(old->second->ClassName));
  r.ByType[Type] = std::move(info);
  r.ByName[UpperCase(ClassName)] = &ref;
  // A new class may be a closer match for types already resolved, and cached pointers may refer to
  // the replaced record.
  r.Resolved.clear();
  return ref;
}

}  // namespace typinfo_detail

bool TPropInfo::IsStored(TPersistent* Instance) const {
  if (Stored && !Stored(Instance)) return false;
  switch (Kind) {
    case pkInteger:
    case pkBoolean:
    case pkEnumeration:
    // Without a default the getter is not even called. With a default of 18, a value of 18 is left
    // out and 20 is stored.
    case pkSet: return !HasDefault || GetOrd(Instance) != OrdDefault;
    case pkFloat: return GetFloat(Instance) != FloatDefault;
    case pkString: return GetString(Instance) != StringDefault;
    case pkComponent: return GetComponent(Instance) != nullptr;
    case pkObject: return false;
  }
  return false;
}

int TPropInfo::IdentOrdinal(const UnicodeString& Ident) const {
  for (std::size_t i = 0; i < Idents.size(); ++i)
    if (SameText(Idents[i], Ident)) return static_cast<int>(i);
  return -1;
}

// Takes no lock, because GetClassInfo reaches it through Depth while holding the registry's mutex,
// which a thread cannot lock twice.
const TClassInfo* TClassInfo::Parent() const {
  if (!ParentType) return nullptr;
  Registry& r = Reg();
  auto it = r.ByType.find(*ParentType);
  return it == r.ByType.end() ? nullptr : it->second.get();
}

// Searches from this class upwards, so a property listed again in a descendant hides the
// ancestor's.
const TPropInfo* TClassInfo::FindProperty(const UnicodeString& Name) const {
  int guard = 0;
  for (const TClassInfo* c = this; c && guard < 1000; c = c->Parent(), ++guard)
    for (const TPropInfo& p : c->Properties)
      if (SameText(p.Name, Name)) return &p;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c && chain.size() < 1000; c = c->Parent()) chain.push_back(c);
  std::vector<const TPropInfo*> all;
  // The chain was gathered from the class up, so it is read backwards to put the root first. A
  // name listed at two levels appears twice.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->Properties) all.push_back(&p);
  return all;
}

const TClassInfo* FindClassInfo(const UnicodeString& ClassName) {
  // Both calls must precede the lock, since they register classes and Register takes the same
  // mutex.
  RegisterComponentClass();
  RunPendingListings();
  Registry& r = Reg();
  std::lock_guard guard(r.Lock);
  auto it = r.ByName.find(UpperCase(ClassName));
  return it == r.ByName.end() ? nullptr : it->second;
}

const TClassInfo* GetClassInfo(const TPersistent* Instance) {
  if (!Instance) return nullptr;
  RegisterComponentClass();
  RunPendingListings();
  Registry& r = Reg();
  std::lock_guard guard(r.Lock);
  const std::type_index type(typeid(*Instance));
  if (auto hit = r.Resolved.find(type); hit != r.Resolved.end()) return hit->second;
  const TClassInfo* best = nullptr;
  if (auto exact = r.ByType.find(type); exact != r.ByType.end()) {
    best = exact->second.get();
  } else {
    // Not listed itself: the deepest listed class it derives from.
    int bestDepth = -1;
    for (auto& [t, info] : r.ByType) {
      // IsInstance is set only after Register returns, so a record may still lack it.
      if (!info->IsInstance || !info->IsInstance(Instance)) continue;
      const int d = Depth(info.get());
      // Starting from -1 lets a class of depth 0 win; with matches at depths 0 and 1, the one at 1
      // is kept.
      if (d > bestDepth) best = info.get(), bestDepth = d;
    }
  }
  // A null result is cached too, until the next Register clears the cache.
  r.Resolved[type] = best;
  return best;
}

std::vector<const TPropInfo*> GetPropList(const TPersistent* Instance) {
  const TClassInfo* info = GetClassInfo(Instance);
  return info ? info->AllProperties() : std::vector<const TPropInfo*>{};
}

// TComponent's own published property. Listed on the registry's first use,
// so every component class can name it as its ancestor.
void RegisterComponentClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    TPublished<TComponent>(u"TComponent").Integer(u"Tag", &TComponent::GetTag, &TComponent::SetTag, 0);
  });
}

}  // namespace plat
