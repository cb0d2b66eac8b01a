/*
 * Tests a sharded map shared between threads. insert returns the value it replaces, remove returns
 * the removed pair, and get returns a read guard that blocks writers of its shard until it is
 * released. copy returns an independent container of every entry. snapshot shares the shards, and
 * a later write copies only the shard it touches, so a snapshot never sees later writes. Keys are
 * placed by a SipHash-1-3 variant under a per-map random seed.
 */
#include "utils/concurrent_map.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quarnel {
namespace {

using namespace std::chrono_literals;

// Worked: with 6 processors, 4 × 6 = 24, and the count is 32, since 32 ≥ 24 and 16 < 24. An
// explicit request for 5 shards rounds up to 8.
TEST(ConcurrentMapTest, ShardCountIsSmallestPowerOfTwoNotBelowFourTimesProcessors) {
  std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  std::size_t count = default_shard_count();
  // count & (count - 1) is zero only for a power of two, since the next check keeps count at least
  // 4.
  EXPECT_EQ(count & (count - 1), 0u);
  EXPECT_GE(count, 4 * processors);
  EXPECT_LT(count / 2, 4 * processors);
  EXPECT_EQ((ConcurrentMap<std::string, int>().shard_count()), count);
  EXPECT_EQ((ConcurrentMap<std::string, int>(5).shard_count()), 8u);
}

TEST(ConcurrentMapTest, InsertReplaceRemoveAndLookup) {
  ConcurrentMap<std::string, std::string> map;
  EXPECT_FALSE(map.get("a"));
  // insert returns the replaced value, empty for a new key.
  EXPECT_EQ(map.insert("a", "1"), std::nullopt);
  EXPECT_EQ(map.insert("a", "2"), std::optional<std::string>("1"));
  {
    // Scoped so that the read guard is released before remove writes to the same shard.
    auto value = map.get("a");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "2");
  }
  auto removed = map.remove("a");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->first, "a");
  EXPECT_EQ(removed->second, "2");
  EXPECT_FALSE(map.remove("a"));
  EXPECT_FALSE(map.get("a"));
  EXPECT_EQ(map.size(), 0u);
}

