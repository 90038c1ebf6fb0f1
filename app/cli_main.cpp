#include "cli/CommandLine.h"
#include "core/WholeFile.h"
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

// The command line needs no display: a QCoreApplication, no platform plugin.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    vortigan::letWritesFailAtTheFileSizeLimit();
    QCoreApplication::setApplicationName(QString::fromLatin1(vortigan::cli::programName));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORTIGAN_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return vortigan::cli::runCommandLine(arguments, out, err);
}
