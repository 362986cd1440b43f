#include "CVelmoraApp.h"
#include "DialogCommand.h"
#include "RenderCommand.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void printHelp()
{
    std::printf("velmora: titles over a 720 by 576 stage.\n\n"
                "usage: velmora [SCENE]          open the titler window, on a scene file\n"
                "       velmora render SCENE -o OUTPUT [--frames N] [--fps F] [--size WxH]\n"
                "                      [--alpha] [--no-guides] [--quiet]\n"
                "       velmora dialog NAME -o OUTPUT.png\n"
                "       velmora --help | --version\n\n"
                "OUTPUT: last.png (last frame), frames/f%%04d.png (every frame),\n"
                "        out.mp4 or out.mkv (H.264), out.mov (ProRes 4444, with --alpha)\n\n"
                "velmora dialog saves a picture of a dialog, opened as its command opens it\n"
                "on a new scene, without a display. NAME: %s\n",
                DialogCommandNames().c_str());
}

}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return RunRenderCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc >= 2 && std::strcmp(argv[1], "dialog") == 0)
        return RunDialogCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velmora 1.0\n");
        return 0;
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "velmora: unknown argument %s (try velmora --help)\n", argv[argc - 1]);
        return 2;
    }

    QApplication application(argc, argv);
    CVelmoraApp theApp;
    if (!theApp.InitInstance(argc == 2 ? argv[1] : ""))
        return 1;
    return application.exec();
}
