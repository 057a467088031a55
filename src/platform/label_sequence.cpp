#include "platform/label_sequence.h"

#include "platform/failure.h"
#include "platform/text_number.h"

namespace vs {

// Every failure here is one the loop would show and then go on past with
// the next step: the counter keeps what it had (a conversion that does not
// fit) or the wrapped value (a step past either end).
LabelSequence::LabelSequence(const Text& stored) {
  try {
    counter_ = toCounter(numericValue(stored));
  } catch (const Failure&) {
  }
  try {
    counter_.decrement();  // a stored number is itself written first
  } catch (const Failure&) {
  }
}

Text LabelSequence::next() {
  try {
    counter_.increment();
  } catch (const Failure&) {
  }
  const Text digits = trimLeadingBlanks(signedDecimal(counter_));
  const int count = static_cast<int>(digits.size());
  spliceText(label_, 12 - count, count, digits);  // 1 to 6 characters: never fails
  return label_;
}

Text labelAfter(const Text& stored) {
  LabelSequence sequence(stored);
  sequence.next();
  return sequence.next();
}

}  // namespace vs
