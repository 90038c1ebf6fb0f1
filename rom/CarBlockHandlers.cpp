// The car block store's handlers: choosing the ROM and the car, exporting, importing and undoing raw car
// blocks, moving the first car's block, and the refresh that brings every change to the screen.
#include "app/EditorState.h"
#include "app/Unit1.h"
#include "rom/CarBlock.h"
#include "vcl/ModalUi.h"
#include "vcl/StrToInt.h"

namespace {
const QString done = QStringLiteral("Done!");
const QString error = QStringLiteral("Error!");
} // namespace

void TForm1::refreshPreview() {
    if (!state_.romLoaded)
        return;
    loadCurrentSprite(state_);
    PaintBox1Paint(PaintBox1);
}

bool TForm1::writeCarBlockAt(std::int64_t position) {
    const bool written = writeRomBlock(state_.romFileName, position, state_.carBlock);
    state_.noteCarBlock(written, position);
    ShowMessage(written ? done : error);
    return written;
}

void TForm1::writeCarBlock(bool markUndo) {
    const bool written = writeCarBlockAt(carBlockOffset(state_.firstCarOffset, state_.carIndex));
    if (written && markUndo)
        state_.adoptBlockBeforeChangeAsUndo();
}

// Browse
void TForm1::Button1Click(TObject*) {
    if (!OpenDialogROMfile->Execute())
        return;
    state_.romLoaded = true;
    state_.romFileName = OpenDialogROMfile->FileName;
    Edit1->SetText(state_.romFileName);
    refreshPreview();
    state_.undoAvailable = false; // an undo copy never carries over to a newly chosen file
}

void TForm1::RadioGroupGFXClick(TObject*) {
    state_.carIndex = RadioGroupGFX->ItemIndex();
    const QString proposed = RadioGroupGFX->Items().value(state_.carIndex) + QStringLiteral(".bin");
    SaveDialogExport->FileName = proposed;
    OpenDialogImport->FileName = proposed;
    refreshPreview();
}

// Export: the target is replaced only by a complete block; a ROM that cannot be read leaves it as it was.
void TForm1::Button2Click(TObject*) {
    if (!state_.romLoaded || !SaveDialogExport->Execute())
        return;
    const std::int64_t position = carBlockOffset(state_.firstCarOffset, state_.carIndex);
    const bool read = readRomBlock(state_.romFileName, position, state_.carBlock);
    state_.noteCarBlock(read, position);
    ShowMessage(read && writeBlockFile(SaveDialogExport->FileName, state_.carBlock) ? done : error);
}

// Import: the undo copy is the block as read before the import, and becomes the undo copy only once the
// import is written.
void TForm1::Button3Click(TObject*) {
    if (state_.romLoaded && OpenDialogImport->Execute()) {
        const std::int64_t position = carBlockOffset(state_.firstCarOffset, state_.carIndex);
        if (!state_.keepBlockBeforeChange(position)) {
            ShowMessage(error); // the ROM's block could not be read: nothing to change, nothing to undo
        } else if (!readBlockFile(OpenDialogImport->FileName, state_.carBlock)) {
            state_.noteCarBlock(false, position);
            ShowMessage(error);
        } else {
            writeCarBlock(true);
        }
    }
    refreshPreview();
}

// Undo: writes the undo copy back where it was taken, whatever car or offset is current now.
void TForm1::Button4Click(TObject*) {
    if (state_.undoAvailable) {
        state_.carBlock = state_.undoBlock;
        writeCarBlockAt(state_.undoPosition);
    }
    refreshPreview();
}

// Change Offset
void TForm1::Button6Click(TObject*) {
    const QString answer = InputBox(
        QStringLiteral("First car Offset"),
        QStringLiteral("Enter offset of the first car:\n(Don't change this if you don't know what this is)"),
        IntToStr(state_.firstCarOffset));
    const std::int32_t offset = StrToInt(answer);
    state_.firstCarOffset = offset < 0 ? 0 : offset;
    refreshPreview();
}
