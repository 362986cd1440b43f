/*
 * At create, builds a slot for each character code 0..255 of one sized face, then looks slots up
 * by code; a code whose glyph fails to load stays null.
 */
#include "FTGlyphTable.h"

#include "FTGlyphSlot.h"

FTGlyphTable::FTGlyphTable(FTSizedFace* sizedFace) : m_sizedFace(sizedFace) {}

FTGlyphTable::~FTGlyphTable() = default;

bool FTGlyphTable::create()
{
    m_slots.clear();
    if (!m_sizedFace)
        return false;
    // Sized before loading so that each index equals its code even when earlier loads fail.
    m_slots.resize(256);
    for (int code = 0; code < 256; ++code) {
        auto slot = std::make_unique<FTGlyphSlot>(m_sizedFace);
        if (slot->load(code))
            m_slots[static_cast<std::size_t>(code)] = std::move(slot);
    }
    return true;
}

FTGlyphSlot* FTGlyphTable::glyph(int code) const
{
    if (m_slots.empty() || code < 0 || code > 255)
        return nullptr;
    return m_slots[static_cast<std::size_t>(code)].get();
}
