/*
 * Checks the import of foreign tables from start to finish. RecognizeForeignColumns gives each
 * column a role from its caption, its cell kind and, for index-numbered frequency columns, the
 * ratios of their values; ResolveForeignMapping applies overrides by caption or number, or a full
 * mapping, and refuses contradictions with a message; BuildForeignDocument turns table and mapping
 * into a document with the program's column names, scales and offsets. ForeignMapText and
 * ParseForeignMapText write and read roles such as S2:F3. The last test compares an export of
 * synthetic data with what the classic reader makes of the same recording.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/base/Errors.h"
#include "core/columns/DataColumn.h"
#include "core/columns/DataColumns.h"
#include "core/document/DocumentServices.h"
#include "core/document/GridData.h"
#include "import/classic/KavelFileReader.h"
#include "import/foreign/ForeignTable.h"
#include "import/synth/AcquisitionFileWriter.h"
#include "support/Expect.h"

namespace kelvix {
namespace {

// NaN marks a blank cell; Table pads short columns with it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TForeignColumn Col(const std::string& name, std::vector<double> values, TForeignCellKind kind = TForeignCellKind::Number)
{
    TForeignColumn column;
    column.Name = name;
    column.Kind = kind;
    column.Values = std::move(values);
    return column;
}

// RowCount is the length of the longest column, and shorter columns are padded with kNaN, so every
// column ends with RowCount values.
TForeignTable Table(std::vector<TForeignColumn> columns)
{
    TForeignTable table;
    for (const auto& c : columns) table.RowCount = std::max(table.RowCount, c.Values.size());
    for (auto& c : columns) c.Values.resize(table.RowCount, kNaN);
    table.Columns = std::move(columns);
    return table;
}

// A table whose columns hold one plain number each, named by the captions.
TForeignTable Captions(const std::vector<std::string>& captions, double value = 1.0)
{
    std::vector<TForeignColumn> columns;
    // Two rows holding the same value in each column.
    for (const auto& c : captions) columns.push_back(Col(c, {value, value}));
    return Table(columns);
}

std::vector<std::string> Texts(const std::vector<TForeignColumnMap>& mapping)
{
    std::vector<std::string> texts;
    for (const auto& m : mapping) texts.push_back(ForeignMapText(m));
    return texts;
}

const TDataColumn& Column(const TGridData& doc, const std::string& name)
{
    const std::int32_t i = doc.DataColumns().GetColumnIndex(name);
    // GetColumnIndex gives 0 for a missing name; throwing names the column instead of reading one
    // that is not there.
    if (i == 0) throw std::runtime_error("no column " + name);
    return *doc.DataColumns().GetColumnByIndex(i);
}

std::vector<std::string> Names(const TGridData& doc)
{
    std::vector<std::string> names;
    doc.DataColumns().GetColumnNames(names);
    return names;
}

// ---- recognition --------------------------------------------------------------------

TEST(ForeignColumnsTest, CaptionsOfCommonExportsGiveTheirRoles)
{
    struct TCase {
        std::string Caption;
        TForeignCellKind Kind;
        std::string Role;
    };
    // The role comes from caption and cell kind together: Time with a time-of-day kind is Time of
    // day, and f3 with it is Other; a frequency without a number, or a caption nothing matches, is
    // Other; text columns are skipped. A lone sensor marker still gives sensor 1, whose role text
    // carries no sensor prefix.
    const std::vector<TCase> cases{
        {"Time", TForeignCellKind::Number, "Time"},
        {"Relative_time", TForeignCellKind::Number, "Time"},
        {"t [s]", TForeignCellKind::Number, "Time"},
        {"Time (min)", TForeignCellKind::Number, "Time [min]"},
        {" TIME [hours] ", TForeignCellKind::Number, "Time [h]"},
        {"Time", TForeignCellKind::TimeOfDay, "Time of day"},
        {"Date", TForeignCellKind::Date, "Date"},
        {"Timestamp", TForeignCellKind::DateTime, "Date"},
        {"f3", TForeignCellKind::Number, "F3"},
        {"F3 [Hz]", TForeignCellKind::Number, "F3"},
        {"Frequency 3", TForeignCellKind::Number, "F3"},
        {"delta_f3", TForeignCellKind::Number, "F3"},
        {"3rd_freq", TForeignCellKind::Number, "F3"},
        {"fundamental_freq", TForeignCellKind::Number, "F1"},
        {"\xCE\x94" "f/n 5", TForeignCellKind::Number, "F5"},
        {"F3/3 (Hz)", TForeignCellKind::Number, "F3"},
        {"D3", TForeignCellKind::Number, "D3"},
        {"d3 [ppm]", TForeignCellKind::Number, "D3"},
        {"Dissipation 3", TForeignCellKind::Number, "D3"},
        {"delta_D3", TForeignCellKind::Number, "D3"},
        {"3rd_diss", TForeignCellKind::Number, "D3"},
        {"\xCE\x94" "D 5", TForeignCellKind::Number, "D5"},
        {"Temp", TForeignCellKind::Number, "Temperature"},
        {"Temperature", TForeignCellKind::Number, "Temperature"},
        {"T [\xC2\xB0" "C]", TForeignCellKind::Number, "Temperature"},
        {"Temp (C)", TForeignCellKind::Number, "Temperature"},
        {"F_3", TForeignCellKind::Number, "F3"},
        {"Frequency_1", TForeignCellKind::Number, "F1"},
        {"Ch2_f3", TForeignCellKind::Number, "F3"},  // one sensor: sensor 1
        {"f3", TForeignCellKind::TimeOfDay, "Other"},
        {"Pressure [bar]", TForeignCellKind::Number, "Other"},
        {"Frequency", TForeignCellKind::Number, "Other"},
        {"Note", TForeignCellKind::Text, "Skip"},
    };
    for (const TCase& c : cases) {
        // Each caption is tried alone in a one-column table, with the cell kind set after
        // building.
        TForeignTable table = Captions({c.Caption});
        table.Columns[0].Kind = c.Kind;
        EXPECT_EQ(Texts(RecognizeForeignColumns(table)), std::vector<std::string>{c.Role}) << c.Caption;
    }
}

TEST(ForeignColumnsTest, SensorMarkersNumberTheSensorsInOrder)
{
    struct TCase {
        std::vector<std::string> Captions;
        std::vector<std::string> Roles;
    };
    // Sensors are numbered by the numbers in their markers, in order: Sensor 2 becomes sensor 1
    // and Sensor 4 sensor 2, while ch0 and ch1 become 1 and 2. QCM2 and S2 carry the same number
    // and share sensor 1, and Xtal 3 is sensor 2.
    const std::vector<TCase> cases{
        {{"Time", "Ch1_f3", "Ch1_D3", "Ch2_f3", "Ch2_D3", "Temp"}, {"Time", "F3", "D3", "S2:F3", "S2:D3", "Temperature"}},
        {{"Time", "f3 (Sensor 2)", "d3 (Sensor 2)", "f3 (Sensor 4)"}, {"Time", "F3", "D3", "S2:F3"}},
        {{"ch0 time", "ch0 f1", "ch1 time", "channel 1 f1"}, {"Time", "F1", "S2:Time", "S2:F1"}},
        {{"QCM2 f5", "Xtal 3 f5", "S2 D5", "time"}, {"F5", "S2:F5", "D5", "Time"}},
        // the program's own column names come back as they were
        {{"Time_1", "F_1:3", "D_1:3", "F_2:3"}, {"Time", "F3", "D3", "S2:F3"}},
    };
    // The failure message shows the second caption of the case.
    for (const TCase& c : cases) EXPECT_EQ(Texts(RecognizeForeignColumns(Captions(c.Captions))), c.Roles) << c.Captions[1];
}

TEST(ForeignColumnsTest, IndexNumberedColumnsTakeTheirOvertoneFromTheFrequencyRatio)
{
    // Absolute values: the smallest first value is the fundamental; a blank
    // first row lets the first value that is there stand in.
    const TForeignTable absolute = Table({Col("Time", {0, 1}), Col("Frequency_0", {kNaN, 24.751E6}), Col("Frequency_1", {4.95E6, 4.951E6}),
                                          Col("Frequency_2", {14.85E6, 14.84E6}), Col("Dissipation_0", {1E-6, 1E-6}),
                                          Col("Dissipation_1", {1E-6, 1E-6})});
    // Frequency_1 has the smallest first value, 4.95E6, and is F1; Frequency_2 gives 14.85 / 4.95
    // = 3, and Frequency_0, blank in row 1, uses 24.751E6, about 5 times. Each Dissipation_n takes
    // the overtone of Frequency_n: D5 and D1.
    EXPECT_EQ(Texts(RecognizeForeignColumns(absolute)), (std::vector<std::string>{"Time", "F5", "F1", "F3", "D5", "D1"}));

    // Shifts carry no ratio: 1, 3, 5, ... in index order.
    const TForeignTable shifts = Table({Col("Frequency_1", {0, -5}), Col("Frequency_2", {0, -5}), Col("Dissipation_2", {0, 1}), Col("Time", {0, 1})});
    // First values of 0 give no ratio, so Frequency_1 and Frequency_2 take 1 and 3 by index and
    // Dissipation_2 follows Frequency_2 as D3; the Time column need not come first.
    EXPECT_EQ(Texts(RecognizeForeignColumns(shifts)), (std::vector<std::string>{"F1", "F3", "D3", "Time"}));

    // "F0, F1, F2" are indices too (0 and even numbers are no overtones).
    const TForeignTable zeroBased = Table({Col("F0", {4.95E6}), Col("F1", {14.85E6}), Col("F2", {24.75E6})});
    // 4.95E6, 14.85E6 and 24.75E6 stand in the ratio 1 : 3 : 5.
    EXPECT_EQ(Texts(RecognizeForeignColumns(zeroBased)), (std::vector<std::string>{"F1", "F3", "F5"}));

    // 9.9E6 is twice the lowest, an even multiple, so recognition throws with both captions named.
    const TForeignTable even = Table({Col("Frequency_0", {4.95E6}), Col("Frequency_1", {9.9E6})});
    EXPECT_THROW_TEXT(RecognizeForeignColumns(even), Exception,
                      "The overtones of the frequency columns \"Frequency_0\", \"Frequency_1\" cannot be told from their values "
                      "(each must be an odd multiple of the lowest)");
}

TEST(ForeignColumnsTest, DuplicateTimesStayPlainAndAnExplicitTimeWinsOverDates)
{
    TForeignTable table = Table({Col("Date", {0}, TForeignCellKind::Date), Col("Time", {0}, TForeignCellKind::TimeOfDay),
                                 Col("Relative time [s]", {0}), Col("Elapsed time", {0}), Col("Temp", {20}), Col("Temperature", {20})});
    // The explicit relative time wins over the Date and Time-of-day pair, which are skipped even
    // though they come first; a second time or temperature column falls back to Other.
    EXPECT_EQ(Texts(RecognizeForeignColumns(table)), (std::vector<std::string>{"Skip", "Skip", "Time", "Other", "Temperature", "Other"}));
}

// ---- map texts and the resolved mapping ----------------------------------------------

TEST(ForeignColumnsTest, MapTextsReadBackAsWritten)
{
    // Every map written by ForeignMapText must parse back to an equal map, including time factors
    // of 60, 3600 and 2.5 and second fields above 1.
    const std::vector<TForeignColumnMap> maps{
        {TForeignRole::Other, 1, 0, 1.0},         {TForeignRole::Skip, 1, 0, 1.0},        {TForeignRole::Time, 1, 0, 1.0},
        {TForeignRole::Time, 1, 0, 60.0},         {TForeignRole::Time, 3, 0, 3600.0},     {TForeignRole::Time, 1, 0, 2.5},
        {TForeignRole::Date, 2, 0, 1.0},          {TForeignRole::TimeOfDay, 1, 0, 1.0},   {TForeignRole::Frequency, 1, 3, 1.0},
        {TForeignRole::Dissipation, 1, 11, 1.0},  {TForeignRole::Frequency, 2, 3, 1.0},   {TForeignRole::Temperature, 1, 0, 1.0},
        {TForeignRole::Temperature, 2, 0, 1.0},
    };
    for (const TForeignColumnMap& map : maps) {
        // read starts from 7 in every field, so a field the parser leaves unset shows up as a
        // mismatch.
        TForeignColumnMap read{TForeignRole::Skip, 7, 7, 7.0};
        EXPECT_TRUE(ParseForeignMapText(ForeignMapText(map), read)) << ForeignMapText(map);
        EXPECT_EQ(read, map) << ForeignMapText(map);
    }
    struct TCase {
        std::string Text;
        std::string Canonical;  // "" = not a role
    };
    // Typed texts ignore case and spaces and come back in canonical form; F4 (even), a sensor
    // numbered 0, a sensor on Other, an unknown time unit, F3x and the empty text are not roles.
    const std::vector<TCase> typed{
        {"f3", "F3"},         {"d 5", "D5"},          {"time [h]", "Time [h]"}, {"t [s]", "Time"},  {" s2 : f3 ", "S2:F3"},
        {"TEMP", "Temperature"}, {"Time (min)", "Time [min]"}, {"F3x", ""},    {"F4", ""},             {"S0:F3", ""},
        {"S2:Other", ""},     {"Time [parsecs]", ""}, {"", ""},
    };
    for (const TCase& c : typed) {
        TForeignColumnMap map;
        EXPECT_EQ(ParseForeignMapText(c.Text, map), !c.Canonical.empty()) << c.Text;
        if (!c.Canonical.empty()) {
            EXPECT_EQ(ForeignMapText(map), c.Canonical) << c.Text;
        }
    }
}

TEST(ForeignColumnsTest, ContradictionsAndUnreadableOverridesAreRefusedWithClearTexts)
{
    struct TCase {
        std::string What;
        TForeignTable Table;
        std::vector<std::pair<std::string, std::string>> Overrides;
        std::string Message;
    };
    // Time, f3 [Hz] and D3 read as Time, F3 and D3 when nothing overrides them.
    const TForeignTable plain = Captions({"Time", "f3 [Hz]", "D3"});
    // Overrides name a column by caption or by its number counted from 1, so 4 is out of range in
    // a three-column table and 1 is the Time column; each refusal's message is compared in full.
    const std::vector<TCase> cases{
        {"two F3", Captions({"Time", "f3", "F3 [Hz]"}), {}, "The columns \"f3\" and \"F3 [Hz]\" are both F3"},
        {"two F3 of sensor 2", Captions({"Time", "ch1 f3", "ch2 f3", "Ch2 Frequency 3"}), {}, "The columns \"ch2 f3\" and \"Ch2 Frequency 3\" are both S2:F3"},
        {"override makes two", plain, {{"D3", "F3"}}, "The columns \"f3 [Hz]\" and \"D3\" are both F3"},
        {"unknown column", plain, {{"F5", "F5"}}, "The file has no column \"F5\""},
        {"column number out of range", plain, {{"4", "F5"}}, "The file has no column \"4\""},
        {"unreadable role", plain, {{"f3 [Hz]", "F3x"}}, "\"F3x\" is not a column role (use Time, F3, D3, S2:F3, Temperature, Other or Skip)"},
        {"no time", Captions({"f3", "D3"}), {}, "The file has no time column (map one as Time, or a Date and a Time of day)"},
        {"time skipped", plain, {{"1", "Skip"}}, "The file has no time column (map one as Time, or a Date and a Time of day)"},
        {"no numbers", Table({Col("Note", {kNaN, kNaN}, TForeignCellKind::Text), Col("Time", {kNaN, kNaN})}), {}, "The file holds no numbers to import"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TForeignImportOptions options;
        options.MapOverrides = c.Overrides;
        EXPECT_THROW_TEXT(ResolveForeignMapping(c.Table, options), Exception, c.Message);
    }

    // Overrides by caption (any case) or by number; a full mapping stands as given.
    TForeignImportOptions options;
    // Number 2 is f3 [Hz], now skipped, and TIME matches the caption Time regardless of case.
    options.MapOverrides = {{"D3", "S2:D3"}, {"2", "Skip"}, {"TIME", "Time [min]"}};
    EXPECT_EQ(Texts(ResolveForeignMapping(plain, options)), (std::vector<std::string>{"Time [min]", "Skip", "S2:D3"}));
    options = {};
    // A full Mapping takes the place of recognition; entries list only the leading fields, and
    // {Dissipation, 1, 5} reads back as D5.
    options.Mapping = {{TForeignRole::Time}, {TForeignRole::Other}, {TForeignRole::Dissipation, 1, 5}};
    EXPECT_EQ(Texts(ResolveForeignMapping(plain, options)), (std::vector<std::string>{"Time", "Other", "D5"}));
}

// ---- the document ---------------------------------------------------------------------

struct TExpectedColumn {
    std::string Name;
    std::string ModelingID;
    std::int32_t ModelType;
    std::int32_t Xtal;
    std::string Units;
    double Scale;
    double Offset;
    std::vector<double> Shown;  // stored values, rows 1..n (NaN = empty)
};

// Compares the document's column names with the expected ones in order first, then each column's
// fields and stored values; the offset may differ by 1E-9 relative with a floor of 1E-9 absolute,
// and values by 1E-6.
void ExpectColumns(const TGridData& doc, const std::vector<TExpectedColumn>& expected)
{
    std::vector<std::string> names;
    for (const auto& e : expected) names.push_back(e.Name);
    ASSERT_EQ(Names(doc), names);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Name);
        const TDataColumn& c = Column(doc, e.Name);
        EXPECT_EQ(c.ModelingID(), e.ModelingID);
        EXPECT_EQ(c.ModelType(), e.ModelType);
        EXPECT_EQ(c.Xtal(), e.Xtal);
        EXPECT_EQ(c.Units(), e.Units);
        EXPECT_DOUBLE_EQ(c.Scale(), e.Scale);
        EXPECT_NEAR(c.Offset(), e.Offset, 1E-9 * std::max(1.0, std::fabs(e.Offset)));
        // Row counts must match before values are indexed.
        ASSERT_EQ(static_cast<std::size_t>(c.RowCount()), e.Shown.size());
        for (std::size_t r = 0; r < e.Shown.size(); ++r) {
            // NaN in Shown means the row must hold no value.
            if (std::isnan(e.Shown[r])) {
                EXPECT_FALSE(c.GetHasValue(static_cast<std::int32_t>(r + 1))) << "row " << r + 1;
            } else {
                EXPECT_NEAR(c.GetValueAsDouble(static_cast<std::int32_t>(r + 1)), e.Shown[r], 1E-6) << "row " << r + 1;
            }
        }
    }
}

TEST(ForeignColumnsTest, AbsoluteValuesShowAsShiftsFromTheFirstRowAndShiftsAsTheyAre)
{
    // One measurement as four layouts would hold it: Δf3 = -30, -60 Hz
    // (shown -10, -20 per overtone), D3 rising by 0.5 and 1 (1E-6).
    struct TCase {
        std::string What;
        TForeignColumn F, D;
        double OffsetF, OffsetD;
        // Defaults shared by most cases: f3 falls by 30 and 60 Hz, stored divided by 3 as -10 and
        // -20, and D3 rises by 0.5E-6 and 1E-6, stored as 0.5 and 1 with scale 1E-6.
        std::vector<double> ShownF = {0, -10, -20}, ShownD = {0, 0.5, 1};
    };
    // Absolute columns take their first present row as offset: (14.85E6 - 30) - 14.85E6 = -30,
    // stored as -30 / 3 = -10, and the MHz column is scaled to Hz first. Shift columns keep offset
    // 0: delta_f3 is divided by 3, while the per-overtone captions and the program's own export
    // are stored as given. D shifts in ppm and in plain units both give 0.5 and 1.
    const std::vector<TCase> cases{
        {"absolute", Col("f3 [Hz]", {14.85E6, 14.85E6 - 30, 14.85E6 - 60}), Col("D3", {12E-6, 12.5E-6, 13E-6}), 14.85E6, 12E-6},
        {"absolute in MHz, first row blank", Col("f3 [MHz]", {kNaN, 14.85, 14.85 - 30E-6}), Col("D3", {kNaN, 12E-6, 12.5E-6}), 14.85E6, 12E-6,
         {kNaN, 0, -10}, {kNaN, 0, 0.5}},
        {"shifts", Col("delta_f3", {0, -30, -60}), Col("delta_D3 [ppm]", {0, 0.5, 1}), 0, 0},
        {"shifts per overtone", Col("\xCE\x94" "f/n 3", {0, -10, -20}), Col("\xCE\x94" "D 3", {0, 0.5, 1}), 0, 0},
        {"the program's own export", Col("F_1:3", {0, -10, -20}), Col("D_1:3", {0, 0.005, 0.01}), 0, 0, {0, -10, -20}, {0, 0.005, 0.01}},
        {"shifts in plain units", Col("\xCE\x94" "f/n 3", {0, -10, -20}), Col("\xCE\x94" "D 3", {0, 0.5E-6, 1E-6}), 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TForeignTable table = Table({Col("Time (min)", {0, 0.5, 1}), c.F, c.D});
        TGridData doc;
        // Default options: the mapping comes from recognition alone.
        BuildForeignDocument(doc, table, ResolveForeignMapping(table, {}));
        // Every layout must give the same three columns: minutes become seconds (0.5 min = 30 s),
        // F3 gets scale 3 and units Hz, D3 scale 1E-6 and units u.
        ExpectColumns(doc, {{"Time_1", "Time", 1, 1, "s", 1, 0, {0, 30, 60}},
                            {"F_1:3", "F3", 1, 1, "Hz", 3, c.OffsetF, c.ShownF},
                            {"D_1:3", "D3", 1, 1, "u", 1E-6, c.OffsetD, c.ShownD}});
    }
}

TEST(ForeignColumnsTest, DocumentHasTheProgramsColumnSchemeWithOtherColumnsAfter)
{
    // Date and time of day in separate columns, past midnight; a note; a
    // caption that is taken; a temperature; two overtones in reverse order.
    const TForeignTable table = Table({
        Col("Date", {86400.0 * 20000, 86400.0 * 20000, 86400.0 * 20001}, TForeignCellKind::Date),
        Col("Clock", {86399.0, 86399.5, 1.0}, TForeignCellKind::TimeOfDay),
        Col("Note", {kNaN, kNaN, kNaN}, TForeignCellKind::Text),
        Col("f5", {1, 2, kNaN}),
        Col("f3", {3, 4, 5}),
        Col("Tact", {20, 21, 22}),
        Col("Pump", {1, 0, 1}),
        Col("pump", {7, 8, 9}),
        Col("", {5, 6, 7}),
    });
    const std::vector<TForeignColumnMap> mapping = RecognizeForeignColumns(table);
    // Note is text and skipped, Tact is read as a temperature, and columns with no role are Other.
    EXPECT_EQ(Texts(mapping), (std::vector<std::string>{"Date", "Time of day", "Skip", "F5", "F3", "Temperature", "Other", "Other", "Other"}));
    TGridData doc;
    // Date plus clock gives a time axis starting at the first row: the second row is 0.5 s later,
    // and the third, on the next date at 1 s past midnight, is 2 s after the first.
    BuildForeignDocument(doc, table, mapping);
    // F3 comes before F5 though the table lists f5 first, and both are divided by their overtone
    // (4 / 3, and 1 / 5 = 0.2). The temperature becomes Tact with modeling id ActTemp and Xtal
    // 255; Other columns keep their captions, the clashing pump becomes pump (2), and the empty
    // caption's generated name is read from the document rather than fixed here.
    ExpectColumns(doc, {{"Time_1", "Time", 1, 1, "s", 1, 0, {0, 0.5, 2}},
                        {"F_1:3", "F3", 1, 1, "Hz", 3, 0, {1, 4.0 / 3, 5.0 / 3}},
                        {"F_1:5", "F5", 1, 1, "Hz", 5, 0, {0.2, 0.4, kNaN}},
                        {"Tact", "ActTemp", 1, 255, "Celsius", 1, 0, {20, 21, 22}},
                        {"Pump", "", 0, 0, "", 1, 0, {1, 0, 1}},
                        {"pump (2)", "", 0, 0, "", 1, 0, {7, 8, 9}},
                        {Names(doc).back(), "", 0, 0, "", 1, 0, {5, 6, 7}}});
    // Temperature and other columns do not count as a sensor.
    EXPECT_EQ(doc.GetXtalCount(), 1);
}

TEST(ForeignColumnsTest, TwoChannelsGiveTwoSensorsEachWithItsOwnTime)
{
    // One time column serves both channels.
    const TForeignTable table = Table({Col("Time", {0, 1}), Col("Ch1 f3", {-3, -6}), Col("Ch2 f3", {-9, -12}), Col("Ch2 D3", {1, 2}), Col("Temp", {20, 21})});
    TGridData doc;
    BuildForeignDocument(doc, table, ResolveForeignMapping(table, {}));
    // Sensor 2 gets its own Time_2 with the same times, and its F3 stores -9 / 3 = -3; Tact stays
    // last.
    ExpectColumns(doc, {{"Time_1", "Time", 1, 1, "s", 1, 0, {0, 1}},
                        {"F_1:3", "F3", 1, 1, "Hz", 3, 0, {-1, -2}},
                        {"Time_2", "Time", 1, 2, "s", 1, 0, {0, 1}},
                        {"F_2:3", "F3", 1, 2, "Hz", 3, 0, {-3, -4}},
                        {"D_2:3", "D3", 1, 2, "u", 1E-6, 0, {1, 2}},
                        {"Tact", "ActTemp", 1, 255, "Celsius", 1, 0, {20, 21}}});
    EXPECT_EQ(doc.GetXtalCount(), 2);
    // Keeping only sensor 2 drops sensor 1's columns but keeps Tact.
    doc.RemoveOtherXtals(2);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"Time_2", "F_2:3", "D_2:3", "Tact"}));

    // A time of sensor 1 with every measurement mapped to sensor 2 makes no
    // sensor of its own: one sensor, numbered 1.
    TForeignImportOptions options;
    // Moving Ch1 f3 to sensor 2 as F1 leaves sensor 1 with only the time, so sensor 2 is
    // renumbered 1 and takes Time_1; its columns come out as F_1:1, then F_1:3.
    options.MapOverrides = {{"Ch1 f3", "S2:F1"}};
    const TForeignTable second = Table({Col("Time [min.]", {0, 1}), Col("Ch1 f3", {-3, -6}), Col("Ch2 f3", {-9, -12})});
    TGridData one;
    BuildForeignDocument(one, second, ResolveForeignMapping(second, options));
    EXPECT_EQ(Names(one), (std::vector<std::string>{"Time_1", "F_1:1", "F_1:3"}));
    // Time [min.] is read as minutes: row 2, at 1 minute, is stored as 60.
    EXPECT_EQ(Column(one, "Time_1").GetValueAsDouble(2), 60);
    EXPECT_EQ(one.GetXtalCount(), 1);
}

// The same measurement read from the acquisition program's file and from an
// export of its absolute values shows the same numbers.
TEST(ForeignColumnsTest, ExportShowsWhatTheClassicReaderShowsForTheSameMeasurement)
{
    // Preferences are reset so the load below starts from their defaults whatever ran before.
    DocumentPreferences() = TDocumentPreferences{};
    synth::TSynthOptions o;
    o.Overtones = {1, 3, 5};
    o.Rows = 8;
    const synth::TSynthRecording rec = synth::MakeRecording(o);
    // The process id keeps parallel runs from sharing the temporary file, which is removed once
    // loaded.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("kelvix-foreign-" + std::to_string(::getpid()) + ".ksd");
    synth::WriteKsdBinary(rec, file.string(), synth::TKsdWriteOptions{});
    TGridData classic;
    ASSERT_TRUE(LoadOvoKavelFile(classic, file.string()));
    std::filesystem::remove(file);

    std::vector<TForeignColumn> columns;
    const synth::TSynthHarmonic& first = rec.Sensors[0].Harmonics[0];
    TForeignColumn time = Col("Relative_time", {});
    // The export is built from the synthetic data itself: times relative to the recording's start,
    // absolute frequencies, and dissipations multiplied by 1E-6.
    for (double t : first.Times) time.Values.push_back((t - rec.StartTime) * 86400.0);
    columns.push_back(time);
    for (const synth::TSynthHarmonic& h : rec.Sensors[0].Harmonics) {
        // Columns are named by harmonic index, so recognition must find each overtone from the
        // frequency ratios.
        TForeignColumn f = Col("Frequency_" + std::to_string(h.HarmonicIndex), h.Frequencies);
        TForeignColumn d = Col("Dissipation_" + std::to_string(h.HarmonicIndex), {});
        for (double v : h.Dissipations) d.Values.push_back(v * 1E-6);
        columns.push_back(f);
        columns.push_back(d);
    }
    const TForeignTable table = Table(columns);
    TGridData imported;
    BuildForeignDocument(imported, table, ResolveForeignMapping(table, {}));

    for (const char* name : {"F_1:1", "D_1:1", "F_1:3", "D_1:3", "F_1:5", "D_1:5"}) {
        SCOPED_TRACE(name);
        const TDataColumn& a = Column(classic, name);
        const TDataColumn& b = Column(imported, name);
        EXPECT_EQ(b.ModelingID(), a.ModelingID());
        EXPECT_EQ(b.Units(), a.Units());
        EXPECT_DOUBLE_EQ(b.Scale(), a.Scale());
        // Offsets may differ by one part in a million of the classic offset, stored values by 1E-6
        // and times by 1E-3.
        EXPECT_NEAR(b.Offset(), a.Offset(), 1E-6 * std::fabs(a.Offset()));
        ASSERT_EQ(b.RowCount(), a.RowCount());
        for (std::int32_t r = 1; r <= a.RowCount(); ++r) EXPECT_NEAR(b.GetValueAsDouble(r), a.GetValueAsDouble(r), 1E-6) << r;
    }
    const TDataColumn& t = Column(classic, "Time_1");
    for (std::int32_t r = 1; r <= t.RowCount(); ++r) EXPECT_NEAR(Column(imported, "Time_1").GetValueAsDouble(r), t.GetValueAsDouble(r), 1E-3);
}

}  // namespace
}  // namespace kelvix
