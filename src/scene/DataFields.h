#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of a scene's data sheet: each column's value by the column's name.
using DataRow = std::map<std::string, std::string>;

// The row the stage shows, when the scene has a data sheet. Without one,
// braces in texts are drawn as they are.
extern std::optional<DataRow> g_dataRow;

// text with each {name} replaced by row's value of column name; {{ and }}
// stand for a brace. A field whose column the row lacks stays as it is
// written, {name}, and its name is added to missing (once).
std::string FillFields(std::string_view text, const DataRow& row, std::vector<std::string>* missing = nullptr);

// text filled from g_dataRow, or text as it is when there is no row.
std::string FillFromShownRow(std::string_view text);
