/*
 * Saves a tree of components to a binary stream and builds it again from one. The writer puts out
 * a signature and a version, then for each component its class name, its name, its properties and
 * its nested children, with an empty name closing each list. The reader follows the same order,
 * finds or creates each component, and sets properties through the property tables or
 * DefineProperties. References between components travel as paths and are set once the whole tree
 * is read, before Loaded runs. A failed read frees what the reader created.
 */
#include "platform/classes/Filer.h"

#include <algorithm>
#include <cstring>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {

constexpr char kSignature[4] = {'V', 'F', 'R', 'M'};
// ReadRootComponent accepts this number only, so raising it shuts out streams written before
// unless the reader learns to take both.
constexpr std::uint16_t kVersion = 1;
// The limits keep cyclic structures and damaged streams from recursing without end. Too deep
// components or lists raise an error, while object properties past their limit are left out
// silently.
constexpr int kMaxComponentDepth = 64;
constexpr int kMaxObjectDepth = 16;
constexpr int kMaxListDepth = 64;

// "Font.Size" gives "Font" and "Size". A path without a dot gives one part, even when it is empty,
// so callers may use back() on the result.
std::vector<UnicodeString> SplitPath(const UnicodeString& Path) {
  std::vector<UnicodeString> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = Path.find(u'.', start);
    parts.push_back(Path.substr(start, dot == UnicodeString::npos ? UnicodeString::npos : dot - start));
    if (dot == UnicodeString::npos) return parts;
    start = dot + 1;
  }
}

// Sets a component state flag for the duration of a scope.
class StateFlag {
 public:
  StateFlag(TComponent* c, TComponentState f) : C(c), F(f) { C->SetComponentStateFlag(F, true); }
  // Clears the flag instead of restoring its earlier value, so two scopes for the same flag on one
  // component must not overlap.
  ~StateFlag() { C->SetComponentStateFlag(F, false); }
  StateFlag(const StateFlag&) = delete;
  StateFlag& operator=(const StateFlag&) = delete;

 private:
  TComponent* C;
  TComponentState F;
};

}  // namespace

// ---- TWriter -------------------------------------------------------------------

void TWriter::WriteRootComponent(TComponent* Root) {
  FRoot = Root;
  FStream->WriteBuffer(kSignature, 4);
  FStream->WriteValue<std::uint16_t>(kVersion);
  WriteComponent(Root);
}

void TWriter::WriteComponent(TComponent* Component) {
  // Children are written inside their parents; a GetChildren that lists a
  // component's own ancestor would never end.
  static thread_local int depth = 0;
  // Thrown before the count is raised, so there is nothing to undo. 64 nested components pass and
  // the 65th fails.
  if (depth >= kMaxComponentDepth) throw EWriteError(u"Components nested too deeply");
  ++depth;
  // Lowers the count on an exception too. It is static, so a count left raised would carry over to
  // later writes on this thread.
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  const TClassInfo* info = GetClassInfo(Component);
  WriteName(info ? info->ClassName : Component->ClassName());
  WriteName(Component->GetName());
  StateFlag writing(Component, csWriting);
  WriteProperties(Component, u"", 0);
  // Ends the property list; the empty name after the children ends theirs. The two loops in
  // ReadComponent stop on these marks.
  WriteName(u"");
  Component->GetChildren([this](TComponent* child) { WriteComponent(child); });
  WriteName(u"");
}

void TWriter::WriteProperties(TPersistent* Instance, const UnicodeString& Prefix, int Depth) {
  for (const TPropInfo* p : GetPropList(Instance)) {
    // An object property has no value of its own in the stream. Its properties are written flat
    // under a dotted prefix, so Size inside Font goes out as "Font.Size".
    if (p->Kind == pkObject) {
      TPersistent* sub = p->GetObject(Instance);
      if (sub && Depth < kMaxObjectDepth && (!p->Stored || p->Stored(Instance)))
        WriteProperties(sub, Prefix + p->Name + u".", Depth + 1);
      continue;
    }
    if (!p->IsStored(Instance)) continue;
    WriteName(Prefix + p->Name);
    WriteValue(Instance, *p);
  }
  // DefineProperties knows nothing of the prefix, so the define methods take it from FPrefix: with
  // "Font." a defined name Data is written as "Font.Data".
  const UnicodeString saved = FPrefix;
  FPrefix = Prefix;
  Instance->DefineProperties(this);
  FPrefix = saved;
}

