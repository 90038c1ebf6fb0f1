// Writes without end through the editor's own operations, so that a test can kill it at any moment: imports
// two block files into the first car's block by turns (the first one first), exports the block, saves it as
// a sheet, and imports two sheets by turns into the second and third cars as one batch (the first one first).
// One byte goes to standard output when it starts and after every finished operation, so that the test
// knows how far it got. An operation that fails ends it with status 2 and the reason on standard error.
//
//   kill_writer <rom> <first car offset> <first block file> <second block file> <export target> <sheet>
//               <first batch sheet> <second batch sheet>
#include "editor/CarEditor.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace vortigan;

namespace {

// Tells the test one more step is done; a test that has gone away ends the program too.
void report(char step) {
    if (std::fputc(step, stdout) == EOF || std::fflush(stdout) != 0)
        std::_Exit(1);
}

void check(const Outcome& outcome, const char* operation) {
    if (outcome.isDone())
        return;
    std::fprintf(stderr, "kill_writer: %s: %s\n", operation, qPrintable(outcome.reason));
    std::_Exit(2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 9) {
        std::fprintf(stderr, "usage: kill_writer rom offset block-a block-b export sheet batch-a batch-b\n");
        return 2;
    }
    CarEditor editor;
    check(editor.openRom(arguments[1]), "open the ROM");
    check(editor.changeOffset(arguments[2]), "change the offset");
    // Sixteen distinct colours, so that what a sheet writes does not depend on the indices the block held.
    editor.choosePalette(PalettePreset::Custom);
    report('R');
    // Bounded, so that a writer nobody kills still ends.
    for (int round = 0; round < 100000; ++round) {
        check(editor.importBlock(arguments[round % 2 == 0 ? 3 : 4]), "import");
        report('i');
        check(editor.exportBlock(arguments[5]), "export");
        report('e');
        check(editor.saveSpriteSheet(arguments[6]), "save the sheet");
        report('s');
        const QString batch = arguments[round % 2 == 0 ? 7 : 8];
        check(editor.openSpriteSheets({{1, batch}, {2, batch}}), "import the batch");
        report('a');
    }
    return 3;
}
