/*
 * Checks class names, assignment between persistent objects, FreeAndNil, and the set type. An
 * assignment starts at the target; a target that does not know the source hands over to the base
 * class, which asks the source through AssignTo, and a pair that neither side knows ends in
 * EConvertError. The set tests use values on both sides of the border between its two 64-bit
 * words.
 */
#include <gtest/gtest.h>

#include "platform/classes/Object.h"
#include "platform/classes/Set.h"

using namespace plat;

namespace {

class TColorBox : public TPersistent {
 public:
  int Value = 0;
  void Assign(TPersistent* Source) override {
    if (auto* box = dynamic_cast<TColorBox*>(Source)) {
      Value = box->Value;
      return;
    }
    // Reached for a source of another class and also for null, since dynamic_cast of null gives
    // null.
    TPersistent::Assign(Source);
  }
};

// Knows how to give itself to a TColorBox, but TColorBox does not know it.
class TColorSource : public TPersistent {
 public:
  int Value = 7;

 protected:
  void AssignTo(TPersistent* Dest) override {
    if (auto* box = dynamic_cast<TColorBox*>(Dest)) {
      box->Value = Value;
      return;
    }
    TPersistent::AssignTo(Dest);
  }
};

// Shows that error messages ask the object for its name through ClassName: the text below says
// TCustomName.
class TNamedDifferently : public TPersistent {
 public:
  UnicodeString ClassName() const override { return u"TCustomName"; }
};

}  // namespace

TEST(TObjectTest, ClassNameIsTheMostDerivedUnqualifiedName) {
  TColorBox box;
  TPersistent* p = &box;
  EXPECT_EQ(p->ClassName(), u"TColorBox");
  EXPECT_EQ(TObject().ClassName(), u"TObject");
  EXPECT_EQ(TNamedDifferently().ClassName(), u"TCustomName");
  EXPECT_TRUE(p->InheritsFrom<TPersistent>());
  EXPECT_TRUE(p->InheritsFrom<TColorBox>());
  EXPECT_FALSE(p->InheritsFrom<TColorSource>());
}

TEST(TPersistentTest, AssignTakesKnownSourceOrAsksTheSourceToAssignItself) {
  TColorBox a, b;
  b.Value = 3;
  a.Assign(&b);
  EXPECT_EQ(a.Value, 3);

  TColorSource src;
  a.Assign(&src);  // TColorBox falls back to src.AssignTo(&a)
  EXPECT_EQ(a.Value, 7);
}

TEST(TPersistentTest, UnknownPairsRaiseConvertErrorNamingBothClasses) {
  TColorBox box;
  TColorSource src;
  TNamedDifferently other;
  try {
    // TColorSource does not override Assign and TColorBox does not override AssignTo, so both
    // steps end in the base class, which raises. The message names the source first.
    src.Assign(&box);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a TColorBox to a TColorSource");
  }
  try {
    other.Assign(nullptr);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Cannot assign a nil to a TCustomName");
  }
}

TEST(FreeAndNilTest, ClearsThePointerBeforeDestroying) {
  // The probe keeps a reference to the caller's pointer itself, so its destructor can see whether
  // that pointer was cleared before the object went.
  struct Probe : TObject {
    Probe*& ref;
    bool& sawNil;
    Probe(Probe*& r, bool& s) : ref(r), sawNil(s) {}
    ~Probe() override { sawNil = (ref == nullptr); }
  };
  Probe* p = nullptr;
  bool sawNil = false;
  p = new Probe(p, sawNil);
  FreeAndNil(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(sawNil);
  FreeAndNil(p);  // nil is fine
}

namespace {
// 0 and 63 are the ends of the first word, 64 and 127 those of the second. 127 is the highest
// value a set takes.
enum TBig { bA = 0, bB = 1, bMid = 63, bHigh = 64, bTop = 127 };
}

TEST(SetTest, MembershipAcrossBothWords) {
  Set<TBig> s{bA, bHigh, bTop};
  EXPECT_TRUE(s.Contains(bA));
  EXPECT_TRUE(s.Contains(bHigh));
  EXPECT_TRUE(s.Contains(bTop));
  EXPECT_FALSE(s.Contains(bMid));
  // Asking for a value out of range is just false, while including one throws.
  EXPECT_FALSE(s.Contains(static_cast<TBig>(200)));
  EXPECT_EQ(s.size(), 3);
  s.Exclude(bHigh).Include(bMid);
  EXPECT_EQ(s, (Set<TBig>{bA, bMid, bTop}));
  EXPECT_EQ(s.Word(0), (1ull << 0) | (1ull << 63));
  // bTop is 127 = 64 + 63, so it is bit 63 of the second word.
  EXPECT_EQ(s.Word(1), 1ull << 63);
  EXPECT_EQ(Set<TBig>::FromWords(s.Word(0), s.Word(1)), s);
  EXPECT_THROW(s.Include(static_cast<TBig>(128)), std::out_of_range);
}

TEST(SetTest, OperatorsAndIteration) {
  const Set<TBig> a{bA, bB, bHigh};
  const Set<TBig> b{bB, bTop};
  EXPECT_EQ(a + b, (Set<TBig>{bA, bB, bHigh, bTop}));
  EXPECT_EQ(a - b, (Set<TBig>{bA, bHigh}));
  EXPECT_EQ(a * b, (Set<TBig>{bB}));
  EXPECT_TRUE((a * Set<TBig>{bMid}).empty());
  EXPECT_TRUE(a.Contains(Set<TBig>{bA, bHigh}));
  EXPECT_FALSE(a.Contains(b));
  EXPECT_TRUE(Set<TBig>().empty());

  std::vector<int> seen;
  // Iteration runs in rising order and crosses from one word into the next.
  for (TBig v : a + b) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 64, 127}));
  // Evaluated while compiling, so the constructor and Contains have to stay constexpr.
  static_assert(Set<TBig>{bA, bTop}.Contains(bTop));
}
