/*
 * Reads a data sheet into a list of column names and rows of values. JSON sheets are read with
 * Qt's parser. CSV and TSV sheets go through libcsv, whose callbacks collect fields into Records;
 * the first record becomes the header and the rest become rows. Both kinds are capped at kMostRows
 * rows. Each failure sets error to "PATH: problem" and returns no sheet.
 */
#include "DataSheet.h"

#include "FileExtension.h"
#include "TextEncoding.h"
#include "WholeFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csv.h>

#include <algorithm>
#include <memory>

namespace {

// Collects libcsv's fields into records.
struct Records {
    // Finished records, the header line among them.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> current;
    // Set once a record arrives after the cap; later records are dropped, and Parse reports the
    // overflow after parsing.
    bool tooMany = false;

    // libcsv's per-field callback. A null data pointer is taken as an empty field.
    static void field(void* data, std::size_t size, void* self)
    {
        auto* records = static_cast<Records*>(self);
        records->current.emplace_back(data ? static_cast<const char*>(data) : "", data ? size : 0);
    }
    // libcsv's end-of-record callback; the record's fields move into rows.
    static void end(int, void* self)
    {
        auto* records = static_cast<Records*>(self);
        // The header counts as a record, so up to kMostRows + 1 records are kept: the header plus
        // kMostRows data rows.
        if (records->rows.size() > DataSheet::kMostRows) {
            records->tooMany = true;
            records->current.clear();
            return;
        }
        records->rows.push_back(std::move(records->current));
        records->current.clear();
    }
};

// Owns the libcsv parser and frees it only if csv_init succeeded, so every early return in Parse
// still releases it.
struct CsvParser {
    csv_parser parser{};
    bool ready = false;
    ~CsvParser()
    {
        if (ready)
            csv_free(&parser);
    }
};

}

std::optional<DataSheet> DataSheet::Read(const std::string& path, std::string& error)
{
    // The file's size is capped at kDataSheetLimit; the same limit is passed to reason so the
    // message can name it.
    WholeFile read = ReadWholeFile(path, kDataSheetLimit);
    if (!read.ok()) {
        error = path + ": " + read.reason(kDataSheetLimit, "a data sheet");
        return std::nullopt;
    }
    return Parse(path, read.bytes, error);
}

std::optional<DataSheet> DataSheet::Parse(const std::string& path, std::string_view bytes, std::string& error)
{
    // A byte order mark is no part of the first column's name.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // AsUtf8 turns the bytes into the text both parsers read.
    const std::string text = AsUtf8(bytes);
    const std::string extension = LowerExtension(path);
    DataSheet sheet;
    if (extension == "json") {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
        if (document.isNull()) {
            error = path + ": not valid JSON at byte " + std::to_string(parseError.offset) + ": "
                + parseError.errorString().toStdString();
            return std::nullopt;
        }
        if (!document.isArray()) {
            error = path + ": expected a JSON array of objects, one a row";
            return std::nullopt;
        }
        // Each array element is one row, and its keys name columns.
        const QJsonArray rows = document.array();
        if (static_cast<std::size_t>(rows.size()) > kMostRows) {
            error = path + ": more than the " + std::to_string(kMostRows) + " rows allowed";
            return std::nullopt;
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!rows[i].isObject()) {
                error = path + ": [" + std::to_string(i) + "]: expected an object";
                return std::nullopt;
            }
            const QJsonObject object = rows[i].toObject();
            // Columns are added in the order their keys are first met, so a row starts sized to
            // the columns known so far. Earlier rows stay shorter, and row() and value() treat
            // their missing cells as empty.
            std::vector<std::string> values(sheet.m_columns.size());
            for (auto it = object.begin(); it != object.end(); ++it) {
                const std::string name = it.key().toStdString();
                std::string value;
                // Numbers are written with up to 15 significant digits, so 3 gives "3" and 0.1
                // gives "0.1". A null leaves the value empty but still names its column.
                if (it->isString())
                    value = it->toString().toStdString();
                else if (it->isDouble())
                    value = QString::number(it->toDouble(), 'g', 15).toStdString();
                else if (it->isBool())
                    value = it->toBool() ? "true" : "false";
                else if (!it->isNull()) {
                    error = path + ": [" + std::to_string(i) + "]." + name + ": expected text, a number or true/false";
                    return std::nullopt;
                }
                auto column = std::find(sheet.m_columns.begin(), sheet.m_columns.end(), name);
                if (column == sheet.m_columns.end()) {
                    sheet.m_columns.push_back(name);
                    values.emplace_back();
                    column = sheet.m_columns.end() - 1;
                }
                values[static_cast<std::size_t>(column - sheet.m_columns.begin())] = std::move(value);
            }
            sheet.m_rows.push_back(std::move(values));
        }
        return sheet;
    }

    // .tsv and .tab always use tabs and .csv never does. Any other extension uses tabs only if the
    // first line holds a tab.
    const bool tabs = extension == "tsv" || extension == "tab"
        || (extension != "csv" && text.substr(0, text.find('\n')).find('\t') != std::string::npos);
    CsvParser csv;
    // The strict flags make stray quotes an error, including at the end of the input.
    if (csv_init(&csv.parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
        error = path + ": out of memory";
        return std::nullopt;
    }
    csv.ready = true;
    if (tabs)
        csv_set_delim(&csv.parser, '\t');
    Records records;
    // csv_parse returns the number of bytes it consumed, so a short count means a parse error.
    // csv_fini then flushes a last record that has no line end.
    if (csv_parse(&csv.parser, text.data(), text.size(), Records::field, Records::end, &records) != text.size()
        || csv_fini(&csv.parser, Records::field, Records::end, &records) != 0) {
        error = path + ": " + csv_strerror(csv_error(&csv.parser))
            + " (a quote inside a quoted field is written twice: \"\")";
        return std::nullopt;
    }
    if (records.tooMany) {
        error = path + ": more than the " + std::to_string(kMostRows) + " rows allowed";
        return std::nullopt;
    }
    if (records.rows.empty()) {
        error = path + ": no header line naming the columns";
        return std::nullopt;
    }
    // A sheet with a header and no data lines is still accepted with zero rows.
    sheet.m_columns = std::move(records.rows.front());
    // Each name is compared only with the names before it, so the message names the second
    // occurrence.
    for (std::size_t i = 0; i < sheet.m_columns.size(); ++i) {
        const std::string& name = sheet.m_columns[i];
        if (std::find(sheet.m_columns.begin(), sheet.m_columns.begin() + static_cast<std::ptrdiff_t>(i), name)
            != sheet.m_columns.begin() + static_cast<std::ptrdiff_t>(i)) {
            error = path + ": the column \"" + name + "\" is named twice";
            return std::nullopt;
        }
    }
    // Everything after the header becomes a row. Records may be shorter or longer than the header.
    sheet.m_rows.assign(std::make_move_iterator(records.rows.begin() + 1), std::make_move_iterator(records.rows.end()));
    return sheet;
}

DataRow DataSheet::row(std::size_t index) const
{
    DataRow row;
    // at() throws std::out_of_range for an index past the last row.
    const std::vector<std::string>& values = m_rows.at(index);
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        row[m_columns[i]] = i < values.size() ? values[i] : std::string();
    return row;
}

std::string_view DataSheet::value(std::size_t row, std::size_t column) const
{
    // Unlike row(), an index out of range gives an empty view rather than an exception.
    if (row >= m_rows.size() || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}
