#pragma once
#include <array>

namespace vortigan {

// The car's rotation as a loop of 24 frames: sprites 0 to 12 going round one way, then 11 back down to 1
// drawn mirrored, which shows the other half of the turn.
class RotationAnimation {
  public:
    struct Frame {
        int sprite;
        bool mirrored;
    };
    static constexpr std::array<int, 24> frameSprites = {0,  1,  2,  3, 4, 5, 6, 7, 8, 9, 10, 11,
                                                         12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,  1};
    static constexpr int lastUnmirroredStep = 12;

    int step() const { return step_; }
    Frame currentFrame() const { return {frameSprites[step_], step_ > lastUnmirroredStep}; }
    // On to the next frame, after the last one back to the first.
    void advance() { step_ = step_ + 1 < int(frameSprites.size()) ? step_ + 1 : 0; }

  private:
    int step_ = 0;
};

// The speed control runs from 0 (slowest) to maxAnimationSpeed; a frame lasts maxAnimationSpeed - speed + 1
// milliseconds, so 1 ms at full speed and 201 ms at the slowest.
constexpr int maxAnimationSpeed = 200;
// The speed the window starts at: a frame every 51 ms.
constexpr int startAnimationSpeed = 150;
constexpr int frameIntervalMs(int speed) {
    return maxAnimationSpeed - speed + 1;
}

} // namespace vortigan
