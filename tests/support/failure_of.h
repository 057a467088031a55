#pragma once
// The error number an operation raises, for tests that check failures.

#include <functional>

#include "platform/failure.h"

namespace vs::testing {

// The error number f raises, or 0 when it returns normally.
inline int failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.number;
  }
  return 0;
}

}  // namespace vs::testing
