// CSV cells that a spreadsheet program would run as formulas: written with a
// leading quote, read back without exactly that quote.
#include "common/csv.h"

#include <gtest/gtest.h>

namespace trellan {
namespace {

TEST(CsvTest, FormulaCellsAreWrittenAsTextAndReadBackAsTheyWere)
{
    struct Case {
        std::string cell;
        std::string written; // the field in a record
    };
    const std::vector<Case> cases = {
        {"=x", "'=x"},
        {"+1", "'+1"},
        {"-a", "'-a"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=1+2,3", "\"'=1+2,3\""},
        {"\tTab", "'\tTab"},
        {"\rCR", "\"'\rCR\""},
        {"'=x", "''=x"},
        {"''-y", "'''-y"},
        {"'plain", "'plain"},
        {"''", "''"},
        {"'", "'"},
        {"-2+3", "'-2+3"},
        {"- 1", "'- 1"},
        {"-1", "-1"},
        {"-0.5", "-0.5"},
        {"-", "'-"},
        {"a=b", "a=b"},
        {"10.77.1.21", "10.77.1.21"},
        {"2026-12-15T09:41:07+01:00", "2026-12-15T09:41:07+01:00"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(csv_field(c.cell), c.written);
        const std::string record = csv_record({c.cell, c.cell});
        EXPECT_EQ(record, c.written + "," + c.written + "\r\n");
        const CsvTable table = parse_csv("x,y\r\n" + record);
        ASSERT_EQ(table.rows.size(), 2u);
        EXPECT_EQ(table.rows[1].fields, (std::vector<std::string>{c.cell, c.cell}));
    }
}

// What a spreadsheet program wrote takes off only the quote in front of a
// formula's first character.
TEST(CsvTest, ReadingTakesOffOnlyTheGuardingQuote)
{
    const CsvTable table = parse_csv("'=a;'plain;''=b;\"'-c\";'@;'1\n", ';');
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].fields,
              (std::vector<std::string>{"=a", "'plain", "'=b", "-c", "@", "'1"}));
}

} // namespace
} // namespace trellan
