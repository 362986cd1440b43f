/*
 * Keeps one open registry key and a value index in file-scope state, so that successive calls step
 * through the key's values. A value is copied into the caller's buffers only when its name and its
 * data both fit.
 */
#include "GetNameValue.h"

#include "Trace.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Of each kNameValueBufferSize-byte buffer, one byte less is offered to the
// registry, terminating zero included.
constexpr std::size_t kOfferedSize = kNameValueBufferSize - 1;
static_assert(kOfferedSize == kRegistryStringMaxLength + 1);

std::unique_ptr<FontRegistryKey> g_openKey;
std::uint32_t g_index = 0;

bool Fits(const std::string& s)
{
    // Allows at most kRegistryStringMaxLength characters plus the terminating zero.
    return s.size() + 1 <= kOfferedSize;
}

void CopyOut(const std::string& s, char* buffer)
{
    std::memcpy(buffer, s.c_str(), s.size() + 1);
}

long ReadValue(FontRegistryValue& value)
{
    if (!g_openKey)
        return kRegistryInvalidHandle;
    if (!g_openKey->value(g_index, value))
        return kRegistryNoMoreItems;
    if (!Fits(value.name) || !Fits(value.data))
        return kRegistryMoreData;
    return kRegistryOk;
}

}

long GetNextNameValue(RegistryRoot root, const char* keyPath, char* name, char* data)
{
    // All three null is the close request. It is checked before the buffer check, so closing needs
    // no buffers.
    if (!keyPath && !name && !data) {
        Trace("closing key\n");
        g_openKey.reset();
        return kRegistryOk;
    }
    if (!name || !data)
        return kRegistryInvalidParameter;

    if (keyPath && *keyPath) {
        // Opening replaces (and so closes) a key left open before.
        g_openKey = CurrentFontRegistry().openKey(root, keyPath);
        if (!g_openKey) {
            Trace("RegOpenKeyEx failed\n");
            return kRegistryKeyNotFound;
        }
        Trace("RegOpenKeyEx ok\n");
        g_index = 0;
    } else {
        // The index advances even when no key is open; ReadValue then returns the invalid-handle
        // code.
        ++g_index;
    }

    // Emptied before the read, so a failed read leaves both buffers empty.
    name[0] = '\0';
    data[0] = '\0';
    FontRegistryValue value;
    const long result = ReadValue(value);
    if (result != kRegistryOk) {
        Trace("RegEnumKey failed\n");
        return result;
    }
    Trace("szValueName=<%s>  szValueData=<%s>\n", value.name.c_str(), value.data.c_str());
    CopyOut(value.name, name);
    CopyOut(value.data, data);
    return kRegistryOk;
}
