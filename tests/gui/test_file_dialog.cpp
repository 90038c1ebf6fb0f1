// The file dialogs: the default-suffix rule, the name each dialog remembers, and Qt's dialog as the window
// shows it, with the preview pane of the picture dialogs.
#include "ScriptedModalSeam.h"
#include "gui/FileDialog.h"
#include "support/TestFiles.h"
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vortigan;

namespace {

FileDialogRequest pictureRequest(FileDialogRequest::Mode mode) {
    FileDialogRequest request;
    request.mode = mode;
    request.nameFilters = QStringList{"Bitmaps (*.bmp)"};
    request.defaultSuffix = "bmp";
    request.picturePreview = true;
    return request;
}

} // namespace

// The suffix goes only on a typed name without an extension, and in an open dialog only when no file is
// called as typed: an existing file without an extension is that file.
TEST(DefaultSuffix, IsAddedOnlyToATypedNameThatNeedsIt) {
    TestFolder folder;
    writeFileBytes(folder.path("plain"), "x");
    using Mode = FileDialogRequest::Mode;
    struct Row {
        const char* name;
        Mode mode;
        bool typed;
        const char* expected;
    };
    const Row rows[] = {
        {"new", Mode::Open, true, "new.bmp"},     {"plain", Mode::Open, true, "plain"},
        {"plain", Mode::Open, false, "plain"},    {"new", Mode::Save, true, "new.bmp"},
        {"plain", Mode::Save, true, "plain.bmp"}, {"plain", Mode::Save, false, "plain"},
        {"new.png", Mode::Save, true, "new.png"}, {"new.png", Mode::Open, true, "new.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.mode == Mode::Open ? " open" : " save") +
                     (row.typed ? " typed" : " picked"));
        EXPECT_EQ(withDefaultSuffix(folder.path(row.name), pictureRequest(row.mode), row.typed),
                  folder.path(row.expected));
    }
    FileDialogRequest noSuffix; // the import dialog's
    EXPECT_EQ(withDefaultSuffix(folder.path("new"), noSuffix, true), folder.path("new"));
}

TEST(DefaultSuffix, IsTheFirstExtensionOfTheChosenFilter) {
    const struct {
        const char* filter;
        const char* suffix;
    } rows[] = {
        {"PNG pictures (*.png)", "png"},
        {"Bitmaps (*.bmp)", "bmp"},
        {"Pictures (*.bmp *.png)", "bmp"},
        {"Console colour words (*.bin)", "bin"},
        {"*.bin (*.bin)", "bin"},
        {"*.gpl", "gpl"},
        {"All files (*)", ""},
        {"Backups (*.bin.*)", ""},
        {"Some (file?.bmp)", ""},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(nameFilterSuffix(row.filter), row.suffix) << row.filter;
}

TEST(ModalSeam, AChosenFileIsProposedNextTimeACancelledDialogChangesNothing) {
    ScriptedModalSeam seam;
    FileDialogRequest request = pictureRequest(FileDialogRequest::Mode::Save);
    request.proposedName = "first.bmp";
    seam.chooseFileNext("/tmp/second.bmp");
    // As the user reads it from then on: '\\' between names on Windows.
    const QString chosen = QDir::toNativeSeparators("/tmp/second.bmp");
    EXPECT_EQ(chooseFile(request), std::optional<QString>(chosen));
    EXPECT_EQ(request.proposedName, chosen);
    seam.cancelFileNext();
    EXPECT_EQ(chooseFile(request), std::nullopt);
    EXPECT_EQ(request.proposedName, chosen);
    ASSERT_EQ(seam.fileDialogs().size(), 2u);
    EXPECT_EQ(seam.fileDialogs()[0].proposedName, "first.bmp");
}

class QtFileDialog : public ::testing::Test {
  protected:
    QtFileDialog() {
        writeFileBytes(folder.path("plain"), "x");
        QImage sprite(48, 48, QImage::Format_RGB32);
        sprite.fill(qRgb(0xFF, 0x00, 0xFF));
        sprite.setPixel(47, 47, qRgb(0, 0, 0xFF));
        EXPECT_TRUE(sprite.save(folder.path("sprite.bmp"), "BMP"));
        QImage strip(16, 1, QImage::Format_RGB32);
        strip.fill(qRgb(0, 0x92, 0));
        EXPECT_TRUE(strip.save(folder.path("palette.bmp"), "BMP"));
    }

    // What the dialog answers when its name box holds name, put there by a pick in the list or typed.
    static QString accepted(FileDialog& dialog, const QString& name, bool typed) {
        auto* nameBox = dialog.findChild<QLineEdit*>("fileNameEdit");
        EXPECT_NE(nameBox, nullptr);
        if (!nameBox)
            return {};
        if (typed) {
            // Typed over the whole name, as a user does: Qt sees the new name at once, never an empty box
            // (which, without the focus a shown dialog gives the box, would leave the folder selected).
            nameBox->selectAll();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, name);
            QCoreApplication::sendEvent(nameBox, &key);
        } else {
            nameBox->setText(name); // as a pick in the list does
        }
        EXPECT_EQ(nameBox->text(), name);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.selectedFiles().value(0);
    }

    TestFolder folder;
};

