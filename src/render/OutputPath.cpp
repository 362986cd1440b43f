/*
 * Classifies an output name and expands its frame-number pattern. Parse scans for one %[0][width]d
 * conversion, splits the name into the literal prefix and suffix around it, and picks a kind from
 * the lower-case extension. frameName rebuilds a frame's name from those parts, and frameIndex
 * reverses it by parsing the digits and checking that frameName gives back the same name.
 */
#include "OutputPath.h"

#include "FileExtension.h"

#include <cctype>
#include <charconv>

OutputPath OutputPath::Parse(const std::string& path)
{
    OutputPath out;
    out.path = path;
    // Only the exact name "-" means standard output; no extension is checked.
    if (path == "-") {
        out.kind = OutputKind::Stream;
        return out;
    }
    int conversions = 0;
    std::string literal;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            literal += path[i];
            continue;
        }
        // A doubled sign becomes one literal sign and is not a conversion.
        if (i + 1 < path.size() && path[i + 1] == '%') {
            literal += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool zero = false;
        if (j < path.size() && path[j] == '0') {
            zero = true;
            ++j;
        }
        int width = 0;
        // "%04d" gives zero = true and width 4. Reading stops once width reaches 100, which is
        // then rejected.
        while (j < path.size() && std::isdigit(static_cast<unsigned char>(path[j])) && width < 100)
            width = width * 10 + (path[j++] - '0');
        if (j >= path.size() || path[j] != 'd' || width >= 100) {
            out.problem = "only a %d frame-number pattern (such as %04d) may follow a % sign";
            return out;
        }
        if (++conversions > 1) {
            out.problem = "the name has more than one frame-number pattern";
            return out;
        }
        // The literal text so far becomes the prefix; text after the conversion gathers into the
        // suffix.
        out.m_prefix = literal;
        literal.clear();
        out.m_zeroPad = zero;
        out.m_width = width;
        // Moves i onto the 'd', so the loop resumes after it.
        i = j;
    }
    const std::string& extension = out.extension = LowerExtension(path);
    if (conversions == 1) {
        out.m_suffix = literal;
        if (extension == "png")
            out.kind = OutputKind::PngSequence;
        else
            out.problem = "a numbered sequence must be of .png files";
        return out;
    }
    if (extension == "png")
        out.kind = OutputKind::LastFramePng;
    else if (extension == "mp4" || extension == "mkv")
        out.kind = OutputKind::H264;
    else if (extension == "mov")
        out.kind = OutputKind::ProRes;
    else
        out.problem = "the output must end in .png, .mp4, .mkv or .mov";
    // A plain name may hold a literal "%%": the file is named with one sign.
    out.path = literal;
    return out;
}

std::string OutputPath::frameName(int index) const
{
    std::string number = std::to_string(index);
    // Pads to the width: index 7 with width 4 gives "0007", or "   7" without the zero flag.
    // Longer numbers are not cut.
    if (static_cast<int>(number.size()) < m_width)
        number.insert(0, static_cast<std::size_t>(m_width) - number.size(), m_zeroPad ? '0' : ' ');
    return m_prefix + number + m_suffix;
}

int OutputPath::frameIndex(const std::string& name) const
{
    // The name must have at least one character between the prefix and the suffix.
    if (kind != OutputKind::PngSequence || name.size() <= m_prefix.size() + m_suffix.size()
        || !name.starts_with(m_prefix) || !name.ends_with(m_suffix))
        return -1;
    const char* begin = name.data() + m_prefix.size();
    const char* end = name.data() + name.size() - m_suffix.size();
    // Padding spaces go before the digits.
    while (begin < end && *begin == ' ')
        ++begin;
    int index = -1;
    const auto [at, failure] = std::from_chars(begin, end, index);
    // The digits must run right up to the suffix. The final comparison rejects other spellings:
    // with "f%04d.png", the name "f7.png" parses as 7, but frameName(7) is "f0007.png", so the
    // result is -1.
    if (failure != std::errc() || at != end || index < 0)
        return -1;
    // Only the spelling frameName gives: no other padding, no sign.
    return frameName(index) == name ? index : -1;
}
