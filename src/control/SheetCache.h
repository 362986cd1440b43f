#pragma once

#include "DataSheet.h"
#include "FaceFileStamp.h"

#include <optional>
#include <string>

// The data sheet the scene on the stage names, read once and kept while
// the file stays as it was: a client listing the rows again does not
// make the frames wait for the sheet to be read again.
class SheetCache {
public:
    // The sheet named (relative names from base; empty base: the current
    // folder); null, with the problem naming the file, when it is no
    // plain file or cannot be read.
    const DataSheet* read(const std::string& named, const std::string& base, std::string& problem);

private:
    FaceFileStamp m_stamp;
    std::optional<DataSheet> m_sheet;
};
