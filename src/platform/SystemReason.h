#pragma once

#include <string>

// The system's words for an errno value, lower case, to go after a colon
// in a message: "no such file or directory".
std::string SystemReason(int error);
