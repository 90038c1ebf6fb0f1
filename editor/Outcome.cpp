/*
 * Words a picture import's unmatched pixels and colours as one line for the user.
 */
#include "editor/Outcome.h"
#include <QStringList>

namespace vortigan {

QString describeUnmatchedColours(const Outcome& outcome) {
    constexpr std::size_t shownColours = 8;
    QStringList colours;
    // The mask drops alpha and the width of 6 keeps leading zeros: 0xFF00A0FF gives #00A0FF.
    for (std::size_t i = 0; i < outcome.unmatchedColours.size() && i < shownColours; ++i)
        colours << QStringLiteral("#%1")
                       .arg(outcome.unmatchedColours[i] & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                       .toUpper();
    // Eight colours are listed in full; a ninth shows as dots.
    if (outcome.unmatchedColours.size() > shownColours)
        colours << QStringLiteral("...");
    const QString pixels = outcome.unmatchedPixels == 1
                               ? QStringLiteral("1 pixel matches")
                               : QStringLiteral("%1 pixels match").arg(outcome.unmatchedPixels);
    return QStringLiteral("%1 no palette colour (%2)").arg(pixels, colours.join(QStringLiteral(", ")));
}

} // namespace vortigan
