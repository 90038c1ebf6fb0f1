#include "DisplayPresence.h"

QString missingDisplay(bool) {
    return QString(); // a Windows program always has its desktop
}
