/*
 * Turns typed file positions into 32-bit numbers and writes positions back as hexadecimal text:
 * one left-to-right pass reads spaces, sign, base prefix and digits, and a failure at any stage
 * gives an empty result, which the public entry point turns into the message.
 */
#include "core/model/OffsetParser.h"
#include <limits>

namespace vortigan {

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

std::optional<std::int32_t> parse(const QString& text) {
    int at = 0;
    // Only leading spaces are skipped; a tab or a trailing space reaches the digit loop and fails
    // there.
    while (at < text.size() && text[at] == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    int base = 10;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" fails on the minus.
    if (at < text.size() &&
        (text[at] == QLatin1Char('$') || text[at] == QLatin1Char('x') || text[at] == QLatin1Char('X'))) {
        base = 16;
        ++at;
    } else if (at + 1 < text.size() && text[at] == QLatin1Char('0') &&
               (text[at + 1] == QLatin1Char('x') || text[at + 1] == QLatin1Char('X'))) {
        base = 16;
        at += 2;
    }
    // Without this check a bare sign or prefix, or empty text, would pass as 0.
    if (at >= text.size())
        return std::nullopt;
    // The magnitude may reach 2^31 for a negative number only; stopping at the limit keeps value small.
    const std::int64_t limit = negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0)
            return std::nullopt;
        // The value is at most 2^31 here, so the product fits in 64 bits.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

std::optional<std::int32_t> parseOffset(const QString& text, QString* error) {
    const std::optional<std::int32_t> value = parse(text);
    // On success error keeps its old content.
    if (!value && error)
        *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
    return value;
}

QString hexOffset(std::int64_t position) {
    // Only the digits are upper-cased, so the prefix keeps its small x: -255 gives "-0xFF".
    return (position < 0 ? QStringLiteral("-0x") : QStringLiteral("0x")) +
           QString::number(position < 0 ? -position : position, 16).toUpper();
}

} // namespace vortigan
