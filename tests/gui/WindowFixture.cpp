/*
 * Drives the main window through its own controls and compares what it paints with what the ROM
 * file on disk holds. openRom must come before romBlock and expectedPreview, since both read the
 * file whose path it stores. Time is handled in two ways: tick delivers a timer event directly,
 * while waitFor runs the real event loop.
 */
#include "WindowFixture.h"
#include "core/model/PalettePresets.h"
#include "core/model/PreviewRendering.h"
#include "gui/PreviewWidget.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>

using namespace vortigan;

WindowFixture::WindowFixture() : window(std::make_unique<MainWindow>(editor)) {}

WindowFixture::~WindowFixture() {
    window.reset(); // the window goes before the editor it works on
}

// A missing group or id fails the test without stopping it, so null can reach the caller.
QAbstractButton* WindowFixture::item(const char* choice, int id) const {
    auto* group = control<QButtonGroup>(choice);
    QAbstractButton* found = group ? group->button(id) : nullptr;
    EXPECT_NE(found, nullptr) << choice << " " << id;
    return found;
}

QString WindowFixture::openRom() {
    // Made once: every test starts from the same bytes.
    static const QByteArray romBytes = patternBytes(carBlockOffset(defaultFirstCarOffset, carSlotCount), 7);
    rom = folder.path(QStringLiteral("game.bin"));
    writeFileBytes(rom, romBytes);
    // Queued before the click, because the scripted dialog answers as soon as it is asked.
    seam.chooseFileNext(rom);
    click("openRomButton");
    return rom;
}

QByteArray WindowFixture::romBlock(int car, std::int32_t firstCarOffset) const {
    return readFileBytes(rom).mid(carBlockOffset(firstCarOffset, car), carBlockSize);
}

Palette WindowFixture::redPalette() {
    return builtInPalette(PalettePreset::Red);
}

QImage WindowFixture::expectedPreview(int car, int sprite, bool mirrored, const Palette& palette) const {
    // Zeroed because romBlock returns fewer bytes when the file ends early.
    CarBlock block{};
    const QByteArray bytes = romBlock(car);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    QImage preview;
    renderPreview(blockSprite(block, sprite), palette, mirrored, preview);
    return preview.convertToFormat(QImage::Format_RGB32);
}

QImage WindowFixture::shownPreview() const {
    return control<PreviewWidget>("spritePreview")->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void WindowFixture::tick() const {
    auto* timer = control<QTimer>("animationTimer");
    if (!timer->isActive())
        return;
    // The event can live on the stack since sendEvent returns after delivery; it carries the
    // timer's own id because QTimer ignores others.
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(30'000);
    // The condition is tested before the deadline, so one that already holds returns true without
    // running any events.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
