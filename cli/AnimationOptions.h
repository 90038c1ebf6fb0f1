#pragma once
#include "cli/CommandContext.h"
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace vortigan::cli {

// Options only the commands that save animations take, as flags of Command::ownOptions (beside those of
// PaletteOption, whose bits they leave alone).
enum AnimationOption : unsigned {
    takesAnimationSettings = 16, // --scale N, --delay MS, --transparent
    takesAnimations = 32,        // --animations (export-all)
};

// --scale N, --delay MS, --transparent and --animations.
QList<QCommandLineOption> animationOptions();

// Checks the animation options given against command and puts them into context. A usage error gives its
// message; everything right gives an empty string.
QString takeAnimationOptions(const QCommandLineParser& parser, const Command& command,
                             CommandContext& context);

// The lines of the program's help that describe them.
QString animationOptionsHelp();

} // namespace vortigan::cli
