#pragma once
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>
#include <string>

// What one run of the command-line program gave.
struct CliRun {
    int exitCode = -1;
    bool crashed = false; // killed by a signal, or it never started
    QString out;
    QString err;

    // The lines on standard error that do not start with "vortigan-cars-cli: ", as every message should.
    QStringList unprefixedErrorLines() const;

    // The whole run in words, for a failed expectation.
    std::string describe() const;
};

// Runs the built command-line program with arguments and waits for it to end. Its environment has no
// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, so every run that works shows the program needs no display.
// inChild, when given, runs in the new process just before the program starts (to set a limit or a user);
// only calls that are safe between fork and exec (the child may share the parent's memory until then, so
// never setenv there: variables, when given, are set in its environment instead).
CliRun runCli(const QStringList& arguments, const std::function<void()>& inChild = {},
              const QMap<QString, QString>& variables = {});
// The same for another program (the window's).
CliRun runProgram(const QString& program, const QStringList& arguments,
                  const std::function<void()>& inChild = {}, const QMap<QString, QString>& variables = {});

// How a program a test started stands, in words: running, ended with its status, crashed or killed with its
// code (a signal's number, or on Windows the exception's: 0xC0000005 and the like), or why it did not start.
QString processState(const QProcess& process);

// Every file under folder (recursively), by its path relative to folder, with its bytes: taken before and
// after a run to show what it wrote.
using FolderContents = QMap<QString, QByteArray>;
FolderContents folderContents(const QString& folder);

// The files that differ between two snapshots (added, removed or changed), for a failed expectation; empty
// when they are the same.
QStringList changedFiles(const FolderContents& before, const FolderContents& after);

// Where two byte arrays first differ, in words; empty when they are equal. Shown in place of the arrays
// themselves, which may be megabytes long.
std::string firstDifference(const QByteArray& expected, const QByteArray& actual);

// QString in Google Test messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
