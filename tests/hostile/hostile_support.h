#pragma once

// Shared pieces of the hostile-input tests: a reference document that must
// stay intact whatever else the server is sent, and waits with generous
// timeouts for the giant inputs.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "support/lsp_test_client.h"

namespace quarnel::hostile {

using namespace std::chrono_literals;
using testing::LspTestClient;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
#else
inline constexpr bool SANITIZED = false;
#endif

// Sanitizer builds run several times slower, and a loaded machine slower
// again; every wait allows for that.
inline constexpr std::chrono::milliseconds LONG_TIMEOUT = SANITIZED ? 600s : 240s;

inline constexpr std::string_view REFERENCE_URI = "file:///hostile/reference.wat";
inline constexpr std::string_view REFERENCE_TEXT =
    "(module\n"
    "  (func $add (param $a i32) (param $b i32) (result i32)\n"
    "    local.get $a\n"
    "    local.get $b\n"
    "    i32.add)\n"
    "  (func (export \"run\") (result i32)\n"
    "    i32.const 1\n"
    "    i32.const 2\n"
    "    call $add))\n";

// An initialized server with the reference document open and its first
// diagnostics (none) received.
void start_with_reference(LspTestClient& client);

// Checks that the reference document is still open and unchanged: a hover
// on the call's target names the function with its signature.
void expect_reference_intact(LspTestClient& client);

// The diagnostics of the next publication for `uri`, or none.
std::optional<boost::json::array> published_for(LspTestClient& client, std::string_view uri,
                                                std::chrono::milliseconds timeout = LONG_TIMEOUT);

// The next "window/logMessage" whose text contains `part`, or none.
std::optional<boost::json::object> log_containing(LspTestClient& client, std::string_view part,
                                                  std::chrono::milliseconds timeout = testing::DEFAULT_TIMEOUT);

// Closes the server's input and expects it to exit with status 0.
void expect_clean_exit(LspTestClient& client);

boost::json::object position_params(std::string_view uri, std::int64_t line, std::int64_t character);

// A valid module of `bytes` bytes or more, of many functions with locals,
// calls and folded expressions: its analysis takes a while, and its outline
// is several times its size.
std::string large_module(std::size_t bytes);
// A valid module of one function whose body takes `bytes` bytes or more,
// one instruction a line.
std::string one_function_module(std::size_t bytes);

}  // namespace quarnel::hostile
