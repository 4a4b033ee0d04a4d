// The steps every loader takes to reach an archive: probe the file, open it, take its top object,
// and learn from the archive metadata which application wrote it.
#pragma once

#include <optional>
#include <string>

#include "abc/archive.h"

// What the archive metadata says about the application that wrote the file.
struct SourceApplication {
    std::string application = "Unknown";  // "_ai_Application"
    bool blender = false;                 // application contains "Blender"
    bool cinema4d = false;                // application contains "Cinema4D"
    double frameRate = 24.0;              // "FramesPerTimeUnit" (leading number, 0 when none)
};

SourceApplication readSourceApplication(const abc::MetaData& metaData);

// Blender writes its first frame at time 1/rate, so its files are read one frame later. A rate
// that is not a positive finite number (a damaged key) counts as the default 24.
float blenderAdjustedTime(float seconds, const SourceApplication& source);

// True when the file can be opened for reading (it is closed again at once).
bool probeFile(const char* path);

// An open archive and its top object.
struct OpenedArchive {
    abc::Archive archive;
    abc::Object top;
};

// Probes the file (when asked), opens the archive and takes its valid top object; nullopt when the
// file cannot be opened or the top object is invalid. Throws abc::Error for a file that is not a
// readable archive. The caller holds AlembicLoaderLock.
std::optional<OpenedArchive> openArchive(const char* path, bool probe);

// Object path: names from the top object down joined by "/", the top object's name first.
std::string childPath(const std::string& parentPath, const std::string& name);
