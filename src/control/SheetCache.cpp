/*
 * Resolves a sheet's path against base and refuses anything but a regular file. It then returns
 * the kept sheet while the file's stamp is unchanged, and reads the file again otherwise.
 */
#include "SheetCache.h"

#include <filesystem>

const DataSheet* SheetCache::read(const std::string& named, const std::string& base, std::string& problem)
{
    namespace fs = std::filesystem;
    const fs::path path = fs::path(named).is_absolute() || base.empty() ? fs::path(named) : fs::path(base) / named;
    std::error_code failure;
    // A pipe or a device could keep the reader waiting for ever.
    if (!fs::is_regular_file(path, failure)) {
        problem = path.string() + (fs::exists(path, failure) ? ": not a plain file" : ": no such file");
        m_sheet.reset();
        return nullptr;
    }
    const FaceFileStamp stamp = StampFaceFile(path.string());
    // A failed read keeps no sheet, so the next call reads the file again even when its stamp has
    // not changed.
    if (m_sheet && stamp == m_stamp)
        return &*m_sheet;
    m_sheet = DataSheet::Read(path.string(), problem);
    m_stamp = stamp;
    return m_sheet ? &*m_sheet : nullptr;
}
