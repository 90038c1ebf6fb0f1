#pragma once
#include <QtGlobal>
#include <cstring>

namespace vortigan {

// The first position from from where a and b differ, or end. Long unchanged stretches are the usual case
// (a ROM with one sprite edited), so they are compared in chunks rather than byte by byte.
inline qsizetype firstDifference(const uchar* a, const uchar* b, qsizetype from, qsizetype end) {
    constexpr qsizetype chunk = 256;
    while (end - from >= chunk && std::memcmp(a + from, b + from, chunk) == 0)
        from += chunk;
    while (from < end && a[from] == b[from])
        ++from;
    return from;
}

} // namespace vortigan
