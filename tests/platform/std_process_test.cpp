// The start-up hand-shake of the backends on the standard library: calls the
// main sequence makes before it hands the window thread's procedure over run
// on the thread that started the program, in order (a call that waits for
// its result would otherwise wait for ever), and that thread then runs the
// procedure. One program per process, as gtest_discover_tests runs
// each case.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/call_queue.h"
#include "platform/platform.h"
#include "platform/std_process.h"

namespace {

platform::CallQueue calls;
std::thread::id starter;
std::vector<int> order;  // written on the starting thread only
std::atomic<bool> queuedOnStarter{true};

void WindowProcedure() {
  order.push_back(3);
  queuedOnStarter = queuedOnStarter && std::this_thread::get_id() == starter;
}

void MainSequence() {
  // A call that waits for its result, and one that only queues.
  calls.Call([] {
    order.push_back(1);
    queuedOnStarter = queuedOnStarter && std::this_thread::get_id() == starter;
  });
  calls.Post([] {
    order.push_back(2);
    queuedOnStarter = queuedOnStarter && std::this_thread::get_id() == starter;
  });
  // Calls of one thread run in order: once this one is done, so is the one
  // posted before it.
  calls.Call([] {});
  platform::StartWindowThread(WindowProcedure);
}

TEST(StdProcess, CallsBeforeTheHandOverRunOnTheStartingThreadThenTheProcedure) {
  starter = std::this_thread::get_id();
  platform::RunThreads(calls, MainSequence);  // returns when the procedure does
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(queuedOnStarter);
}

}  // namespace
