#pragma once
#include "cli/CommandContext.h"
#include <QString>
#include <QStringList>

namespace vortigan::cli {

// Whether output names the same file as one of inputs (through any name or link; empty names are no file).
// Writing it would destroy an input, so it is refused before anything is read or written: true after a
// message saying so.
bool outputIsAnInput(const CommandContext& context, const QString& output, const QStringList& inputs);

} // namespace vortigan::cli
