#pragma once
#include <QStringList>
#include <QTextStream>

namespace vortigan::cli {

// The name the command line goes by in messages and usage texts.
constexpr const char* programName = "vortigan-cars-cli";

// Runs a command line (arguments without the program's name): parses it, runs the command, and returns the
// exit status (0 success, 1 the operation failed, 2 a usage error). Results go to out, messages to err.
int runCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace vortigan::cli
