#pragma once

#include "DataSheet.h"

#include <optional>
#include <string>

// The data sheet the stage shows a row of, followed on disk as text files
// are: a sheet another program rewrites is read again once it has changed
// and held still for a frame, and the stage shows the same row of the new
// version.
class ShownSheet {
public:
    // Reads the sheet at path for the stage, noting the version read, so
    // that Follow reads it again only once it changes.
    static std::optional<DataSheet> Read(const std::string& path, std::string& error);

    // Reads the sheet g_dataSource names again once it has changed: the row
    // at the same place becomes g_dataRow and the text blocks' fields are
    // filled again (logos fill theirs as they are drawn). A version that
    // cannot be read, or no longer has the row, changes nothing. True when
    // the row shown changed. Hosts call it once a frame.
    static bool Follow();
};
