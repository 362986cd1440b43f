#pragma once

#include <string>

// What a font opened from a path was made of: the path, and the identity,
// size and times of the file it leads to (the file before "#N" when the
// path itself names none, as FTFaceFile::open reads it). Two equal stamps
// mean the same bytes as far as the file system can tell, so whatever was
// built from the first can stand for the second.
struct FaceFileStamp {
    std::string path;
    // All 0 when there is no such file.
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    // Nanoseconds since the epoch: the last write, and the last change of
    // the file or of its record (a rename over it, a touch back in time).
    long long modified = 0;
    long long changed = 0;

    bool operator==(const FaceFileStamp&) const = default;
};

// The stamp of the file path leads to now.
FaceFileStamp StampFaceFile(const std::string& path);
