#pragma once

#include <string>

// The window system, chosen before Qt starts so that a display that is
// missing or cannot be reached is a plain error instead of Qt's abort.
namespace windowPlatform {

// Sets Qt's platform list: the user's QT_QPA_PLATFORM, or Qt's own order
// (Wayland when a compositor is named, then X11), with the screenless
// platform last to land on when none answers. Returns why there is no
// display when none is named at all; empty when Qt may try.
std::string Prepare();

// Once the QApplication exists: why no display was reached, or empty when
// one was.
std::string Unreached();

}
