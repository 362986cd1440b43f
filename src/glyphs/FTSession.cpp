/*
 * Starts the FreeType library once per session and makes the process-wide session on first
 * request.
 */
#include "FTSession.h"

std::unique_ptr<FTSession> g_ftSession;

bool FTSession::initialize()
{
    if (m_engine)
        return true;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    m_engine.reset(library);
    return true;
}

FTSession* defaultSession()
{
    if (!g_ftSession) {
        g_ftSession = std::make_unique<FTSession>();
        // A failed start drops the session, so the next call builds a fresh one.
        if (!g_ftSession->initialize())
            g_ftSession.reset();
    }
    return g_ftSession.get();
}
