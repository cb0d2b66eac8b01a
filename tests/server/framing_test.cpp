/*
 * Tests for the decoder and encoder of Content-Length framing. Each case is fed to a FrameDecoder
 * in pieces of several sizes, and the events it returns are compared with an expected list of
 * bodies and header errors. Further tests check the following: finish() reports input that ends
 * inside a message; error reasons stay UTF-8; the bytes held while skipping garbage or an
 * oversized body stay bounded; body bytes, NULs included, come back unchanged.
 */
#include "native/lsp/framing.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/utf8.h"

namespace quarnel::lsp {
namespace {

// The events of a stream, as "body:<text>" and "error", fed in pieces of
// `piece` bytes.
std::vector<std::string> decode(const std::string& stream, std::size_t piece) {
  // A fresh decoder for each call, so no buffered state carries over from one piece size to the
  // next.
  FrameDecoder decoder;
  std::vector<std::string> out;
  // substr clamps the last piece to what is left: a 10-byte stream in pieces of 3 is fed as 3, 3,
  // 3 and 1 bytes.
  for (std::size_t i = 0; i < stream.size(); i += piece) {
    for (auto& event : decoder.feed(std::string_view(stream).substr(i, piece))) {
      // Every event that is not a Body is written as "error", so the cases do not depend on the
      // wording of a reason.
      out.push_back(event.kind == FrameEvent::Kind::Body ? "body:" + event.text : "error");
    }
  }
  return out;
}

TEST(FramingTest, StreamsDecodeToTheirEventsInAnyPieces) {
  // One byte over the limit, so the "oversized body" case is skipped rather than held.
  const std::string big_length = std::to_string(MAX_BODY_SIZE + 1);
  // Bodies long enough for the decoder to make room for each at once.
  const std::string long_a(100000, 'a');
  // The header text inside long_b is counted by its length as body bytes, so it must not be read
  // as a second message.
  const std::string long_b = std::string(70000, 'b') + "\r\nContent-Length: 1\r\n\r\nB";
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"one message", "Content-Length: 2\r\n\r\n{}", {"body:{}"}},
      {"two messages", "Content-Length: 1\r\n\r\nAContent-Length: 1\r\n\r\nB", {"body:A", "body:B"}},
      {"content type ignored",
       "Content-Length: 3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nabc",
       {"body:abc"}},
      {"header order and case", "content-type: x\r\ncontent-length:  3 \r\n\r\nabc", {"body:abc"}},
      {"bare line feeds", "Content-Length: 1\n\nA", {"body:A"}},
      {"blank lines between messages", "Content-Length: 1\r\n\r\nA\r\n\r\nContent-Length: 1\r\n\r\nB",
       {"body:A", "body:B"}},
      {"empty body", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\nB", {"body:", "body:B"}},
      {"leading zeros", "Content-Length: 002\r\n\r\nABContent-Length: 00\r\n\r\nContent-Length: " +
                            std::string(40, '0') + "1\r\n\r\nB",
       {"body:AB", "body:", "body:B"}},
      {"missing length resyncs", "Content-Type: x\r\n\r\n{}Content-Length: 1\r\n\r\nB", {"error", "body:B"}},
      {"missing length then header on its own line",
       "Content-Type: x\r\n\r\n{}\r\nContent-Length: 1\r\n\r\nB", {"error", "body:B"}},
      {"line without colon", "Garbage\r\n\r\nContent-Length: 1\r\n\r\nB", {"error", "body:B"}},
      {"length not a number", "Content-Length: ten\r\n\r\n0123456789\r\nContent-Length: 1\r\n\r\nB",
       {"error", "body:B"}},
      {"negative length", "Content-Length: -1\r\n\r\n\r\nContent-Length: 1\r\n\r\nB", {"error", "body:B"}},
      {"conflicting lengths", "Content-Length: 1\r\nContent-Length: 2\r\n\r\nAB\nContent-Length: 1\r\n\r\nB",
       {"error", "body:B"}},
      // Every byte up to its length is the oversized body's, frames included.
      {"oversized body", "Content-Length: " + big_length + "\r\n\r\n{...}\r\nContent-Length: 1\r\n\r\nB",
       {"error"}},
      {"length beyond 64 bits", "Content-Length: 99999999999999999999999\r\n\r\nx\nContent-Length: 1\r\n\r\nB",
       {"error", "body:B"}},
      {"overlong header line",
       "X-Long: " + std::string(MAX_HEADER_SIZE + 10, 'x') + "\r\nContent-Length: 1\r\n\r\nB",
       {"error", "body:B"}},
      {"incomplete body waits", "Content-Length: 5\r\n\r\nabc", {}},
      // A length larger than its body takes the start of the next message
      // as its own; the tail of that message is skipped up to the header
      // that follows it on the same line.
      {"length larger than the body",
       "Content-Length: 30\r\n\r\n{\"a\":1}Content-Length: 7\r\n\r\n{\"b\":2}Content-Length: 7\r\n\r\n{\"c\":3}",
       {"body:{\"a\":1}Content-Length: 7\r\n\r\n{\"", "error", "body:{\"c\":3}"}},
      {"bad length running into the next header",
       "Content-Length: 7x{}Content-Length: 1\r\n\r\nB", {"error", "body:B"}},
      {"long bodies among short ones",
       encode_frame("A") + encode_frame(long_a) + encode_frame(long_b) + encode_frame(long_a) + encode_frame("B"),
       {"body:A", "body:" + long_a, "body:" + long_b, "body:" + long_a, "body:B"}},
      {"long body cut short waits", encode_frame(long_a).substr(0, 50000), {}},
  };
  for (const Case& c : cases) {
    // size+1 feeds the whole stream in one call, while 1, 3 and 7 break headers, CRLFs and bodies
    // at every offset. Each split must give the same events.
    for (std::size_t piece : {c.stream.size() + 1, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
      EXPECT_EQ(decode(c.stream, piece), c.events) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(FramingTest, EndOfInputInsideAMessageIsReported) {
  struct Case {
    const char* stream;
    bool cut;
  };
  const Case cases[] = {
      {"", false},
      {"Content-Length: 1\r\n\r\nA\r\n", false},
      {"Content-Length: 5\r\n\r\nabc", true},
      {"Content-Length: 1\r\n\r\nAContent-Len", true},
      {"Content-Length: 3\r\n", true},
      {"Garbage\r\n\r\n", false},  // already reported when it was skipped
  };
  for (const Case& c : cases) {
    FrameDecoder decoder;
    decoder.feed(c.stream);
    // Only a partial body, a partial header line, or headers without their blank line count as
    // cut. Empty input and a finished message followed by a blank line do not.
    EXPECT_EQ(decoder.finish().has_value(), c.cut) << c.stream;
  }
}

TEST(FramingTest, ErrorReasonsAreUtf8WhateverTheStreamHolds) {
  // The reasons quote the stream and go into a JSON log message.
  const std::string streams[] = {
      "\xff\xfe garbage\r\n\r\n",
      "Content-Length: 1\xc3\r\n\r\n",
      "Content-Length: " + std::string(78, '1') + "\xc3\xa9\r\n\r\n",  // a character cut by the excerpt
  };
  for (const std::string& stream : streams) {
    FrameDecoder decoder;
    auto events = decoder.feed(stream);
    ASSERT_EQ(events.size(), 1u) << stream;
    ASSERT_EQ(events[0].kind, FrameEvent::Kind::HeaderError) << stream;
    // utf8_lossy leaves a string unchanged only when it holds no ill-formed bytes, so this checks
    // that the reason is valid UTF-8.
    EXPECT_EQ(utf8_lossy(events[0].text), events[0].text) << stream;
  }
}

TEST(FramingTest, SkippingKeepsLittleOfTheInput) {
  FrameDecoder decoder;
  decoder.feed("Garbage\r\n");
  // About 4 MiB with no line end at all follows the bad line. pending() below 16 shows that these
  // bytes are dropped, not buffered.
  for (int i = 0; i < 64; ++i) decoder.feed(std::string(65536, 'x') + "c");
  EXPECT_LT(decoder.pending(), 16u);
  // The skip's error was reported earlier, so only the body of the following frame comes out here.
  auto events = decoder.feed("Content-Length: 1\r\n\r\nB");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text, "B");
}

// An oversized body is passed over whole, whatever it holds, without being
// held; the message right after it is read.
TEST(FramingTest, OversizedBodyIsSkippedExactly) {
  // The filler is made of well-formed frames and garbage, which the decoder must count as body
  // bytes and not decode.
  const std::string frames = encode_frame("A") + "Garbage\r\n\r\n" + encode_frame("B");
  std::string body;
  body.reserve(MAX_BODY_SIZE + 1);
  while (body.size() + frames.size() <= MAX_BODY_SIZE + 1) body += frames;
  // Pads with spaces so the body is exactly MAX_BODY_SIZE + 1 bytes, whatever the frames' length.
  body.append(MAX_BODY_SIZE + 1 - body.size(), ' ');
  const std::string stream = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body + encode_frame("C");
  // 100003 does not divide 65536, so the two sizes cut the skipped body and the trailing frame at
  // different offsets.
  for (std::size_t piece : {std::size_t{65536}, std::size_t{100003}, stream.size()}) {
    FrameDecoder decoder;
    std::vector<FrameEvent> events;
    std::size_t held = 0;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
      for (FrameEvent& event : decoder.feed(std::string_view(stream).substr(i, piece))) events.push_back(event);
      // The largest amount held after any feed, checked below against the piece size.
      held = std::max(held, decoder.pending());
    }
    ASSERT_EQ(events.size(), 2u) << "pieces of " << piece;
    EXPECT_EQ(events[0].kind, FrameEvent::Kind::HeaderError);
    EXPECT_NE(events[0].text.find("message body of " + std::to_string(MAX_BODY_SIZE + 1) + " bytes skipped"),
              std::string::npos)
        << events[0].text;
    EXPECT_EQ(events[1].kind, FrameEvent::Kind::Body);
    EXPECT_EQ(events[1].text, "C");
    EXPECT_FALSE(decoder.finish());
    // Fed in pieces, the decoder never holds more than one piece, so the oversized body is never
    // buffered. The whole-stream feed is left out because one feed may hold everything.
    if (piece < stream.size()) EXPECT_LE(held, piece) << "the skipped body was held";
  }
  // Input that ends inside a skipped body was reported when the skip began.
  FrameDecoder decoder;
  // The skip's one error is returned when the skip begins, so finish() has nothing more to report
  // though the body is unfinished.
  EXPECT_EQ(decoder.feed("Content-Length: " + std::to_string(MAX_BODY_SIZE + 1) + "\r\n\r\n{").size(), 1u);
  EXPECT_FALSE(decoder.finish());
}

TEST(FramingTest, BodyBytesAreKeptExactly) {
  // Escaped CR/LF text, two- and four-byte UTF-8, and a trailing NUL. Pieces of 2 split the
  // multibyte characters.
  std::string body = "{\"text\":\"\\r\\n\xc3\xa9\xf0\x9f\x98\x80\"}";
  body.push_back('\0');
  EXPECT_EQ(decode(encode_frame(body), 2), std::vector<std::string>{"body:" + body});
}

TEST(FramingTest, EncodeWritesTheByteLength) {
  // é is two bytes in UTF-8, so the header counts bytes, not characters.
  EXPECT_EQ(encode_frame("\xc3\xa9"), "Content-Length: 2\r\n\r\n\xc3\xa9");
}

}  // namespace
}  // namespace quarnel::lsp
