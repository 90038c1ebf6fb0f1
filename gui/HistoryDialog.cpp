/*
 * Shows a ROM's recorded changes in a table and lets the user pick the state to restore. A table
 * model turns the listing into rows, with an extra first row for state 0, and draws the sprite
 * pictures on request. The selected row's number travels through the model's user role to
 * chosenState, which refuses states above the applied one, and the Restore button follows each
 * change of selection. The dialog restores nothing itself: Restore only accepts it. The model
 * refers to the caller's listing, which must therefore outlive the dialog.
 */
#include "gui/HistoryDialog.h"
#include "editor/CarSlots.h"
#include "editor/HistoryPictures.h"
#include <QAbstractTableModel>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace vortigan {

namespace {

// The order is the order on screen and must match the titles in headerData. ColumnCount stays
// last, as it gives their number.
enum Column { NumberColumn, TimeColumn, WhatColumn, BytesColumn, BeforeColumn, AfterColumn, ColumnCount };

// The gap between two sprites in a row's pictures.
constexpr int pictureGap = 2;
// The widest the "What" column starts (the user can widen it).
constexpr int widestDescription = 320;

// The sprites side by side, each at its size in the game (48 x 48), drawn through palette.
QImage spritePictures(const RecordSprites& sprites, const Palette& palette, bool after) {
    // Needs at least one sprite, which data() makes sure of. The gaps lie only between sprites:
    // three take 3 * 48 + 2 * 2 = 148 pixels.
    const int count = int(sprites.sprites.size());
    QImage pictures(count * spriteSide + (count - 1) * pictureGap, spriteSide, QImage::Format_RGB32);
    pictures.fill(Qt::white);
    for (int i = 0; i < count; ++i) {
        const ChangedSprite& changed = sprites.sprites[std::size_t(i)];
        // Both versions are kept as encoded sprite data, so either is decoded here each time the
        // picture is asked for.
        const SpriteIndices indices = decodeSprite(after ? changed.after.data() : changed.before.data());
        const int left = i * (spriteSide + pictureGap);
        for (int y = 0; y < spriteSide; ++y) {
            // The cast holds because Format_RGB32 stores each pixel as one 32-bit QRgb. The offset
            // moves to this sprite's left edge: the third starts at 100.
            auto* row = reinterpret_cast<QRgb*>(pictures.scanLine(y)) + left;
            for (int x = 0; x < spriteSide; ++x)
                row[x] = palette.colour(indices[std::size_t(y * spriteSide + x)]);
        }
    }
    return pictures;
}

// "sprite 3 of car 1 (Kestrane)", one a line, and how many more.
QString spritesInWords(const RecordSprites& sprites) {
    // Places count from zero, captions from one. A car without a caption gets empty brackets,
    // since QStringList::value returns an empty string when out of range.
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

// The listing as the table shows it, the first row standing for the ROM before its first change. The pictures
// are drawn when the table asks for them, for the rows it shows: a history of a thousand block imports would
// otherwise hold a hundred megabytes of them.
class HistoryTableModel : public QAbstractTableModel {
  public:
    // Keeps a reference to the listing but its own copy of the palette.
    HistoryTableModel(const HistoryListing& listing, const Palette& palette, QObject* parent)
        : QAbstractTableModel(parent), listing_(listing), palette_(palette) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // One more than the entries, for the row of the ROM before its first change. A valid
        // parent has no rows, as a table has no children.
        return parent.isValid() ? 0 : int(listing_.entries.size()) + 1;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const titles[ColumnCount] = {"No.", "Time", "What", "Bytes", "Before", "After"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
            return {};
        return QString::fromLatin1(titles[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const int row = index.row();
        const int column = index.column();
        // The state's number, the same from any column of the row; chosenState reads it. Row 0
        // gives 0, the state before every change.
        if (role == Qt::UserRole)
            return row == 0 ? 0u : listing_.entries[std::size_t(row - 1)].number;
        // Row 0 has no entry, so it is answered in full here. Below this block row - 1 is a valid
        // index.
        if (row == 0) {
            if (role == Qt::DisplayRole && column == NumberColumn)
                return QStringLiteral("0");
            if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && column == WhatColumn)
                return QStringLiteral("The ROM before its first recorded change");
            return {};
        }
        const HistoryEntry& entry = listing_.entries[std::size_t(row - 1)];
        // Each entry must point to a record that lives as long as the listing.
        const HistoryRecord& record = *entry.record;
        // listing_.sprites runs parallel to the entries but may be shorter. A row past its end, or
        // with an empty sprite list, gets a null pointer and blank picture cells.
        const RecordSprites* sprites = std::size_t(row - 1) < listing_.sprites.size() &&
                                               !listing_.sprites[std::size_t(row - 1)].sprites.empty()
                                           ? &listing_.sprites[std::size_t(row - 1)]
                                           : nullptr; // a palette, a checksum: no sprite to show
        switch (column) {
        case NumberColumn:
            return role == Qt::DisplayRole ? QVariant(QString::number(entry.number)) : QVariant();
        case TimeColumn:
            return role == Qt::DisplayRole ? QVariant(QDateTime::fromMSecsSinceEpoch(record.time)
                                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                           : QVariant();
        case WhatColumn:
            // The tooltip repeats the text because the column may be too narrow to show all of it.
            return role == Qt::DisplayRole || role == Qt::ToolTipRole
                       ? QVariant(record.description + historyStateNote(entry.state))
                       : QVariant();
        case BytesColumn:
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return role == Qt::DisplayRole ? QVariant(QString::number(record.changedByteCount()))
                                           : QVariant();
        case BeforeColumn:
        case AfterColumn: {
            if (!sprites)
                return {};
            const bool after = column == AfterColumn;
            // Drawn anew at every request and not kept, which trades a little work for memory.
            if (role == Qt::DecorationRole)
                return spritePictures(*sprites, palette_, after);
            if (role == Qt::ToolTipRole)
                return spritesInWords(*sprites);
            // Said only in the After column, because the count holds for both pictures of the row.
            if (role == Qt::DisplayRole && after && sprites->moreSprites > 0)
                return QStringLiteral("+%1 more").arg(sprites->moreSprites);
            return {};
        }
        default:
            return {};
        }
    }

  private:
    const HistoryListing& listing_;
    Palette palette_;
};

} // namespace

// Builds the prompt, the table and the buttons in that order, then selects the current state. The
// selection has to come after the button exists, since the selection signal updates it.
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

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("historyTable"));
    // setModel does not take ownership, so the table is made the model's parent and deletes it.
    table_->setModel(new HistoryTableModel(listing, palette, table_));
    table_->verticalHeader()->hide();
    // With one fixed height of 48 + 2 * 2 = 52 pixels, the view need not ask for the contents of
    // rows to size them, which would draw their pictures.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(spriteSide + 2 * pictureGap);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows have to be selected, because selectedRows() in chosenState leaves out a row
    // selected only in part.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    // Only the text columns are measured by content. The widths of the picture columns are worked
    // out below from sprite counts, without drawing anything.
    for (const int column : {NumberColumn, TimeColumn, WhatColumn, BytesColumn})
        table_->resizeColumnToContents(column);
    if (table_->columnWidth(WhatColumn) > widestDescription)
        table_->setColumnWidth(WhatColumn, widestDescription);
    // Room for the most pictures a row has, and "+39 more" after them.
    std::size_t mostPictures = 0;
    for (const RecordSprites& sprites : listing.sprites)
        mostPictures = std::max(mostPictures, sprites.sprites.size());
    // Six sprites in the fullest row give 6 * 50 + 4 = 304 pixels. With no sprites at all this is
    // 4, and the minimum of 60 below applies instead.
    const int picturesWidth = int(mostPictures) * (spriteSide + pictureGap) + 2 * pictureGap;
    table_->setColumnWidth(BeforeColumn, std::max(picturesWidth, 60));
    table_->setColumnWidth(
        AfterColumn,
        std::max(picturesWidth + fontMetrics().horizontalAdvance(QStringLiteral("+45 more")) + 16, 60));
    layout->addWidget(table_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restoreButton_ = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restoreButton_->setObjectName(QStringLiteral("restoreButton"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateRestoreButton(); });
    // Uses the state's number as a row, which relies on change n standing in row n: oldest first,
    // numbered from 1 without gaps, after the row for state 0.
    table_->selectRow(int(applied_)); // the state the ROM is in now
    table_->scrollTo(table_->model()->index(int(applied_), NumberColumn));
    // Called directly as well, because selectRow sends no signal when the selection does not
    // change.
    updateRestoreButton();
    // Wide enough for the whole table where the screen allows, the pictures of six sprites twice included.
    const int tableWidth = table_->horizontalHeader()->length() + 2 * table_->frameWidth() +
                           table_->verticalScrollBar()->sizeHint().width();
    // The width is held between 640 and 1400: a table needing 500 opens at 640, one needing 1700
    // at 1400 with a scroll bar.
    resize(
        std::min(
            std::max(tableWidth + layout->contentsMargins().left() + layout->contentsMargins().right(), 640),
            1400),
        560);
}

// Gives nothing when no row is selected or the change is beyond the applied one. With 5 applied, 0
// to 5 can be chosen and 7 cannot.
std::optional<std::uint32_t> HistoryDialog::chosenState() const {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return std::nullopt;
    const std::uint32_t number = selected.first().data(Qt::UserRole).toUInt();
    if (number > applied_)
        return std::nullopt; // set aside: the ROM never had it
    return number;
}

// Keeps the button and its tooltip in step with chosenState, so Restore can be pressed only while
// there is a state to return.
void HistoryDialog::updateRestoreButton() {
    const std::optional<std::uint32_t> chosen = chosenState();
    restoreButton_->setEnabled(chosen.has_value());
    // The test for the current state comes before the one for 0, so with nothing applied row 0
    // reads as the present state. The button stays enabled for the current state too.
    restoreButton_->setToolTip(
        !chosen
            ? QStringLiteral("Select a change whose state to bring back (not one set aside: the ROM never "
                             "had it)")
        : *chosen == applied_ ? QStringLiteral("The ROM is in this state now")
        : *chosen == 0 ? QStringLiteral("Brings back the ROM as it was before its first recorded change")
                       : QStringLiteral("Brings back the ROM as it was after change %1").arg(*chosen));
}

} // namespace vortigan
