#include "scene/alembic/fov_from_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(FieldOfViewFromName, ReadsPatternAndSuffix) {
    struct Case {
        std::string name;
        std::optional<float> fov;
    };
    const Case cases[] = {
        {"Camera_FOV39_6", 39.6f},     // "_" between digits reads as a decimal point
        {"cam_fov50", 50.0f},          // the pattern ignores case
        {"Camera_FOV24_left", 24.0f},  // digits before a "_" without digits after it
        {"Camera_FOV_35", 35.0f},      // no number after "_FOV": the suffix decides
        {"Shot_Camera_35", 35.0f},
        {"Camera_FOV200", std::nullopt},  // not strictly between 0 and 180, and no usable suffix
        {"Camera_FOV0_0", std::nullopt},
        {"Camera", std::nullopt},
        {"Main_cam", std::nullopt},
        {"Camera_", std::nullopt},
        {"Camera_FOV", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<float> fov = fieldOfViewFromName(c.name);
        ASSERT_EQ(fov.has_value(), c.fov.has_value());
        if (fov) {
            EXPECT_FLOAT_EQ(*fov, *c.fov);
        }
    }
}
