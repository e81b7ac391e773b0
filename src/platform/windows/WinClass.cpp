/*
 * Keeps one process-wide table of window classes, keyed by upper-cased name, and answers look-ups
 * from it. A look-up first runs the registrars still waiting, so a class that one of them adds is
 * found by that same call. Registering and unregistering work on the table without running them.
 */
#include "platform/windows/WinClass.h"

#include <map>
#include <vector>

namespace plat {

namespace {

UnicodeString Key(const UnicodeString& name) {
  UnicodeString k = name;
  for (char16_t& c : k)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return k;
}

struct Registry {
  std::map<UnicodeString, std::pair<ATOM, WNDCLASSW>> classes;
  std::vector<ClassRegistrar> registrars;
  ATOM next = 0xC000;
};

Registry& Reg() {
  static Registry r;
  return r;
}

// Runs the registrars that have not run yet (each once).
void RunRegistrars() {
  auto& r = Reg();
  while (!r.registrars.empty()) {
    std::vector<ClassRegistrar> pending;
    // Emptying the list before the calls lets a registrar add another one; the outer loop then
    // runs that too, and none runs twice.
    pending.swap(r.registrars);
    for (ClassRegistrar f : pending) f();
  }
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW& wc) {
  if (wc.lpszClassName.empty() || !wc.lpfnWndProc) return 0;
  auto& r = Reg();
  UnicodeString k = Key(wc.lpszClassName);
  if (r.classes.count(k)) return 0;
  ATOM a = r.next++;
  r.classes.emplace(k, std::make_pair(a, wc));
  return a;
}

BOOL UnregisterClassW(const UnicodeString& name) { return Reg().classes.erase(Key(name)) ? TRUE_ : FALSE_; }

BOOL GetClassInfoW(const UnicodeString& name, WNDCLASSW* wc) {
  RunRegistrars();
  auto& r = Reg();
  auto it = r.classes.find(Key(name));
  if (it == r.classes.end()) return FALSE_;
  if (wc) *wc = it->second.second;
  return TRUE_;
}

void AddClassRegistrar(ClassRegistrar registrar) {
  if (registrar) Reg().registrars.push_back(registrar);
}

}  // namespace plat
