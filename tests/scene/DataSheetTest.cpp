/*
 * Tests for filling "{column}" fields in scene text from one row of a data sheet, and for reading
 * sheets from CSV, TSV and JSON. FillFields is checked on its own, and DataSheet::Parse and Read
 * are checked on well-formed and broken input. The SceneData fixture then loads scenes through
 * SceneFile::Load against sheets written to a temporary folder. Those scene tests read the shared
 * logo and text lists, so each load begins with stage::ResetScene. The last test calls
 * ShownSheet::Follow in sequence, because a rewritten sheet is taken up only on the second call
 * after it changes.
 */
#include "DataFields.h"
#include "DataSheet.h"
#include "Logo.h"
#include "SceneFile.h"
#include "SceneRegistry.h"
#include "ShownSheet.h"
#include "StageFrame.h"
#include "TextBlock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(DataFields, FieldsTakeTheRowsValuesAndBracesStandForThemselves)
{
    // The third value is right-to-left text, so filling must copy its multi-byte UTF-8 bytes
    // unchanged.
    const DataRow row{{"name", "Ada Lovelace"}, {"role", "Analyst"}, {"city", "\u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD"}};
    // Each case gives the template, the text FillFields should return and the field names it
    // should report as having no column.
    struct Case {
        std::string text;
        std::string filled;
        std::vector<std::string> missing;
    };
    // A field with no column that appears twice is reported once. "{}" names nothing and is not
    // reported, while "{ open and close }" is reported with its spaces kept. An unclosed brace
    // stays as text, and in "{a{name}}" only the inner field fills while the outer braces stay
    // literal.
    const std::vector<Case> cases = {
        {"{name}, {role}", "Ada Lovelace, Analyst", {}},
        {"from {city}", "from \u05D9\u05E8\u05D5\u05E9\u05DC\u05D9\u05DD", {}},
        {"{{name}} is {name}", "{name} is Ada Lovelace", {}},
        {"a }} b {{", "a } b {", {}},
        {"{score} and {score} for {name}", "{score} and {score} for Ada Lovelace", {"score"}},
        {"{} and { open and close }", "{} and { open and close }", {" open and close "}},
        {"unclosed {name", "unclosed {name", {}},
        {"{a{name}}", "{aAda Lovelace}", {}},
        {"no fields", "no fields", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The missing list is fresh for each case, so the comparison sees only that case's names.
        std::vector<std::string> missing;
        EXPECT_EQ(FillFields(c.text, row, &missing), c.filled);
        EXPECT_EQ(missing, c.missing);
    }
    // Where the fields with no column stand in the result, for the window
    // to mark them.
    FieldSpans unfilled;
    // Spans are asked for with a null name list, so reporting names and reporting spans work apart
    // from each other.
    EXPECT_EQ(FillFields("{score}: {name} {team}", row, nullptr, &unfilled), "{score}: Ada Lovelace {team}");
    // Spans are half-open byte offsets into the filled result. "{score}" runs from 0 to 7; then ":
    // " (2 bytes), the 12-byte name and a space bring the start of "{team}" to 22, and its six
    // bytes end at 28.
    EXPECT_EQ(unfilled, (FieldSpans{{0, 7}, {22, 28}}));
}

// Thin wrapper so the tests below pass a file name, whose text begins each error, alongside the
// bytes.
std::optional<DataSheet> parse(const std::string& name, const std::string& bytes, std::string& error)
{
    return DataSheet::Parse(name, bytes, error);
}

// Quotes, commas and line breaks inside quoted fields, a byte order mark,
// UTF-8 and a right-to-left name, as spreadsheets export them.
TEST(DataSheet, SheetsReadAsSpreadsheetsWriteThem)
{
    // The byte order mark before the header is dropped, since the first column still reads as
    // "name".
    const std::string csv = "\xEF\xBB\xBFname,role,note\r\n"
                            "\"Lovelace, Ada\",Analyst,\"said \"\"hello\"\"\"\r\n"
                            "\u05D3\u05D5\u05D3,Host,\"two\nlines\"\r\n"
                            "Short row\r\n";
    std::string error;
    const auto sheet = parse("guests.csv", csv, error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->columns(), (std::vector<std::string>{"name", "role", "note"}));
    // Three rows, not four: the quoted line break in the second row's note joins two physical
    // lines into one record.
    ASSERT_EQ(sheet->rowCount(), 3u);
    EXPECT_EQ(sheet->row(0), (DataRow{{"name", "Lovelace, Ada"}, {"role", "Analyst"}, {"note", "said \"hello\""}}));
    EXPECT_EQ(sheet->row(1).at("name"), "\u05D3\u05D5\u05D3");
    EXPECT_EQ(sheet->row(1).at("note"), "two\nlines");
    // A row with fewer cells than the header is padded with empty values for the columns it lacks.
    EXPECT_EQ(sheet->row(2), (DataRow{{"name", "Short row"}, {"role", ""}, {"note", ""}}));

    // The tab-separated sheet splits only on tabs, so the comma in "Rovers, FC" stays inside the
    // field.
    const auto tsv = parse("scores.tsv", "team\tpoints\nRovers, FC\t12\n", error);
    ASSERT_TRUE(tsv) << error;
    EXPECT_EQ(tsv->row(0), (DataRow{{"team", "Rovers, FC"}, {"points", "12"}}));

    const auto json = parse("feed.json", R"([{"name": "Ada", "score": 3}, {"name": "Grace", "live": true, "x": null}])", error);
    ASSERT_TRUE(json) << error;
    // Columns are the union of all objects' keys in first-seen order, so "live" and "x" from the
    // second object follow the first object's keys.
    EXPECT_EQ(json->columns(), (std::vector<std::string>{"name", "score", "live", "x"}));
    // A key an object lacks reads as empty, and so does null; numbers and true/false become their
    // text.
    EXPECT_EQ(json->row(0), (DataRow{{"name", "Ada"}, {"score", "3"}, {"live", ""}, {"x", ""}}));
    EXPECT_EQ(json->row(1).at("live"), "true");
}

TEST(DataSheet, BrokenSheetsAreNamedWithTheirProblem)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // Errors start with the sheet's name and, for JSON, a path to the offending value such as
    // "[0].name". Only prefixes are compared, so the open-quote and invalid-JSON messages may
    // carry more detail, such as a byte offset.
    const std::vector<Case> cases = {
        {"a.csv", "name\n\"open quote\n", "a.csv: "},
        {"a.csv", "", "a.csv: no header line naming the columns"},
        {"a.csv", "name,name\nx,y\n", "a.csv: the column \"name\" is named twice"},
        {"a.json", "{\"name\": \"x\"}", "a.json: expected a JSON array of objects, one a row"},
        {"a.json", "[1]", "a.json: [0]: expected an object"},
        {"a.json", "[{\"name\": [1]}]", "a.json: [0].name: expected text, a number or true/false"},
        {"a.json", "[{", "a.json: not valid JSON at byte "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::string error;
        EXPECT_FALSE(parse(c.name, c.bytes, error));
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
    std::string error;
    // A path that cannot be opened fails too, and its path starts the message.
    EXPECT_FALSE(DataSheet::Read("/no/such/sheet.csv", error));
    EXPECT_EQ(error.substr(0, 20), "/no/such/sheet.csv: ");
}

// Each test gets a fresh temporary folder holding a two-row sheet and a text file whose lines use
// fields and a doubled-brace escape.
class SceneData : public ::testing::Test {
protected:
    void SetUp() override
    {
        stage::ResetScene();
        std::ofstream(m_dir.filePath("guests.csv").toStdString()) << "name,role\nAda,Analyst\nGrace,Admiral\n";
        // "{{guest}}" checks that escaped braces in a text file come out as single braces after
        // filling.
        std::ofstream(m_dir.filePath("strap.txt").toStdString()) << "{name}\n{role} ({{guest}})\n";
    }
    void TearDown() override { stage::ResetScene(); }

    // Resets the registry first so that several loads in one test do not stack logos and texts.
    // The scene is given the path s.json inside the folder so its relative file names resolve
    // there, and the camera it sets is dropped.
    bool load(const std::string& scene, std::string& error, const DataChoice* choice = nullptr)
    {
        stage::ResetScene();
        StageCamera camera;
        return SceneFile::Load(m_dir.filePath("s.json").toStdString(), scene, camera, error, nullptr, choice);
    }

    QTemporaryDir m_dir;
};

// A scene's data fills its logos' texts, its texts' lines and its text
// files' lines from the row it names (the first without one); the lines
// as written are kept for saving.
TEST_F(SceneData, TheRowFillsLogosLinesAndTextFiles)
{
    const std::string scene = R"({"data": {"file": "guests.csv", "row": 2},
        "logos": [{"text": "{name}!"}],
        "texts": [{"lines": ["Hello {name}"]}, {"file": "strap.txt"}]})";
    std::string error;
    ASSERT_TRUE(load(scene, error)) << error;
    // The logo's stored text is run through FillFromShownRow to get what is shown. Row 2 gives the
    // second data row, since rows count from 1.
    EXPECT_EQ(FillFromShownRow(g_logoList.at(0)->getText()), "Grace!");
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Hello Grace"});
    // sourceLines keeps the template, so saving writes the fields rather than the filled values.
    EXPECT_EQ(g_textList.at(0)->sourceLines, std::vector<std::string>{"Hello {name}"});
    EXPECT_EQ(g_textList.at(1)->lines, (std::vector<std::string>{"Grace", "Admiral ({guest})"}));
    // An empty result means every field in the scene found a column.
    EXPECT_EQ(SceneFile::UnfilledFields(), "");

    // The command line's sheet and row go over the scene's.
    std::ofstream(m_dir.filePath("other.json").toStdString()) << R"([{"name": "Linus", "role": "Editor"}])";
    // Row 1 of the one-object JSON sheet; this choice replaces both the scene's file and its row
    // 2.
    DataChoice choice{m_dir.filePath("other.json").toStdString(), 1};
    ASSERT_TRUE(load(scene, error, &choice)) << error;
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Hello Linus"});
}

