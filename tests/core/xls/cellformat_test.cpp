/*
 * Checks the cell-display helpers against tables of cases. Numbers are shown as a spreadsheet's
 * General format shows them. Serial day numbers become year/month/day text in either date system.
 * Format codes are classed as date or not, builtin format ids are checked over 0 to 199, and error
 * codes and RK-packed numbers are decoded. Each parameterised suite feeds one struct per case to a
 * single assertion.
 */
#include "core/xls/cellformat.h"

#include <gtest/gtest.h>

using namespace corvelle::xls;

namespace {

struct NumberCase {
    double value;
    const char* text;
};

class GeneralNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GeneralNumber, ShowsAsASpreadsheetDoes)
{
    EXPECT_EQ(generalNumberText(GetParam().value), QString::fromLatin1(GetParam().text));
}

// General shows at most 15 significant digits: 0.1 + 0.2 rounds to 0.3 and 1234567890123456 to
// 1.23456789012346E+15, while 123456789012345 has exactly 15 and stays whole; -0 shows as 0.
INSTANTIATE_TEST_SUITE_P(Values, GeneralNumber,
                         ::testing::Values(NumberCase{3, "3"}, NumberCase{2.5, "2.5"},
                                           NumberCase{3.14159265358979, "3.14159265358979"},
                                           NumberCase{-1, "-1"}, NumberCase{1e20, "1E+20"},
                                           NumberCase{0.1 + 0.2, "0.3"}, NumberCase{1e-5, "1E-05"},
                                           NumberCase{123456789012345.0, "123456789012345"},
                                           NumberCase{1234567890123456.0, "1.23456789012346E+15"},
                                           NumberCase{-0.0, "0"}, NumberCase{0.5, "0.5"},
                                           NumberCase{37347, "37347"}));

struct DateCase {
    double serial;
    bool mode1904;
    const char* text;
};

class SerialDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(SerialDate, ShowsYearMonthDay)
{
    EXPECT_EQ(serialDateText(GetParam().serial, GetParam().mode1904),
              QString::fromLatin1(GetParam().text));
}

// Serial 37347 in the 1900 system and 35885 in the 1904 system, 1462 days apart, both give
// 2002/04/01; the time fraction .75 is dropped, serial 60 is 1900/02/29, and -1 or 1e12 give empty
// text.
INSTANTIATE_TEST_SUITE_P(Values, SerialDate,
                         ::testing::Values(DateCase{37347, false, "2002/04/01"},
                                           DateCase{37347.75, false, "2002/04/01"},
                                           DateCase{35885, true, "2002/04/01"},
                                           DateCase{37716, false, "2003/04/05"},
                                           DateCase{1, false, "1900/01/01"},
                                           DateCase{59, false, "1900/02/28"},
                                           DateCase{60, false, "1900/02/29"},
                                           DateCase{61, false, "1900/03/01"},
                                           DateCase{0, true, "1904/01/01"},
                                           DateCase{-1, false, ""}, DateCase{1e12, false, ""}));

struct FormatCase {
    const char* code;
    bool isDate;
};

class FormatString : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatString, DateTokensOutsideQuotesAndBrackets)
{
    EXPECT_EQ(isDateFormatString(QString::fromUtf8(GetParam().code)), GetParam().isDate)
        << GetParam().code;
}

// Only date and time letters outside quoted text and brackets count: "days", [Red] and the escaped
// \m stay numbers, while [h] and the [$-411] prefix still leave a date.
INSTANTIATE_TEST_SUITE_P(
    Codes, FormatString,
    ::testing::Values(FormatCase{"yyyy/mm/dd", true}, FormatCase{"YYYY/MM/DD", true},
                      FormatCase{"m/d/yy", true}, FormatCase{"h:mm", true},
                      FormatCase{"[$-411]ggge\"年\"m\"月\"d\"日\"", true},
                      FormatCase{"[h]:mm:ss", true}, FormatCase{"General", false},
                      FormatCase{"G/標準", false}, FormatCase{"0.00", false},
                      FormatCase{"\"days\" 0", false}, FormatCase{"[Red]0.00", false},
                      FormatCase{"#,##0_);[Red](#,##0)", false}, FormatCase{"@", false},
                      FormatCase{"0\\m", false}, FormatCase{"0.00E+00", false}));

TEST(BuiltinFormats, DateIdsAreExactlyTheDateRanges)
{
    // Every id from 0 to 199 is checked, so an id added to or dropped from the date ranges fails
    // here.
    for (int id = 0; id < 200; ++id) {
        const bool expected = (id >= 14 && id <= 22) || (id >= 27 && id <= 36)
            || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
        EXPECT_EQ(isBuiltinDateFormat(id), expected) << id;
    }
}

TEST(CellValues, ErrorCodesAndRkNumbers)
{
    // An unknown code such as 0x99 gives empty text.
    const std::pair<std::uint8_t, const char*> errors[] = {
        {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
        {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x99, ""}};
    for (const auto& [code, text] : errors)
        EXPECT_EQ(errorText(code), QString::fromLatin1(text)) << int(code);

    // The low two bits are flags: 2 marks a signed 30-bit integer in the high bits and 1 a value
    // divided by 100, so (314 << 2) | 3 is 3.14 and -7 shifts back with its sign.
    EXPECT_EQ(rkValue((5u << 2) | 2u), 5.0);
    EXPECT_EQ(rkValue((std::uint32_t(-7) << 2) | 2u), -7.0);
    EXPECT_DOUBLE_EQ(rkValue((314u << 2) | 3u), 3.14);
    EXPECT_EQ(rkValue(0x3FF00000u), 1.0); // the high 30 bits of the double 1.0
    // The same high bits with the divide flag set: 1.0 / 100 = 0.01.
    EXPECT_EQ(rkValue(0x3FF00001u), 0.01);
}

} // namespace