void TWriter::WriteValue(TPersistent* Instance, const TPropInfo& Prop) {
  switch (Prop.Kind) {
    case pkInteger: WriteInteger(Prop.GetOrd(Instance)); break;
    case pkBoolean: WriteBoolean(Prop.GetOrd(Instance) != 0); break;
    case pkEnumeration: {
      const Int64 v = Prop.GetOrd(Instance);
      // Writing the identifier keeps stored values right when the enumeration is reordered. An
      // ordinal without an identifier goes out as a number.
      if (v >= 0 && v < static_cast<Int64>(Prop.Idents.size()))
        WriteIdent(Prop.Idents[static_cast<std::size_t>(v)]);
      else
        WriteInteger(v);
      break;
    }
    case pkSet: {
      const auto bits = static_cast<std::uint64_t>(Prop.GetOrd(Instance));
      WriteTag(vaSet);
      // With the identifiers A, B and C, the bits 101 are written as A and C. Bits beyond the
      // identifier list are not written.
      for (std::size_t i = 0; i < Prop.Idents.size() && i < 64; ++i)
        if ((bits >> i) & 1) WriteName(Prop.Idents[i]);
      WriteName(u"");
      break;
    }
    case pkFloat: WriteFloat(Prop.GetFloat(Instance)); break;
    case pkString: WriteString(Prop.GetString(Instance)); break;
    case pkComponent: {
      const UnicodeString path = ReferencePath(Prop.GetComponent(Instance));
      // An empty path stands for a null reference and also for a component that cannot be reached
      // by names; both are stored as nil.
      if (path.empty()) {
        WriteTag(vaNil);
      } else {
        WriteTag(vaRef);
        WriteName(path);
      }
      break;
    }
    case pkObject: break;
  }
}

UnicodeString TWriter::ReferencePath(TComponent* Component) const {
  if (!Component) return {};
  if (Component == FRoot) return FRoot->GetName();
  UnicodeString path;
  // Built from the inside outwards: OK owned by Panel1, which the root owns, gives "OK" and then
  // "Panel1.OK". The root's name is left out, and one unnamed component on the way empties the
  // path.
  for (TComponent* c = Component; c && c != FRoot; c = c->GetOwner()) {
    if (c->GetName().empty()) return {};
    path = path.empty() ? c->GetName() : c->GetName() + u"." + path;
  }
  return path;
}

// The length counts UTF-16 units, so "Tag" takes 4 + 3 * 2 = 10 bytes. An empty name is a bare
// zero length, which serves as the end mark.
void TWriter::WriteName(const UnicodeString& Name) {
  FStream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Name.size()));
  for (char16_t c : Name) FStream->WriteValue<std::uint16_t>(c);
}

void TWriter::WriteTag(TValueType Tag) { FStream->WriteValue<BYTE>(Tag); }

void TWriter::WriteInteger(Int64 Value) {
  WriteTag(vaInt);
  FStream->WriteValue<Int64>(Value);
}

void TWriter::WriteBoolean(bool Value) { WriteTag(Value ? vaTrue : vaFalse); }

void TWriter::WriteFloat(double Value) {
  WriteTag(vaDouble);
  FStream->WriteValue<double>(Value);
}

void TWriter::WriteString(const UnicodeString& Value) {
  WriteTag(vaString);
  WriteName(Value);
}

void TWriter::WriteIdent(const UnicodeString& Ident) {
  WriteTag(vaIdent);
  WriteName(Ident);
}

void TWriter::WriteListBegin() { WriteTag(vaList); }
void TWriter::WriteListEnd() { WriteTag(vaNull); }