TEST(ConcurrentMapTest, CopyHoldsEveryEntryAndIsIndependent) {
  ConcurrentMap<std::string, int> map(4);
  for (int i = 0; i < 100; ++i) map.insert("key" + std::to_string(i), i);
  auto copy = map.copy();
  ASSERT_EQ(copy.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(copy.at("key" + std::to_string(i)), i);
  map.insert("key0", -1);
  map.remove("key1");
  EXPECT_EQ(copy.at("key0"), 0);
  EXPECT_EQ(copy.count("key1"), 1u);
}

TEST(ConcurrentMapTest, ReadGuardHoldsTheShardAgainstWriters) {
  // With one shard, "doc" and "other" share it, so inserting "other" must wait for the guard on
  // "doc".
  ConcurrentMap<std::string, int> map(1);
  map.insert("doc", 1);
  auto guard = map.get("doc");
  ASSERT_TRUE(guard);
  // Another reader gets in at once.
  auto reader = std::async(std::launch::async, [&] { return *map.get("doc"); });
  EXPECT_EQ(reader.wait_for(5s), std::future_status::ready);
  // A writer of the same shard waits until the guard is released.
  auto writer = std::async(std::launch::async, [&] { map.insert("other", 2); });
  // No progress within 100 ms is taken as the writer being blocked.
  EXPECT_EQ(writer.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(*guard, 1);
  guard.release();
  EXPECT_EQ(writer.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(*map.get("other"), 2);
}

TEST(ConcurrentMapTest, ConcurrentWritersAndReadersKeepEveryEntry) {
  ConcurrentMap<std::string, int> map;
  constexpr int THREADS = 8;
  constexpr int KEYS = 2000;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < KEYS; ++i) {
        std::string key = std::to_string(t) + ":" + std::to_string(i);
        map.insert(key, i);
        {
          auto value = map.get(key);
          if (!value || *value != i) failed = true;
        }
        // Every odd i is removed, so 8 × 2000 / 2 = 8000 keys remain.
        if (i % 2 == 1) map.remove(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(map.size(), std::size_t{THREADS * KEYS / 2});
  EXPECT_EQ(map.copy().size(), std::size_t{THREADS * KEYS / 2});
}

TEST(ConcurrentMapTest, SnapshotHoldsEveryEntryAndNeverSeesLaterWrites) {
  ConcurrentMap<std::string, int> map(4);
  for (int i = 0; i < 100; ++i) map.insert("key" + std::to_string(i), i);
  // before keeps the entries as they are now. after reflects all three writes and still holds 100
  // entries, one added and one removed.
  auto before = map.snapshot();
  map.insert("key0", -1);
  map.insert("new", 7);
  map.remove("key1");
  auto after = map.snapshot();
  ASSERT_EQ(before.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    const int* value = before.find("key" + std::to_string(i));
    ASSERT_NE(value, nullptr) << i;
    EXPECT_EQ(*value, i);
  }
  EXPECT_EQ(before.find("new"), nullptr);
  EXPECT_EQ(*after.find("key0"), -1);
  EXPECT_EQ(*after.find("new"), 7);
  EXPECT_EQ(after.find("key1"), nullptr);
  EXPECT_EQ(after.size(), 100u);
  using Snapshot = ConcurrentMap<std::string, int>::Snapshot;
  // A default-constructed snapshot finds nothing.
  EXPECT_EQ(Snapshot{}.find("key0"), nullptr);
}

// Counts the copies made of it.
struct Counted {
  // Counts copy construction and copy assignment only. Moves are defaulted and uncounted, so
  // moving a temporary into the map adds nothing.
  static inline int copies = 0;
  int value = 0;
  explicit Counted(int v) : value(v) {}
  Counted(const Counted& other) : value(other.value) { ++copies; }
  Counted(Counted&&) noexcept = default;
  Counted& operator=(const Counted& other) {
    value = other.value;
    ++copies;
    return *this;
  }
  Counted& operator=(Counted&&) noexcept = default;
};

TEST(ConcurrentMapTest, SnapshotCopiesNoEntryAndAWriteCopiesOneShardAtMost) {
  ConcurrentMap<std::string, Counted> map(8);
  for (int i = 0; i < 400; ++i) map.insert("key" + std::to_string(i), Counted(i));
  Counted::copies = 0;
  auto snapshot = map.snapshot();
  EXPECT_EQ(Counted::copies, 0);
  // The first write to a shard that the snapshot shares copies that shard's
  // entries only; the next write to it copies nothing.
  map.insert("key0", Counted(-1));
  // Some entries but not all 400 are copied: the write copies its shard, not the whole map.
  EXPECT_GT(Counted::copies, 0);
  EXPECT_LT(Counted::copies, 400);
  int after_first = Counted::copies;
  map.insert("key0", Counted(-2));
  EXPECT_EQ(Counted::copies, after_first);
  EXPECT_EQ(snapshot.find("key0")->value, 0);
  // Removing an absent key copies nothing either.
  map.remove("absent");
  EXPECT_EQ(Counted::copies, after_first);
}

TEST(ConcurrentMapTest, SnapshotsReadOnOtherThreadsWhileTheMapChanges) {
  ConcurrentMap<std::string, int> map;
  constexpr int KEYS = 64;
  for (int i = 0; i < KEYS; ++i) map.insert(std::to_string(i), 0);
  std::atomic<bool> done{false};
  std::atomic<bool> failed{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!done) {
        // Each round takes a fresh snapshot and sums it twice; a different second sum would mean a
        // write reached a snapshot already taken.
        auto snapshot = map.snapshot();
        // Every key stays present, and a snapshot's values never change.
        auto sum = [&] {
          long total = 0;
          for (int i = 0; i < KEYS; ++i) {
            const int* value = snapshot.find(std::to_string(i));
            if (!value) failed = true;
            else total += *value;
          }
          return total;
        };
        long first = sum();
        std::this_thread::yield();
        if (sum() != first) failed = true;
      }
    });
  }
  // Version v writes key v % 64, so each key is rewritten about 31 times while the readers run.
  for (int version = 1; version <= 2000; ++version) map.insert(std::to_string(version % KEYS), version);
  done = true;
  for (auto& reader : readers) reader.join();
  EXPECT_FALSE(failed);
}

TEST(ConcurrentMapTest, SeedsDifferBetweenMaps) {
  // Two maps place the same keys differently (the chance that 64 keys land
  // in the same shards of 64 under two random seeds is negligible).
  auto a = random_hash_seed();
  auto b = random_hash_seed();
  int same = 0;
  for (int i = 0; i < 64; ++i) {
    std::string key = "file:///" + std::to_string(i);
    // & 63 keeps the low six bits of the hash, which pick one of 64 shards.
    same += (seeded_hash(a, key) & 63) == (seeded_hash(b, key) & 63);
  }
  EXPECT_LT(same, 64);
}

TEST(ConcurrentMapTest, SipHashMatchesReferenceVector) {
  // SipHash-1-3 of the empty input under the key 00 01 .. 0f.
  HashSeed seed{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  EXPECT_EQ(siphash13(seed, "", 0), 0xabac0158050fc4dcULL);
}

}  // namespace
}  // namespace quarnel
