/*
 * Replaces {name} fields in a text with the values of one DataRow and can report which fields
 * found no column. FillFromShownRow does the same with g_dataRow, the row kept in the globals
 * here, and returns the text unchanged while no row is set.
 */
#include "DataFields.h"

#include <algorithm>

std::optional<DataRow> g_dataRow;
std::optional<DataSource> g_dataSource;

std::string FillFields(std::string_view text, const DataRow& row, std::vector<std::string>* missing,
                       FieldSpans* unfilled)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled brace stands for one brace: "a{{b}}" gives "a{b}". A lone "}" falls through to
        // the next test, finds no field and is copied as it is.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t close = c == '{' ? text.find('}', i + 1) : std::string_view::npos;
        // A brace that opens no field (none closes it, another opens first,
        // or it closes at once) is drawn as it is.
        if (close == std::string_view::npos || close == i + 1
            || text.substr(i + 1, close - i - 1).find('{') != std::string_view::npos) {
            out += c;
            continue;
        }
        const std::string name(text.substr(i + 1, close - i - 1));
        if (const auto value = row.find(name); value != row.end()) {
            out += value->second;
        } else {
            if (unfilled)
                unfilled->emplace_back(out.size(), out.size() + close - i + 1);
            out.append(text.substr(i, close - i + 1));
            if (missing && std::find(missing->begin(), missing->end(), name) == missing->end())
                missing->push_back(name);
        }
        i = close;
    }
    return out;
}

std::string FillFromShownRow(std::string_view text, FieldSpans* unfilled)
{
    return g_dataRow ? FillFields(text, *g_dataRow, nullptr, unfilled) : std::string(text);
}
