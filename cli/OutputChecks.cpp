/*
 * Keeps a command from overwriting its own input: the output path is compared with each input in
 * turn, and the first match is reported and ends the search.
 */
#include "cli/OutputChecks.h"
#include "core/files/WholeFile.h"

namespace vortigan::cli {

bool outputIsAnInput(const CommandContext& context, const QString& output, const QStringList& inputs) {
    for (const QString& input : inputs) {
        if (!input.isEmpty() && isSameFile(output, input)) {
            context.message(QStringLiteral("%1 is the same file as %2; nothing was written")
                                .arg(shownPath(output), shownPath(input)));
            return true;
        }
    }
    return false;
}

} // namespace vortigan::cli
