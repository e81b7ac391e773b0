/*
 * Checks when counted references free their object and how one interface is asked for from
 * another. The probe writes "freed" into a log that belongs to the test, so the number of entries
 * tells how often an object was destroyed. The log has to be declared before the references, since
 * the destructor still writes to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/Interfaces.h"

using namespace plat;

namespace {

// Both interfaces derive virtually from IInterface, so a class with the two has one such base
// between them.
struct IProbe : public virtual IInterface {
  virtual int Value() = 0;
};

struct IOther : public virtual IInterface {
  virtual int Other() = 0;
};

class TProbe : public TInterfacedObject, public IProbe, public IOther {
 public:
  explicit TProbe(std::vector<std::string>* log) : Log(log) {}
  ~TProbe() override { Log->push_back("freed"); }
  int Value() override { return 7; }
  int Other() override { return 8; }
  std::vector<std::string>* Log;
};

}  // namespace

TEST(InterfacesTest, LastReferenceFreesTheObjectAndCopiesCount) {
  std::vector<std::string> log;
  auto* probe = new TProbe(&log);
  EXPECT_EQ(probe->GetRefCount(), 0);
  {
    TInterfaceRef<IProbe> a(probe);
    EXPECT_EQ(probe->GetRefCount(), 1);
    TInterfaceRef<IProbe> b = a;
    // The move hands over b's reference instead of adding one: a and c make the count 2.
    TInterfaceRef<IProbe> c(std::move(b));
    EXPECT_FALSE(b);
    EXPECT_EQ(probe->GetRefCount(), 2);
    EXPECT_EQ(c->Value(), 7);
    a = c;  // the same object: the count survives
    auto& Self = a;
    a = Self;  // assigned to itself
    EXPECT_EQ(probe->GetRefCount(), 2);
    c.Reset();
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, std::vector<std::string>{"freed"});
}

TEST(InterfacesTest, ReassignmentReleasesTheOldObjectOnce) {
  std::vector<std::string> log;
  TInterfaceRef<IProbe> ref(new TProbe(&log));
  ref = new TProbe(&log);
  EXPECT_EQ(log.size(), 1u);
  ref = nullptr;
  EXPECT_EQ(log.size(), 2u);
}

TEST(InterfacesTest, QueryInterfaceAndSupports) {
  std::vector<std::string> log;
  TInterfaceRef<IProbe> ref(new TProbe(&log));
  void* obj = nullptr;
  EXPECT_EQ(ref->QueryInterface(IID_IInterface, &obj), S_OK);
  ASSERT_NE(obj, nullptr);
  // A successful query adds a reference that no TInterfaceRef owns, so it is released by hand;
  // otherwise the object would never be freed.
  static_cast<IInterface*>(obj)->_Release();
  // On failure the pointer is set to null, so the old address in obj does not survive.
  EXPECT_EQ(ref->QueryInterface(CreateGUID(), &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(ref->QueryInterface(IID_IInterface, nullptr), E_POINTER);

  TInterfaceRef<IOther> other = Supports<IOther>(ref.Get());
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Other(), 8);
  ref.Reset();
  EXPECT_TRUE(log.empty());  // `other` still holds it
  other.Reset();
  EXPECT_EQ(log.size(), 1u);
}
