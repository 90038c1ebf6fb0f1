#pragma once

namespace vortigan {

// The window's fixed layout was drawn for the classic Windows metrics: 13-pixel check and radio indicators,
// group captions on the frame line. Qt's own "Windows" style (part of Qt on every platform) draws them so,
// and is the program's style unless the user chooses another.

// Whether the user chose a widget style: "-style name", "-style=name" (or with "--") on the command line, or
// QT_STYLE_OVERRIDE. Call it before QApplication takes the Qt options out of argv.
bool widgetStyleRequested(int argc, const char* const* argv);

// Makes the "Windows" style, and its palette, the application's. Call it after QApplication exists.
void useWindowsStyle();

} // namespace vortigan
