#include "native/server/uri.h"

#include <uriparser/Uri.h>

namespace quarnel {

std::optional<std::string> normalize_uri(std::string_view text) {
  UriUriA uri;
  const char* error_position = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &error_position) != URI_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> result;
  if (uri.scheme.first != nullptr && uriNormalizeSyntaxA(&uri) == URI_SUCCESS) {
    int chars = 0;
    if (uriToStringCharsRequiredA(&uri, &chars) == URI_SUCCESS) {
      std::string out(static_cast<std::size_t>(chars) + 1, '\0');
      if (uriToStringA(out.data(), &uri, chars + 1, nullptr) == URI_SUCCESS) {
        out.resize(static_cast<std::size_t>(chars));
        result = std::move(out);
      }
    }
  }
  uriFreeUriMembersA(&uri);
  return result;
}

std::string uri_to_key(std::string_view uri) {
  if (auto normalized = normalize_uri(uri)) return std::move(*normalized);
  return std::string(uri);
}

std::optional<std::string> key_to_uri(std::string_view key) { return normalize_uri(key); }

}  // namespace quarnel
