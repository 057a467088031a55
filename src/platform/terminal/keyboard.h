#pragma once
// The keyboard: a type-ahead queue of key texts, the wait for a key press,
// and the break and pause requests acted on at every step boundary.
//
// Key texts: "" for no key, one byte for an ordinary key (Enter 13, Esc 27,
// Backspace 8), two bytes for an extended key (0, then a scan code).

#include <functional>
#include <string>

#include "platform/text.h"

namespace vs {

enum class BreakCheck { None, Break };

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Takes the oldest key from the queue; "" when the queue is empty.
  virtual Text pollKey() = 0;
  // Blocks until the next key is pressed after the call began; that key
  // stays queued for pollKey.
  virtual void waitForKey() = 0;
  // At the start of every step: waits out a pending pause (its ending key is
  // discarded) and reports a pending break, after emptying the queue.
  virtual BreakCheck checkBreak() = 0;
  // Empties the key queue (the exit prompt does this before its wait).
  virtual void clearQueue() = 0;
  // True when standard input is not the user's terminal.
  virtual bool inputRedirected() const = 0;

  // Sharing the queue with a child program: the bytes of the queued keys as
  // they were typed, oldest first, up to the first key handled beneath (the
  // queue keeps that one and the keys behind it), and the bytes the child
  // left unread, put back in front of anything still queued.
  virtual std::string takeQueuedBytes() = 0;
  virtual void requeueBytes(const std::string& bytes) = 0;
  // The descriptor keys arrive on while a child program runs (the child is
  // fed the bytes read from it); -1 when there is none.
  virtual int rawInputFd() const { return -1; }

  // Keys handled beneath the flows (the disk changer's F4 and Shift+F4):
  // `takes` says which keys they are, `act` acts on one. They are queued in
  // the order typed like every key, and each acts when the program takes
  // keys and it is the oldest one: in a poll, which then goes on to the key
  // behind it, or in a wait for a key. So one typed behind a C acts once
  // that C's write is done. No flow ever gets them; they end no wait and no
  // pause, and they are never handed to a child program (the keys typed
  // before one are, and it waits, with the keys behind it, for the end of
  // the child).
  struct KeysBeneath {
    std::function<bool(const Text& key)> takes;
    std::function<void(const Text& key)> act;
  };
  void handleKeysBeneath(KeysBeneath keys) { beneath_ = std::move(keys); }

 protected:
  bool isKeyBeneath(const Text& key) const { return beneath_.takes && beneath_.takes(key); }
  void actBeneath(const Text& key) {
    if (beneath_.act) beneath_.act(key);
  }

 private:
  KeysBeneath beneath_;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // "hh:mm:ss", the hundredths rounded to the nearest second.
  virtual Text timeOfDay() = 0;
  // The brief pause before the exit prompt's wait.
  virtual void pauseBriefly() = 0;
};

// hh:mm:ss from a time of day with hundredths, 50 hundredths and more
// counting as the next second.
Text formatTimeOfDay(int hours, int minutes, int seconds, int hundredths);

}  // namespace vs
