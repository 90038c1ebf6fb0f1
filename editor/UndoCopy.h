#pragma once
#include <QByteArray>
#include <cstdint>

namespace vortigan {

// The one level of undo: the bytes the last change that was written replaced in the ROM (a car block, or
// the 32 bytes a palette went over), the bytes that change wrote in their place, and the position of both.
// Undo writes the old bytes back there, whatever car or offset is current by then, but only while the ROM
// still holds what the change wrote: anything else there was written since by someone else.
struct UndoCopy {
    QByteArray bytes;
    QByteArray written;
    std::int64_t position = 0;
};

} // namespace vortigan
