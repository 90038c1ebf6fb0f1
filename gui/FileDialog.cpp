#include "gui/FileDialog.h"
#include "core/formats/PictureFile.h"
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <algorithm>

namespace vortigan {

namespace {
constexpr int previewSide = 144; // a 48-pixel sprite three times over
}

FileDialog::FileDialog(const FileDialogRequest& request, QWidget* parent)
    : QFileDialog(parent), request_(request) {
    // The platform's dialog could neither take the suffix rule nor a preview pane.
    setOption(QFileDialog::DontUseNativeDialog);
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(!save && request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.nameFilters.isEmpty()) {
        setNameFilters(request.nameFilters);
        // Saving, a name proposed again comes with the filter of its own kind, so that a name typed next
        // without an extension gets the same one. Otherwise the first filter stands (opening, it lists
        // every file the operation reads).
        const QString proposedSuffix = save ? QFileInfo(request.proposedName).suffix() : QString();
        for (const QString& filter : request.nameFilters)
            if (!proposedSuffix.isEmpty() &&
                nameFilterSuffix(filter).compare(proposedSuffix, Qt::CaseInsensitive) == 0) {
                selectNameFilter(filter);
                break;
            }
    }

    if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        nameTyped_ = false;
        connect(nameBox, &QLineEdit::textEdited, this, [this] { editedByUser_ = true; });
        connect(nameBox, &QLineEdit::textChanged, this, [this] {
            nameTyped_ = editedByUser_;
            editedByUser_ = false;
        });
    }
    if (request.picturePreview)
        addPreviewPane();
    if (!request.proposedName.isEmpty()) {
        selectFile(request.proposedName);
        if (preview_)
            showPreview(directory().absoluteFilePath(request.proposedName));
    }
}

void FileDialog::accept() {
    // The name as it stands decides whether the suffix belongs to it; Qt then checks, asks before replacing
    // a file and closes with the name as decided.
    setDefaultSuffix(QString());
    FileDialogRequest request = request_;
    if (const QString suffix = nameFilterSuffix(selectedNameFilter()); !suffix.isEmpty())
        request.defaultSuffix = suffix;
    const QString name = selectedFiles().value(0);
    const bool addSuffix = !name.isEmpty() && withDefaultSuffix(name, request, nameTyped_) != name;
    setDefaultSuffix(addSuffix ? request.defaultSuffix : QString());
    QFileDialog::accept();
}

void FileDialog::addPreviewPane() {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("picturePreview"));
    preview_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    preview_->setFixedSize(previewSide + 2 * preview_->frameWidth(),
                           previewSide + 2 * preview_->frameWidth());
    preview_->setAlignment(Qt::AlignCenter);
    // Beside the file list, which is the dialog's second row.
    grid->addWidget(preview_, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
    connect(this, &QFileDialog::currentChanged, this, &FileDialog::showPreview);
}

void FileDialog::showPreview(const QString& path) {
    const std::optional<QImage> picture =
        QFileInfo(path).isFile() ? readPicture(path) : std::optional<QImage>();
    if (!picture || picture->isNull()) {
        preview_->setPixmap(QPixmap());
        return;
    }
    // Small pictures are enlarged a whole number of times, each pixel a square block, so that a sprite or a
    // palette strip shows its pixels; large ones are shrunk smoothly.
    const QSize room(previewSide, previewSide);
    const int factor = std::min(room.width() / picture->width(), room.height() / picture->height());
    const QImage shown =
        factor >= 1 ? picture->scaled(picture->size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    : picture->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview_->setPixmap(QPixmap::fromImage(shown));
}

} // namespace vortigan
