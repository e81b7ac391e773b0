// Late-bound calls a caller gets wrong or a server fails: unknown member
// numbers, wrong argument counts, a member that throws part-way; and the
// object model driven at the sheet's last row and column.

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "platform/spreadsheet/SpreadsheetApp.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

struct LateBound : ::testing::Test {
  void SetUp() override { RestoreOleFactories(); }
  void TearDown() override { RestoreOleFactories(); }
  OleVariant app = CreateOleObject(u"Excel.Application");
  OleVariant Sheet1() { return app.Get(u"WorkBooks").Get(u"Add").Get(u"Sheets", {1}); }
};

double NumberAt(const OleVariant& Sheet, int Row, int Col) {
  return Sheet.Get(u"Cells", {Row, Col}).Get(u"Value").Value().AsDouble();
}

// A server whose third call fails; how it fails is chosen by the test.
struct FlakyServer : TAutoObject {
  int Calls = 0;
  int How = 0;  // 0: its own error, 1: an argument it was not given, 2: a standard exception
  const std::vector<UnicodeString>& MemberNames() const override {
    static const std::vector<UnicodeString> m{u"Ping", u"Echo"};
    return m;
  }
  OleVariant Dispatch(int Index, WORD, const TOleArgs& Args) override {
    if (++Calls == 3) {
      if (How == 0) throw EOleError(u"server lost its sheet");
      if (How == 1) return Args.at(4);
      throw std::runtime_error("server lost its sheet");
    }
    return Index == 0 ? OleVariant(Calls) : Arg(Args, 0);
  }
};

}  // namespace

// Numbers no member has, asked through the plain dispatch interface of a
// range: the call is refused and the cell keeps its value; a known number
// still works afterwards.
TEST_F(LateBound, UnknownMemberNumbersAreRefusedAndChangeNothing) {
  auto s = Sheet1();
  auto cell = s.Get(u"Cells", {2, 3});
  cell.Set(u"Value", 42);
  auto disp = Query<IDispatch>(static_cast<IInterface*>(cell.Object()));
  const int count = static_cast<int>(AutoObjectOf<TAutoObject>(cell)->Members().size());
  Variant v(7), r;
  for (DISPID id : {DISPID{0}, DISPID{-1}, DISPID{count + 1}, DISPID{INT_MAX}, DISPID{INT_MIN}}) {
    EXPECT_EQ(disp->Invoke(id, DISPATCH_PROPERTYPUT, &v, nullptr), DISP_E_MEMBERNOTFOUND) << id;
    EXPECT_EQ(disp->Invoke(id, DISPATCH_PROPERTYGET, nullptr, &r), DISP_E_MEMBERNOTFOUND) << id;
  }
  EXPECT_EQ(NumberAt(s, 2, 3), 42);
  DISPID value = 0;
  ASSERT_EQ(disp->GetIDsOfNames(u"value", &value), S_OK);
  EXPECT_EQ(disp->Invoke(value, DISPATCH_PROPERTYPUT, &v, nullptr), S_OK);
  EXPECT_EQ(NumberAt(s, 2, 3), 7);
}

// Members called with too few arguments fail with an error and leave the
// sheet as it was; through the plain interface, a put without its value too.
TEST_F(LateBound, WrongArgumentCountsFailAndKeepTheSheet) {
  auto s = Sheet1();
  s.Get(u"Cells", {1, 1}).Set(u"Value", 5);
  EXPECT_THROW(s.Get(u"Cells", {1}), EOleError);
  EXPECT_THROW(s.Get(u"Range"), EOleError);
  EXPECT_THROW(s.Get(u"Cells", {1, 1}).Get(u"Borders"), EOleError);
  EXPECT_THROW(s.Get(u"Cells", {1, 1}).Call(u"Merge", {}).Get(u"NoSuchMember"), EOleError);
  auto cell = s.Get(u"Cells", {1, 1});
  auto disp = Query<IDispatch>(static_cast<IInterface*>(cell.Object()));
  DISPID value = 0;
  ASSERT_EQ(disp->GetIDsOfNames(u"Value", &value), S_OK);
  EXPECT_NE(disp->Invoke(value, DISPATCH_PROPERTYPUT, nullptr, nullptr), S_OK);
  EXPECT_EQ(NumberAt(s, 1, 1), 5);
  EXPECT_THROW(s.Get(u"Cells", {XlsMaxRows + 1, 1}), EOleError);
  EXPECT_THROW(s.Get(u"Cells", {1, XlsMaxCols + 1}), EOleError);
  EXPECT_THROW(s.Get(u"Cells", {0, 1}), EOleError);
}

