// The window thread's call queue (see call_queue.h).
#include "platform/call_queue.h"

namespace platform {

void CallQueue::ClaimWindowThread() {
  std::lock_guard<std::mutex> guard(lock_);
  if (windowThreadKnown_) return;
  windowThreadKnown_ = true;
  windowThread_ = std::this_thread::get_id();
}

bool CallQueue::OnWindowThread() {
  std::lock_guard<std::mutex> guard(lock_);
  return windowThreadKnown_ && windowThread_ == std::this_thread::get_id();
}

void CallQueue::SetWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> guard(lock_);
  waker_ = std::move(waker);
}

std::shared_ptr<CallQueue::QueuedCall> CallQueue::Queue(std::function<void()> call) {
  std::shared_ptr<QueuedCall> queued;
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (windowThreadKnown_ && windowThread_ != std::this_thread::get_id()) {
      queued = std::make_shared<QueuedCall>();
      queued->call = std::move(call);
      // Ownership is shared because RunQueued drops the call from the deque before running it,
      // while Call still reads `done` afterwards.
      calls_.push_back(queued);
      waker = waker_;
    }
  }
  // The lock is released by now, so a call run in place may use the queue again without deadlock.
  if (queued == nullptr) {
    call();
    return nullptr;
  }
  changed_.notify_all();  // the window thread may wait in RunUntil
  if (waker) waker();
  return queued;
}

void CallQueue::Call(const std::function<void()>& call) {
  const std::shared_ptr<QueuedCall> queued = Queue(call);
  if (queued == nullptr) return;
  std::unique_lock<std::mutex> guard(lock_);
  // changed_ also signals new calls and the ends of others, so the wait goes by this call's own
  // flag.
  changed_.wait(guard, [&] { return queued->done; });
}

void CallQueue::Post(std::function<void()> call) {
  Queue(std::move(call));
}

void CallQueue::RunQueued() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!calls_.empty()) {
    const std::shared_ptr<QueuedCall> queued = calls_.front();
    calls_.pop_front();
    // Other threads can queue more while the call runs; the loop picks those up too.
    guard.unlock();
    queued->call();
    guard.lock();
    queued->done = true;
    changed_.notify_all();
  }
}

void CallQueue::RunUntil(const std::function<bool()>& ready) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    changed_.wait(guard, [&] { return ready() || !calls_.empty(); });
    // Calls still queued once `ready` holds are left for a later RunQueued.
    if (ready()) return;
    guard.unlock();
    RunQueued();
    guard.lock();
  }
}

// Passing through the lock closes a gap: RunUntil tests `ready` and begins to wait under it, so
// the signal cannot fall between a false test and the wait.
void CallQueue::Notify() {
  { std::lock_guard<std::mutex> guard(lock_); }
  changed_.notify_all();
}

}  // namespace platform
