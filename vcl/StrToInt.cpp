/*
 * Parses a number in one pass from left to right: blanks, sign, base prefix, then digits gathered
 * in 64 bits and checked against the 32-bit range. Each failure leaves through the same
 * EConvertError, which quotes the whole text.
 */
#include "vcl/StrToInt.h"
#include "vcl/Exception.h"
#include <limits>

namespace {
// The value of digit c in base 10 or 16, or -1.
int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

std::int32_t StrToInt(const QString& text) {
    const auto invalid = [&] {
        return EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    int at = 0;
    while (at < text.size() && text[at] == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    int base = 10;
    if (at < text.size() && text[at] == QLatin1Char('$')) {
        base = 16;
        ++at;
    } else if (at < text.size() && (text[at] == QLatin1Char('x') || text[at] == QLatin1Char('X'))) {
        base = 16;
        ++at;
    } else if (at + 1 < text.size() && text[at] == QLatin1Char('0') &&
               (text[at + 1] == QLatin1Char('x') || text[at + 1] == QLatin1Char('X'))) {
        base = 16;
        at += 2;
    }
    // Nothing is left for digits: empty text, blanks alone, or a bare "-", "$" or "0x".
    if (at >= text.size())
        throw invalid();
    // The limit is for the magnitude, as the sign is applied last: 2147483648 for a negative
    // number, otherwise 2147483647. So "$FFFFFFFF" is refused, not read as -1.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0)
            throw invalid();
        // Checking after each digit keeps value within the limit before the next step, so this
        // cannot overflow 64 bits.
        value = value * base + digit;
        if (value > limit)
            throw invalid();
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

QString IntToStr(std::int64_t value) {
    return QString::number(value);
}