// A server that fails on its third call, in each of the ways a member can
// fail: the caller gets EOleError carrying the server's message, calls
// before and after the failure answer, and the failure's text does not
// stick to the next call.
// An exception that is not the platform's own (TOleArgs::at's
// std::out_of_range, a std::runtime_error) becomes a failed HRESULT too.
TEST_F(LateBound, AServerFailingMidCallRaisesEOleErrorAndRecovers) {
  for (int how : {0, 1, 2}) {
    SCOPED_TRACE(how);
    auto* server = new FlakyServer;
    server->How = how;
    OleVariant obj(server);
    EXPECT_EQ(obj.Get(u"Ping").Value().AsInteger(), 1);
    EXPECT_EQ(obj.Get(u"Echo", {u"a"}).Value().AsString(), u"a");
    try {
      obj.Get(u"Echo", {u"b"});
      ADD_FAILURE() << "the third call did not fail";
    } catch (const EOleError&) {
      // expected
    } catch (const std::exception& e) {
      ADD_FAILURE() << "escaped as a standard exception: " << e.what();
    }
    EXPECT_EQ(obj.Get(u"Echo", {u"c"}).Value().AsString(), u"c");
    EXPECT_TRUE(server->ErrorText().empty());
    // The plain interface answers a failure with an HRESULT.
    server->Calls = 2;
    auto disp = Query<IDispatch>(static_cast<IInterface*>(obj.Object()));
    Variant arg(UnicodeString(u"d")), r;
    HRESULT hr = S_OK;
    try {
      hr = disp->Invoke(2, DISPATCH_METHOD, &arg, &r);
    } catch (...) {
      ADD_FAILURE() << "an exception crossed IDispatch::Invoke";
      hr = S_OK;
    }
    EXPECT_TRUE(FAILED(hr));
  }
}

// The last cell of the sheet written alone, then whole rows and columns
// styled and cleared around it: the values and styles that must survive do.
TEST_F(LateBound, LastRowAndColumnThroughTheObjectModel) {
  auto s = Sheet1();
  s.Get(u"Cells", {XlsMaxRows, XlsMaxCols}).Set(u"Value", 9);
  auto used = s.Get(u"UsedRange");
  EXPECT_EQ(used.Get(u"Row").Value().AsInteger(), XlsMaxRows);
  EXPECT_EQ(used.Get(u"Column").Value().AsInteger(), XlsMaxCols);
  EXPECT_EQ(NumberAt(s, XlsMaxRows, XlsMaxCols), 9);
  s.Get(u"Cells", {1, XlsMaxCols}).Set(u"Value", 1);
  s.Get(u"Cells", {XlsMaxRows, 1}).Set(u"Value", 2);
  s.Get(u"Rows", {XlsMaxRows}).Get(u"Font").Set(u"Bold", true);
  EXPECT_TRUE(s.Get(u"Cells", {XlsMaxRows, XlsMaxCols}).Get(u"Font").Get(u"Bold").Value().AsBoolean());
  EXPECT_TRUE(s.Get(u"Cells", {XlsMaxRows, 1}).Get(u"Font").Get(u"Bold").Value().AsBoolean());
  EXPECT_FALSE(s.Get(u"Cells", {1, XlsMaxCols}).Get(u"Font").Get(u"Bold").Value().AsBoolean());
  s.Get(u"Columns", {XlsMaxCols}).Call(u"ClearContents");
  EXPECT_TRUE(s.Get(u"Cells", {1, XlsMaxCols}).Get(u"Value").IsEmpty());
  EXPECT_TRUE(s.Get(u"Cells", {XlsMaxRows, XlsMaxCols}).Get(u"Value").IsEmpty());
  EXPECT_EQ(NumberAt(s, XlsMaxRows, 1), 2);
  EXPECT_TRUE(s.Get(u"Cells", {XlsMaxRows, 1}).Get(u"Font").Get(u"Bold").Value().AsBoolean());
}
