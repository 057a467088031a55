#pragma once
// The 16-bit signed integer of the application's integer fields.
//
// Adding or subtracting one stores the wrapped result and then raises
// Overflow; a conversion that does not fit raises before anything is stored.

#include <cstdint>

#include "platform/failure.h"

namespace vs {

class Int16 {
 public:
  constexpr Int16() = default;
  constexpr explicit Int16(std::int16_t v) : value_(v) {}

  constexpr std::int16_t value() const { return value_; }
  operator std::int16_t() const { return value_; }

  Int16& operator=(std::int16_t v) {
    value_ = v;
    return *this;
  }

  // value + 1, wrapping at 32767; the wrapped value is kept and Overflow raised.
  void increment() {
    const bool wraps = value_ == INT16_MAX;
    value_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(value_) + 1u);
    if (wraps) raiseError(err::Overflow);
  }

  void decrement() {
    const bool wraps = value_ == INT16_MIN;
    value_ = static_cast<std::int16_t>(static_cast<std::uint16_t>(value_) - 1u);
    if (wraps) raiseError(err::Overflow);
  }

  // The value converted to 16 bits, or Overflow before anything is stored.
  static std::int16_t fit(long long v) {
    if (v < INT16_MIN || v > INT16_MAX) raiseError(err::Overflow);
    return static_cast<std::int16_t>(v);
  }

  // Arithmetic whose result must itself be a 16-bit value.
  static std::int16_t add(std::int16_t a, std::int16_t b) { return fit(static_cast<long long>(a) + b); }

 private:
  std::int16_t value_ = 0;
};

}  // namespace vs
