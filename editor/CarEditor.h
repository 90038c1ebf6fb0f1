#pragma once
#include "core/formats/PaletteFileFormats.h"
#include "core/model/CarBlock.h"
#include "core/model/IndexedImage.h"
#include "core/model/Palette.h"
#include "core/model/PaletteFinder.h"
#include "core/model/PalettePresets.h"
#include "core/model/PreviewRendering.h"
#include "editor/HistoryMerging.h"
#include "editor/Outcome.h"
#include "editor/RomHistory.h"
#include "editor/RotationAnimation.h"
#include "editor/SpriteStroke.h"
#include "editor/UndoCopy.h"
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vortigan {

// What opening a picture does with pixels whose colour is in no palette entry.
enum class UnmatchedColours {
    BecomeColourZero, // they become colour 0, and the outcome counts them
    Refuse,           // the picture is refused and nothing is written
};

// Whether a palette may be written over the car blocks' bytes.
enum class CarBlockOverlap {
    Refuse, // an offset whose 32 bytes reach into a car block is refused
    Allow,  // the user means it
};

// One editing session over one ROM file: which car, sprite and palette are current, where the first car's
// block lies, the custom palette and the one-level undo, and one method for each thing a user does. Every
// change goes straight into the ROM file, reading the block from disk just before changing it, so nothing
// stale is ever written back. Nothing here shows anything: each operation takes file names and returns an
// Outcome. Nothing of a session outlives it.
class CarEditor {
  public:
    CarEditor();

    // The ROM
    // Makes path the ROM of the session (even the same one again) and forgets the undo copy. A path that
    // names something other than a regular file (a folder, a FIFO, a device) is refused and changes nothing;
    // a path that does not exist is taken (its blocks read as failed, shown as colour 0).
    Outcome openRom(const QString& path);
    bool hasRom() const { return hasRom_; }
    const QString& romPath() const { return romPath_; }

    // What is current. Indices count from 0: car 0..9, sprite 0..44; others are clamped to those.
    void chooseCar(int carIndex);
    int car() const { return car_; }
    void chooseSprite(int spriteIndex);
    int sprite() const { return sprite_; }
    // The first car's block position, parsed as Change Offset takes it (see parseOffset); a negative number
    // becomes 0. Something that is not a number, or an offset that places a car's block beyond the largest
    // ROM (maxRomFileSize), is refused and changes nothing.
    Outcome changeOffset(const QString& text);
    void setFirstCarOffset(std::int32_t offset); // negative becomes 0
    std::int32_t firstCarOffset() const { return firstCarOffset_; }
    std::int64_t currentBlockPosition() const { return carBlockOffset(firstCarOffset_, car_); }

    // Palettes
    void choosePalette(PalettePreset preset);
    PalettePreset paletteChoice() const { return paletteChoice_; }
    // The 16 colours sprites are shown, saved and matched in.
    Palette palette() const;
    const Palette& customPalette() const { return customPalette_; }

    // Raw blocks. Export writes the current car's block to a file (refused when the block lies wholly past
    // the end of the ROM; a warning when partly); import writes a file's first 51840 bytes (zero-padded) over
    // it, keeping the block it replaces as the undo copy once the write has worked. Saving a sprite or a
    // sheet checks the same way. A change of a block that reaches past the end of the ROM is refused: the
    // ROM never gets longer.
    Outcome exportBlock(const QString& path);
    Outcome importBlock(const QString& path);
    // Writes the undo copy back where it was taken; NothingDone when there is none. Can be repeated. Refused,
    // with nothing written, when the ROM no longer holds there what the last change wrote (another program
    // changed it since): the reason says so.
    Outcome undoImport();
    const std::optional<UndoCopy>& undoCopy() const { return undo_; }

    // The ROM's history (<ROM>.history beside it): every change above and below is recorded there before the
    // ROM is replaced, unless the history is turned off. Undo, redo and revert work on that history, across
    // sessions, and are recorded too (see RomHistory.h); the one-level undo copy above is apart from it.
    void keepHistory(bool keep) { keepsHistory_ = keep; }
    bool keepsHistory() const { return keepsHistory_; }
    // The size the history's records are kept within: older changes are merged beyond it (the ROM's original
    // bytes always stay). 0: no bound.
    void setHistoryLimit(std::int64_t bytes) { historyLimit_ = bytes; }
    Outcome undoChanges(int count = 1);
    Outcome redoChanges(int count = 1);
    Outcome revertTo(std::uint32_t record);

    // Pictures. Sprites are 48 x 48, sheets 432 x 240 (all 45 sprites), palettes 16 x 1; all drawn through
    // palette(). Opening a picture turns it into indices (see matchColours: an indexed picture carrying
    // palette() keeps its indices, any other has its colours snapped and matched, transparent pixels are
    // colour 0), writes the sprites into the current block (with undo) and reports colours that matched
    // nothing.
    Outcome saveSprite(const QString& path);
    Outcome saveSpriteSheet(const QString& path);
    // A picture is written as PNG when its name ends in ".png" (indexed, the palette's 16 colours in order),
    // otherwise as a 24-bit BMP.
    Outcome openSprite(const QString& path, UnmatchedColours unmatched = UnmatchedColours::BecomeColourZero);
    // The rotation as the animation plays it (see RotationAnimation), saved as an animated GIF that loops
    // forever: its 24 frames drawn through palette(), each pixel a scale x scale block, each frame shown for
    // frameDelayMs (rounded as gifDelayHundredths says), colour 0 transparent when asked. Read from the ROM
    // now and checked as saving a sheet is; the name must end in ".gif".
    struct AnimationSettings {
        int scale = previewZoom;
        int frameDelayMs = frameIntervalMs(startAnimationSpeed);
        bool colourZeroTransparent = false;
    };
    Outcome saveAnimation(const QString& path, const AnimationSettings& settings);
    Outcome openSpriteSheet(const QString& path,
                            UnmatchedColours unmatched = UnmatchedColours::BecomeColourZero);
    // A batch of sheets, each written over the block of its car slot (0..9, clamped) at the current offset,
    // in one ROM change: all of them or none. Every sheet is read and matched first, as openSpriteSheet does;
    // the first that is refused refuses the batch (its outcome is returned) and nothing is written. perSheet,
    // when given, receives one outcome for each sheet read so far: its refusal, or the colours it left
    // unmatched. The undo copy is forgotten once the batch is written: one level of undo holds one block.
    struct CarSheet {
        int car = 0;
        QString path;
    };
    Outcome openSpriteSheets(const std::vector<CarSheet>& sheets,
                             UnmatchedColours unmatched = UnmatchedColours::BecomeColourZero,
                             std::vector<Outcome>* perSheet = nullptr);
    // Palettes go by extension: GIMP (.gpl), JASC (.pal), Adobe colour table (.act), the console's colour
    // words (.bin); anything else is a picture 16 x 1, one pixel a colour (.png indexed, otherwise BMP).
    // format, when given, overrides what the extension says (a .pal written as a RIFF palette).
    Outcome savePalette(const QString& path, std::optional<PaletteFileFormat> format = std::nullopt);
    // Takes the first 16 colours of a palette file, or of a picture row by row (missing ones black), snapped,
    // as the custom palette, and chooses it. A file that is not what its extension says is refused. line
    // 1..4 takes that line of 16 of a file of colour words (.bin, up to the console's whole colour memory of
    // 64 words) instead of its first; 0 takes the first 16 colours of any file.
    Outcome openPalette(const QString& path, int line = 0);
    // The lines of 16 colours a file of colour words (.bin) holds, snapped, for choosing one of them (see
    // openPalette); the last is filled with black where the file ends within it. Refused as openPalette
    // refuses the file.
    Outcome readPaletteLines(const QString& path, std::vector<Palette>& lines) const;

    // Palettes in the ROM: 16 big-endian colour words 0000 BBB0 GGG0 RRR0, 32 bytes.
    // The palettes the ROM holds (see PaletteFinder), those in the ten car blocks at the current offset
    // left out, by offset. Reads the ROM once, in pieces.
    Outcome findPalettes(std::vector<FoundPalette>& found,
                         int minColours = PaletteFinder::defaultMinColours) const;
    // Takes the 16 colour words at offset of the ROM as the custom palette, and chooses it. An odd offset,
    // or one whose 32 bytes do not all lie inside the ROM, is refused. Words with bits set outside the colour
    // bits are taken as the console reads them (those bits ignored), and the outcome's notice says so.
    Outcome openPaletteFromRom(std::int64_t offset);
    // Writes palette() into the ROM as 16 colour words at offset, as one change that Undo takes back (the 32
    // bytes it replaced become the undo copy). An odd offset, one whose 32 bytes do not all lie inside the
    // ROM (a palette never lengthens it), and, unless overlap allows it, one reaching into the car blocks
    // at the current offset, are refused with nothing written.
    Outcome writePaletteToRom(std::int64_t offset, CarBlockOverlap overlap = CarBlockOverlap::Refuse);

    // Drawing (the sprite editor). The indices of sprite 0..44 (clamped) of the current car as the ROM holds
    // them now, zeros where it cannot be read; false, indices untouched, before a ROM is chosen.
    bool readSprite(int sprite, SpriteIndices& indices) const;
    // One stroke: draw turns the sprite's indices, read from the ROM under the writers' lock just now, into
    // new ones, which are encoded and written in one ROM change, as Open Image writes a sprite; the block as
    // it was becomes the undo copy. A stroke therefore lands on what the ROM holds, never on a stale copy.
    Outcome drawOnSprite(int sprite, const std::function<SpriteIndices(const SpriteIndices&)>& draw);
    // Undo and redo of a stroke: the sprite's indices from before the stroke (undo) or after it (redo)
    // written back, as one ROM change. While the history is kept and the stroke's own record is the history's
    // next to undo (redo), that goes through the history, recorded as an Undo (Redo) of that record;
    // otherwise (history off, or another change came in between) as a new change, as drawOnSprite writes one.
    // Either way the block as it was becomes the undo copy.
    Outcome undoStroke(const SpriteStroke& stroke) { return stepStroke(stroke, HistoryStep::Undo); }
    Outcome redoStroke(const SpriteStroke& stroke) { return stepStroke(stroke, HistoryStep::Redo); }

    // The preview: the current sprite of the current car, read from the ROM now, drawn through palette(),
    // mirrored while the animation shows the way back, enlarged four times (192 x 192). False, target
    // untouched, before a ROM is chosen; a block that cannot be read shows as colour 0.
    bool renderPreview(QImage& target);

    // The rotation animation. While it runs, each advance shows its next frame (an advance while it is
    // stopped does nothing); stopping brings back the sprite that was current when it started. A restart
    // goes on from where it stopped.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    void advanceAnimation();
    bool isMirrored() const { return mirrored_; }
    const RotationAnimation& animation() const { return animation_; }

  private:
    // An output that is the ROM itself (through any name or link) would destroy it: refused before anything
    // is read or written.
    std::optional<Outcome> refuseOutputOverRom(const QString& path) const;
    // An input of a change that is the ROM itself would write the ROM's own bytes over its blocks: refused
    // before anything is read or written.
    std::optional<Outcome> refuseRomAsInput(const QString& path) const;
    // Every change of the ROM goes through here: write makes it (false, with the reason, when it wrote
    // nothing). Failed with that reason, or done with what the user should know about the ROM's file: that it
    // has other names (hard links) the change did not reach, that the disk could not confirm the write.
    Outcome changeRomFile(const std::function<bool(QString* error)>& write);
    // Changes the current car's block as the ROM holds it now, in one ROM change; the block as it was becomes
    // the undo copy once the change is written.
    Outcome changeCurrentBlock(const QString& description, const std::function<void(CarBlock&)>& change);
    Outcome stepStroke(const SpriteStroke& stroke, HistoryStep step);
    // Every change of the ROM that Undo can take back ends here once it is written: the bytes at position as
    // they were before and as the change wrote them.
    void rememberChange(std::int64_t position, const QByteArray& before, const QByteArray& written);
    // What records a change described so in the history; nothing when the history is off.
    std::unique_ptr<RomHistoryRecorder> historyRecorder(const QString& description) const;
    // "car 3 (Kestrane)": the current car, in words for the history.
    QString currentCarInWords() const;
    Outcome savePicture(const QString& path, std::pair<qint64, qint64> part,
                        const std::function<IndexedImage(const CarBlock&)>& picture);
    // What savePicture does, for any file made of the current block: write makes it (false, with the reason).
    Outcome saveFromBlock(const QString& path, std::pair<qint64, qint64> part,
                          const std::function<bool(const CarBlock&, QString* error)>& write);
    std::optional<Outcome> matchPicture(const QString& path, int width, int height,
                                        UnmatchedColours unmatched, ColourMatch& match) const;
    Outcome writeSprites(const QString& path, int width, int height, UnmatchedColours unmatched);
    // The 32 bytes of a palette at offset in the ROM, read now; refused when offset is odd or the bytes do
    // not all lie inside the ROM.
    Outcome readRomPalette(std::int64_t offset, QByteArray& bytes) const;

    bool hasRom_ = false;
    bool keepsHistory_ = true;
    std::int64_t historyLimit_ = defaultHistoryLimit;
    QString romPath_;
    int car_ = 0;
    int sprite_ = 0;
    std::int32_t firstCarOffset_ = defaultFirstCarOffset;
    PalettePreset paletteChoice_ = PalettePreset::Red;
    Palette customPalette_;
    std::optional<UndoCopy> undo_;
    RotationAnimation animation_;
    bool animating_ = false;
    bool mirrored_ = false;
    int spriteBeforeAnimation_ = 0;
};

} // namespace vortigan
