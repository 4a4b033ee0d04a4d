// Sample times and the floor/ceil/near lookups, with the same tolerances and tie-breaking as
// Alembic so a time selects the same sample in every tool of a pipeline.
#include <cmath>
#include <limits>
#include <utility>

#include "abc/archive.h"

namespace abc {

namespace {

// Absolute slack in time units: kEpsilon is 32 machine epsilons (about 7.1e-15) and kTolerance is
// 32 times that (about 2.3e-13).
constexpr double kEpsilon = std::numeric_limits<double>::epsilon() * 32.0;
constexpr double kTolerance = kEpsilon * 32.0;

using IndexTime = std::pair<size_t, double>;

// floor() of a computed sample position as an index in [0, last], defined for NaN and huge values.
size_t clampedIndex(double position, size_t last) {
    // The negated test sends NaN, zero and negatives to 0. The clamp comes before the cast because
    // converting a double beyond size_t's range is undefined.
    if (!(position > 0.0)) return 0;
    if (position >= static_cast<double>(last)) return last;
    return static_cast<size_t>(position);
}

// Returns the latest sample at or before time, as index and sample time. Time is first nudged
// forward by kEpsilon so that round-off just below a sample still selects it. The clamps leave the
// per-kind code only times strictly inside the sample range.
IndexTime floorOf(const TimeSampling& ts, double time, size_t n) {
    if (n < 1) return {0, 0.0};
    time += kEpsilon;
    const double minTime = ts.sampleTime(0);
    if (time <= minTime) return {0, minTime};
    const double maxTime = ts.sampleTime(n - 1);
    if (time >= maxTime) return {n - 1, maxTime};

    switch (ts.kind) {
        case TimeSampling::Kind::Acyclic: {
            double prev = minTime;
            // With stored times {0, 1, 3} and time 2, the scan stops at 3 and returns {1, 1}.
            for (size_t i = 1; i < n; ++i) {
                double t = ts.sampleTime(i);
                if (time < t) return {i - 1, prev};
                prev = t;
            }
            return {n - 1, maxTime};
        }
        case TimeSampling::Kind::Uniform: {
            // Example: first time 0, step 0.5 and time 1.2 give floor(2.4) = 2, at time 1.0.
            size_t idx = clampedIndex(std::floor((time - minTime) / ts.timePerCycle), n - 1);
            double t = minTime + ts.timePerCycle * static_cast<double>(idx);
            // Round-off can put the computed time past the request.
            if (t > time && idx > 0) {
                --idx;
                t -= ts.timePerCycle;
            }
            return {idx, t};
        }
        case TimeSampling::Kind::Cyclic: {
            const size_t perCycle = ts.storedTimes.size();
            const double period = ts.timePerCycle;
            double whole = 0.0;
            double fraction = std::modf((time - minTime) / period, &whole);
            // A fraction within kTolerance of 1 is round-off at a cycle boundary, so it counts as
            // the next cycle.
            if (std::fabs(1.0 - fraction) <= kTolerance) whole += 1.0;
            size_t cycles = clampedIndex(whole, (n - 1) / perCycle);
            double blockTime = static_cast<double>(cycles) * period;
            // Example: storedTimes {0, 0.25}, period 1, n 6 and time 1.3 give cycles 1, rem 0.3
            // and within 1, so index 3 at 1.25.
            double rem = time - blockTime;
            size_t within = 0;
            for (size_t i = 0; i < perCycle; ++i) {
                if (ts.storedTimes[i] > rem) {
                    within = i == 0 ? 0 : i - 1;
                    break;
                }
                within = i;
            }
            size_t idx = cycles * perCycle + within;
            if (idx > n - 1) idx = n - 1;
            return {idx, blockTime + ts.storedTimes[within]};
        }
    }
    return {0, minTime};
}

IndexTime ceilOf(const TimeSampling& ts, double time, size_t n) {
    if (n < 1) return {0, 0.0};
    // floorOf adds the same kEpsilon back, so the floor is taken at the original time.
    time -= kEpsilon;
    const size_t maxIndex = n - 1;
    const double minTime = ts.sampleTime(0);
    if (time <= minTime) return {0, minTime};
    const double maxTime = ts.sampleTime(maxIndex);
    if (time >= maxTime) return {maxIndex, maxTime};
    IndexTime floor = floorOf(ts, time, n);
    // With samples every 0.5 from 0 and time 1.2, the floor {2, 1.0} is 0.2 away, beyond
    // kTolerance, so the result is {3, 1.5}.
    if (floor.first == maxIndex || std::fabs(floor.second - time) <= kTolerance) return floor;
    return {floor.first + 1, ts.sampleTime(floor.first + 1)};
}

}  // namespace

// Only acyclic sampling is bounded by its stored list. For cyclic sampling, index 3 with
// storedTimes {0, 0.25} and timePerCycle 1 gives 0.25 + 1 = 1.25.
double TimeSampling::sampleTime(size_t index) const {
    if (storedTimes.empty()) throw Error("time sampling has no stored times");
    switch (kind) {
        case Kind::Uniform:
            return storedTimes[0] + timePerCycle * static_cast<double>(index);
        case Kind::Cyclic: {
            size_t perCycle = storedTimes.size();
            return storedTimes[index % perCycle] + timePerCycle * static_cast<double>(index / perCycle);
        }
        case Kind::Acyclic:
            if (index >= storedTimes.size()) throw Error("sample index beyond the acyclic sample times");
            return storedTimes[index];
    }
    return 0.0;
}

size_t TimeSampling::floorIndex(double time, size_t numSamples) const {
    return floorOf(*this, time, numSamples).first;
}

size_t TimeSampling::ceilIndex(double time, size_t numSamples) const {
    return ceilOf(*this, time, numSamples).first;
}

// The end clamps here use the request unshifted; between them, the nearer of floor and ceiling
// wins.
size_t TimeSampling::nearIndex(double time, size_t numSamples) const {
    if (numSamples < 1) return 0;
    const size_t maxIndex = numSamples - 1;
    const double minTime = sampleTime(0);
    if (time <= minTime) return 0;
    const double maxTime = sampleTime(maxIndex);
    if (time >= maxTime) return maxIndex;
    IndexTime floor = floorOf(*this, time, numSamples);
    IndexTime ceil = ceilOf(*this, time, numSamples);
    // A tie goes to the earlier sample.
    return std::fabs(time - floor.second) <= std::fabs(ceil.second - time) ? floor.first : ceil.first;
}

// With numSamples 0, an index selector is returned unchecked.
size_t SampleSelector::resolve(const TimeSampling& sampling, size_t numSamples) const {
    if (by == By::NearTime) return sampling.nearIndex(time, numSamples);
    if (numSamples > 0 && index >= numSamples)
        throw Error("sample index " + std::to_string(index) + " out of range (" + std::to_string(numSamples) +
                    " samples)");
    return index;
}

}  // namespace abc
