#pragma once

#include "FontRegistry.h"

#include <cstddef>

// Bytes a caller's name and data buffers must hold at least. The font
// lookup passes buffers of kLookupBufferSize.
constexpr std::size_t kNameValueBufferSize = 260;
constexpr std::size_t kLookupBufferSize = 520;

// Walks the string values of one registry key, one call per value, with
// the key and the position kept here between calls (so one walk at a time):
// - keyPath not empty: opens that key below root and gives its first value;
// - keyPath null or empty: gives the next value of the key opened before;
// - keyPath, name and data all null: closes the key.
// Returns a registry result code, kRegistryOk when name and data hold a
// value. A value whose name or data is longer than kRegistryStringMaxLength
// does not fit and ends the walk with kRegistryMoreData; the end of the
// values gives kRegistryNoMoreItems. name and data are emptied first.
long GetNextNameValue(RegistryRoot root, const char* keyPath, char* name, char* data);
