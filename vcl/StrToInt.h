#pragma once
#include <QString>
#include <cstdint>

// Converts text to a signed 32-bit number: leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x" or "0x" (either case). Anything else, or a value beyond 32 bits, raises
// EConvertError "'text' is not a valid integer value".
std::int32_t StrToInt(const QString& text);

// A number as "%i" formats it.
QString IntToStr(std::int64_t value);
