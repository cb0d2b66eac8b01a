#include "native/server/uri.h"

#include <uriparser/Uri.h>

namespace quarnel {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a URI may hold the byte as it is outside an IP literal
// (unreserved or reserved, brackets excepted).
bool allowed_in_uri(char c) {
  if (is_alpha(c) || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// Escapes in upper case; with `encode`, every byte a URI may not hold (and
// a "%" that starts no escape) percent-encoded.
std::string escape(std::string_view text, bool encode) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escape needs two hex digits after the "%": "%3a" becomes "%3A", while "%3" at the end or
    // "%zz" falls through to the other branches.
    if (c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += '%';
      out += upper(text[i + 1]);
      out += upper(text[i + 2]);
      i += 2;
    } else if (encode && (c == '%' || !allowed_in_uri(c))) {
      // The byte is read as unsigned so that values above 0x7F split into two nibbles. A space,
      // 0x20, becomes "%20".
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// "file:///C:/a" and "file:///c%3A/a" name one file: the drive letter in
// lower case, its colon escaped.
void normalize_drive_letter(std::string& key) {
  static constexpr std::string_view FILE = "file:///";
  if (!key.starts_with(FILE) || key.size() < FILE.size() + 2 || !is_alpha(key[FILE.size()])) return;
  std::size_t after = FILE.size() + 1;
  std::size_t colon = 0;
  if (key[after] == ':') {
    colon = 1;
  } else if (key.compare(after, 3, "%3A") == 0) {
    colon = 3;
  } else {
    return;
  }
  if (after + colon < key.size() && key[after + colon] != '/') return;
  key[FILE.size()] = lower(key[FILE.size()]);
  key.replace(after, colon, "%3A");
}

}  // namespace

std::optional<std::string> normalize_uri(std::string_view text) {
  UriUriA uri;
  const char* error_position = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &error_position) != URI_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> result;
  // A reference without a scheme is rejected, so a relative path yields no normal form.
  if (uri.scheme.first != nullptr && uriNormalizeSyntaxA(&uri) == URI_SUCCESS) {
    int chars = 0;
    if (uriToStringCharsRequiredA(&uri, &chars) == URI_SUCCESS) {
      // One extra byte holds the terminator that uriToStringA writes, and the resize afterwards
      // drops it.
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
  std::string key;
  // The first attempt only upper-cases existing escapes; full encoding is used only when that text
  // fails to parse.
  if (std::optional<std::string> normal = normalize_uri(escape(uri, false))) {
    key = std::move(*normal);
  } else {
    std::string encoded = escape(uri, true);
    std::optional<std::string> normal_encoded = normalize_uri(encoded);
    key = normal_encoded ? std::move(*normal_encoded) : std::move(encoded);
  }
  normalize_drive_letter(key);
  return key;
}

}  // namespace quarnel