TEST_F(QtFileDialog, AsksAsTheRequestSays) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.nameFilters = QStringList{"*.bin (*.bin)", "All files (*)"};
    request.mustExist = true;
    FileDialog romDialog(request);
    EXPECT_EQ(romDialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(romDialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(romDialog.nameFilters(), request.nameFilters);
    EXPECT_TRUE(romDialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(romDialog.picturePreview(), nullptr);

    FileDialog saveDialog(pictureRequest(FileDialogRequest::Mode::Save));
    EXPECT_EQ(saveDialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(saveDialog.testOption(QFileDialog::DontConfirmOverwrite));
}

TEST_F(QtFileDialog, AddsTheSuffixOnlyToATypedNameThatNeedsIt) {
    struct Row {
        FileDialogRequest::Mode mode;
        const char* name;
        bool typed;
        const char* expected;
    };
    const Row rows[] = {
        {FileDialogRequest::Mode::Open, "plain", false, "plain"},
        {FileDialogRequest::Mode::Open, "plain", true, "plain"},
        {FileDialogRequest::Mode::Open, "new", true, "new.bmp"},
        {FileDialogRequest::Mode::Open, "new", false, "new"},
        {FileDialogRequest::Mode::Save, "new", true, "new.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.typed ? " typed" : " picked"));
        FileDialog dialog(pictureRequest(row.mode));
        dialog.setDirectory(folder.path("."));
        EXPECT_EQ(accepted(dialog, row.name, row.typed),
                  QFileInfo(folder.path(row.expected)).absoluteFilePath());
    }
}

// Saving, a typed name without an extension gets the chosen filter's; the first filter is chosen unless the
// proposed name is of another filter's kind.
TEST_F(QtFileDialog, SuffixFollowsTheChosenFilter) {
    FileDialogRequest request = pictureRequest(FileDialogRequest::Mode::Save);
    request.nameFilters = QStringList{"Bitmaps (*.bmp)", "PNG pictures (*.png)", "All files (*)"};
    struct Row {
        const char* proposed;
        const char* filterAtStart;
        const char* chosen; // the filter the user then chooses, if any
        const char* expected;
    };
    const Row rows[] = {
        {"", "Bitmaps (*.bmp)", nullptr, "new.bmp"},
        {"", "Bitmaps (*.bmp)", "PNG pictures (*.png)", "new.png"},
        {"", "Bitmaps (*.bmp)", "All files (*)", "new.bmp"}, // no extension of its own: the request's
        {"sheet.png", "PNG pictures (*.png)", nullptr, "new.png"},
        {"sheet.PNG", "PNG pictures (*.png)", "Bitmaps (*.bmp)", "new.bmp"},
        {"sheet.gpl", "Bitmaps (*.bmp)", nullptr, "new.bmp"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.proposed) + ", " + (row.chosen ? row.chosen : "filter as it starts"));
        // A proposed name, always a whole path, also chooses the folder.
        request.proposedName = row.proposed[0] ? folder.path(row.proposed) : QString();
        FileDialog dialog(request);
        if (request.proposedName.isEmpty())
            dialog.setDirectory(folder.path("."));
        EXPECT_EQ(dialog.selectedNameFilter(), row.filterAtStart);
        if (row.chosen)
            dialog.selectNameFilter(row.chosen);
        EXPECT_EQ(accepted(dialog, "new", true), QFileInfo(folder.path(row.expected)).absoluteFilePath());
    }

    // Opening, the first filter stands whatever the proposed name: it lists every file the dialog reads.
    FileDialogRequest open = pictureRequest(FileDialogRequest::Mode::Open);
    open.nameFilters = QStringList{"Pictures (*.bmp *.png)", "Bitmaps (*.bmp)", "PNG pictures (*.png)"};
    open.proposedName = folder.path("sheet.png");
    FileDialog openDialog(open);
    EXPECT_EQ(openDialog.selectedNameFilter(), "Pictures (*.bmp *.png)");
    openDialog.selectNameFilter("PNG pictures (*.png)");
    EXPECT_EQ(accepted(openDialog, "new", true), QFileInfo(folder.path("new.png")).absoluteFilePath());
}

TEST_F(QtFileDialog, PictureDialogsShowTheSelectedPictureBesideTheList) {
    FileDialogRequest request = pictureRequest(FileDialogRequest::Mode::Open);
    request.proposedName = folder.path("sprite.bmp");
    FileDialog dialog(request);
    QLabel* pane = dialog.picturePreview();
    ASSERT_NE(pane, nullptr);
    EXPECT_GE(dialog.layout()->indexOf(pane), 0);

    // The proposed picture shows at once, a 48-pixel sprite three times over, pixel for pixel.
    QImage shown = pane->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(144, 144));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0xFF, 0x00, 0xFF));
    EXPECT_EQ(shown.pixel(141, 141), qRgb(0, 0, 0xFF));
    EXPECT_EQ(shown.pixel(140, 140), qRgb(0xFF, 0x00, 0xFF));

    emit dialog.currentChanged(folder.path("palette.bmp"));
    shown = pane->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(144, 9));
    EXPECT_EQ(shown.pixel(143, 8), qRgb(0, 0x92, 0));

    emit dialog.currentChanged(folder.path("plain")); // not a picture
    EXPECT_TRUE(pane->pixmap().isNull());
    emit dialog.currentChanged(folder.path("."));
    EXPECT_TRUE(pane->pixmap().isNull());
}
