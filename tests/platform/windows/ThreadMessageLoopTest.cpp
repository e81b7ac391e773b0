// The message loop runs the calls other threads hand to the main thread, and
// an idle loop waits for them on the test clock instead of giving up.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/system/Threads.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {
class FnThread : public TThread {
 public:
  explicit FnThread(std::function<void(FnThread*)> fn) : Fn(std::move(fn)) {}
  using TThread::Synchronize;
  std::function<void(FnThread*)> Fn;

 protected:
  void Execute() override { Fn(this); }
};
}  // namespace

TEST(ThreadMessageLoopTest, ProcessMessagesRunsSynchronizedCalls) {
  int calls = 0;
  FnThread t([&](FnThread* self) { self->Synchronize([&] { ++calls; }); });
  t.Start();
  ASSERT_TRUE(TestClock::WaitForThreadsIdle());
  EXPECT_EQ(calls, 0);
  Application->ProcessMessages();
  EXPECT_EQ(calls, 1);
  t.WaitFor();
}

TEST(ThreadMessageLoopTest, AnIdleLoopWaitsForAThreadOnTheClockAndSeesTimersInOrder) {
  std::vector<int> order;
  UInt64 start = TestClock::Now();
  HWND wnd = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr,
                             [&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                               if (msg == WM_TIMER) {
                                 order.push_back(int(TestClock::Now() - start));
                                 KillTimer(h, w);
                                 return 0;
                               }
                               return DefWindowProc(h, msg, w, l);
                             });
  SetTimer(wnd, 1, 100);
  FnThread t([&](FnThread* self) {
    Sleep(60);
    self->Synchronize([&] { order.push_back(-int(TestClock::Now() - start)); });
    Sleep(100);
    self->Synchronize([&] {
      order.push_back(-int(TestClock::Now() - start));
      PostQuitMessage(0);
    });
  });
  t.Start();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  t.WaitFor();
  // The thread's calls (negative) and the timer meet in the order of time.
  EXPECT_EQ(order, (std::vector<int>{-60, 100, -160}));
  DestroyWindow(wnd);
  // With no thread, timer or message left the loop still refuses to hang.
  EXPECT_THROW(GetMessage(&msg, nullptr, 0, 0), EInvalidOperation);
}
