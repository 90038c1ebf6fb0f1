#include "ParentConsole.h"

void writeToParentConsole() {
    // Standard output and error are the terminal's, or wherever they were sent.
}
