#pragma once
// The labels the labeling loop writes one after another once G has taken
// up a stored number and C has started the sequence, formed step by step
// as the loop forms them: the counter is the stored number's value less
// one, and each label is the counter, raised by one, spliced into the end
// of the label before it. So the same 16-bit quirks hold: past 32767 the
// counter wraps (00000-32768, ...), and a stored text that gives no counter
// (one that overflows it, or has a type mark the reading rejects) leaves
// the counter where a fresh start has it, at 0, so that the first label is
// 00000000000.
//
// Used where the program labels without its screens, and to tell the
// number that follows a stored one.

#include "platform/int16.h"
#include "platform/text.h"

namespace vs {

class LabelSequence {
 public:
  // From the text LASTVOL.NUM holds ("" when none could be read).
  explicit LabelSequence(const Text& stored);
  // The next label; each call goes one number on.
  Text next();

 private:
  Int16 counter_;
  Text label_ = "00000000001";
};

// The label that follows the first one a stored text gives: what is
// stored after that first label was written.
Text labelAfter(const Text& stored);

}  // namespace vs
