#include "gui/HistoryDialog.h"
#include "editor/CarSlots.h"
#include "editor/HistoryPictures.h"
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vortigan {

namespace {

enum Column { NumberColumn, TimeColumn, WhatColumn, BytesColumn, BeforeColumn, AfterColumn, ColumnCount };

// The gap between two sprites in a row's pictures.
constexpr int pictureGap = 2;
// The widest the "What" column starts (the user can widen it).
constexpr int widestDescription = 320;

// The sprites side by side, each at its size in the game (48 x 48), drawn through palette.
QImage spritePictures(const RecordSprites& sprites, const Palette& palette, bool after) {
    const int count = int(sprites.sprites.size());
    QImage pictures(count * spriteSide + (count - 1) * pictureGap, spriteSide, QImage::Format_RGB32);
    pictures.fill(Qt::white);
    for (int i = 0; i < count; ++i) {
        const ChangedSprite& changed = sprites.sprites[std::size_t(i)];
        const SpriteIndices indices = decodeSprite(after ? changed.after.data() : changed.before.data());
        const int left = i * (spriteSide + pictureGap);
        for (int y = 0; y < spriteSide; ++y) {
            auto* row = reinterpret_cast<QRgb*>(pictures.scanLine(y)) + left;
            for (int x = 0; x < spriteSide; ++x)
                row[x] = palette.colour(indices[std::size_t(y * spriteSide + x)]);
        }
    }
    return pictures;
}

// "sprite 3 of car 1 (Kestrane)", one a line, and how many more.
QString spritesInWords(const RecordSprites& sprites) {
    QStringList lines;
    const QStringList cars = carSlotCaptions();
    for (const ChangedSprite& changed : sprites.sprites)
        lines << QStringLiteral("sprite %1 of car %2 (%3)")
                     .arg(changed.place.sprite + 1)
                     .arg(changed.place.car + 1)
                     .arg(cars.value(changed.place.car));
    if (sprites.moreSprites > 0)
        lines << QStringLiteral("and %1 more").arg(sprites.moreSprites);
    return lines.join(QLatin1Char('\n'));
}

QTableWidgetItem* textItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

HistoryDialog::HistoryDialog(const QString& romName, const HistoryListing& listing, const Palette& palette,
                             QWidget* parent)
    : QDialog(parent), applied_(listing.state.applied) {
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(QStringLiteral("History of %1").arg(romName));
    auto* layout = new QVBoxLayout(this);
    QString prompt =
        QStringLiteral("The changes recorded for %1, oldest first. Restore brings back the ROM as it "
                       "was after the change selected, as one new change: nothing recorded is "
                       "lost, and the restore can be undone in turn.")
            .arg(romName);
    if (!listing.state.romMatches)
        prompt += QStringLiteral("\nChanged by another program since change %1; the next change records it.")
                      .arg(listing.state.applied);
    auto* promptLabel = new QLabel(prompt, this);
    promptLabel->setObjectName(QStringLiteral("historyPrompt"));
    promptLabel->setWordWrap(true);
    layout->addWidget(promptLabel);

    table_ = new QTableWidget(int(listing.entries.size()) + 1, ColumnCount, this);
    table_->setObjectName(QStringLiteral("historyTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Time"), QStringLiteral("What"),
                                       QStringLiteral("Bytes"), QStringLiteral("Before"),
                                       QStringLiteral("After")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    auto* first = textItem(QStringLiteral("0"));
    first->setData(Qt::UserRole, 0);
    table_->setItem(0, NumberColumn, first);
    table_->setItem(0, WhatColumn, textItem(QStringLiteral("The ROM before its first recorded change")));
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const HistoryEntry& entry = listing.entries[i];
        const HistoryRecord& record = *entry.record;
        const int row = int(i) + 1;
        auto* number = textItem(QString::number(entry.number));
        number->setData(Qt::UserRole, entry.number);
        table_->setItem(row, NumberColumn, number);
        table_->setItem(
            row, TimeColumn,
            textItem(
                QDateTime::fromMSecsSinceEpoch(record.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        table_->setItem(row, WhatColumn, textItem(record.description + historyStateNote(entry.state)));
        table_->item(row, WhatColumn)->setToolTip(record.description + historyStateNote(entry.state));
        auto* bytes = textItem(QString::number(record.changedByteCount()));
        bytes->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, BytesColumn, bytes);
        if (i >= listing.sprites.size() || listing.sprites[i].sprites.empty())
            continue; // a palette, a checksum: no sprite to show
        const RecordSprites& sprites = listing.sprites[i];
        for (const bool after : {false, true}) {
            auto* pictures = textItem(after && sprites.moreSprites > 0
                                          ? QStringLiteral("+%1 more").arg(sprites.moreSprites)
                                          : QString());
            pictures->setData(Qt::DecorationRole, spritePictures(sprites, palette, after));
            pictures->setToolTip(spritesInWords(sprites));
            table_->setItem(row, after ? AfterColumn : BeforeColumn, pictures);
        }
    }
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
    if (table_->columnWidth(WhatColumn) > widestDescription)
        table_->setColumnWidth(WhatColumn, widestDescription);
    layout->addWidget(table_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restoreButton_ = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restoreButton_->setObjectName(QStringLiteral("restoreButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { updateRestoreButton(); });
    table_->selectRow(int(applied_)); // the state the ROM is in now
    table_->scrollToItem(table_->item(int(applied_), NumberColumn));
    updateRestoreButton();
    // Wide enough for the whole table where the screen allows, the pictures of six sprites twice included.
    const int tableWidth = table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                           table_->verticalScrollBar()->sizeHint().width();
    resize(
        std::min(
            std::max(tableWidth + layout->contentsMargins().left() + layout->contentsMargins().right(), 640),
            1400),
        560);
}

std::optional<std::uint32_t> HistoryDialog::chosenState() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    const std::uint32_t number =
        table_->item(selected.first()->row(), NumberColumn)->data(Qt::UserRole).toUInt();
    if (number > applied_)
        return std::nullopt; // set aside: the ROM never had it
    return number;
}

void HistoryDialog::updateRestoreButton() {
    const std::optional<std::uint32_t> chosen = chosenState();
    restoreButton_->setEnabled(chosen.has_value());
    restoreButton_->setToolTip(
        !chosen
            ? QStringLiteral("Select a change whose state to bring back (not one set aside: the ROM never "
                             "had it)")
        : *chosen == applied_ ? QStringLiteral("The ROM is in this state now")
        : *chosen == 0 ? QStringLiteral("Brings back the ROM as it was before its first recorded change")
                       : QStringLiteral("Brings back the ROM as it was after change %1").arg(*chosen));
}

} // namespace vortigan
