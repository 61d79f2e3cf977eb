#include "trainer/random_groups.h"

#include <gtest/gtest.h>

#include "trainer/trainer_state.h"

namespace beeplo {
namespace {

TEST(RandomDraw, FollowsTheLinearCongruentialSequence) {
  random_seed(1);
  EXPECT_EQ(random_draw(), 41);
  EXPECT_EQ(random_draw(), 18467);
  EXPECT_EQ(random_draw(), 6334);
  random_seed(0);
  EXPECT_EQ(random_draw(), 38);
  trainer.random_state = 0xFFFFFFFF;
  random_seed(7);
  EXPECT_EQ(trainer.random_state, 7u) << "seeding clears the upper bits";
}

}  // namespace
}  // namespace beeplo
