/*
 * Holds the block from before a change apart from undoBlock, so the earlier undo copy stays whole
 * until the adopting call replaces it.
 */
#include "app/EditorState.h"

bool EditorState::keepBlockBeforeChange(std::int64_t position) {
    if (!carBlockRead || carBlockPosition != position)
        return false;
    blockBeforeChange = carBlock;
    blockBeforeChangePosition = carBlockPosition;
    return true;
}

void EditorState::adoptBlockBeforeChangeAsUndo() {
    undoBlock = blockBeforeChange;
    undoPosition = blockBeforeChangePosition;
    undoAvailable = true;
}
