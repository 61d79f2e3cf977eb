/*
 * Checks a queue of fixed capacity that hands records out in order and refuses a push when full.
 * The first test fills, drains and wraps the ring in one thread; the second has two threads push
 * while the main thread pops.
 */
#include "platform/linux/event_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace beeplo::platform {
namespace {

TEST(EventQueue, KeepsOrderAndRefusesWhenFull) {
  EventQueue<int, 4> queue;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(queue.push(i));
  EXPECT_FALSE(queue.push(99)) << "full: the record is refused, nothing overwritten";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(queue.pop(), i);
  EXPECT_EQ(queue.pop(), std::nullopt);
  // Round and round the ring.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(queue.push(i));
    EXPECT_TRUE(queue.push(i + 100));
    EXPECT_EQ(queue.pop(), i);
    EXPECT_EQ(queue.pop(), i + 100);
  }
}

TEST(EventQueue, RecordsFromTwoThreadsArriveOnceAndInTheirOrder) {
  struct Record {
    int producer;
    int sequence;
  };
  EventQueue<Record, 64> queue;
  constexpr int per_producer = 200000;
  const auto produce = [&](int producer) {
    for (int i = 0; i < per_producer;) {
      // A refused push leaves i as it is, so the same record is tried again until there is room.
      if (queue.push({producer, i})) ++i;
    }
  };
  std::thread first(produce, 0);
  std::thread second(produce, 1);
  std::vector<int> next(2, 0);
  for (int received = 0; received < 2 * per_producer;) {
    if (const auto record = queue.pop()) {
      // Order is promised per producer only; a lost or repeated record breaks the count here.
      ASSERT_EQ(record->sequence, next[static_cast<std::size_t>(record->producer)]++);
      ++received;
    }
  }
  first.join();
  second.join();
  EXPECT_EQ(queue.pop(), std::nullopt);
}

}  // namespace
}  // namespace beeplo::platform