void TWriter::WriteBinary(const void* Data, int Count) {
  WriteTag(vaBinary);
  FStream->WriteValue<std::int32_t>(Count);
  FStream->WriteBuffer(Data, Count);
}

// WriteData has to write exactly one value or one list, because a reader that does not know the
// property passes over just one with SkipValue.
void TWriter::DefineProperty(const UnicodeString& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
  if (!HasData || !WriteData) return;
  WriteName(FPrefix + Name);
  WriteData(this);
}

void TWriter::DefineBinaryProperty(const UnicodeString& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  // Collected in memory first because the byte count, a signed 32-bit number, stands before the
  // data.
  TMemoryStream data;
  WriteData(&data);
  if (data.GetSize() > 0x7FFFFFFF) throw EWriteError(u"Binary property too large");
  WriteName(FPrefix + Name);
  WriteBinary(data.Memory(), static_cast<int>(data.GetSize()));
}

// ---- TReader: values -----------------------------------------------------------------

TReader::~TReader() = default;

void TReader::InvalidFormat() const { throw EReadError(u"Invalid stream format"); }

// Returns only when an OnError handler has set handled. The caller must then get the stream past
// the rejected part so that reading can go on.
void TReader::Error(const UnicodeString& Message) {
  bool handled = false;
  if (OnError) OnError(this, Message, handled);
  if (!handled) throw EReadError(Message);
}

Int64 TReader::Remaining() {
  const Int64 size = FStream->GetSize();
  const Int64 pos = FStream->GetPosition();
  return size > pos ? size - pos : 0;
}

UnicodeString TReader::ReadName() {
  const auto count = FStream->ReadValue<std::int32_t>();
  // Checked before the string is allocated, so a damaged count cannot ask for more than the stream
  // holds: with 10 bytes left, 5 units pass and 6 fail.
  if (count < 0 || count > Remaining() / 2) InvalidFormat();
  UnicodeString s(static_cast<std::size_t>(count), u'\0');
  for (char16_t& c : s) c = FStream->ReadValue<std::uint16_t>();
  return s;
}

BYTE TReader::ReadTag() {
  const BYTE tag = FStream->ReadValue<BYTE>();
  if (tag > vaRef) InvalidFormat();
  return tag;
}

TValueType TReader::NextValue() {
  const BYTE tag = ReadTag();
  // Steps back over the tag byte, so the read that follows still finds the value whole.
  FStream->Seek(-1, soCurrent);
  return static_cast<TValueType>(tag);
}

void TReader::ExpectTag(TValueType Tag) {
  if (ReadTag() != Tag) throw EReadError(u"Invalid property value");
}

Int64 TReader::ReadInteger() {
  ExpectTag(vaInt);
  return FStream->ReadValue<Int64>();
}

bool TReader::ReadBoolean() {
  const BYTE tag = ReadTag();
  if (tag != vaTrue && tag != vaFalse) throw EReadError(u"Invalid property value");
  return tag == vaTrue;
}

double TReader::ReadFloat() {
  const BYTE tag = ReadTag();
  // A whole number is accepted for a float: a stored 3 is returned as 3.0.
  if (tag == vaInt) return static_cast<double>(FStream->ReadValue<Int64>());
  if (tag != vaDouble) throw EReadError(u"Invalid property value");
  return FStream->ReadValue<double>();
}

UnicodeString TReader::ReadString() {
  ExpectTag(vaString);
  return ReadName();
}

UnicodeString TReader::ReadIdent() {
  ExpectTag(vaIdent);
  return ReadName();
}

void TReader::ReadListBegin() {
  ExpectTag(vaList);
  // SkipValue raises the same counter and ReadListEnd lowers it, so each begin needs its end or
  // the limit is reached too early.
  if (++FListDepth > kMaxListDepth) InvalidFormat();
}

bool TReader::EndOfList() { return NextValue() == vaNull; }

void TReader::ReadListEnd() {
  ExpectTag(vaNull);
  --FListDepth;
}

