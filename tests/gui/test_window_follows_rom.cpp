// The preview follows the ROM on disk: replaced or removed by another program, it shows what the file holds,
// without a click, and without writing anything or touching the undo copy.
#include "WindowFixture.h"
#include "core/model/PreviewRendering.h"
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>

using namespace vortigan;

namespace {

// Replaces the file at path the way most programs do: the new bytes under another name, renamed over it.
void replaceFile(const QString& path, const QByteArray& bytes) {
    writeFileBytes(path + QStringLiteral(".new"), bytes);
    ASSERT_TRUE(renameOver(path + QStringLiteral(".new"), path));
}

QImage colourZeroPreview() {
    const CarBlock zeros{};
    QImage preview;
    renderPreview(blockSprite(zeros, 0), WindowFixture::redPalette(), false, preview);
    return preview.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(WindowFixture, PreviewFollowsTheRomReplacedOrRemovedFromOutside) {
    openRom();
    // An import first, so that there is an undo copy to keep.
    const QString blockFile = folder.path(QStringLiteral("block.bin"));
    writeFileBytes(blockFile, patternBytes(carBlockSize, 21));
    ASSERT_TRUE(editor.importBlock(blockFile).isDone());
    const std::optional<UndoCopy> undo = editor.undoCopy();
    ASSERT_TRUE(waitFor([&] { return shownPreview() == expectedPreview(0, 0); }));

    QByteArray replaced = readFileBytes(rom);
    replaced.replace(defaultFirstCarOffset, carBlockSize, patternBytes(carBlockSize, 22));
    replaceFile(rom, replaced);
    ASSERT_TRUE(waitFor([&] { return shownPreview() == expectedPreview(0, 0); }));
    EXPECT_NE(shownPreview(), colourZeroPreview());

    ASSERT_TRUE(QFile::remove(rom));
    ASSERT_TRUE(waitFor([&] { return shownPreview() == colourZeroPreview(); }));
    replaceFile(rom, replaced);
    ASSERT_TRUE(waitFor([&] { return shownPreview() == expectedPreview(0, 0); }));

    EXPECT_EQ(readFileBytes(rom), replaced); // nothing written
    ASSERT_TRUE(editor.undoCopy().has_value());
    EXPECT_EQ(editor.undoCopy()->position, undo->position);
    EXPECT_EQ(editor.undoCopy()->bytes, undo->bytes);
    EXPECT_EQ(seam.said(), QStringList()); // nothing to tell: the user did nothing
}
