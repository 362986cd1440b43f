#include "FuzzSupport.h"
#include "HeadlessRenderer.h"
#include "SceneFile.h"
#include "StageFrame.h"

#include <cstdlib>

// Scene files: the reader, then one frame of whatever it made, drawn as a
// render draws it. Relative names reach lines.txt and face.ttf.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A small frame: what is drawn matters here, not how many pixels.
    static const std::unique_ptr<HeadlessRenderer> renderer = [] {
        std::string error;
        auto made = HeadlessRenderer::Create(72, 58, 25, error);
        if (!made)
            std::abort();
        return made;
    }();
    StageCamera camera;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (SceneFile::Load(fuzz::ScratchFolder() + "/scene.json", text, camera, error)) {
        stage::FrameOptions options;
        renderer->drawUnread(camera, options);
        renderer->tick();
    }
    stage::ResetScene();
    return 0;
}
