#pragma once
#include <QString>

namespace vortigan {

// What a file named as the ROM looks like before it is opened, for the front ends to say what is wrong with
// a mistyped name or a file of another kind. Opening stays possible for anything that is a regular file: a
// ROM without the console's header (a dump of another layout, a home-made image) still has car blocks.
struct RomFileCheck {
    enum class Verdict {
        MegaDriveRom, // "SEGA" in the header at 0x100
        NotMegaDrive, // a readable file without that: a warning, the commands still work on it
        Missing,      // no such file
        Unusable,     // a folder, a device, or a file that cannot be read
    };
    Verdict verdict = Verdict::MegaDriveRom;
    QString problem; // what is wrong, naming the file; empty for a Mega Drive ROM

    bool canOpen() const { return verdict == Verdict::MegaDriveRom || verdict == Verdict::NotMegaDrive; }
};

RomFileCheck checkRomFile(const QString& path);

} // namespace vortigan
