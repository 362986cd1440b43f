#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One row of a scene's data sheet: each column's value by the column's name.
using DataRow = std::map<std::string, std::string>;

// The row the stage shows, when the scene has a data sheet. Without one,
// braces in texts are drawn as they are.
extern std::optional<DataRow> g_dataRow;

// Where g_dataRow comes from: the sheet's path and the row's index in it,
// from 0.
struct DataSource {
    std::string sheet;
    std::size_t index = 0;
};
extern std::optional<DataSource> g_dataSource;

// Where in a filled text the fields with no column stand: [first, end)
// byte offsets.
using FieldSpans = std::vector<std::pair<std::size_t, std::size_t>>;

// text with each {name} replaced by row's value of column name; {{ and }}
// stand for a brace. A field whose column the row lacks stays as it is
// written, {name}, its name is added to missing (once) and its place in
// the result to unfilled.
std::string FillFields(std::string_view text, const DataRow& row, std::vector<std::string>* missing = nullptr,
                       FieldSpans* unfilled = nullptr);

// text filled from g_dataRow, or text as it is when there is no row.
std::string FillFromShownRow(std::string_view text, FieldSpans* unfilled = nullptr);
