// The archive reader against files other applications wrote (their facts must match what the
// reference Alembic library reads) and against damaged or hostile files (clean failures only).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "abc/archive_facts.h"
#include "support/json_value.h"

namespace fs = std::filesystem;

namespace {

fs::path corpusDir() {
    return fs::path(DRAPEON_SHARED_DIR) / "abc-corpus";
}

std::vector<fs::path> archivesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".abc") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// JSON split into tokens: strings (quotes kept), numbers, and single punctuation characters.
std::vector<std::string> tokens(const std::string& json) {
    std::vector<std::string> out;
    for (size_t i = 0; i < json.size();) {
        char c = json[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            size_t j = i + 1;
            while (j < json.size() && json[j] != '"') j += json[j] == '\\' ? 2 : 1;
            out.push_back(json.substr(i, j + 1 - i));
            i = j + 1;
        } else if (std::strchr("{}[],:", c)) {
            out.emplace_back(1, c);
            ++i;
        } else {
            size_t j = i;
            while (j < json.size() && !std::strchr("{}[],: \n\t\r", json[j])) ++j;
            out.push_back(json.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

bool isNumber(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-');
}

// Equal up to a relative tolerance on numbers; the first difference as a message otherwise.
std::string firstDifference(const std::string& actual, const std::string& expected) {
    std::vector<std::string> a = tokens(actual), e = tokens(expected);
    for (size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
        if (a[i] == e[i]) continue;
        if (isNumber(a[i]) && isNumber(e[i])) {
            double x = std::stod(a[i]), y = std::stod(e[i]);
            if (std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y)) + 1e-300) continue;
        }
        std::string context;
        for (size_t k = i > 12 ? i - 12 : 0; k < i; ++k) context += e[k];
        return "after " + context + ": got " + a[i] + ", expected " + e[i];
    }
    if (a.size() != e.size()) return "different lengths";
    return "";
}

TEST(AbcCorpus, RealArchivesMatchTheReferenceReader) {
    if (!fs::is_directory(corpusDir() / "real")) GTEST_SKIP() << "no Alembic corpus at " << corpusDir();
    for (const fs::path& file : archivesIn(corpusDir() / "real")) {
        SCOPED_TRACE(file.filename().string());
        std::string expected = readText(corpusDir() / "expected" / (file.filename().string() + ".json"));
        ASSERT_FALSE(expected.empty());
        std::string actual = abc::archiveFactsJson(file.string(), "real/" + file.filename().string());
        EXPECT_EQ(firstDifference(actual, expected), "");
    }
}

// Every damaged file is opened and walked (meshes, transforms and cameras at their first and last
// sample). Where the reference library opened and walked a file, so must we; where it gave up, a
// clean failure or a partial read are both fine.
TEST(AbcCorpus, MalformedArchivesFailCleanly) {
    if (!fs::is_directory(corpusDir() / "malformed")) GTEST_SKIP() << "no Alembic corpus at " << corpusDir();
    for (const fs::path& file : archivesIn(corpusDir() / "malformed")) {
        SCOPED_TRACE(file.filename().string());
        std::string actual = abc::archiveFactsJson(file.string(), "malformed/" + file.filename().string());
        EXPECT_NO_THROW(test_support::JsonValue::parse(actual)) << "not valid JSON";
        std::string expected = readText(corpusDir() / "expected" / (file.filename().string() + ".json"));
        bool refFailed = expected.find("\"openError\":") != std::string::npos;
        bool weFailed = actual.find("\"openError\":") != std::string::npos;
        if (!refFailed) {
            EXPECT_FALSE(weFailed) << actual.substr(0, 300);
        }
    }
}

}  // namespace
