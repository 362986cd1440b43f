#pragma once

#include "StageCamera.h"

#include <cstddef>
#include <string>
#include <vector>

// The sides a scene's "stage" may have, in stage units.
inline constexpr int kSmallestStage = 16;
inline constexpr int kLargestStage = 8192;

// Which data sheet and row a render fills the scene from, over what the
// scene's own "data" key says. The sheet is a path as given on the command
// line; rows count from 1, the first row after a sheet's header.
struct DataChoice {
    std::string sheet;
    std::size_t row = 0;
};

// Loads a scene description (JSON) into the scene registry and a camera,
// the way the menus and dialogs would have built it. Every key is
// optional; a missing one keeps the model's default.
class SceneFile {
public:
    // path names the file in messages and anchors its relative paths;
    // "-" means the text came from standard input. On failure, error is
    // one line naming the file, the key and the problem. A background
    // video needs the OpenGL context that will draw it to be current.
    // files, when given, gets every file the scene names (fonts looked up
    // by face aside).
    // data, when given, chooses the sheet and row over the scene's own.
    static bool Load(const std::string& path, const std::string& text, StageCamera& camera, std::string& error,
                     std::vector<std::string>* files = nullptr, const DataChoice* data = nullptr);

    // The data sheet the scene's text names (made absolute against its
    // folder), or empty when it names none or cannot be read.
    static std::string DataSheetPath(const std::string& path, const std::string& text);

    // The fields the loaded scene's logos and texts use that the row shown
    // has no column for, as "{name}, {role}"; empty when every field is
    // filled or the scene has no data.
    static std::string UnfilledFields();

    // The text files the loaded scene names that could not be read (each
    // told as a warning): the stage shows those blocks without their lines.
    static const std::vector<std::string>& UnreadTextFiles();

    // Reads path (or standard input for "-") and loads it.
    static bool LoadFile(const std::string& path, StageCamera& camera, std::string& error,
                         std::vector<std::string>* files = nullptr);

    // Reads path (or standard input for "-") whole, without loading it.
    static bool ReadFile(const std::string& path, std::string& text, std::string& error);

    // The stage size a scene's text asks for (720 by 576 without a
    // "stage"), before it is loaded: a render makes frames of that size
    // by default, and its context comes before the scene. The registry is
    // left as it was. Errors in the rest of the text are Load's to report.
    static bool StageSize(const std::string& path, const std::string& text, int& width, int& height,
                          std::string& error);
};
