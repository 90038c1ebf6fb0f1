// File positions as users type them: decimal or hexadecimal, signed, within 32 bits.
#include "core/model/OffsetParser.h"
#include <QStringList>
#include <climits>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace vortigan;

namespace {

TEST(ParseOffset, AcceptsDecimalAndHexadecimalWithSignsAndLeadingSpaces) {
    // The sign stands before the prefix, and the limit applies to the signed result: 0x80000000 is
    // 2147483648, too large for a positive 32-bit value, yet "-$80000000" is accepted as INT_MIN.
    // $BF500 is 11 * 65536 + 15 * 4096 + 5 * 256 = 783616.
    const std::vector<std::pair<QString, std::int32_t>> good = {
        {"783616", 783616},
        {"$BF500", 783616},
        {"$bf500", 783616},
        {"xBF500", 783616},
        {"XBF500", 783616},
        {"0xBF500", 783616},
        {"0XbF500", 783616},
        {"  42", 42},
        {"-5", -5},
        {"+7", 7},
        {"-$10", -16},
        {" -0x10", -16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"-$80000000", INT_MIN},
        {"007", 7},
        {"0", 0},
        {"-0", 0},
    };
    for (const auto& [text, value] : good) {
        SCOPED_TRACE(text.toStdString());
        QString error;
        EXPECT_EQ(parseOffset(text, &error), value);
        // The error pointer is optional, and leaving it out must not change the value.
        EXPECT_EQ(parseOffset(text), value);
    }
}

TEST(ParseOffset, RejectsEverythingElseWithTheInvalidIntegerMessage) {
    // Hexadecimal out of range is refused and not wrapped: "$80000000" does not become INT_MIN.
    // Spaces may lead, but a tab may not, nor may a space follow the sign or the digits.
    const QStringList bad = {"abc",
                             "",
                             " ",
                             "12 ",
                             "1.5",
                             "$",
                             "0x",
                             "x",
                             "--1",
                             "- 1",
                             "2147483648",
                             "-2147483649",
                             "$80000000",
                             "$100000000",
                             "12abc",
                             "$G1",
                             "1e3",
                             "0x-5",
                             "\t5",
                             "99999999999999999999",
                             QString::fromUtf8("\u0663")}; // an Arabic-Indic three
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        QString error;
        EXPECT_EQ(parseOffset(text, &error), std::nullopt);
        // The message quotes the text untrimmed: "12 " keeps its trailing space inside the quotes.
        EXPECT_EQ(error, QStringLiteral("'%1' is not a valid integer value").arg(text));
        EXPECT_EQ(parseOffset(text), std::nullopt);
    }
}

} // namespace
