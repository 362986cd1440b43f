/*
 * Holds the registry installed for the process; while none is set, a fontconfig registry built on
 * first use serves every lookup.
 */
#include "FontRegistry.h"

#include "FontconfigRegistry.h"

namespace {
FontRegistry* g_installed = nullptr;
}

FontRegistry& CurrentFontRegistry()
{
    static FontconfigRegistry fontconfig;
    return g_installed ? *g_installed : fontconfig;
}

void SetFontRegistry(FontRegistry* registry)
{
    g_installed = registry;
}
