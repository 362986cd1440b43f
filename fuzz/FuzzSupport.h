#pragma once

#include "Services.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What every harness needs: a folder of its own for the files its readers
// take by path, and a host that says nothing.
namespace fuzz {

// A folder for this process (removed when it ends), holding what the
// harnesses' inputs refer to: lines.txt, a text file, face.ttf, a font, and
// clip.avi, a clip of three frames.
const std::string& ScratchFolder();

// Writes the input to name inside the scratch folder, replacing what was
// there, and returns its path.
std::string WriteScratch(const char* name, const std::uint8_t* data, std::size_t size);

// Messages go nowhere and dialogs are cancelled: a harness runs millions
// of inputs, and failures are the readers' normal answers. The players'
// lines on standard output are silenced too.
void Quiet();

}
