// The frame around every parse: failures thrown inside become the returned
// error; running out of memory is an error too, never a crash.
#pragma once

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#include "wast/cursor.h"
#include "wast/error.h"

namespace quarnel::wast {

template <class Parse>
std::optional<WastError> run_parse(std::string_view text, Parse parse) {
  try {
    Cursor cursor(text);
    parse(cursor);
    return std::nullopt;
  } catch (ParseFailure& failure) {
    return make_wast_error(text, failure.offset, std::move(failure.message));
  } catch (const std::bad_alloc&) {
    return make_wast_error(text, 0, "out of memory");
  } catch (const std::exception& e) {
    return make_wast_error(text, 0, std::string("internal error: ") + e.what());
  }
}

}  // namespace quarnel::wast