TEST_F(SceneData, RowsAndFieldsTheSheetCannotFillAreNamed)
{
    std::string error;
    // A bare file name is the short form of data, and the row then defaults to the first.
    ASSERT_TRUE(load(R"({"data": "guests.csv", "texts": [{"lines": ["{name} of {team}"]}]})", error)) << error;
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Ada of {team}"});
    EXPECT_EQ(SceneFile::UnfilledFields(), "{team}");

    struct Case {
        std::string scene;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"data": {"file": "guests.csv", "row": 3}})", "data.row: out of range (1 to 2 in "},
        {R"({"data": {"file": "guests.csv", "row": 0}})", "data.row: out of range (1 to 100000)"},
        {R"({"data": {"file": "absent.csv"}})", "data: "},
        {R"({"data": {"sheet": "guests.csv"}})", "data.sheet: unknown key"},
        {R"({"data": 3})", "data: expected a sheet's file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        EXPECT_FALSE(load(c.scene, error));
        // Every message starts with the scene's path and then the key path.
        const std::string start = m_dir.filePath("s.json").toStdString() + ": " + c.error;
        EXPECT_EQ(error.substr(0, start.size()), start);
    }
    // Without data, braces are text like any other.
    ASSERT_TRUE(load(R"({"texts": [{"lines": ["{name} {{x}}"]}]})", error)) << error;
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"{name} {{x}}"});
}

