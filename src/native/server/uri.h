#pragma once

// Document URIs and the keys the store files documents under.

#include <optional>
#include <string>
#include <string_view>

namespace quarnel {

// The normalized serialized form of an absolute URI (scheme and host in
// lower case, percent-encodings in upper case, unreserved characters
// decoded, dot segments removed); none when the text is not an absolute URI.
std::optional<std::string> normalize_uri(std::string_view uri);

// The key of a document URI: its normalized form, so that two spellings of
// one URI name one document. A text that is not a URI is its own key, so the
// document is still kept; nothing is published for such a key.
std::string uri_to_key(std::string_view uri);

// The URI to publish to for a key; none when the key is not a URI.
std::optional<std::string> key_to_uri(std::string_view key);

}  // namespace quarnel
