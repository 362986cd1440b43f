#pragma once

#include "FrameWriter.h"

#include <filesystem>
#include <vector>

// Writes PNG files, each through a temporary file renamed into place:
// either every frame under a numbered name, making its folder when
// missing, or the last frame only.
class PngWriter : public FrameWriter {
public:
    PngWriter(const OutputPath& output, const FrameFormat& format) : m_output(output), m_format(format) {}

    bool write(const std::uint8_t* rgba, int index, std::string& error) override;
    bool finish(std::string& error) override;

    static bool WriteFile(const std::string& path, const std::uint8_t* rgba, const FrameFormat& format,
                          std::string& error);

private:
    OutputPath m_output;
    FrameFormat m_format;
    std::vector<std::uint8_t> m_last;
    // The sequence's folder, once it is known to exist.
    std::filesystem::path m_folder;
};
