// Carries calls from any thread over to the window thread, for backends whose
// window system wants every window call made on one thread. The backend
// names its window thread, tells the queue how to wake that thread's event
// wait, and runs the queued calls from its event loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class CallQueue {
 public:
  // The calling thread becomes the window thread, unless one is known.
  void ClaimWindowThread();
  bool OnWindowThread();

  // How to wake the window thread's event wait when a call is queued (for
  // example: post an event of the backend's own). Called without the
  // queue's lock held, from the queuing thread.
  void SetWaker(std::function<void()> waker);

  // Runs `call` on the window thread and returns when it is done. Runs it at
  // once when called on the window thread, or when none is known yet.
  void Call(const std::function<void()>& call);

  // Queues `call` and returns at once; calls queued from one thread run in
  // the order they were queued. Runs it at once when called on the window
  // thread, or when none is known yet.
  void Post(std::function<void()> call);

  // Carries out every queued call. Window thread.
  void RunQueued();

  // Window thread, before its event loop runs: carries out queued calls as
  // they come until `ready` holds (`ready` is tested under the queue's lock;
  // whoever makes it true calls Notify afterwards).
  void RunUntil(const std::function<bool()>& ready);
  void Notify();

 private:
  struct QueuedCall {
    std::function<void()> call;
    bool done = false;  // guarded by lock_
  };
  // Queues `call`, or runs it and returns null when the caller is the window
  // thread or none is known.
  std::shared_ptr<QueuedCall> Queue(std::function<void()> call);

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<QueuedCall>> calls_;
  std::function<void()> waker_;
  bool windowThreadKnown_ = false;
  std::thread::id windowThread_;
};

}  // namespace platform