// A sheet another program rewrites is read again once it has held still
// for a frame; a version that cannot be read or lacks the row shown keeps
// the row on the stage until a good one comes.
TEST_F(SceneData, ASheetChangedOnDiskIsShownOnceItHoldsStill)
{
    const std::string sheet = m_dir.filePath("guests.csv").toStdString();
    const auto rewrite = [&](const std::string& bytes) {
        // Beside and renamed over, as a careful writer does; the size
        // differs from the last version's, so the change is seen.
        std::ofstream(sheet + ".new") << bytes;
        ASSERT_EQ(std::rename((sheet + ".new").c_str(), sheet.c_str()), 0);
    };
    std::string error;
    ASSERT_TRUE(load(R"({"data": {"file": "guests.csv", "row": 2}, "texts": [{"lines": ["{name}: {role}"]}]})", error))
        << error;
    // Nothing has changed since the load, so Follow reports no update.
    EXPECT_FALSE(ShownSheet::Follow());
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Grace: Admiral"});

    rewrite("name,role\nAda,Analyst\nGrace,Rear Admiral\n");
    EXPECT_FALSE(ShownSheet::Follow()) << "not yet held still";
    // The second call finds the file unchanged since the first and takes up the new version,
    // returning true once it is shown.
    EXPECT_TRUE(ShownSheet::Follow());
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Grace: Rear Admiral"});

    // The first bad version lacks row 2 and the second has an unclosed quote. Both are rejected on
    // each call, and the shown line keeps the last good values.
    for (const std::string bad : {"name,role\nAda,Analyst\n", "name,role\nAda,Analyst\n\"Grace,Admiral\n"}) {
        SCOPED_TRACE(bad);
        rewrite(bad);
        EXPECT_FALSE(ShownSheet::Follow());
        EXPECT_FALSE(ShownSheet::Follow());
        EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Grace: Rear Admiral"});
    }
    rewrite("name,role\nAda,Analyst\nGrace Hopper,Admiral\n");
    // The first call only notices the change, so its result is not checked; the second shows the
    // good version.
    ShownSheet::Follow();
    EXPECT_TRUE(ShownSheet::Follow());
    EXPECT_EQ(g_textList.at(0)->lines, std::vector<std::string>{"Grace Hopper: Admiral"});
}

}
