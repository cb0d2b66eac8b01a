#include "native/lsp/text_buffers.h"

#include <mutex>
#include <utility>

namespace quarnel::lsp {
namespace {

std::mutex kept_mutex;
std::string kept;

}  // namespace

std::string take_text_buffer() {
  std::string buffer;
  {
    std::lock_guard lock(kept_mutex);
    buffer.swap(kept);
  }
  buffer.clear();
  return buffer;
}

void keep_text_buffer(std::string buffer) {
  if (buffer.capacity() < KEPT_BUFFER_MIN) return;
  buffer.clear();
  std::lock_guard lock(kept_mutex);
  kept.swap(buffer);
  // The buffer kept before, if any, is freed outside the lock.
}

}  // namespace quarnel::lsp
