#pragma once

#include "FTHandles.h"

#include <memory>

// The FreeType library that every face is opened through.
class FTSession {
public:
    FTSession() = default;
    virtual ~FTSession() = default;

    FTSession(const FTSession&) = delete;
    FTSession& operator=(const FTSession&) = delete;

    // Starts the library; true at once when it already runs.
    bool initialize();
    // Null until initialize succeeds.
    FT_Library engine() const { return m_engine.get(); }

private:
    FTLibraryPtr m_engine;
};

// The process-wide session, made by the first defaultSession call and kept
// until the process ends.
extern std::unique_ptr<FTSession> g_ftSession;

// g_ftSession, started when needed; null when FreeType cannot be started,
// and then the next call tries again.
FTSession* defaultSession();
