#pragma once
#include "core/CarBlock.h"
#include <cstdint>

namespace vortigan {

// The one level of undo: a car block as it was in the ROM before the last change that was written, and the
// position it was read from. Undo writes it back there, whatever car or offset is current by then.
struct UndoCopy {
    CarBlock block{};
    std::int64_t position = 0;
};

} // namespace vortigan
