#include "native/server/uri.h"

#include <gtest/gtest.h>

namespace quarnel {
namespace {

TEST(UriTest, SpellingsOfOneDocumentShareAKey) {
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
      {"HTTP://Example.COM/a.wat", "http://example.com/a.wat"},     // host case folds
      {"untitled:Untitled-1", "untitled:Untitled-1"},
      {"file:///a%20b.wat", "file:///a%20b.wat"},
      // Windows drive letters as editors write them.
      {"file:///c%3A/src/a.wat", "file:///c%3A/src/a.wat"},
      {"file:///C:/src/a.wat", "file:///c%3A/src/a.wat"},
      {"file:///c:/src/a.wat", "file:///c%3A/src/a.wat"},
      {"file:///C%3a/src/a.wat", "file:///c%3A/src/a.wat"},
      // Percent escapes in either case.
      {"file:///caf%c3%a9.wat", "file:///caf%C3%A9.wat"},
      // Characters a URI may not hold are encoded, so the text is a key.
      {"file:///a b.wat", "file:///a%20b.wat"},
      {"file:///caf\xC3\xA9.wat", "file:///caf%C3%A9.wat"},
      {"file:///[x].wat", "file:///%5Bx%5D.wat"},
      {"file:///100%zz.wat", "file:///100%25zz.wat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uri_to_key(c.uri), c.key) << c.uri;
    // A key is its own key.
    EXPECT_EQ(uri_to_key(c.key), c.key) << c.uri;
  }
}

TEST(UriTest, TextThatIsNoUriStillHasAKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"a.wat", "a.wat"}, {"/home/user/a.wat", "/home/user/a.wat"}, {"::", "::"}, {"a b", "a%20b"}};
  for (const auto& [text, key] : cases) EXPECT_EQ(uri_to_key(text), key) << text;
  // Distinct documents keep distinct keys.
  EXPECT_NE(uri_to_key("file:///a.wat"), uri_to_key("file:///A.wat"));
  EXPECT_NE(uri_to_key("file:///a%25.wat"), uri_to_key("file:///a.wat"));
}

}  // namespace
}  // namespace quarnel
