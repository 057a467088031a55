#include "platform/terminal/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/terminal/signals.h"

namespace vs {

TerminalKeyboard::TerminalKeyboard(int inFd, Display* display)
    : inFd_(inFd), display_(display), inputIsTerminal_(isatty(inFd) == 1) {}

void TerminalKeyboard::accept(const KeyEvent& event) {
  // Keys handled beneath the flows wait their turn in the queue, also in a
  // pause, and are no key event: they end neither a wait nor the pause.
  if (event.kind == KeyEvent::Kind::Key && isKeyBeneath(event.key)) {
    if (queue_.size() < kCapacity) queue_.push_back({event.key, event.raw});
    return;
  }
  ++keyEvents_;
  if (pausing_) {
    // Insert does not end a pause; whatever key ends it is discarded, and
    // a break still counts. (Shift, Ctrl, Alt and the lock keys send
    // nothing on their own.)
    if (event.kind == KeyEvent::Kind::Key && event.key == extendedKey(scan::Ins)) return;
    pausing_ = false;
    if (event.kind == KeyEvent::Kind::Break) breakRequested_ = true;
    return;
  }
  switch (event.kind) {
    case KeyEvent::Kind::Break:
      breakRequested_ = true;
      break;
    case KeyEvent::Kind::Pause:
      pausing_ = true;
      break;
    case KeyEvent::Kind::Key:
      if (queue_.size() < kCapacity) queue_.push_back({event.key, event.raw});
      break;
  }
}

void TerminalKeyboard::acceptAll(const std::vector<KeyEvent>& events) {
  for (const auto& e : events) accept(e);
}

void TerminalKeyboard::endOfInput() {
  if (inputEnded_) return;
  inputEnded_ = true;
  acceptAll(decoder_.flush());
  accept({KeyEvent::Kind::Break, "", ""});
}

int TerminalKeyboard::escapeWaitLeft() const {
  if (!decoder_.pending()) return -1;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - lastByte_).count();
  return waited >= kEscapeWaitMs ? 0 : kEscapeWaitMs - static_cast<int>(waited);
}

void TerminalKeyboard::readAvailable() {
  char buf[512];
  const ssize_t n = ::read(inFd_, buf, sizeof buf);
  if (n > 0) {
    lastByte_ = Steady::now();
    acceptAll(decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n))));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    endOfInput();  // the terminal hung up
  }
}

void TerminalKeyboard::pump(int timeoutMs) {
  signals::throwIfEnding();
  // Show the screen before waiting on it; a mere look at the input (every
  // step boundary) leaves the changes to collect.
  if (display_ && timeoutMs != 0) display_->flush();
  const bool watchInput = inputIsTerminal_ && !inputEnded_;
  int timeout = timeoutMs;
  if (watchInput) {
    const int escape = escapeWaitLeft();
    if (escape >= 0 && (timeout < 0 || escape < timeout)) timeout = escape;
  }
  pollfd fds[2] = {{watchInput ? inFd_ : -1, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
  if (fds[0].fd < 0 && fds[1].fd < 0 && timeout < 0) return;  // nothing could ever end the wait
  if (::poll(fds, 2, timeout) > 0) {
    if (fds[1].revents != 0) {
      signals::drainWake();
      signals::throwIfEnding();
    }
    if (fds[0].revents != 0) readAvailable();
  }
  if (escapeWaitLeft() == 0) acceptAll(decoder_.flush());
}

bool TerminalKeyboard::readOneByte() {
  while (!inputEnded_) {
    signals::throwIfEnding();
    if (display_) display_->flush();
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      endOfInput();
      break;
    }
    if (fds[1].revents != 0) {
      signals::drainWake();
      signals::throwIfEnding();
    }
    if (fds[0].revents == 0) continue;
    unsigned char byte = 0;
    const ssize_t n = ::read(inFd_, &byte, 1);
    if (n == 1) {
      accept(KeyDecoder::single(byte));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    endOfInput();
  }
  return false;
}

void TerminalKeyboard::actOnKeysBeneathInFront() {
  while (!queue_.empty() && isKeyBeneath(queue_.front().key)) {
    const Text key = std::move(queue_.front().key);
    queue_.pop_front();
    actBeneath(key);
  }
}

Text TerminalKeyboard::pollKey() {
  actOnKeysBeneathInFront();
  if (queue_.empty()) {
    if (inputIsTerminal_)
      pump(kPollWaitMs);
    else if (!breakRequested_ && !pausing_)
      readOneByte();
    actOnKeysBeneathInFront();
  }
  if (queue_.empty()) return "";
  Text key = std::move(queue_.front().key);
  queue_.pop_front();
  return key;
}

void TerminalKeyboard::waitForKey() {
  if (!inputIsTerminal_) {
    readOneByte();
    return;
  }
  pump(0);  // keys typed before the wait do not end it
  actOnKeysBeneathInFront();
  const unsigned long before = keyEvents_;
  while (keyEvents_ == before && !inputEnded_) {
    pump(-1);
    actOnKeysBeneathInFront();
  }
}

BreakCheck TerminalKeyboard::checkBreak() {
  if (inputIsTerminal_) {
    pump(0);
    while (pausing_ && !inputEnded_) pump(-1);
  } else {
    while (pausing_ && readOneByte()) {
    }
  }
  if (!breakRequested_) return BreakCheck::None;
  breakRequested_ = false;
  queue_.clear();
  return BreakCheck::Break;
}

std::string TerminalKeyboard::takeQueuedBytes() {
  // A key handled beneath stays, with every key behind it, until the child
  // has ended: it acts after what the child does.
  std::string bytes;
  while (!queue_.empty() && !isKeyBeneath(queue_.front().key)) {
    bytes += queue_.front().raw;
    queue_.pop_front();
  }
  return bytes + decoder_.takePending();
}

void TerminalKeyboard::requeueBytes(const std::string& bytes) {
  KeyDecoder decoder;
  auto events = decoder.feed(bytes);
  const auto rest = decoder.flush();
  events.insert(events.end(), rest.begin(), rest.end());
  std::deque<QueuedKey> front;
  for (const auto& e : events) {
    if (e.kind == KeyEvent::Kind::Break)
      breakRequested_ = true;
    else if (e.kind == KeyEvent::Kind::Pause)
      pausing_ = true;
    else
      front.push_back({e.key, e.raw});
  }
  queue_.insert(queue_.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
}

}  // namespace vs
