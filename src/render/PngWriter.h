#pragma once

#include "FrameWriter.h"

#include <filesystem>
#include <mutex>
#include <vector>

// Writes PNG files, each through a temporary file renamed into place:
// either the last frame only, or every frame under a numbered name. A
// sequence's frames wait in a hidden folder beside the first frame's name
// and move to their own names in finish, so that a render stopped or
// failed half-way leaves neither part of a sequence nor a mixture of new
// frames and an earlier render's.
class PngWriter : public FrameWriter {
public:
    PngWriter(const OutputPath& output, const FrameFormat& format) : m_output(output), m_format(format) {}
    // Removes the waiting frames, and the folders made for them, unless
    // finish moved them into place.
    ~PngWriter() override;

    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // A sequence's frames may be written from several threads at once.
    bool write(const std::uint8_t* rgba, int index, std::string& error) override;
    bool finish(std::string& error) override;
    // A sequence takes a frame for each processor, up to four.
    int concurrentWrites() const override;

    static bool WriteFile(const std::string& path, const std::uint8_t* rgba, const FrameFormat& format,
                          std::string& error);

private:
    // Makes the first frame's folder when missing, and the hidden folder in it.
    bool makeWaitingFolder(std::string& error);
    std::string waitingName(int index) const;
    // Where the earlier file under frame index's name waits meanwhile.
    std::string asideName(int index) const;
    // Gives every waiting frame its name, or, when one cannot take it,
    // puts every name back as it was and says which frame and why.
    bool moveSequenceIntoPlace(std::string& error);

    OutputPath m_output;
    FrameFormat m_format;
    std::vector<std::uint8_t> m_last;
    // Where a sequence's frames wait, once made.
    std::filesystem::path m_waiting;
    // Folders the sequence made, deepest first.
    std::vector<std::filesystem::path> m_made;
    // Frames 0 to m_frames - 1 are waiting.
    int m_frames = 0;
    bool m_finished = false;
    // Guards the waiting folder, m_frames and the stats while frames are
    // written side by side.
    std::mutex m_mutex;
};
