/*
 * Turns a UTF-8 line into positioned glyphs. It decodes the line to code points, picks a face for
 * every character up front through the caller's chooser, and splits the text at tabs. Each piece
 * gets bidi levels from FriBidi, is cut into runs of equal level, face and script, has those runs
 * put in display order, and has each run shaped with HarfBuzz. Glyphs are appended left to right
 * as one pen advances in 26.6 units, and each tab moves the pen to the next multiple of eight
 * space advances. Each face's hb_font_t lives from addFace until the destructor.
 */
#include "TextShaper.h"

#include "FTFaceFile.h"
#include "FTSizedFace.h"
#include "TextEncoding.h"

#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>

namespace {

// A stretch of one paragraph shaped in one go: one embedding level, one
// face and one script.
struct Run {
    // Index into the whole line's code points, not into the tab-separated piece.
    std::size_t start;
    std::size_t length;
    FriBidiLevel level;
    std::size_t face;
    hb_script_t script;
};

// Common covers spaces, digits and punctuation, Inherited covers combining marks, and Unknown
// covers unassigned code points; none of these decides a run's script on its own.
bool weakScript(hb_script_t script)
{
    return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

// Runs in display order: from the highest level down to the lowest odd
// one, every stretch of runs at that level or above is turned round.
void reorder(std::vector<Run>& runs)
{
    if (runs.empty())
        return;
    FriBidiLevel highest = 0;
    FriBidiLevel lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2 == 1)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    // The level > 0 test keeps level-0 runs from ever turning round, and with no odd run lowestOdd
    // stays 255, so nothing moves. Example: runs A0, B1, C2, D1 give highest 2: at level 2, C
    // turns round alone; at level 1, B..D turns round, giving A, D, C, B.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (auto it = runs.begin(); it != runs.end();) {
            if (it->level < level) {
                ++it;
                continue;
            }
            auto end = std::find_if(it, runs.end(), [&](const Run& run) { return run.level < level; });
            std::reverse(it, end);
            it = end;
        }
    }
}

}

TextShaper::~TextShaper()
{
    for (const Face& face : m_faces)
        hb_font_destroy(face.font);
}

void TextShaper::addFace(FTSizedFace* sized)
{
    hb_font_t* font = nullptr;
    // A face that cannot be activated or lacks a handle still takes a slot, with a null font, so
    // face numbers stay in step with the caller's; hasGlyph and shape skip such a slot.
    if (sized && sized->handle() && sized->faceFile() && sized->faceFile()->handle() && sized->activate()) {
        font = hb_ft_font_create_referenced(sized->faceFile()->handle());
        // The glyphs are drawn hinted; their advances must be too.
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
    }
    m_faces.push_back({sized, font});
}

bool TextShaper::hasGlyph(std::size_t face, char32_t code) const
{
    if (face >= m_faces.size() || !m_faces[face].font)
        return false;
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the face's missing-glyph box, so a mapping to it counts as no glyph.
    return hb_font_get_nominal_glyph(m_faces[face].font, code, &glyph) && glyph != 0;
}

