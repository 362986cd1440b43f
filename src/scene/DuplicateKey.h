#pragma once

#include <string>

// The first key given twice in one object of a JSON text, as a path
// ("texts[1].file"); empty when every object's keys are distinct or the
// text is not JSON. JSON readers keep only the last of two equal keys, so
// a scene with one would silently lose the first value.
std::string FirstDuplicateKey(const std::string& text);