// Consumes exactly one value with its tag. Anything more or less would make the next name start at
// the wrong byte.
void TReader::SkipValue() {
  switch (ReadTag()) {
    case vaList:
      if (++FListDepth > kMaxListDepth) InvalidFormat();
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt:
    case vaDouble: FStream->Seek(8, soCurrent); break;
    case vaFalse:
    case vaTrue:
    case vaNil: break;
    case vaString:
    case vaIdent:
    case vaRef: ReadName(); break;
    case vaSet:
      while (!ReadName().empty()) {
      }
      break;
    case vaBinary: {
      const auto count = FStream->ReadValue<std::int32_t>();
      if (count < 0 || count > Remaining()) InvalidFormat();
      FStream->Seek(count, soCurrent);
      break;
    }
    default: InvalidFormat();  // vaNull outside a list
  }
}

// ---- TReader: components and properties ----------------------------------------------

TComponent* TReader::ReadRootComponent(TComponent* Root, TComponent* Owner) {
  char signature[4];
  FStream->ReadBuffer(signature, 4);
  if (std::memcmp(signature, kSignature, 4) != 0 || FStream->ReadValue<std::uint16_t>() != kVersion)
    InvalidFormat();
  try {
    const UnicodeString cls = ReadName();
    if (cls.empty()) InvalidFormat();
    TComponent* result = ReadComponent(Root, Owner, 0, cls);
    if (!result) InvalidFormat();
    // References are set first, so an overridden Loaded already finds them in place. FLoaded lists
    // a component before its children, so Loaded runs in that order too.
    ResolveFixups();
    for (TComponent* c : FLoaded) {
      c->SetComponentStateFlag(csReading, false);
      c->Loaded();
    }
    return result;
  } catch (...) {
    // Free what the reader made (each with what it owns), and leave the
    // components that existed before in a usable state.
    std::vector<TComponent*> survivors;
    for (TComponent* c : FLoaded)
      if (!MadeByReader(c)) survivors.push_back(c);
    // Only the topmost created components are deleted directly. Their owners free the rest, which
    // would otherwise be freed twice.
    std::vector<TComponent*> doomed;
    for (TComponent* c : FCreated)
      if (!MadeByReader(c->GetOwner())) doomed.push_back(c);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
    for (TComponent* c : survivors) {
      c->SetComponentStateFlag(csReading, false);
      c->SetLoading(false);
    }
    FCreated.clear();
    FLoaded.clear();
    FFixups.clear();
    throw;
  }
}

bool TReader::MadeByReader(TComponent* Component) const {
  // A component goes with the reader's own when it or an owner of it is one.
  for (TComponent* c = Component; c; c = c->GetOwner())
    if (std::find(FCreated.begin(), FCreated.end(), c) != FCreated.end()) return true;
  return false;
}

TComponent* TReader::ReadComponent(TComponent* Existing, TComponent* Owner, int Depth,
                                   const UnicodeString& ClassName) {
  if (Depth > kMaxComponentDepth) InvalidFormat();
  const UnicodeString name = ReadName();
  TComponent* c = Existing;
  // A component the owner already has, for instance one made in its constructor, is reused and
  // only gets its stored properties.
  if (!c && Owner && !name.empty()) c = Owner->FindComponent(name);
  if (!c) {
    const TClassInfo* info = FindClassInfo(ClassName);
    if (!info || !info->Create) {
      Error(u"Class " + ClassName + u" not found");
      // After a handled error the component is skipped with all its children, so its later
      // siblings can still be read.
      SkipComponent(Depth);
      return nullptr;
    }
    c = info->Create(Owner);
    // Recorded at once, so that a failure in any later step still finds it for the clean-up in
    // ReadRootComponent.
    FCreated.push_back(c);
  }
  if (Owner) c->SetParentComponent(Owner);
  if (Depth == 0) FRoot = c;
  FLoaded.push_back(c);
  c->SetLoading(true);
  c->SetComponentStateFlag(csReading, true);
  // FindComponent ignores letter case, so a reused component may still differ from the stored name
  // and then takes it over.
  if (!name.empty() && name != c->GetName()) {
    try {
      c->SetName(name);
    } catch (const EComponentError& e) {
      throw EReadError(e.Message());
    }
  }
  for (;;) {
    FPropName = ReadName();
    if (FPropName.empty()) break;
    ReadProperty(c);
  }
  for (;;) {
    const UnicodeString cls = ReadName();
    if (cls.empty()) break;
    ReadComponent(nullptr, c, Depth + 1, cls);
  }
  return c;
}

