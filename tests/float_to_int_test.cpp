// Conversions of computed coordinates stay defined for every float, and the culling distance between
// two converted points cannot overflow however far apart they are.
#include "pixels/float_to_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatToInt, NaNIsZeroAndHugeValuesSaturate) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(truncToInt(std::nanf("")), 0);
    EXPECT_EQ(truncToInt(inf), kCoordinateLimit);
    EXPECT_EQ(truncToInt(-inf), -kCoordinateLimit);
    EXPECT_EQ(truncToInt(-2.7f), -2);
    EXPECT_EQ(floorToInt(-2.2f), -3);
}

// Found by the renderer fuzzer: two saturated corners on opposite sides overflowed a 64-bit sum of
// squares.
TEST(FloatToInt, DistanceBetweenOppositeSaturatedCornersIsFinite) {
    const int64_t far = kCoordinateLimit;
    const float d = integerDistance(-far, -far, far, far);
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_NEAR(d, std::sqrt(2.0) * 2.0 * static_cast<double>(far), 1e3);
    EXPECT_FLOAT_EQ(integerDistance(0, 0, 3, 4), 5.0f);
}
