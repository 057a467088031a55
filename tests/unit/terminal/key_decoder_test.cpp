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
      {"\x1bx", {"\x1b", "x"}},     // Esc, then an ordinary key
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

TEST(KeyDecoder, LoneEscIsHeldUntilFlushed) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b").empty());
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(texts(d.flush()), (std::vector<Text>{"\x1b"}));
  EXPECT_FALSE(d.pending());
  // An unfinished sequence gives up as Esc and ordinary keys.
  d.feed("\x1b[");
  EXPECT_EQ(texts(d.flush()), (std::vector<Text>{"\x1b", "["}));
}

TEST(KeyDecoder, SequencesSplitOverReads) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b").empty());
  EXPECT_TRUE(d.feed("[1").empty());
  EXPECT_EQ(texts(d.feed("5~x")), (std::vector<Text>{extendedKey(63), "x"}));
  EXPECT_TRUE(d.feed("\xc3").empty());
  EXPECT_EQ(texts(d.feed("\xa9")), (std::vector<Text>{"\x82"}));
  EXPECT_FALSE(d.pending());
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
