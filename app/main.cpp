#include "app/EditorState.h"
#include "app/WinMain.h"
#include <memory>

int main(int argc, char* argv[]) {
    // The editor state is made before the window and goes after it.
    auto state = std::make_unique<EditorState>();
    return WinMain(*state, argc, argv);
}
