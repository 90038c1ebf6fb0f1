#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace vortigan {

// An integer as users type a file position: optional spaces, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x" or "0x" (either case). Only values that fit a signed 32-bit integer are
// numbers. Anything else gives nothing, and error receives "'<text>' is not a valid integer value".
std::optional<std::int32_t> parseOffset(const QString& text, QString* error = nullptr);

// A file position as parseOffset takes it back and as users read it: "0x" and upper-case hexadecimal digits,
// "0xBF500".
QString hexOffset(std::int64_t position);

} // namespace vortigan
