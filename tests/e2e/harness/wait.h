// Polling with a generous deadline: the programs run in processes of their
// own, so the tests wait for what they expect to appear rather than sleep.
#pragma once

#include <chrono>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

// Long enough for a loaded machine running many suites at once; a test that
// passes never waits for it.
inline constexpr std::chrono::milliseconds kPatience = 20s;

// Calls `condition` until it holds or `timeout` has passed; returns whether it held.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = kPatience,
                std::chrono::milliseconds interval = 20ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

inline void pause_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace e2e