// Expects the class name and component name to be read already. It passes over the properties,
// then reads those two names itself for each child.
void TReader::SkipComponent(int Depth) {
  if (Depth > kMaxComponentDepth) InvalidFormat();
  while (!ReadName().empty()) SkipValue();
  for (;;) {
    if (ReadName().empty()) return;
    ReadName();
    SkipComponent(Depth + 1);
  }
}

void TReader::ReadProperty(TPersistent* Instance) {
  const UnicodeString full = FPropName;
  std::vector<UnicodeString> parts = SplitPath(full);
  TPersistent* target = Instance;
  // Walks every part but the last: for "Font.Size" target moves to the Font object, where "Size"
  // is looked up. A part that is not an object property makes target null and leads to the error
  // below.
  for (std::size_t i = 0; target && i + 1 < parts.size(); ++i) {
    const TClassInfo* info = GetClassInfo(target);
    const TPropInfo* p = info ? info->FindProperty(parts[i]) : nullptr;
    target = (p && p->Kind == pkObject) ? p->GetObject(target) : nullptr;
  }
  if (target) {
    const TClassInfo* info = GetClassInfo(target);
    const TPropInfo* p = info ? info->FindProperty(parts.back()) : nullptr;
    if (p && p->Kind != pkObject) {
      ReadPropValue(target, *p);
      return;
    }
    // DefineProperties compares its names with FPropName, so only the last part may stand there
    // during the call. The full name is put back for messages.
    FPropName = parts.back();
    FPropFound = false;
    target->DefineProperties(this);
    FPropName = full;
    if (FPropFound) return;
  }
  Error(u"Property " + full + u" does not exist");
  SkipValue();
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo& Prop) {
  // The tag is only peeked at, so after a handled mismatch SkipValue can still pass over the whole
  // value.
  const TValueType next = NextValue();
  bool fits = false;
  switch (Prop.Kind) {
    case pkInteger: fits = next == vaInt; break;
    case pkBoolean: fits = next == vaTrue || next == vaFalse; break;
    case pkEnumeration: fits = next == vaIdent || next == vaInt; break;
    case pkSet: fits = next == vaSet; break;
    case pkFloat: fits = next == vaDouble || next == vaInt; break;
    case pkString: fits = next == vaString; break;
    case pkComponent: fits = next == vaNil || next == vaRef; break;
    case pkObject: break;
  }
  if (!fits) {
    Error(u"Invalid property value for " + FPropName);
    SkipValue();
    return;
  }
  Int64 ord = 0;
  switch (Prop.Kind) {
    case pkInteger: ord = ReadInteger(); break;
    case pkBoolean: ord = ReadBoolean() ? 1 : 0; break;
    case pkEnumeration:
      if (next == vaInt) {
        ord = ReadInteger();
      } else {
        ord = Prop.IdentOrdinal(ReadIdent());
      }
      // With three identifiers only 0 to 2 pass. The value is already consumed here, so a handled
      // error needs no skip and the property stays as it was.
      if (ord < 0 || ord >= static_cast<Int64>(Prop.Idents.size())) {
        Error(u"Invalid property value for " + FPropName);
        return;
      }
      break;
    case pkSet: {
      ReadTag();
      std::uint64_t bits = 0;
      bool bad = false;
      for (UnicodeString ident = ReadName(); !ident.empty(); ident = ReadName()) {
        const int i = Prop.IdentOrdinal(ident);
        // A bad identifier does not end the loop, since the names up to the empty one must be
        // consumed anyway. The set is then refused as a whole.
        if (i < 0 || i >= 64)
          bad = true;
        else
          bits |= std::uint64_t{1} << i;
      }
      if (bad) {
        Error(u"Invalid property value for " + FPropName);
        return;
      }
      ord = static_cast<Int64>(bits);
      break;
    }
    case pkFloat: {
      const double v = ReadFloat();
      try {
        Prop.SetFloat(Instance, v);
      } catch (const Exception& e) {
        throw EReadError(u"Error reading " + FPropName + u": " + e.Message());
      }
      return;
    }
    case pkString: {
      const UnicodeString v = ReadString();
      try {
        Prop.SetString(Instance, v);
      } catch (const Exception& e) {
        throw EReadError(u"Error reading " + FPropName + u": " + e.Message());
      }
      return;
    }
    case pkComponent:
      // The target may come later in the stream, so its path is only noted. The entry points at
      // Prop, which must stay valid until ResolveFixups.
      if (ReadTag() == vaNil)
        Prop.SetComponent(Instance, nullptr);
      else
        FFixups.push_back(Fixup{Instance, &Prop, ReadName()});
      return;
    case pkObject: return;
  }
  try {
    Prop.SetOrd(Instance, ord);
  } catch (const Exception& e) {
    throw EReadError(u"Error reading " + FPropName + u": " + e.Message());
  }
}

