#include "FuzzSupport.h"
#include "HeadlessRenderer.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <cstdlib>

// Text files: loaded as "load text file" loads them, then laid out and
// drawn for a few frames in the print method, anchor and size that the
// input's first three bytes choose; the rest is the file.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<HeadlessRenderer> renderer = [] {
        std::string error;
        auto made = HeadlessRenderer::Create(72, 58, 25, error);
        if (!made)
            std::abort();
        return made;
    }();
    if (size < 3)
        return 0;
    const std::string path = fuzz::WriteScratch("input.txt", data + 3, size - 3);
    g_textList.push_back(std::make_unique<TextBlock>());
    TextBlock& block = *g_textList.back();
    std::string error;
    if (block.loadLines(path, error)) {
        block.active = 1;
        block.choosePrintMethod(data[0] % 3);
        block.chooseLocation(1 + data[1] % 9);
        block.pointSize = data[2] % 51;
        // Short sentences, so that a few frames change lines too.
        block.sentenceTime = 1;
        for (int frame = 0; frame < 3; ++frame) {
            renderer->drawUnread(StageCamera(), stage::FrameOptions());
            renderer->tick();
        }
    }
    stage::ResetScene();
    return 0;
}
