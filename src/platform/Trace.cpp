#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool TraceEnabled()
{
    // Read on every line so that a test, or a debugger, can switch it at run time.
    const char* value = std::getenv("VELMORA_TRACE");
    return value && *value && std::strcmp(value, "0") != 0;
}

void Trace(const char* format, ...)
{
    if (!TraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
