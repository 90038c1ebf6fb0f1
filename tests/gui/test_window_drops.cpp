// Files dropped on the window, delivered as Qt delivers a drag: the events go to the widget under the
// pointer and on to the one that takes drops. A ROM opens as with Browse anywhere; a picture on the preview
// opens as with Open Image or Open All Images, by its size; nothing is taken while the animation runs.
#include "WindowFixture.h"
#include "core/model/PalettePresets.h"
#include "gui/PreviewWidget.h"
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <functional>

using namespace vortigan;

namespace {

const Qt::DropActions fileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Where a drop lands: a widget of the window (nullptr: the window itself) and a point in it.
struct Spot {
    const char* widget;
    QPoint point;
};
const Spot onPreview{"spritePreview", {96, 96}};
const Spot onPathEdit{"romPathEdit", {5, 5}};
const Spot besideTheControls{nullptr, {5, 335}};

class WindowDrops : public WindowFixture {
  protected:
    QWidget* widgetAt(const Spot& spot) const {
        return spot.widget ? control<QWidget>(spot.widget) : window.get();
    }

    // Whether the window takes the drag of data as it enters and moves over spot.
    bool drag(const QMimeData& data, const Spot& spot) const {
        QDragEnterEvent enter(spot.point, fileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widgetAt(spot), &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(spot.point, fileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widgetAt(spot), &move);
        return move.isAccepted();
    }

    // Releases a drag that was taken; what it opens is opened once the drop is over.
    void release(const QMimeData& data, const Spot& spot) const {
        QDropEvent drop(spot.point, fileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widgetAt(spot), &drop);
        QCoreApplication::sendPostedEvents();
    }

    // Drags the file to spot and drops it there; false when the drag was refused.
    bool dropFile(const QString& path, const Spot& spot) const {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        if (!drag(data, spot))
            return false;
        release(data, spot);
        return true;
    }

    // A picture of one colour, in the format its name says; returns its path.
    QString writePicture(const QString& name, QSize size, QRgb colour = redColour(1)) const {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = folder.path(name);
        EXPECT_TRUE(picture.save(path, name.endsWith(".bin") ? "PNG" : nullptr));
        return path;
    }
    static QRgb redColour(int index) { return builtInPalette(PalettePreset::Red).colour(index); }

    // Another ROM, of other bytes than the one opened first.
    QString writeOtherRom(const QString& name) const {
        const QString path = folder.path(name);
        writeFileBytes(path, patternBytes(carBlockOffset(defaultFirstCarOffset, carSlotCount), 8));
        return path;
    }

    void expectRomOpened(const QString& path) {
        // A drop names the file with '/', the test's paths are the system's.
        EXPECT_EQ(QDir::fromNativeSeparators(editor.romPath()), QDir::fromNativeSeparators(path));
        EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), QDir::toNativeSeparators(path));
        rom = path; // what the expected preview is read from
        EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
    }
};

// Anything that is not a picture is a ROM wherever it lands, even with a picture's name; a picture is a
// ROM too when it lands beside the preview. Each is opened as Browse opens it: path, preview, no undo.
TEST_F(WindowDrops, ARomOpensAsWithBrowseWhereverItLands) {
    struct Row {
        const char* name;
        Spot spot;
        bool picture;
    };
    const Row rows[] = {
        {"other.bin", besideTheControls, false}, {"other.bin", onPathEdit, false},
        {"other.bin", onPreview, false},         {"looks-like.bmp", onPreview, false},
        {"sheet.bmp", besideTheControls, true},  {"sprite.png", onPathEdit, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + std::string(" on ") + (row.spot.widget ? row.spot.widget : "the window"));
        openRom();
        const QString dropped = row.picture ? writePicture(row.name, {432, 240}) : writeOtherRom(row.name);
        seam.chooseFileNext(folder.path("in.bin"));
        writeFileBytes(folder.path("in.bin"), patternBytes(carBlockSize, 9));
        click("importButton");
        seam.shown.clear();

        ASSERT_TRUE(dropFile(dropped, row.spot));
        EXPECT_EQ(editor.romPath(), QDir::toNativeSeparators(dropped));
        EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), QDir::toNativeSeparators(dropped));
        EXPECT_FALSE(editor.undoCopy().has_value());
        EXPECT_TRUE(seam.said().isEmpty());
        EXPECT_TRUE(seam.fileDialogs().empty());
        if (!row.picture)
            expectRomOpened(dropped);
    }
}

