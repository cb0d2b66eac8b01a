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

// The key of a document URI; never fails. Spellings that an editor may use
// for one file give one key: the normalized form above, with characters
// that a URI may not hold (spaces, non-ASCII bytes, brackets, a "%" that
// starts no escape) percent-encoded first, and a Windows drive letter
// ("C:", "c%3A") in one form. A text that is still no absolute URI after
// that (a bare path, "") is its own key, with the same encoding applied.
std::string uri_to_key(std::string_view uri);

}  // namespace quarnel
