#pragma once
#include <QString>

// Whether the window has a display to open on. Without one, Qt's platform plugin would end the program with
// its own words ("could not connect to display", and that reinstalling might help) and an abort: the
// program says instead what is missing and what to use, before it makes the application object.
// Empty when there is one (or the user chose a platform: -platform, QT_QPA_PLATFORM); otherwise what is
// missing, in words for the user.
QString missingDisplay(bool platformChosen);
