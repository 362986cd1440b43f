/*
 * Prepare must run before the QApplication is made, because it sets QT_QPA_PLATFORM, which Qt
 * reads as it starts. Unreached runs after, and g_fallbackAdded tells it whether the offscreen
 * platform was Prepare's doing.
 */
#include "WindowPlatform.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace windowPlatform {

namespace {
constexpr const char* kFallback = "offscreen";
// Set only when Prepare appended offscreen itself, so a user who asked for offscreen is never told
// that no display answered.
bool g_fallbackAdded = false;
}

std::string Prepare()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        const bool wayland =
            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        if (!wayland && !x11)
            return "DISPLAY and WAYLAND_DISPLAY are not set";
        // If both are set, WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 give "wayland;xcb", and then
        // "wayland;xcb;offscreen" below.
        platforms = wayland ? "wayland;xcb" : "xcb";
    }
    if (!platforms.split(';').contains(kFallback)) {
        platforms += ';';
        platforms += kFallback;
        g_fallbackAdded = true;
    }
    qputenv("QT_QPA_PLATFORM", platforms);
    return {};
}

std::string Unreached()
{
    // Qt landing on the appended offscreen platform means that every platform before it in the
    // list failed.
    if (!g_fallbackAdded || QGuiApplication::platformName() != QLatin1String(kFallback))
        return {};
    QStringList named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            named.append(qEnvironmentVariable(variable));
    if (named.isEmpty())
        return "none answered";
    return "cannot connect to " + named.join(QStringLiteral(" or ")).toStdString();
}

}
