// Where the editor's operations may write: an output that is the ROM itself, under any name, is refused
// before anything is read or written.
#include "EditorFixture.h"
#include <QFile>
#include <functional>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace vortigan;
using Status = Outcome::Status;

namespace {

using OutputSafety = EditorTest;

// Tries five saving operations on three names of one file, the ROM's own path, a symbolic link and
// a hard link, and expects a refusal from each of the 15 pairs.
TEST_F(OutputSafety, OutputThatIsTheRomIsRefusedUnderAnyName) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need a privilege; another spelling of a name is tested in WindowsFiles");
#else
    const QString link = folder.path(QStringLiteral("link.png"));
    ASSERT_EQ(::symlink(QFile::encodeName(rom).constData(), QFile::encodeName(link).constData()), 0);
    // A hard link is a second directory entry for the same file, with no target to resolve, so
    // comparing resolved paths would not reveal it as the ROM.
    const QString hardLink = folder.path(QStringLiteral("hard.gpl"));
    ASSERT_EQ(::link(QFile::encodeName(rom).constData(), QFile::encodeName(hardLink).constData()), 0);
    const struct {
        const char* operation;
        std::function<Outcome(CarEditor&, const QString&)> run;
    } operations[] = {
        {"exportBlock", [](CarEditor& e, const QString& p) { return e.exportBlock(p); }},
        {"saveSprite", [](CarEditor& e, const QString& p) { return e.saveSprite(p); }},
        {"saveSpriteSheet", [](CarEditor& e, const QString& p) { return e.saveSpriteSheet(p); }},
        {"savePalette", [](CarEditor& e, const QString& p) { return e.savePalette(p); }},
        {"saveAnimation", [](CarEditor& e, const QString& p) { return e.saveAnimation(p, {}); }},
    };
    for (const auto& operation : operations) {
        for (const QString& output : {rom, link, hardLink}) {
            SCOPED_TRACE(std::string(operation.operation) + " " + output.toStdString());
            const Outcome outcome = operation.run(editor, output);
            EXPECT_TRUE(hasStatus(outcome, Status::Refused));
            // The reason must quote the output as it was passed in, not the path a link leads to.
            EXPECT_EQ(outcome.reason,
                      output + " is the same file as the ROM " + rom + "; nothing was written");
            // Compared after every attempt, so the trace names the operation and output that
            // changed the ROM.
            EXPECT_EQ(romBytes(), original);
        }
    }
    // The exact list also catches a temporary file left behind by a refused save.
    EXPECT_EQ(filesInFolder(), (QStringList{"game.bin", "hard.gpl", "link.png"}));
#endif
}

} // namespace
