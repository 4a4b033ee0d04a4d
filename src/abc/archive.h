// Reading Alembic archives: the archive, its objects and their metadata, time samplings.
//
// This header is the contract the scene loaders call. The object and property model lives below it
// (properties.h), the typed schemas above it (poly_mesh.h, xform.h, camera.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace abc {

// Every failure to read or write an archive: missing file, not an archive, damaged or hostile
// content. `reason()` says what is wrong and never names the file; `file()` is the archive's path
// where the failing call knew it (opening and writing always do), and `what()` names it once:
// "FILE: REASON". Callers that add their own wording use the two parts, not `what()`.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& reason);
    Error(const std::string& file, const std::string& reason);

    const std::string& file() const noexcept { return parts_->file; }
    const std::string& reason() const noexcept { return parts_->reason; }

  private:
    struct Parts {
        std::string file, reason;
    };
    std::shared_ptr<const Parts> parts_;  // shared, so copying an exception never throws
};

enum class ContainerFormat { Ogawa, HDF5 };

// Key/value pairs in stored order ("schema=AbcGeom_PolyMesh_v1;...").
class MetaData {
  public:
    MetaData() = default;
    explicit MetaData(std::vector<std::pair<std::string, std::string>> entries);
    static MetaData parse(const std::string& serialized);
    std::string serialize() const;

    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    // The value for an exact key, or nullptr.
    const std::string* find(const std::string& key) const;
    std::string get(const std::string& key) const;  // "" when absent
    void set(const std::string& key, const std::string& value);

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

struct TimeSampling {
    enum class Kind { Uniform, Cyclic, Acyclic };
    Kind kind = Kind::Uniform;
    double timePerCycle = 1.0;
    std::vector<double> storedTimes{0.0};  // one for uniform, one per sample in a cycle, all for acyclic

    double sampleTime(size_t index) const;
    // The sample index whose time is nearest to `time` among `numSamples`, as Alembic picks it.
    size_t nearIndex(double time, size_t numSamples) const;
    size_t floorIndex(double time, size_t numSamples) const;
    size_t ceilIndex(double time, size_t numSamples) const;
};

// Which sample to read: an index, or the sample nearest to a time.
struct SampleSelector {
    enum class By { Index, NearTime };
    By by = By::Index;
    size_t index = 0;
    double time = 0.0;

    static SampleSelector atIndex(size_t i) { return {By::Index, i, 0.0}; }
    static SampleSelector nearTime(double t) { return {By::NearTime, 0, t}; }
    size_t resolve(const TimeSampling& sampling, size_t numSamples) const;
};

namespace detail {
struct ArchiveData;
struct ObjectData;
}  // namespace detail

class CompoundProperty;

// A handle to one object of an open archive. Copies are cheap and keep the archive open.
// A default-constructed handle is invalid.
class Object {
  public:
    Object() = default;

    bool valid() const { return data_ != nullptr; }
    const std::string& name() const;
    std::string fullName() const;  // "/a/b"; "/" for the top object
    Object parent() const;         // invalid for the top object
    size_t numChildren() const;
    Object child(size_t index) const;  // throws abc::Error when out of range
    const MetaData& metaData() const;
    std::string schema() const;  // the "schema" metadata value, e.g. "AbcGeom_PolyMesh_v1"
    bool isPolyMesh() const;
    bool isXform() const;
    bool isCamera() const;
    CompoundProperty properties() const;

    const std::shared_ptr<const detail::ObjectData>& data() const { return data_; }
    explicit Object(std::shared_ptr<const detail::ObjectData> data) : data_(std::move(data)) {}

  private:
    std::shared_ptr<const detail::ObjectData> data_;
};

class Archive {
  public:
    // Opens an Ogawa or HDF5 archive, told apart by the file's first bytes. Throws abc::Error.
    static Archive open(const std::string& path);
    // Opens an Ogawa archive held in memory (copied); for tests and fuzzing. Throws abc::Error.
    static Archive openBytes(const uint8_t* bytes, size_t size);

    ContainerFormat format() const;
    Object top() const;                // named "ABC"
    const MetaData& metaData() const;  // the archive metadata (the top object's)
    size_t numTimeSamplings() const;
    const TimeSampling& timeSampling(size_t index) const;  // throws abc::Error when out of range

    explicit Archive(std::shared_ptr<detail::ArchiveData> data);

  private:
    std::shared_ptr<const detail::ArchiveData> data_;
    std::shared_ptr<const detail::ObjectData> top_;
};

}  // namespace abc
