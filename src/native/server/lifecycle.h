#pragma once

// The handlers of the protocol's lifecycle: initialize, initialized, shutdown.

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "native/server/backend.h"

namespace quarnel {

inline constexpr const char* SERVER_NAME = "quarnel";
inline constexpr const char* SERVER_VERSION = "0.1.0";

// The server's fixed capabilities and name; the parameters are not read.
boost::json::value initialize_result();

boost::asio::awaitable<boost::json::value> on_initialize(Backend& backend, boost::json::value params);
boost::asio::awaitable<void> on_initialized(Backend& backend, boost::json::value params);
boost::asio::awaitable<boost::json::value> on_shutdown(Backend& backend);

}  // namespace quarnel
