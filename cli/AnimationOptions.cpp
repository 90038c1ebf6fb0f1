/*
 * Declares the animation options to Qt's parser, then turns what was parsed into settings in the
 * command context. The parser must have been given these options and have parsed the arguments
 * before the check runs. The check first settles whether the command takes each option, then reads
 * the values, and the first error ends it.
 */
#include "cli/AnimationOptions.h"
#include "core/formats/AnimatedGif.h"

namespace vortigan::cli {

namespace {

// One spelling serves both declaration and lookup: QCommandLineParser warns and reports an option
// as unset when asked for a name it was not given.
const QString scale = QStringLiteral("scale");
const QString delay = QStringLiteral("delay");
const QString transparent = QStringLiteral("transparent");
const QString animations = QStringLiteral("animations");

// The longest frame a GIF holds: 65535 hundredths of a second.
constexpr int maxDelayMs = 655350;

} // namespace

QList<QCommandLineOption> animationOptions() {
    // A value name (N, MS) makes the parser demand a value; the two options without one are plain
    // flags.
    return {QCommandLineOption(scale, QString(), QStringLiteral("N")),
            QCommandLineOption(delay, QString(), QStringLiteral("MS")), QCommandLineOption(transparent),
            QCommandLineOption(animations)};
}

QString takeAnimationOptions(const QCommandLineParser& parser, const Command& command,
                             CommandContext& context) {
    // The flags are bits: export-all has 16 | 32 = 48 and passes both tests, while
    // export-animation has only 16, so it takes --scale but not --animations.
    const bool takesSettings = command.ownOptions & takesAnimationSettings;
    for (const QString& option : {scale, delay, transparent})
        if (parser.isSet(option) && !takesSettings)
            return QStringLiteral("--%1 does not apply to %2").arg(option, QLatin1String(command.name));
    if (parser.isSet(animations)) {
        if (!(command.ownOptions & takesAnimations))
            return QStringLiteral("--animations does not apply to %1").arg(QLatin1String(command.name));
        context.animations = true;
    }
    // export-all saves animations only when asked: settings without that would change nothing.
    if ((command.ownOptions & takesAnimations) && !context.animations)
        for (const QString& option : {scale, delay, transparent})
            if (parser.isSet(option))
                return QStringLiteral("--%1 applies to %2 only with --animations")
                    .arg(option, QLatin1String(command.name));
    bool isNumber = false;
    if (parser.isSet(scale)) {
        // Text such as "2x", or a number too big for int, leaves isNumber false.
        const int factor = parser.value(scale).toInt(&isNumber);
        if (!isNumber || factor < 1 || factor > maxAnimationScale)
            return QStringLiteral("--scale takes a whole number from 1 to %1, not '%2'")
                .arg(maxAnimationScale)
                .arg(parser.value(scale));
        // Stored before --delay is checked, so after an error the context may be partly filled.
        context.animationScale = factor;
    }
    if (parser.isSet(delay)) {
        const int ms = parser.value(delay).toInt(&isNumber);
        if (!isNumber || ms < 1 || ms > maxDelayMs)
            return QStringLiteral("--delay takes a frame's time in milliseconds from 1 to %1, not '%2'")
                .arg(maxDelayMs)
                .arg(parser.value(delay));
        context.animationDelayMs = ms;
    }
    // Assigned even when the flag is absent, whereas an absent --scale or --delay leaves the
    // context's value alone.
    context.colourZeroTransparent = parser.isSet(transparent);
    return {};
}

QString animationOptionsHelp() {
    // The range 1-8 is fixed text: changing maxAnimationScale means editing it here too.
    return QStringLiteral(
        "  --scale N            export-animation: each pixel N x N, 1-8 (default 4, as the window shows it)\n"
        "  --delay MS           export-animation: each frame's time (default 51, the window's starting\n"
        "                       speed); a GIF keeps hundredths of a second: rounded to the nearest, at "
        "least\n"
        "                       2 (20 ms)\n"
        "  --transparent        export-animation: colour 0 transparent\n"
        "  --animations         export-all: also each car's rotation as DIR/NN-name.gif (with --scale,\n"
        "                       --delay, --transparent)\n");
}

} // namespace vortigan::cli