ShapedLine TextShaper::shape(std::string_view text, const FaceChooser& chooseFace)
{
    ShapedLine line;
    // The first face supplies the space width, so without a usable one the line stays empty.
    if (m_faces.empty() || !m_faces.front().font)
        return line;
    const std::u32string codes = DecodeUtf8(text);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();

    // Each character's face, chosen before any shaping so that every face
    // a line needs exists while it is laid out. Marks and joiners stay
    // with the character before them.
    std::vector<std::size_t> faces(codes.size(), 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const hb_script_t script = hb_unicode_script(unicode, codes[i]);
        // A weak character stays in the previous character's face when that face has it, which
        // keeps runs from splitting; an Inherited mark stays there even when the face lacks it.
        if (i > 0 && weakScript(script) && hasGlyph(faces[i - 1], codes[i]))
            faces[i] = faces[i - 1];
        else if (i > 0 && script == HB_SCRIPT_INHERITED)
            faces[i] = faces[i - 1];
        else
            faces[i] = chooseFace(codes[i]);
        // The chooser may have added a face; it cannot name one beyond.
        faces[i] = std::min(faces[i], m_faces.size() - 1);
    }

    hb_buffer_t* buffer = hb_buffer_create();
    long pen = 0;
    hb_position_t space = 0;
    {
        hb_codepoint_t glyph = 0;
        // Activating the primary face and telling HarfBuzz it changed makes the space advance come
        // from the face at its current size.
        if (m_faces.front().sized->activate()) {
            hb_ft_font_changed(m_faces.front().font);
            if (hb_font_get_nominal_glyph(m_faces.front().font, ' ', &glyph))
                space = hb_font_get_glyph_h_advance(m_faces.front().font, glyph);
        }
    }
    // Example: a space advance of 256 (4 pixels) gives stops every 2048 (32 pixels); with no space
    // glyph the stops fall every 8 units.
    const long tabStop = 8L * std::max<hb_position_t>(space, 1);

    std::size_t start = 0;
    // The <= lets empty text, or the empty piece after a trailing tab, pass through once; only
    // finding no further tab ends the loop.
    while (start <= codes.size()) {
        const std::size_t tab = codes.find(U'\t', start);
        const std::size_t end = tab == std::u32string::npos ? codes.size() : tab;
        const auto length = static_cast<FriBidiStrIndex>(end - start);
        if (length > 0) {
            // The paragraph's levels, its direction taken from its first
            // strong character.
            const auto* piece = reinterpret_cast<const FriBidiChar*>(codes.data() + start);
            std::vector<FriBidiCharType> types(static_cast<std::size_t>(length));
            std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(length));
            std::vector<FriBidiLevel> levels(static_cast<std::size_t>(length));
            fribidi_get_bidi_types(piece, length, types.data());
            fribidi_get_bracket_types(piece, length, types.data(), brackets.data());
            FriBidiParType direction = FRIBIDI_PAR_ON;
            // If FriBidi fails, the whole piece is laid out left to right at level 0.
            if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                                     levels.data()))
                std::fill(levels.begin(), levels.end(), 0);

            std::vector<Run> runs;
            hb_script_t current = HB_SCRIPT_COMMON;
            // i runs over the whole line while levels is indexed from the piece's start, hence i -
            // start.
            for (std::size_t i = start; i < end; ++i) {
                hb_script_t script = hb_unicode_script(unicode, codes[i]);
                if (weakScript(script)) {
                    script = current;
                    // A line that starts with spaces or digits takes the
                    // script of the first letter after them.
                    for (std::size_t k = i; weakScript(script) && k < end; ++k)
                        script = hb_unicode_script(unicode, codes[k]);
                }
                // current carries the resolved script forward, so a digit after Arabic letters
                // joins the Arabic run instead of starting a new one.
                current = script;
                const FriBidiLevel level = levels[i - start];
                // A new run starts whenever the level, the face or the script changes; otherwise
                // the character extends the last run.
                if (!runs.empty() && runs.back().level == level && runs.back().face == faces[i]
                    && runs.back().script == script) {
                    ++runs.back().length;
                    continue;
                }
                runs.push_back({i, 1, level, faces[i], script});
            }
            reorder(runs);

            for (const Run& run : runs) {
                const Face& face = m_faces[run.face];
                if (!face.font || !face.sized->activate())
                    continue;
                hb_ft_font_changed(face.font);
                hb_buffer_clear_contents(buffer);
                // The whole line is passed as context with only the run's range shaped, so shaping
                // at run edges can see the neighbouring characters, and clusters count from the
                // line's start.
                hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(codes.data()),
                                    static_cast<int>(codes.size()), static_cast<unsigned>(run.start),
                                    static_cast<int>(run.length));
                hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                // A run with no real script, such as digits alone, is shaped as Latin.
                hb_buffer_set_script(buffer, weakScript(run.script) ? HB_SCRIPT_LATIN : run.script);
                hb_buffer_set_language(buffer, hb_language_get_default());
                hb_shape(face.font, buffer, nullptr, 0);
                unsigned count = 0;
                const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
                const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
                for (unsigned g = 0; g < count; ++g) {
                    // HarfBuzz returns right-to-left runs already in visual order, so appending
                    // glyphs and advancing one pen keeps every run left to right.
                    line.glyphs.push_back(
                        {run.face, infos[g].codepoint, pen + positions[g].x_offset, positions[g].y_offset,
                         infos[g].cluster});
                    pen += positions[g].x_advance;
                }
            }
        }
        if (tab == std::u32string::npos)
            break;
        // Example: with tabStop 2048 and pen 2100 the pen moves to 4096; a pen already on a stop,
        // such as 2048, still moves a full stop to 4096.
        pen = (pen / tabStop + 1) * tabStop;
        start = end + 1;
    }
    hb_buffer_destroy(buffer);
    line.advance = pen;
    return line;
}