void TReader::DefineProperty(const UnicodeString& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
  // DefineProperties may offer many names for the one being sought. The first match takes the
  // value, and the others must leave the stream alone.
  if (FPropFound || !SameText(Name, FPropName)) return;
  FPropFound = true;
  if (ReadData)
    ReadData(this);
  else
    SkipValue();
}

void TReader::DefineBinaryProperty(const UnicodeString& Name, const TStreamProc& ReadData, const TStreamProc&, bool) {
  if (FPropFound || !SameText(Name, FPropName)) return;
  FPropFound = true;
  ExpectTag(vaBinary);
  const auto count = FStream->ReadValue<std::int32_t>();
  if (count < 0 || count > Remaining()) InvalidFormat();
  // ReadData gets its own copy of the bytes, so it cannot run into the next property, and the main
  // stream ends up behind the value however much is read.
  TMemoryStream data;
  if (count > 0) data.CopyFrom(FStream, count);
  data.SetPosition(0);
  if (!ReadData) return;
  try {
    ReadData(&data);
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    // A component that refuses its bytes (a damaged picture or object)
    // fails the read with the property named.
    throw EReadError(u"Error reading " + Name + u": " + e.Message());
  }
}

TComponent* TReader::ResolvePath(const UnicodeString& Path) const {
  std::vector<UnicodeString> parts = SplitPath(Path);
  TComponent* c = FRoot;
  for (std::size_t i = 0; c && i < parts.size(); ++i) {
    TComponent* next = c->FindComponent(parts[i]);
    // The first part may be the root's own name, which is how ReferencePath writes a reference to
    // the root. An owned component of that name is preferred.
    if (!next && i == 0 && SameText(parts[0], FRoot->GetName())) continue;
    c = next;
  }
  return c;
}

void TReader::ResolveFixups() {
  std::vector<Fixup> fixups = std::move(FFixups);
  FFixups.clear();
  // A path that leads nowhere yields null, and the property is set to null without an error.
  for (const Fixup& f : fixups) f.Prop->SetComponent(f.Instance, ResolvePath(f.Path));
}

void WriteComponentToStream(TStream* Stream, TComponent* Root) {
  TWriter writer(Stream);
  writer.WriteRootComponent(Root);
}

// With a null Instance the root is looked up by name in Owner, and created with that owner if it
// is not found.
TComponent* ReadComponentFromStream(TStream* Stream, TComponent* Instance, TComponent* Owner) {
  TReader reader(Stream);
  return reader.ReadRootComponent(Instance, Owner);
}

}  // namespace plat