TEST_F(WindowDrops, AFolderIsRefusedAsWithBrowse) {
    openRom();
    QDir(folder.path(".")).mkdir("folder");
    seam.shown.clear();
    ASSERT_TRUE(dropFile(folder.path("folder"), besideTheControls));
    // Named as the user reads it, with the system's separators, as the file manager gave it.
    EXPECT_EQ(seam.said().join('\n'), "error: " + folder.path("folder") + " is not a regular file");
    EXPECT_EQ(editor.romPath(), rom);
    EXPECT_EQ(control<QLineEdit>("romPathEdit")->text(), QDir::toNativeSeparators(rom));
}

// A picture on the preview: 48 x 48 is Open Image, 432 x 240 Open All Images, by their content whatever
// their names; any other size is refused as Open Image refuses it.
TEST_F(WindowDrops, APictureOnThePreviewOpensAsWithTheOpenImageButtons) {
    struct Row {
        const char* name;
        QSize size;
        QStringList said;
        std::function<QByteArray(const QByteArray& before)> block; // the block expected from the one before
    };
    const auto firstSpriteOf = [](const char colour) {
        return [colour](const QByteArray& before) {
            return QByteArray(spriteBytes, colour) + before.mid(spriteBytes);
        };
    };
    const auto unchanged = [](const QByteArray& before) { return before; };
    const Row rows[] = {
        {"sprite.bmp", {48, 48}, {"Done!"}, firstSpriteOf('\x11')},
        {"sprite-in-png.bin", {48, 48}, {"Done!"}, firstSpriteOf('\x11')},
        {"sheet.png",
         {432, 240},
         {"Done!"},
         [](const QByteArray&) { return QByteArray(carBlockSize, '\x11'); }},
        {"tall.bmp", {48, 47}, {"Wrong image size!\n(should be 48x48 pixels)"}, unchanged},
        {"wide.bmp", {433, 240}, {"Wrong image size!\n(should be 48x48 pixels)"}, unchanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openRom();
        const QByteArray before = romBlock(0);
        const QString picture = writePicture(row.name, row.size);
        seam.shown.clear();

        ASSERT_TRUE(dropFile(picture, onPreview));
        EXPECT_EQ(seam.said(), row.said);
        EXPECT_TRUE(seam.fileDialogs().empty());
        EXPECT_EQ(romBlock(0), row.block(before));
        EXPECT_EQ(editor.romPath(), rom);
        EXPECT_EQ(shownPreview(), expectedPreview(0, 0));
    }
}

// As the Open Image buttons, a picture on the preview does nothing before a ROM is chosen, but says so.
TEST_F(WindowDrops, APictureOnThePreviewNeedsARom) {
    ASSERT_TRUE(dropFile(writePicture("sprite.bmp", {48, 48}), onPreview));
    EXPECT_FALSE(editor.hasRom());
    EXPECT_EQ(seam.said(), QStringList{"Choose a ROM first (Browse)"});
}

// While the animation runs nothing is taken, anywhere: no drop cursor, and a drag taken before it started is
// refused as it moves and opens nothing when released.
TEST_F(WindowDrops, NothingIsTakenWhileTheAnimationRuns) {
    openRom();
    const QByteArray romBefore = readFileBytes(rom);
    const QString other = writeOtherRom("other.bin");
    const QString sprite = writePicture("sprite.bmp", {48, 48});
    choose("animationChoice", 1);
    seam.shown.clear();
    for (const Spot& spot : {besideTheControls, onPathEdit, onPreview}) {
        EXPECT_FALSE(dropFile(other, spot));
        EXPECT_FALSE(dropFile(sprite, spot));
    }
    choose("animationChoice", 0);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sprite)});
    ASSERT_TRUE(drag(data, onPreview));
    choose("animationChoice", 1);
    QDragMoveEvent move(onPreview.point, fileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control<QWidget>("spritePreview"), &move);
    EXPECT_FALSE(move.isAccepted());
    release(data, onPreview);

    EXPECT_EQ(editor.romPath(), rom);
    EXPECT_EQ(readFileBytes(rom), romBefore);
    EXPECT_TRUE(seam.shown.empty());
}

// Only one file of this machine can be dropped.
TEST_F(WindowDrops, OnlyOneLocalFileIsTaken) {
    openRom();
    const QString other = writeOtherRom("other.bin");
    QMimeData twoFiles;
    twoFiles.setUrls({QUrl::fromLocalFile(other), QUrl::fromLocalFile(rom)});
    QMimeData remote;
    remote.setUrls({QUrl("https://host.invalid/game.bin")});
    QMimeData text;
    text.setText(other);
    for (const QMimeData* data : {&twoFiles, &remote, &text})
        EXPECT_FALSE(drag(*data, besideTheControls));
    EXPECT_EQ(editor.romPath(), rom);
}

} // namespace
