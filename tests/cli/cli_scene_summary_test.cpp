// What the tool reads from a scene before rendering: meshes by index and path, cameras, time range.
#include <gtest/gtest.h>

#include "abc/archive_writer.h"
#include "drapeon/cli_error.h"
#include "drapeon/demo/demo_scene.h"
#include "drapeon/scene_summary.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

TEST(SceneSummary, NamesMeshesByIndexOrPath) {
    clitest::TempFolder dir;
    DemoShotSize size;
    size.frames = 5;
    abc::ArchiveSpec spec = makeDemoScene(size);
    abc::ObjectSpec second = spec.objects.front();
    second.name = "other\x1b[2J\"";
    spec.objects.push_back(second);
    abc::writeArchive(dir / "two.abc", spec);

    const SceneSummary s = summarizeScene(dir / "two.abc");
    ASSERT_EQ(s.meshes.size(), 2u);
    EXPECT_NO_THROW(checkSceneRenderable(s));
    EXPECT_EQ(geometryIndexOfPath(s, "ABC/sheet/sheetShape"), 1);
    EXPECT_EQ(geometryIndexOfPath(s, "/other\x1b[2J\"/sheetShape"), 2);
    EXPECT_THROW(geometryIndexOfPath(s, "sheetShape"), UsageError);
    EXPECT_EQ(s.application, "Drapeon demo");
    ASSERT_TRUE(s.hasTimeRange);
    EXPECT_DOUBLE_EQ(s.endTime, 4.0 / 24.0);
    // Names from the file reach neither the terminal nor JSON as control characters.
    EXPECT_EQ(formatSceneText(s).find('\x1b'), std::string::npos);
    EXPECT_NE(formatSceneJson(s).find("other\\u001b[2J\\\""), std::string::npos) << formatSceneJson(s);
}

}  // namespace
}  // namespace cli
