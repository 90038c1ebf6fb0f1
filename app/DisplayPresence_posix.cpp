/*
 * Outside Apple systems, only the variables and the caller's flag are looked at and no connection
 * is tried; a variable set to an empty string counts as unset.
 */
#include "DisplayPresence.h"
#include <cstdlib>

QString missingDisplay(bool platformChosen) {
    auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
#ifdef __APPLE__
    return QString(); // the window server is always there
#else
    if (platformChosen || isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                          "set)");
#endif
}
