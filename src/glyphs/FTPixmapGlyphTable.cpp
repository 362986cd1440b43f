/*
 * Extends the glyph table with pixmaps rendered on first use. create loads the base slots and
 * sizes the per-code pixmap and tried vectors, and pixmap or loadPixmap renders a code once.
 * glyphPixmap keeps its own slot and pixmap for each glyph index in a map. Both paths remember
 * failures, so nothing is rendered twice.
 */
#include "FTPixmapGlyphTable.h"

#include "FTGlyphPixmap.h"
#include "FTGlyphSlot.h"

#include <climits>

FTPixmapGlyphTable::FTPixmapGlyphTable(FTSizedFace* sizedFace) : FTGlyphTable(sizedFace) {}

// The pixmaps borrow the base table's slots; as members of the derived
// class they are destroyed before them.
FTPixmapGlyphTable::~FTPixmapGlyphTable() = default;

bool FTPixmapGlyphTable::create()
{
    // Cleared before the base create drops the slots that these pixmaps borrow.
    m_indexed.clear();
    m_pixmaps.clear();
    m_tried.clear();
    if (!FTGlyphTable::create())
        return false;
    m_pixmaps.resize(256);
    m_tried.assign(256, false);
    return true;
}

bool FTPixmapGlyphTable::loadPixmap(int code)
{
    if (code < 0 || code > 255 || m_pixmaps.empty())
        return false;
    const auto index = static_cast<std::size_t>(code);
    // A code already tried returns true even when its pixmap failed; pixmap then yields null.
    if (m_tried[index])
        return true;
    // Marked before rendering so that a failing code is not retried.
    m_tried[index] = true;
    FTGlyphSlot* slot = glyph(code);
    if (!slot)
        return false;
    auto pixmap = std::make_unique<FTGlyphPixmap>(slot);
    if (!pixmap->create())
        return false;
    m_pixmaps[index] = std::move(pixmap);
    return true;
}

FTGlyphPixmap* FTPixmapGlyphTable::pixmap(int code)
{
    if (code < 0 || code > 255 || m_pixmaps.empty())
        return nullptr;
    loadPixmap(code);
    return m_pixmaps[static_cast<std::size_t>(code)].get();
}

int FTPixmapGlyphTable::width(std::string_view text)
{
    // Summed wide: a line of millions of characters must not overflow.
    long long sum = 0;
    for (const unsigned char code : text) {
        if (const FTGlyphPixmap* p = pixmap(code))
            sum += p->advance;
    }
    // Example: advances of 640 and 650 sum to 1290, which gives 20 pixels.
    const long long pixels = sum / 64;
    return pixels > INT_MAX ? INT_MAX : static_cast<int>(pixels);
}

FTGlyphPixmap* FTPixmapGlyphTable::glyphPixmap(std::uint32_t index)
{
    if (m_pixmaps.empty())
        return nullptr;
    // try_emplace adds an empty entry only for a new index, so an index that failed keeps its null
    // pixmap and is not retried.
    const auto [found, added] = m_indexed.try_emplace(index);
    IndexedGlyph& glyph = found->second;
    if (added) {
        glyph.slot = std::make_unique<FTGlyphSlot>(m_sizedFace);
        // The pixmap borrows the entry's own slot, which keeps its address because the entry holds
        // it by pointer.
        auto pixmap = std::make_unique<FTGlyphPixmap>(glyph.slot.get());
        if (glyph.slot->loadIndex(index) && pixmap->create())
            glyph.pixmap = std::move(pixmap);
    }
    return glyph.pixmap.get();
}
