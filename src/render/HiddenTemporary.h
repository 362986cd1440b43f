#pragma once

#include <chrono>
#include <string>

// The hidden files and folders an output is written under until it is
// whole, beside it: ".NAME.velmora-PID-XXXXXX" for a file and
// ".velmora-frames-PID-XXXXXX" for a sequence's frames. The process id in
// the name lets a later render sweep what a killed one left behind, and
// never what a live one is writing.
class HiddenTemporary {
public:
    // A new empty file to write path under, with the mode any new file
    // gets; a name too long for the folder keeps as much of it as fits.
    // False, with errno set, when the folder takes no file.
    static bool MakeFile(const std::string& path, std::string& temporary);
    // A new private folder for a sequence's frames inside folder (empty:
    // the current one). False, with errno set, when it cannot be made.
    static bool MakeFolder(const std::string& folder, std::string& temporary);

    // Removes from folder (empty: the current one) the temporaries last
    // changed more than age ago whose process is gone. What cannot be
    // removed stays; nothing else is touched.
    static void Sweep(const std::string& folder, std::chrono::seconds age = std::chrono::hours(24));
};
