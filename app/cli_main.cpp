/*
 * Checks the raw arguments first, then passes them without the program's name to runCommandLine,
 * whose result becomes the exit code. Both output streams exist before the check, because a bad
 * name is reported through one of them.
 */
#include "StandardStream.h"
#include "cli/CommandContext.h"
#include "cli/CommandLine.h"
#include "core/files/WholeFile.h"
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

// The command line needs no display: a QCoreApplication, no platform plugin.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    vortigan::letWritesFailAtTheFileSizeLimit();
    QCoreApplication::setApplicationName(QString::fromLatin1(vortigan::cli::programName));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORTIGAN_VERSION));
    // The devices are declared before the text streams so that they are destroyed after them: a
    // QTextStream flushes into its device when it goes.
    const std::unique_ptr<QIODevice> standardOutput = openStandardStream(stdout);
    const std::unique_ptr<QIODevice> standardError = openStandardStream(stderr);
    QTextStream out(standardOutput.get());
    QTextStream err(standardError.get());
    // A name Qt's strings cannot hold as given would be opened or written under another name.
    for (int i = 1; i < argc; ++i) {
        // Tests argv itself, since QCoreApplication::arguments() already holds converted text.
        if (const std::optional<QString> name = vortigan::unconvertibleName(argv[i])) {
            err << vortigan::cli::programName << ": the name \"" << *name
                << "\" is not valid in this system's character encoding (UTF-8), so the file it names cannot "
                   "be "
                   "opened or written exactly; nothing was done. Rename the file\n";
            return vortigan::cli::exitFailure;
        }
    }
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return vortigan::cli::runCommandLine(arguments, out, err);
}
