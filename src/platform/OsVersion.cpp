/*
 * Reports success with every field left at its default.
 */
#include "OsVersion.h"

bool QueryOsVersion(OsVersion& version)
{
    version = OsVersion{};
    return true;
}
