#pragma once
#include <QString>

// The file layer's messages that both systems share, in the words a user can act on. Which case applies is
// the system's to tell (RegularFile_posix.cpp, RegularFile_win.cpp); how it is said is the same everywhere.

namespace vortigan {

// "NAME: no such file", or, where the last name of path is one the system keeps for a device (Windows:
// CON, NUL, PRN, AUX, COM1 to COM9, LPT1 to LPT9, with any extension, in any folder), that it is one.
QString missingFileMessage(const QString& path);

// The name of shownName is one the system keeps for a device: no file can have it.
QString reservedDeviceNameMessage(const QString& shownName);

// shownName is marked read-only, so it is not replaced.
QString readOnlyFileMessage(const QString& shownName);

// shownName cannot be written because the folder it goes into is not there: its drive (Windows: "Q:"),
// when that is what is missing, else the nearest folder on its way that is missing.
QString missingFolderMessage(const QString& shownName, const QString& path);

} // namespace vortigan
