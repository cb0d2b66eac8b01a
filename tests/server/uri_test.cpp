#include "native/server/uri.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(UriTest, KeysOfOneDocumentAgree) {
  struct Case {
    const char* uri;
    const char* key;
  };
  const Case cases[] = {
      {"file:///home/user/a.wat", "file:///home/user/a.wat"},
      {"FILE:///home/user/a.wat", "file:///home/user/a.wat"},       // scheme case folds
      {"File:///home/user/a.wat", "file:///home/user/a.wat"},
      {"file:///home/user/%61.wat", "file:///home/user/a.wat"},     // unreserved characters decode
      {"file:///home/user/a%2fb.wat", "file:///home/user/a%2Fb.wat"},  // an encoded slash survives
      {"file:///home/user/x/../a.wat", "file:///home/user/a.wat"},  // dot segments go
      {"file:///c%3A/a.wat", "file:///c%3A/a.wat"},
      {"HTTP://Example.COM/a.wat", "http://example.com/a.wat"},     // host case folds
      {"untitled:Untitled-1", "untitled:Untitled-1"},
      {"file:///a%20b.wat", "file:///a%20b.wat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uri_to_key(c.uri), c.key) << c.uri;
    // A key parses back to itself.
    EXPECT_EQ(key_to_uri(c.key), std::optional<std::string>(c.key)) << c.uri;
  }
}

TEST(UriTest, TextThatIsNoUriIsItsOwnKeyAndHasNoUri) {
  for (const char* text : {"", "a.wat", "/home/user/a.wat", "file:///a b.wat", "::"}) {
    EXPECT_EQ(uri_to_key(text), text);
    EXPECT_EQ(key_to_uri(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace quarnel
