#pragma once

#include <string>

// What an output name asks for, from its extension and whether it holds
// a frame-number pattern such as "frames/f%04d.png"; "-" is standard
// output, a stream of uncompressed frames.
enum class OutputKind { LastFramePng, PngSequence, H264, ProRes, Stream, Unknown };

struct OutputPath {
    // Classifies path; a name with a pattern must have exactly one
    // "%d"-style conversion (flag 0 and a width allowed) and may use "%%"
    // for a literal per cent sign.
    static OutputPath Parse(const std::string& path);

    // The name of frame index for a sequence. The pattern is expanded here
    // rather than by printf, so a name can never read arguments it was not
    // given.
    std::string frameName(int index) const;
    // The index whose frameName is name, or -1 when it is none.
    int frameIndex(const std::string& name) const;

    OutputKind kind = OutputKind::Unknown;
    std::string path;
    // The name's extension in lower case, without the dot: "mkv".
    std::string extension;
    // Why the name is not usable, for Unknown.
    std::string problem;

private:
    std::string m_prefix;
    std::string m_suffix;
    int m_width = 0;
    bool m_zeroPad = false;
};
