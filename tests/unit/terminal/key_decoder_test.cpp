#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

// The key texts of the events, break and pause shown as <break>, <pause>.
std::vector<Text> texts(const std::vector<KeyEvent>& events) {
  std::vector<Text> out;
  for (const auto& e : events) {
    if (e.kind == KeyEvent::Kind::Break)
      out.push_back("<break>");
    else if (e.kind == KeyEvent::Kind::Pause)
      out.push_back("<pause>");
    else
      out.push_back(e.key);
  }
  return out;
}

std::vector<Text> decode(std::string_view bytes) {
  KeyDecoder d;
  auto events = d.feed(bytes);
  EXPECT_FALSE(d.pending()) << bytes;
  return texts(events);
}

TEST(KeyDecoder, SequencesAndBytesToKeyTexts) {
  const Text up = extendedKey(scan::Up);
  const struct {
    const char* bytes;
    std::vector<Text> keys;
  } cases[] = {
      {"a", {"a"}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\x1b[A", {up}},
      {"\x1bOA", {up}},
      {"\x1b[1;5A", {up}},
      {"\x1b[B", {extendedKey(scan::Down)}},
      {"\x1b[C", {extendedKey(scan::Right)}},
      {"\x1b[D", {extendedKey(scan::Left)}},
      {"\x1b[H", {extendedKey(scan::Home)}},
      {"\x1bOF", {extendedKey(scan::End)}},
      {"\x1b[1~", {extendedKey(scan::Home)}},
      {"\x1b[4~", {extendedKey(scan::End)}},
      {"\x1b[2~", {extendedKey(scan::Ins)}},
      {"\x1b[3~", {extendedKey(scan::Del)}},
      {"\x1b[5~", {extendedKey(scan::PgUp)}},
      {"\x1b[6~", {extendedKey(scan::PgDn)}},
      {"\x1bOP", {extendedKey(59)}},
      {"\x1b[1;2Q", {extendedKey(60)}},
      {"\x1b[[C", {extendedKey(61)}},
      {"\x1bOS", {extendedKey(62)}},
      {"\x1b[15~", {extendedKey(63)}},
      {"\x1b[17~", {extendedKey(64)}},
      {"\x1b[21~", {extendedKey(68)}},
      {"\x1b[23~", {extendedKey(133)}},
      {"\x1b[24~", {extendedKey(134)}},
      {"\x1b[200~", {}},            // unasked-for sequences are dropped
      {"\x1b[I", {}},
      {"\x1b\r", {"\x1b", "\r"}},   // Esc, then a control key
      {"\x1b\x1b[A", {"\x1b", up}},
      {"\x1b[1\x03", {"<break>"}},  // a control byte breaks the sequence
      {"\x03", {"<break>"}},
      {"\x13", {"<pause>"}},
      {"q\x03z", {"q", "<break>", "z"}},
      {"\xc3\xa9", {"\x82"}},       // é in UTF-8 is the code page's é
      {"\xe2\x82\xac", {"?"}},      // € is not in the code page
      {"\xe2\x86\x90", {"?"}},      // ← would be 0x1B: never a control key
      {"\xff", {"?"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes;
  EXPECT_EQ(decode(std::string_view("\0", 1)), (std::vector<Text>{extendedKey(scan::CtrlAt)}));
}

// F4 puts the next image of a stack into the drive and Shift+F4 the
// previous one: every form a terminal sends for Shift+F4 must be told from
// F4's, and F4 with another modifier is neither.
TEST(KeyDecoder, ShiftF4IsToldFromF4) {
  const Text f4 = extendedKey(scan::F4), shiftF4 = extendedKey(scan::ShiftF4);
  const struct {
    const char* bytes;
    std::vector<Text> keys;
  } cases[] = {
      {"\x1bOS", {f4}},        // xterm, application and normal mode
      {"\x1b[14~", {f4}},      // VT220, rxvt
      {"\x1b[[D", {f4}},       // Linux console
      {"\x1b[1;1S", {f4}},     // an explicit "no modifier"
      {"\x1b[1;2S", {shiftF4}},  // xterm
      {"\x1bO2S", {shiftF4}},    // older xterm
      {"\x1b[14;2~", {shiftF4}},
      {"\x1b[26~", {shiftF4}},   // Linux console, rxvt: F14
      {"\x1b[1;5S", {extendedKey(scan::CtrlF4)}},
      {"\x1b[14;3~", {extendedKey(scan::AltF4)}},
      {"\x1b[1;6S", {}},         // Ctrl+Shift+F4: no PC key
      {"\x1b[1;2Q", {extendedKey(60)}},  // other keys keep dropping Shift
      {"\x1b[1;2S\x1bOSx", {shiftF4, f4, "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes;
  // Split over reads, it is still Shift+F4.
  const std::string bytes = "\x1b[1;2S";
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed(bytes.substr(0, cut)).empty());
    EXPECT_EQ(texts(d.feed(bytes.substr(cut))), (std::vector<Text>{shiftF4})) << "cut at " << cut;
  }
}

// Alt and a key: the terminal sends Esc and the key's character. Each is
// an extended key of the PC's Alt scan code, in either shift state, and
// never the character itself (Alt+Q must not quit, Alt+C must not label,
// Alt+5 must not type 5).
TEST(KeyDecoder, AltKeysAreExtendedKeysWithoutCharacter) {
  const struct {
    const char* bytes;
    int scanCode;
  } cases[] = {
      {"\033q", 16},  {"\033Q", 16},  {"\033p", 25},  {"\033a", 30},  {"\033l", 38},
      {"\033z", 44},  {"\033c", 46},  {"\033C", 46},  {"\033m", 50},  {"\033o", 24},
      {"\0331", 120}, {"\0335", 124}, {"\033%", 124}, {"\0330", 129}, {"\033-", 130},
      {"\033=", 131}, {"\033+", 131}, {"\033]", 27},  {"\033;", 39},  {"\033'", 40},
      {"\033`", 41},  {"\033\\", 43}, {"\033,", 51},  {"\033/", 53},  {"\033?", 53},
      {"\033 ", 57},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    const auto events = d.feed(c.bytes);
    ASSERT_EQ(events.size(), 1u) << c.bytes;
    EXPECT_EQ(events[0].key, extendedKey(static_cast<unsigned char>(c.scanCode))) << c.bytes;
    EXPECT_EQ(events[0].raw, c.bytes);
    EXPECT_FALSE(d.pending());
  }
  // Alt+Q, Alt+C and Alt+5 typed in a row; then the same keys without Alt.
  EXPECT_EQ(decode("\033q\033c\0335qc5"),
            (std::vector<Text>{extendedKey(16), extendedKey(46), extendedKey(124), "q", "c", "5"}));
  // Esc waiting for more, then a letter in the next read: still Alt.
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\033").empty());
  EXPECT_EQ(texts(d.feed("q")), (std::vector<Text>{extendedKey(16)}));
}

TEST(KeyDecoder, FlushEndsTheWaitForTheRestOfASequence) {
  const struct {
    const char* held;
    std::vector<Text> keys;
  } cases[] = {
      {"\x1b", {"\x1b"}},                // a lone Esc is the Esc key
      {"\x1b[", {extendedKey(26)}},       // Alt+[
      {"\x1bO", {extendedKey(24)}},       // Alt+Shift+O
      {"\x1b[1;5", {}},                   // an unfinished sequence is no key
      {"\x1b[[", {}},
      {"\xc3", {"?"}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed(c.held).empty()) << c.held;
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(texts(d.flush()), c.keys) << c.held;
    EXPECT_FALSE(d.pending());
  }
}

TEST(KeyDecoder, SequencesSplitOverReads) {
  // Every way of cutting these sequences gives the one key.
  const struct {
    const char* bytes;
    Text key;
  } cases[] = {
      {"\x1b[C", extendedKey(scan::Right)},
      {"\x1bOD", extendedKey(scan::Left)},
      {"\x1b[15~", extendedKey(63)},
      {"\x1b[1;5A", extendedKey(scan::Up)},
      {"\x1b[2~", extendedKey(scan::Ins)},
      {"\x1b[[B", extendedKey(60)},
      {"\xc3\xa9", "\x82"},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      KeyDecoder d;
      EXPECT_TRUE(d.feed(bytes.substr(0, cut)).empty()) << bytes << " cut at " << cut;
      EXPECT_TRUE(d.pending());
      EXPECT_EQ(texts(d.feed(bytes.substr(cut) + "x")), (std::vector<Text>{c.key, "x"})) << bytes << " cut at " << cut;
      EXPECT_FALSE(d.pending());
    }
  }
}

TEST(KeyDecoder, EventsKeepTheirRawBytes) {
  KeyDecoder d;
  const auto events = d.feed("\x1b[Ax\n\xc3\xa9");
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].raw, "\x1b[A");
  EXPECT_EQ(events[1].raw, "x");
  EXPECT_EQ(events[2].raw, "\n");
  EXPECT_EQ(events[3].raw, "\xc3\xa9");
  d.feed("\x1b[1");
  EXPECT_EQ(d.takePending(), "\x1b[1");
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, OverlongSequenceIsDropped) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b[" + std::string(40, '1') + "~").empty());
  EXPECT_EQ(texts(d.feed("k")), (std::vector<Text>{"k"}));

  // Handing the pending input to a child program ends the skipping: the
  // next key typed afterwards is a key again, not the sequence's end.
  EXPECT_TRUE(d.feed("\x1b[" + std::string(40, '2')).empty());
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.takePending(), "");
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(texts(d.feed("C")), (std::vector<Text>{"C"}));
}

}  // namespace
}  // namespace vs
