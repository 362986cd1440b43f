/*
 * Gives every harness a scratch folder and a silent host. The folder is made on the first call to
 * ScratchFolder and seeded with a text file and copies of a font and a clip. WriteScratch writes
 * into that folder. Quiet installs do-nothing services and points standard output at /dev/null.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// Each question gets a refusal: open and save return no path, askToSave answers Cancel and no font
// families are listed.
class QuietServices : public Services {
public:
    void messageBox(const std::string&, const std::string&) override {}
    std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> saveFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    SaveAnswer askToSave(const std::string&, const std::string&) override { return SaveAnswer::Cancel; }
    std::vector<std::string> fontFamilies() override { return {}; }
};

// Removes the folder when the process ends normally; a crash leaves it
// for the input that caused it to be looked at.
struct Folder {
    fs::path path;
    // The process id in the name keeps parallel fuzzing processes apart. The copies overwrite any
    // files left behind by an earlier process that had the same id.
    Folder()
        : path(fs::temp_directory_path() / ("velmora-fuzz-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
        std::ofstream(path / "lines.txt") << "First line\nSecond, longer line\n\nLast\n";
        fs::copy_file(VELMORA_SOURCE_DIR "/tests/data/fonts/advances.ttf", path / "face.ttf",
                      fs::copy_options::overwrite_existing);
        fs::copy_file(VELMORA_SOURCE_DIR "/fuzz/corpus/clip/raw.avi", path / "clip.avi",
                      fs::copy_options::overwrite_existing);
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}

const std::string& ScratchFolder()
{
    // Function-local statics: the folder is built on the first call and removed at normal exit.
    // The cached string keeps the returned reference valid for the whole process.
    static const Folder folder;
    static const std::string path = folder.path.string();
    return path;
}

std::string WriteScratch(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = ScratchFolder() + "/" + name;
    // Truncating means a short input never keeps the tail of a longer one written before it. The
    // path is returned even if the write fails.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    return path;
}

void Quiet()
{
    // Static, because the services pointer must stay valid for the rest of the process.
    static QuietServices services;
    SetCurrentServices(&services);
    // Flushing first sends output already buffered to the old standard output, not the null
    // device.
    std::fflush(stdout);
    // If /dev/null cannot be opened, standard output stays as it was. Otherwise dup2 replaces
    // descriptor 1 and the extra descriptor is closed.
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

}
