#pragma once
#include <QByteArray>
#include <cstdint>

namespace vortigan {

// The one level of undo: the bytes the last change that was written replaced in the ROM (a car block, or
// the 32 bytes a palette went over), and the position they were read from. Undo writes them back there,
// whatever car or offset is current by then.
struct UndoCopy {
    QByteArray bytes;
    std::int64_t position = 0;
};

} // namespace vortigan
