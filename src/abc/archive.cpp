/*
 * Implements the Object and Archive handles over shared records read from an Ogawa container, and
 * the Error type their failures throw. Archive::open maps the file and recognises Ogawa or HDF5 by
 * its leading bytes. For HDF5 it translates the whole file into an in-memory Ogawa layout, so one
 * reader serves both. The Archive constructor reads the top object from slot 2 of the root group,
 * and Object::child reads each child on demand from its parent's group. Every Object accessor goes
 * through checked, so a default-constructed handle throws instead of dereferencing null.
 */
#include "abc/archive.h"

#include <cstring>

#include "abc/archive_data.h"
#include "abc/hdf5_translate.h"
#include "abc/schema_util.h"

namespace abc {

namespace {

// Turns a null record into abc::Error("invalid object"), which is how a default-constructed Object
// fails.
const detail::ObjectData& checked(const std::shared_ptr<const detail::ObjectData>& data) {
    if (!data) throw Error("invalid object");
    return *data;
}

// Schema objects are recognised as Alembic recognises them: by "schemaObjTitle", or by a "schema"
// value that carries the same title, or (more leniently) by the bare schema title.
bool matchesSchema(const MetaData& md, const std::string& title, const std::string& compoundName) {
    // Example: title AbcGeom_Xform_v3 with compound .xform matches a schemaObjTitle of
    // AbcGeom_Xform_v3:.xform, a schema of that same string, or a schema of just AbcGeom_Xform_v3.
    std::string objTitle = title + ":" + compoundName;
    return md.get("schemaObjTitle") == objTitle || md.get("schema") == objTitle || md.get("schema") == title;
}

}  // namespace

namespace detail {
const TimeSampling& defaultTimeSampling(const Object& object) {
    return checked(object.data()).archive->timeSampling(0);
}
}  // namespace detail

const std::string& Object::name() const {
    return checked(data_).name;
}

std::string Object::fullName() const {
    return checked(data_).fullName;
}

Object Object::parent() const {
    return Object(checked(data_).parent);
}

size_t Object::numChildren() const {
    return checked(data_).children.size();
}

Object Object::child(size_t index) const {
    const detail::ObjectData& d = checked(data_);
    if (index >= d.children.size()) throw Error("child index " + std::to_string(index) + " out of range");
    const detail::ChildHeader& h = d.children[index];
    // Slot 0 of an object's group holds its property compound (see properties()), so child i lives
    // in slot i + 1. A header with no matching group is refused as damaged.
    if (!d.group.isGroup(index + 1)) throw Error("Read invalid: object " + h.name + " has no group.");
    // Each call reads the child again from its group rather than reusing an earlier result.
    return Object(detail::readOgawaObject(d.archive, data_, h.name, h.metaData, d.group.group(index + 1)));
}

const MetaData& Object::metaData() const {
    return checked(data_).metaData;
}

std::string Object::schema() const {
    return checked(data_).metaData.get("schema");
}

bool Object::isPolyMesh() const {
    return matchesSchema(metaData(), "AbcGeom_PolyMesh_v1", ".geom");
}
bool Object::isXform() const {
    return matchesSchema(metaData(), "AbcGeom_Xform_v3", ".xform");
}
bool Object::isCamera() const {
    return matchesSchema(metaData(), "AbcGeom_Camera_v1", ".geom");
}

CompoundProperty Object::properties() const {
    const detail::ObjectData& d = checked(data_);
    // An object without a property group yields an empty compound rather than an error.
    ogawa::Group g = d.group.isGroup(0) ? d.group.group(0) : ogawa::Group();
    return CompoundProperty(detail::readOgawaCompound(d.archive, g, MetaData(), 0));
}

Error::Error(const std::string& reason) : Error(std::string(), reason) {}

Error::Error(const std::string& file, const std::string& reason)
    : std::runtime_error(file.empty() ? reason : file + ": " + reason),
      parts_(std::make_shared<const Parts>(Parts{file, reason})) {}

Archive Archive::open(const std::string& path) {
    try {
        auto file = ogawa::FileBytes::map(path);
        if (ogawa::looksLikeOgawa(*file)) return Archive(detail::openOgawa(std::move(file)));
        if (detail::looksLikeHdf5(*file)) {
            // An HDF5 archive is translated once into the Ogawa layout in memory and read from there.
            auto archive = detail::openOgawa(detail::translateHdf5(path, file->size()));
            // ArchiveData defaults to Ogawa, so the HDF5 origin is recorded after opening the
            // translated bytes.
            archive->format = ContainerFormat::HDF5;
            return Archive(std::move(archive));
        }
        throw Error("not an Alembic archive");
    } catch (const Error& e) {
        // Whatever fails while opening, fails for this file.
        if (!e.file().empty()) throw;
        throw Error(path, e.reason());
    }
}

Archive Archive::openBytes(const uint8_t* bytes, size_t size) {
    // Unlike open, errors here carry no file name, and HDF5 input is not accepted.
    auto file = ogawa::FileBytes::copy(bytes, size);
    if (ogawa::looksLikeOgawa(*file)) return Archive(detail::openOgawa(std::move(file)));
    throw Error("not an Ogawa archive");
}

Archive::Archive(std::shared_ptr<detail::ArchiveData> data) : data_(std::move(data)) {
    // Slot 2 of the root holds the top object's group. The top object gets the archive metadata
    // and no parent.
    top_ = detail::readOgawaObject(data_, nullptr, "ABC", data_->metaData, data_->root.group(2));
}

ContainerFormat Archive::format() const {
    return data_->format;
}

Object Archive::top() const {
    return Object(top_);
}

const MetaData& Archive::metaData() const {
    return data_->metaData;
}

size_t Archive::numTimeSamplings() const {
    return data_->timeSamplings.size();
}

const TimeSampling& Archive::timeSampling(size_t index) const {
    return data_->timeSampling(index);
}

}  // namespace abc
