#pragma once

struct EditorState;

// Brings up the application, creates the main window over state and runs until the window is closed.
int WinMain(EditorState& state, int& argc, char** argv);
