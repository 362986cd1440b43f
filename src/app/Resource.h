#pragma once

// Command ids of the menus and keys. Each menu action carries its id's
// name as its object name, so tests and scripts can find it.
enum CommandId {
    ID_LOGO_EDIT = 32771,
    ID_LOGO_CREATE = 32772,
    ID_TEXT_LOAD = 32773,
    ID_TEXT_EDIT = 32774,
    ID_BACKGROUND_LOAD_AVI = 32775,
    ID_LOGO_SPIN = 32782,
    ID_KEY_SPIN = 32783,
    ID_KEY_EDIT = 32784,
};

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_ABOUTBOX = 100;

inline constexpr const char* kAppTitle = "velmora";
inline constexpr const char* kSettingsKey = "Local AppWizard-Generated Applications";
inline constexpr int kRecentFileCount = 4;
