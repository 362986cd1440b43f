#include "ShownSheet.h"

#include "FaceFileStamp.h"
#include "SceneRegistry.h"
#include "TextBlock.h"

namespace {

// The version of the sheet last read, and the one seen last frame.
FaceFileStamp g_read;
FaceFileStamp g_seen;

}

std::optional<DataSheet> ShownSheet::Read(const std::string& path, std::string& error)
{
    // Stamped before it is read: a change while it is read is a change.
    const FaceFileStamp stamp = StampFaceFile(path);
    std::optional<DataSheet> sheet = DataSheet::Read(path, error);
    if (sheet) {
        g_read = stamp;
        g_seen = stamp;
    }
    return sheet;
}

bool ShownSheet::Follow()
{
    if (!g_dataSource || !g_dataRow)
        return false;
    const FaceFileStamp stamp = StampFaceFile(g_dataSource->sheet);
    if (stamp == g_read)
        return false;
    // A sheet being written changes from frame to frame; it is read once
    // it has held still for one.
    if (!(stamp == g_seen)) {
        g_seen = stamp;
        return false;
    }
    g_read = stamp;
    std::string error;
    const std::optional<DataSheet> sheet = DataSheet::Read(g_dataSource->sheet, error);
    if (!sheet || g_dataSource->index >= sheet->rowCount())
        return false;
    DataRow row = sheet->row(g_dataSource->index);
    if (row == *g_dataRow)
        return false;
    g_dataRow = std::move(row);
    for (const auto& block : g_textList)
        block->refillFields();
    return true;
}
