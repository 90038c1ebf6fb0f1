/*
 * Detects a widget style chosen through the environment or argv, and installs Qt's Windows style
 * on request.
 */
#include "gui/WindowStyle.h"
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <cstring>

namespace vortigan {

bool widgetStyleRequested(int argc, const char* const* argv) {
    if (!qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Skips one dash, so --style=name is compared as -style=name.
        if (std::strncmp(argument, "--", 2) == 0)
            ++argument;
        // The seven characters compared include the equals sign, so -stylesheet does not match.
        if (std::strcmp(argument, "-style") == 0 || std::strncmp(argument, "-style=", 7) == 0)
            return true;
    }
    return false;
}

void useWindowsStyle() {
    // create returns null for a style it cannot make; the current style then stays.
    if (QStyle* windows = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(windows); // the application takes it, and its standard palette
}

} // namespace vortigan
