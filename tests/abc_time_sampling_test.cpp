// Which sample a requested time selects, for each kind of time sampling.
#include <gtest/gtest.h>

#include "abc/archive.h"

namespace {

// Uniform sampling stores only the start time, so sample i falls at start + i*step.
abc::TimeSampling uniform(double step, double start) {
    return {abc::TimeSampling::Kind::Uniform, step, {start}};
}

// Each table row holds a time sampling, a sample count, a query time and the floor, ceil and near
// indices expected for that time.
struct Case {
    const char* what;
    abc::TimeSampling ts;
    size_t numSamples;
    double time;
    size_t floor, ceil, near;
};

TEST(AbcTimeSampling, FloorCeilAndNearIndices) {
    // Index k sits at (k+1)/24, so 3/24 is index 2 and 2.4/24 lies between indices 1 and 2.
    const abc::TimeSampling perFrame = uniform(1.0 / 24.0, 1.0 / 24.0);
    // Times 0 and 0.25 repeat every 1.0, giving 0, 0.25, 1, 1.25, 2, 2.25. Time 1.3 lies between
    // index 3 (1.25) and index 4 (2.0), and 1.9 is nearer 2.0.
    const abc::TimeSampling cyclic{abc::TimeSampling::Kind::Cyclic, 1.0, {0.0, 0.25}};
    // Times are listed explicitly. The gap from 1 to 5 has its middle at 3, so 2.9 is nearest
    // index 1 and 3.1 nearest index 2.
    const abc::TimeSampling acyclic{abc::TimeSampling::Kind::Acyclic, 0.0, {0.0, 1.0, 5.0, 6.0}};
    const Case cases[] = {
        {"before the first sample", perFrame, 10, -3.0, 0, 0, 0},
        {"after the last sample", perFrame, 10, 100.0, 9, 9, 9},
        {"exactly on a sample", perFrame, 10, 3.0 / 24.0, 2, 2, 2},
        {"a hair below a sample counts as on it", perFrame, 10, 3.0 / 24.0 - 1e-15, 2, 2, 2},
        {"nearer the earlier sample", perFrame, 10, 2.4 / 24.0, 1, 2, 1},
        {"nearer the later sample", perFrame, 10, 2.6 / 24.0, 1, 2, 2},
        {"a tie goes to the earlier sample", uniform(1.0, 0.0), 10, 2.5, 2, 3, 2},
        {"no samples", perFrame, 0, 5.0, 0, 0, 0},
        {"one sample", perFrame, 1, 5.0, 0, 0, 0},
        {"cyclic, second cycle", cyclic, 6, 1.3, 3, 4, 3},
        {"cyclic, near the next cycle", cyclic, 6, 1.9, 3, 4, 4},
        {"acyclic, in a wide gap", acyclic, 4, 2.9, 1, 2, 1},
        {"acyclic, past the gap's middle", acyclic, 4, 3.1, 1, 2, 2},
        {"acyclic, on the last sample", acyclic, 4, 6.0, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.ts.floorIndex(c.time, c.numSamples), c.floor);
        EXPECT_EQ(c.ts.ceilIndex(c.time, c.numSamples), c.ceil);
        EXPECT_EQ(c.ts.nearIndex(c.time, c.numSamples), c.near);
        // A nearTime selector must resolve to the same index as nearIndex.
        EXPECT_EQ(abc::SampleSelector::nearTime(c.time).resolve(c.ts, c.numSamples), c.near);
    }
}

TEST(AbcTimeSampling, SampleTimes) {
    EXPECT_DOUBLE_EQ(uniform(0.5, 2.0).sampleTime(4), 4.0);
    const abc::TimeSampling cyclic{abc::TimeSampling::Kind::Cyclic, 1.0, {0.0, 0.25}};
    // Sample 5 is cycle 2, position 1: 2*1.0 + 0.25 = 2.25.
    EXPECT_DOUBLE_EQ(cyclic.sampleTime(5), 2.25);
    const abc::TimeSampling acyclic{abc::TimeSampling::Kind::Acyclic, 0.0, {0.0, 1.0}};
    EXPECT_DOUBLE_EQ(acyclic.sampleTime(1), 1.0);
    // Acyclic sampling has no times beyond its list, so index 2 of two throws.
    EXPECT_THROW(acyclic.sampleTime(2), abc::Error);
}

TEST(AbcTimeSampling, HostileValuesStayInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero, NaN and tiny steps and a NaN start would make (t - start)/step infinite or NaN, yet
    // every index must stay in 0..6.
    for (const abc::TimeSampling& ts :
         {uniform(0.0, 0.0), uniform(nan, 0.0), uniform(1e-300, 0.0), uniform(1.0, nan)}) {
        for (double t : {nan, inf, -inf, 1e300, 0.5}) {
            EXPECT_LT(ts.nearIndex(t, 7), 7u);
            EXPECT_LT(ts.floorIndex(t, 7), 7u);
            EXPECT_LT(ts.ceilIndex(t, 7), 7u);
        }
    }
}

TEST(AbcTimeSampling, IndexSelectorsAreChecked) {
    // atIndex is checked against the sample count: index 3 of 4 resolves, and index 4 throws.
    EXPECT_EQ(abc::SampleSelector::atIndex(3).resolve(uniform(1, 0), 4), 3u);
    EXPECT_THROW(abc::SampleSelector::atIndex(4).resolve(uniform(1, 0), 4), abc::Error);
}

}  // namespace
