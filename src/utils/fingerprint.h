#pragma once

// A 64-bit fingerprint of a sequence of values, for telling whether two
// readings of something differ (equal fingerprints are taken as equal
// values). Not a protection against chosen collisions: nothing outside input
// decides what is compared with what.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarnel {

class Fingerprint {
 public:
  Fingerprint& add(std::uint64_t value) {
    state_ = mix(state_ ^ (value + 0x9E3779B97F4A7C15ull + (state_ << 6) + (state_ >> 2)));
    return *this;
  }
  Fingerprint& add(std::string_view bytes) {
    add(bytes.size());
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      add(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    return add(tail);
  }
  std::uint64_t value() const { return mix(state_); }

 private:
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_ = 0x243F6A8885A308D3ull;
};

}  // namespace quarnel
