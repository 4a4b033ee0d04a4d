/*
 * Tests readSourceApplication, which takes the application name and frame rate from archive
 * metadata, and blenderAdjustedTime, which shifts Blender times by one frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/alembic/archive_opening.h"

TEST(SourceApplication, ReadsApplicationAndFrameRate) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> metaData;
        std::string application;
        bool blender, cinema4d;
        double frameRate;
    };
    // With no metadata, the result is Unknown at 24 fps. Detection is case-sensitive: "blender" is
    // not Blender. An unparsable rate such as "fast" reads as 0, not 24, while "25.000000" reads
    // as 25.
    const Case cases[] = {
        {{}, "Unknown", false, false, 24.0},
        {{{"_ai_Application", "Blender v3.5"}, {"FramesPerTimeUnit", "30"}},
         "Blender v3.5",
         true,
         false,
         30.0},
        {{{"_ai_Application", "Blender"}}, "Blender", true, false, 24.0},
        {{{"_ai_Application", "Cinema4D 2023"}, {"FramesPerTimeUnit", "25.000000"}},
         "Cinema4D 2023",
         false,
         true,
         25.0},
        {{{"_ai_Application", "blender"}, {"FramesPerTimeUnit", "fast"}}, "blender", false, false, 0.0},
        // Only exact keys count.
        {{{"_ai_ApplicationX", "Blender"}, {"FramesPerTimeUnit ", "30"}}, "Unknown", false, false, 24.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        const SourceApplication source = readSourceApplication(abc::MetaData(c.metaData));
        EXPECT_EQ(source.application, c.application);
        EXPECT_EQ(source.blender, c.blender);
        EXPECT_EQ(source.cinema4d, c.cinema4d);
        EXPECT_DOUBLE_EQ(source.frameRate, c.frameRate);
    }
}

TEST(SourceApplication, BlenderFilesAreReadOneFrameLater) {
    SourceApplication blender;
    blender.blender = true;
    blender.frameRate = 24.0;
    // One frame later: 2 + 1/24 is about 2.041667, and 1 + 1/25 = 1.04.
    EXPECT_NEAR(blenderAdjustedTime(2.0f, blender), 2.041667f, 1e-6);
    blender.frameRate = 25.0;
    EXPECT_NEAR(blenderAdjustedTime(1.0f, blender), 1.04f, 1e-6);
    // A damaged rate must not push the time to infinity.
    for (const double bad : {0.0, -25.0, double(NAN), double(INFINITY)}) {
        blender.frameRate = bad;
        // A zero, negative, NaN or infinite rate shifts by one 24 fps frame, giving the same
        // 2.041667.
        EXPECT_NEAR(blenderAdjustedTime(2.0f, blender), 2.041667f, 1e-6) << bad;
    }
    SourceApplication other;
    other.frameRate = 25.0;
    // Files not marked as Blender keep their time unchanged.
    EXPECT_EQ(blenderAdjustedTime(1.0f, other), 1.0f);
}
