#pragma once

// A hash map split into shards, each a hash table behind its own
// reader-writer lock. Readers of one shard share its lock; a writer holds
// the exclusive lock of one shard for the length of one insert or remove.
// The hash is keyed with a random seed per map, so that key collisions
// cannot be planned from outside.
//
// A snapshot of the whole map costs one pointer per shard, whatever the
// number of entries: a snapshot shares the shards' tables, and a writer
// copies a table that a snapshot still shares before changing it
// (copy-on-write), so a snapshot never sees a later write.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarnel {

// The shard count of a map: the smallest power of two not below four times
// the number of logical processors.
inline std::size_t default_shard_count() {
  std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::bit_ceil(4 * processors);
}

struct HashSeed {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

inline HashSeed random_hash_seed() {
  std::random_device device;
  auto word = [&] { return (std::uint64_t{device()} << 32) ^ device(); };
  return HashSeed{word(), word()};
}

// SipHash-1-3 of a byte string under a 128-bit key.
inline std::uint64_t siphash13(const HashSeed& seed, const void* data, std::size_t size) {
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  std::uint64_t v0 = seed.k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = seed.k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = seed.k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = seed.k1 ^ 0x7465646279746573ULL;
  auto round = [&] {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t full = size - size % 8;
  for (std::size_t i = 0; i < full; i += 8) {
    std::uint64_t m = 0;
    for (int j = 7; j >= 0; --j) m = (m << 8) | bytes[i + j];
    v3 ^= m;
    round();
    v0 ^= m;
  }
  std::uint64_t last = std::uint64_t(size & 0xff) << 56;
  for (std::size_t j = 0; j < size % 8; ++j) last |= std::uint64_t(bytes[full + j]) << (8 * j);
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  round();
  round();
  round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// The seeded hash of a key: string-like keys hash their bytes, integral keys
// their value; other key types mix their std::hash with the seed.
template <typename K>
std::uint64_t seeded_hash(const HashSeed& seed, const K& key) {
  if constexpr (std::is_convertible_v<const K&, std::string_view>) {
    std::string_view text = key;
    return siphash13(seed, text.data(), text.size());
  } else if constexpr (std::is_integral_v<K>) {
    return siphash13(seed, &key, sizeof key);
  } else {
    std::uint64_t h = std::hash<K>{}(key);
    return siphash13(seed, &h, sizeof h);
  }
}

template <typename K, typename V>
class ConcurrentMap {
  struct Hasher {
    HashSeed seed;
    std::size_t operator()(const K& key) const { return seeded_hash(seed, key); }
  };
  using Table = std::unordered_map<K, V, Hasher>;
  struct Shard {
    mutable std::shared_mutex lock;
    // Shared with the snapshots taken since its last change; never null.
    std::shared_ptr<Table> table;
  };

 public:
  // Read access to one value; holds the shared lock of the value's shard
  // until it is released or destroyed. Empty when the key was absent.
  class ReadGuard {
   public:
    ReadGuard() = default;
    ReadGuard(ReadGuard&&) noexcept = default;
    ReadGuard& operator=(ReadGuard&&) noexcept = default;

    explicit operator bool() const { return value_ != nullptr; }
    const V& operator*() const { return *value_; }
    const V* operator->() const { return value_; }
    const V* get() const { return value_; }
    void release() {
      value_ = nullptr;
      if (lock_.owns_lock()) lock_.unlock();
    }

   private:
    friend class ConcurrentMap;
    ReadGuard(std::shared_lock<std::shared_mutex> lock, const V* value)
        : lock_(std::move(lock)), value_(value) {}
    std::shared_lock<std::shared_mutex> lock_;
    const V* value_ = nullptr;
  };

  explicit ConcurrentMap(std::size_t shard_count = default_shard_count())
      : seed_(random_hash_seed()) {
    std::size_t count = std::bit_ceil(std::max<std::size_t>(1, shard_count));
    shards_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      auto shard = std::make_unique<Shard>();
      shard->table = std::make_shared<Table>(0, Hasher{seed_});
      shards_.push_back(std::move(shard));
    }
  }

  ConcurrentMap(const ConcurrentMap&) = delete;
  ConcurrentMap& operator=(const ConcurrentMap&) = delete;

  std::size_t shard_count() const { return shards_.size(); }

  // Looks the key up and keeps its shard's shared lock while the guard lives.
  ReadGuard get(const K& key) const {
    const Shard& shard = shard_of(key);
    std::shared_lock lock(shard.lock);
    auto it = shard.table->find(key);
    if (it == shard.table->end()) return ReadGuard{};
    return ReadGuard(std::move(lock), &it->second);
  }

  bool contains(const K& key) const { return static_cast<bool>(get(key)); }

  // Inserts or replaces; returns the value it replaced. The replaced value
  // leaves the lock with the caller, so its destruction runs unlocked.
  std::optional<V> insert(K key, V value) {
    Shard& shard = shard_of(key);
    std::unique_lock lock(shard.lock);
    auto [it, inserted] = writable_table(shard).try_emplace(std::move(key), std::move(value));
    if (inserted) return std::nullopt;
    // try_emplace left `value` untouched when the key existed.
    std::optional<V> old(std::move(it->second));
    it->second = std::move(value);
    return old;
  }

  // Removes the key; returns its entry, if any.
  std::optional<std::pair<K, V>> remove(const K& key) {
    Shard& shard = shard_of(key);
    std::unique_lock lock(shard.lock);
    if (!shard.table->contains(key)) return std::nullopt;
    auto node = writable_table(shard).extract(key);
    if (node.empty()) return std::nullopt;
    return std::pair<K, V>(std::move(node.key()), std::move(node.mapped()));
  }

  // A copy of the whole map, taken shard by shard, each under its shared lock.
  std::unordered_map<K, V> copy() const {
    std::unordered_map<K, V> result;
    for (const auto& shard : shards_) {
      std::shared_lock lock(shard->lock);
      result.insert(shard->table->begin(), shard->table->end());
    }
    return result;
  }

  std::size_t size() const {
    std::size_t total = 0;
    for (const auto& shard : shards_) {
      std::shared_lock lock(shard->lock);
      total += shard->table->size();
    }
    return total;
  }

  // The whole map as it is now, read-only and safe to read from any thread
  // while the map goes on changing. Taken shard by shard, each under its
  // shared lock; the entries themselves are not copied.
  class Snapshot {
   public:
    Snapshot() = default;

    // The value of a key, or null.
    const V* find(const K& key) const {
      if (tables_.empty()) return nullptr;
      const Table& table = *tables_[seeded_hash(seed_, key) & (tables_.size() - 1)];
      auto it = table.find(key);
      return it == table.end() ? nullptr : &it->second;
    }

    std::size_t size() const {
      std::size_t total = 0;
      for (const auto& table : tables_) total += table->size();
      return total;
    }

   private:
    friend class ConcurrentMap;
    HashSeed seed_;
    std::vector<std::shared_ptr<const Table>> tables_;
  };

  Snapshot snapshot() const
    requires std::is_copy_constructible_v<V>
  {
    Snapshot result;
    result.seed_ = seed_;
    result.tables_.reserve(shards_.size());
    for (const auto& shard : shards_) {
      std::shared_lock lock(shard->lock);
      result.tables_.push_back(shard->table);
    }
    return result;
  }

 private:
  Shard& shard_of(const K& key) const {
    // The low bits pick the shard; the tables inside use the whole hash.
    return *shards_[seeded_hash(seed_, key) & (shards_.size() - 1)];
  }

  // The shard's table, made its own first when a snapshot still shares it.
  // Called under the shard's exclusive lock, so no new snapshot can take the
  // table meanwhile; a snapshot released on another thread only lowers the
  // count, and the fence orders its last reads before the writes that follow.
  static Table& writable_table(Shard& shard) {
    if constexpr (std::is_copy_constructible_v<V>) {
      if (shard.table.use_count() > 1) {
        shard.table = std::make_shared<Table>(*shard.table);
      } else {
        std::atomic_thread_fence(std::memory_order_acquire);
      }
    }
    return *shard.table;
  }

  HashSeed seed_;
  std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace quarnel
