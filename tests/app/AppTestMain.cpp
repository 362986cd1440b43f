#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

// Mesa's driver is unloaded when the X connection closes, before the leak
// check runs, which leaves the driver's own allocations unattributable.
// Keeping it loaded lets the suppressions for it apply.
void pinGraphicsDrivers()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}

// Window tests share one QApplication; settings go to a throw-away
// folder so the recent-file list of the person running them is untouched.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (the build does it) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    const int status = RUN_ALL_TESTS();
    pinGraphicsDrivers();
    return status;
}
