#include "FTFaceFile.h"
#include "FTGlyphPixmap.h"
#include "FTGlyphTable.h"
#include "FTGlyphVectorizer.h"
#include "FTPixmapGlyphTable.h"
#include "FTSizedFace.h"
#include "FuzzSupport.h"
#include "GlyphTessCallbacks.h"
#include "GlyphTessellator.h"

#include <memory>

// Font files: opened as logos and text open them, the glyph table built
// at 90 points, and a string's glyphs vectorized and tessellated as a logo
// does, then rendered as the text's pixmaps.
namespace {

// Takes what GLU hands back without drawing: no OpenGL context is needed.
struct Discard : GlyphTessCallbacks {
    void begin(unsigned) override {}
    void vertex(const GlyphPoint*) override {}
    void end() override {}
    void error(unsigned) override {}
};

const char kString[] = "Velmora @&gjW%0";

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::WriteScratch("input.ttf", data, size);
    FTFaceFile faceFile;
    if (!faceFile.open(path.c_str()))
        return 0;
    {
        FTSizedFace sizedFace(&faceFile);
        if (sizedFace.create() && sizedFace.setResolutions(96, 96) && sizedFace.setPointSize(90)) {
            FTGlyphTable table(&sizedFace);
            if (table.create()) {
                for (const char* c = kString; *c; ++c) {
                    FTGlyphVectorizer vectorizer;
                    vectorizer.setPrecision(4.0);
                    if (!vectorizer.init(table.glyph(static_cast<unsigned char>(*c))) || !vectorizer.vectorize())
                        continue;
                    Discard discard;
                    g_currentTessCallbacks = &discard;
                    GlyphTessellator(&vectorizer).tessellate();
                    g_currentTessCallbacks = nullptr;
                }
            }
        }
    }
    FTSizedFace textFace(&faceFile);
    if (textFace.create() && textFace.setResolutions(72, 72) && textFace.setPointSize(20)) {
        FTPixmapGlyphTable pixmaps(&textFace);
        if (pixmaps.create()) {
            pixmaps.width(kString);
            for (const char* c = kString; *c; ++c) {
                const int code = static_cast<unsigned char>(*c);
                if (pixmaps.loadPixmap(code) && pixmaps.pixmap(code))
                    pixmaps.pixmap(code)->coloured(255, 200, 100, 255);
            }
        }
    }
    return 0;
}
