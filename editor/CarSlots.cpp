#include "editor/CarSlots.h"
#include "core/files/RegularFile.h"

namespace vortigan {

namespace {
// The six slots whose cars are known, by name; slots 7 to 10 hold graphics nobody has named yet.
constexpr const char* knownCarNames[] = {"Kestrane", "Vollux", "Grimbor", "Tarrask", "Oskarel", "Explosion"};
constexpr int knownCarCount = 6;
constexpr int explosionSlot = 5;
} // namespace

QStringList carSlotCaptions() {
    QStringList captions;
    for (int i = 0; i < carSlotCount; ++i) {
        if (i == explosionSlot)
            captions << QStringLiteral("- Explosion");
        else if (i < knownCarCount)
            captions << QString::fromLatin1(knownCarNames[i]);
        else
            captions << QStringLiteral("? (%1)").arg(i + 1);
    }
    return captions;
}

QString proposedBlockFileName(int carIndex) {
    // The caption, where the system allows it in a file name ("? (7)" it does not on Windows); else the
    // slot's name in files, which every way of naming a slot accepts too.
    const QString caption = carSlotCaptions().value(carIndex) + QStringLiteral(".bin");
    return isAllowedFileName(caption) ? caption : carSlotFileName(carIndex) + QStringLiteral(".bin");
}

QString carSlotFileName(int carIndex) {
    if (carIndex >= 0 && carIndex < knownCarCount)
        return QString::fromLatin1(knownCarNames[carIndex]).toLower();
    return QStringLiteral("car%1").arg(carIndex + 1);
}

QString carSlotBaseName(int carIndex) {
    return QStringLiteral("%1-%2").arg(carIndex + 1, 2, 10, QLatin1Char('0')).arg(carSlotFileName(carIndex));
}

QString carSlotNameList() {
    QStringList names;
    for (int i = 0; i < carSlotCount; ++i)
        names << carSlotFileName(i);
    return QStringLiteral("1-%1, %2").arg(carSlotCount).arg(names.join(QStringLiteral(", ")));
}

std::optional<int> carSlotFromText(const QString& text) {
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber)
        return number >= 1 && number <= carSlotCount ? std::optional<int>(number - 1) : std::nullopt;
    // Every name a file of the program carries: "vollux" and "car7" as in "02-vollux.png", that whole base
    // name, and the captions the block dialogs propose ("- Explosion.bin", "? (7).bin"), so that a file's
    // name can be given as it is.
    const QStringList captions = carSlotCaptions();
    for (int i = 0; i < carSlotCount; ++i)
        for (const QString& name : {carSlotFileName(i), carSlotBaseName(i), captions.value(i)})
            if (text.compare(name, Qt::CaseInsensitive) == 0)
                return i;
    return std::nullopt;
}

} // namespace vortigan
