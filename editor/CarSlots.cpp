#include "editor/CarSlots.h"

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
    return carSlotCaptions().value(carIndex) + QStringLiteral(".bin");
}

QString carSlotFileName(int carIndex) {
    if (carIndex >= 0 && carIndex < knownCarCount)
        return QString::fromLatin1(knownCarNames[carIndex]).toLower();
    return QStringLiteral("car%1").arg(carIndex + 1);
}

std::optional<int> carSlotFromText(const QString& text) {
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (isNumber)
        return number >= 1 && number <= carSlotCount ? std::optional<int>(number - 1) : std::nullopt;
    for (int i = 0; i < knownCarCount; ++i)
        if (text.compare(QLatin1String(knownCarNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

} // namespace vortigan
