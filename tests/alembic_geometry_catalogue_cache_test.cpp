#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "scene/alembic/geometry_catalogue_cache.h"
#include "support/alembic_fixture_archive.h"

using fixture::ArchiveBuilder;

namespace {

// An archive whose meshes are all named `prefix` + index.
std::string archiveOf(const std::string& fileName, const std::string& prefix, int meshes) {
    ArchiveBuilder archive;
    for (int i = 0; i < meshes; ++i)
        archive.mesh(ArchiveBuilder::kTop, prefix + std::to_string(i), {fixture::unitQuad()});
    return archive.write(fileName);
}

}  // namespace

TEST(GeometryCatalogueCache, RefreshesOnlyForAnotherFile) {
    const std::string a = archiveOf("catalogue_a.abc", "a", 2);
    const std::string b = archiveOf("catalogue_b.abc", "b", 3);
    GeometryCatalogueCache_Clear();
    EXPECT_EQ(GeometryCatalogueCache_Refresh(a.c_str()), 2);
    EXPECT_EQ(GeometryCatalogueCache_GeometryPath(a.c_str(), 2), "ABC/a1");
    EXPECT_EQ(GeometryCatalogueCache_GeometryPath(a.c_str(), 3), "");  // no third entry
    EXPECT_EQ(GeometryCatalogueCache_GeometryPath(a.c_str(), 0), "");
    EXPECT_EQ(GeometryCatalogueCache_GeometryPath(b.c_str(), 3), "ABC/b2");
    const GeometryCatalogueCache snapshot = GeometryCatalogueCache_Snapshot();
    EXPECT_EQ(std::string(snapshot.path), b);
    EXPECT_EQ(snapshot.entryCount, 3);

    // The same file is not enumerated again, even when it has changed on disk since.
    archiveOf("catalogue_b.abc", "c", 1);
    EXPECT_EQ(GeometryCatalogueCache_Refresh(b.c_str()), 3);

    GeometryCatalogueCache_Clear();
    EXPECT_EQ(GeometryCatalogueCache_Snapshot().entryCount, 0);
    EXPECT_EQ(GeometryCatalogueCache_Snapshot().path[0], '\0');
    EXPECT_EQ(GeometryCatalogueCache_Refresh(b.c_str()), 1);
    EXPECT_EQ(GeometryCatalogueCache_Refresh("/nonexistent/file.abc"), 0);
    EXPECT_EQ(GeometryCatalogueCache_Refresh(nullptr), 0);
    GeometryCatalogueCache_Clear();
}

TEST(GeometryCatalogueCache, ThreadsSwitchingFilesAlwaysGetTheirOwnFilesPaths) {
    // Render threads of two effect instances on two files, and a main thread clearing the cache:
    // every path handed out must come from the file that was asked for. Without the cache's lock
    // the wrong answers are rare, but ThreadSanitizer reports the races at once.
    const std::string a = archiveOf("threads_a.abc", "alpha", 64);
    const std::string b = archiveOf("threads_b.abc", "beta", 64);
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0}, answered{0};
    std::latch start(5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string& file = t % 2 ? b : a;
            const std::string expectedPrefix = t % 2 ? "ABC/beta" : "ABC/alpha";
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i) {
                const std::string path = GeometryCatalogueCache_GeometryPath(file.c_str(), 64 - i % 8);
                if (path.rfind(expectedPrefix, 0) != 0) ++wrong;
                ++answered;
                // A snapshot never pairs one file's name with the other file's meshes.
                const GeometryCatalogueCache snapshot = GeometryCatalogueCache_Snapshot();
                const bool isA = a == snapshot.path;
                for (int e = 0; e < snapshot.entryCount && (isA || b == snapshot.path); ++e) {
                    if (std::string(snapshot.entries[e].path).rfind(isA ? "ABC/alpha" : "ABC/beta", 0) != 0)
                        ++wrong;
                }
            }
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds / 4; ++i) {
            GeometryCatalogueCache_Clear();
            std::this_thread::yield();
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered.load(), 4 * kRounds);
    EXPECT_EQ(wrong.load(), 0);
    GeometryCatalogueCache_Clear();
}
