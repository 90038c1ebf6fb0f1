/*
 * Runs a program to its end and turns what it did into values and text that tests can compare.
 * runCli() only fills in the program's path; runProgram() builds the environment, waits, and
 * gathers exit status and output into a CliRun. Around such a run, folderContents() taken twice
 * and passed to changedFiles() shows which files it touched. The texts are made for failure
 * messages, so they name the state, file or byte at fault.
 */
#include "CliRun.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

std::string CliRun::describe() const {
    // out and err go in with one arg() call, so a % sequence inside the program's output is not
    // taken for a placeholder.
    return QStringLiteral("exit %1%2\n--- stdout:\n%3--- stderr:\n%4")
        .arg(exitCode)
        .arg(crashed ? QStringLiteral(" (crashed)") : QString())
        .arg(out, err)
        .toStdString();
}

// A run that crashed has processState()'s words as a line of err, and that line is listed here
// too.
QStringList CliRun::unprefixedErrorLines() const {
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("vortigan-cars-cli: ")))
            lines << line;
    return lines;
}

namespace {

// A console program on Windows ends its lines with CR LF; the tests compare lines as written everywhere else.
QString outputText(const QByteArray& bytes) {
    QString text = QString::fromUtf8(bytes);
#ifdef _WIN32
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

} // namespace

CliRun runCli(const QStringList& arguments, const std::function<void()>& inChild,
              const QMap<QString, QString>& variables) {
    return runProgram(QStringLiteral(CLI_PROGRAM), arguments, inChild, variables);
}

CliRun runProgram(const QString& program, const QStringList& arguments, const std::function<void()>& inChild,
                  const QMap<QString, QString>& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Set after the removals above, so a test can hand back a display variable on purpose.
    for (auto variable = variables.begin(); variable != variables.end(); ++variable)
        environment.insert(variable.key(), variable.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    // A program that reads standard input meets its end at once instead of waiting for the
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
#ifdef _WIN32
    Q_UNUSED(inChild); // no child process modifier on Windows; the tests that need one skip there
#else
    if (inChild)
        process.setChildProcessModifier(inChild);
#endif
    process.start(program, arguments);
    CliRun run;
    // No time limit: a run that hangs is the test runner's to stop.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) ||
        process.exitStatus() != QProcess::NormalExit) {
        // exitCode keeps its -1 here, so a crash cannot be taken for an exit status of the
        // program.
        run.crashed = true;
        run.err = processState(process) + QLatin1Char('\n');
    } else {
        run.exitCode = process.exitCode();
    }
    run.out = outputText(process.readAllStandardOutput());
    // Appended, since err may already hold the line that says how the run failed.
    run.err += outputText(process.readAllStandardError());
    return run;
}

// The order of the tests matters: an exit status means something only once the process has ended,
// and one that never started has to be told apart before its status is looked at. A process killed
// by signal 9 reads "crashed or killed (code 0x9)".
QString processState(const QProcess& process) {
    if (process.state() == QProcess::Starting)
        return QStringLiteral("starting");
    if (process.state() == QProcess::Running)
        return QStringLiteral("running");
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("did not start: %1").arg(process.errorString());
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed or killed (code 0x%1)").arg(uint(process.exitCode()), 0, 16);
    return QStringLiteral("ended with status %1").arg(process.exitCode());
}

FolderContents folderContents(const QString& folder) {
    FolderContents contents;
    const QDir root(folder);
    // Hidden and system entries are listed too, so a stray dot file does not go unnoticed. Folders
    // themselves are not: a new empty one leaves the snapshot as it was.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        contents.insert(root.relativeFilePath(path),
                        file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(unreadable)"));
    }
    return contents;
}

// Goes through the names of both snapshots together. With a and b before, and a with other bytes
// and c after, it gives "a (changed)", "b (removed)", "c (added)".
QStringList changedFiles(const FolderContents& before, const FolderContents& after) {
    QSet<QString> names;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        names.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        names.insert(it.key());
    QStringList changed;
    for (const QString& name : names) {
        if (!before.contains(name))
            changed << name + QStringLiteral(" (added)");
        else if (!after.contains(name))
            changed << name + QStringLiteral(" (removed)");
        else if (before.value(name) != after.value(name))
            changed << name + QStringLiteral(" (changed)");
    }
    // QSet has no fixed order; sorting makes the message the same from run to run.
    changed.sort();
    return changed;
}

// Lengths are compared only when the shared part is equal, so a size message means that one array
// is the start of the other. "AB" against "AC" gives "first difference at 0x1: expected 0x42, got
// 0x43".
std::string firstDifference(const QByteArray& expected, const QByteArray& actual) {
    const qsizetype common = std::min(expected.size(), actual.size());
    for (qsizetype i = 0; i < common; ++i)
        if (expected[i] != actual[i])
            return QStringLiteral("first difference at 0x%1: expected 0x%2, got 0x%3")
                .arg(i, 0, 16)
                .arg(quint8(expected[i]), 2, 16, QLatin1Char('0'))
                .arg(quint8(actual[i]), 2, 16, QLatin1Char('0'))
                .toStdString();
    if (expected.size() != actual.size())
        return QStringLiteral("expected %1 bytes, got %2")
            .arg(expected.size())
            .arg(actual.size())
            .toStdString();
    return {};
}
