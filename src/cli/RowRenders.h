#pragma once

#include "DataFields.h"

#include <functional>
#include <string>
#include <vector>

// velmora render SCENE --data SHEET -o 'out/{row:03}-{name}.mov': one
// render of the scene for each row of its sheet, each filled from its row,
// run as velmora render --row N processes side by side.
struct RowRenderRequest {
    // The velmora program the rows run as.
    std::string program;
    std::string scene;
    // The scene's text, handed to each row on its standard input when the
    // scene came from there ("-").
    std::string sceneText;
    // Absolute.
    std::string sheet;
    // Rows from 1, first to last inclusive; 0 and 0 for every row.
    std::size_t first = 0;
    std::size_t last = 0;
    std::string outputPattern;
    // The render options every row is given (frames, rate, size...).
    std::vector<std::string> rowOptions;
    int frames = 0;
    int jobs = 1;
    bool quiet = false;
    // Asked between reads: true stops every row (a stop signal).
    std::function<int()> stopSignal;
};

// The output name a row gets from pattern: {row}, {row:03} (its number,
// zero-padded to 3), {COLUMN} (the row's value, with characters a file name
// cannot hold made _), {{ and }}. Empty, with problem set, when the pattern
// names a column the sheet lacks.
std::string RowOutputName(const std::string& pattern, std::size_t row, const DataRow& values, std::string& problem);

// Renders every row asked for; prints a failed row's reason as it ends and
// a summary when all have. Returns the exit status: 0 every row made, 3
// some made with a warning, 1 a row failed, 2 bad usage (no such rows),
// 128 + the signal when stopped.
int RunRowRenders(const RowRenderRequest& request);
