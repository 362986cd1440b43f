#pragma once

#include "DataFields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of a sheet a scene is filled from: CSV (RFC 4180: quotes,
// commas and line breaks inside quoted fields), TSV, or JSON (an array of
// objects). The first CSV or TSV line names the columns; JSON rows name
// theirs in each object. Text is UTF-8, by the same rule as text files.
class DataSheet {
public:
    // The most rows a sheet may have, and the most bytes it may be.
    static constexpr std::size_t kMostRows = 100000;

    // The sheet at path, by its extension (.csv, .tsv or .txt with tabs,
    // .json); on failure error is "PATH: problem".
    static std::optional<DataSheet> Read(const std::string& path, std::string& error);
    // The same, from bytes already read; path names the sheet in errors
    // and picks its kind.
    static std::optional<DataSheet> Parse(const std::string& path, std::string_view bytes, std::string& error);

    const std::vector<std::string>& columns() const { return m_columns; }
    std::size_t rowCount() const { return m_rows.size(); }
    // Row index from 0; a column a row has no value for is empty.
    DataRow row(std::size_t index) const;
    // The value in row and column (indices from 0); empty where there is none.
    std::string_view value(std::size_t row, std::size_t column) const;

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};
