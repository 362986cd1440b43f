#pragma once

#include <cstddef>
#include <string>

// The most Velmora reads whole into memory from one file of each kind
// (docs/robustness.md). Each is far beyond any real file of its kind, and
// keeps a wrong file (a log, a disk image, a device) from taking memory
// and time without end.
inline constexpr std::size_t kSceneFileLimit = 4u << 20;
inline constexpr std::size_t kTextFileLimit = 2u << 20;
inline constexpr std::size_t kFontFileLimit = 128u << 20;
// A scene's data sheet (CSV, TSV or JSON).
inline constexpr std::size_t kDataSheetLimit = 32u << 20;
// The text files one scene names, together.
inline constexpr std::size_t kSceneTextLimit = 4u << 20;

// A file read whole, or why it was not.
struct WholeFile {
    enum class Failure {
        None,
        System,    // the system refused: no such file, no permission, a folder
        NotAFile,  // a FIFO, a device or a socket: read, it might never end
        TooLarge,  // more bytes than the limit
    };

    Failure failure = Failure::None;
    // The errno value of a System failure.
    int error = 0;
    // The file's bytes; empty on failure.
    std::string bytes;

    bool ok() const { return failure == Failure::None; }
    // Why, in words to follow "PATH: ", with kind ("a text file") naming
    // what the limit is for; empty when the file was read.
    std::string reason(std::size_t limit, const std::string& kind) const;
};

// Reads the file at path whole, when it is a regular file of at most limit
// bytes. Anything else is refused before a byte is read from it, so a FIFO
// never blocks and a device never streams; a file that grows past the
// limit while it is read is refused too.
WholeFile ReadWholeFile(const std::string& path, std::size_t limit);

// Reads an open descriptor (standard input) to its end, or refuses it once
// it gives more than limit bytes. A signal caught while it waits ends the
// read as a failure (EINTR), so that a stop signal is not lost on a
// stream that stays silent.
WholeFile ReadWholeStream(int descriptor, std::size_t limit);
