// The slow thread ends of the stress tests (slow_thread_exit.cpp).
#pragma once

#include <atomic>

namespace slow_thread_exit {

// How many thread ends have been made slow so far.
long Count();

}  // namespace slow_thread_exit
