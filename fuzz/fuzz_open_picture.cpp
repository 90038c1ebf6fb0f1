// Any bytes opened as a sprite, a sheet and a palette through the editor's own operations. Whatever the
// picture, the program must not crash or leak, a refused picture must change no byte of the ROM, and an
// accepted one may change only the current car's block. Reading only a picture's first pixels must agree
// with reading it whole.
#include "FuzzScratch.h"
#include "core/model/CarBlock.h"
#include "core/model/Palette.h"
#include "core/formats/PictureFile.h"
#include "editor/CarEditor.h"
#include <QCoreApplication>
#include <algorithm>
#include <cstdint>

using namespace vortigan;

namespace {

// A small ROM: a few bytes before car 0's block, the block, and a few after, so that each run's atomic
// rewrite of the ROM stays cheap.
constexpr int bytesBefore = 64;
constexpr int bytesAfter = 64;

QByteArray startingRom() {
    QByteArray rom(bytesBefore + carBlockSize + bytesAfter, Qt::Uninitialized);
    for (int i = 0; i < rom.size(); ++i)
        rom[i] = char(i * 7 + (i >> 8));
    return rom;
}

bool onlyBlockChanged(const QByteArray& before, const QByteArray& after) {
    return after.size() == before.size() && after.left(bytesBefore) == before.left(bytesBefore) &&
           after.right(bytesAfter) == before.right(bytesAfter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_open_picture";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static const FuzzScratch scratch;
    static const QByteArray rom = startingRom();

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString picture = scratch.write(QStringLiteral("picture"), bytes);
    const QString romPath = scratch.write(QStringLiteral("rom.bin"), rom);

    CarEditor editor;
    editor.setFirstCarOffset(bytesBefore);
    fuzzCheck(editor.openRom(romPath).isDone(), "the ROM did not open");
    for (bool sheet : {false, true}) {
        const QByteArray before = scratch.read(QStringLiteral("rom.bin"));
        const Outcome outcome = sheet ? editor.openSpriteSheet(picture) : editor.openSprite(picture);
        const QByteArray after = scratch.read(QStringLiteral("rom.bin"));
        if (outcome.isDone())
            fuzzCheck(onlyBlockChanged(before, after), "a picture changed bytes outside the current block");
        else
            fuzzCheck(after == before, "a refused picture changed the ROM");
    }
    const Palette before = editor.customPalette();
    if (!editor.openPalette(picture).isDone())
        fuzzCheck(editor.customPalette() == before, "a refused palette picture changed the custom palette");

    // Open Palette decodes only the top rows; what it reads must be what reading the whole picture gives.
    if (const std::optional<QImage> whole = readPicture(picture)) {
        const std::optional<QImage> top = readPictureFirstPixels(picture, paletteSize);
        fuzzCheck(top.has_value(), "a picture that reads whole is refused for its first pixels");
        const int rows = std::min(whole->height(), (paletteSize + whole->width() - 1) / whole->width());
        fuzzCheck(top->convertToFormat(QImage::Format_ARGB32) ==
                      whole->copy(0, 0, whole->width(), rows).convertToFormat(QImage::Format_ARGB32),
                  "the first pixels differ from the top rows of the whole picture");
    }
    return 0;
}
