#pragma once
#include "StopRequest.h"
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

// The command line's watch command running as a process, as a user leaves it running in a terminal: what it
// has printed so far, waits for what it prints, and asks it to stop. Killed when this goes, if still
// running.
class WatchRun {
  public:
    // Starts vortigan-cars-cli with arguments (without a display, as CliRun does) and waits for the line that
    // says what it watches; started() tells whether it came.
    explicit WatchRun(const QStringList& arguments);
    ~WatchRun();
    WatchRun(const WatchRun&) = delete;
    WatchRun& operator=(const WatchRun&) = delete;

    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }

    // Waits until condition holds, as the output grows or the program ends; false when it has not come after
    // a generous time, only there so that a broken build fails instead of hanging.
    bool waitFor(const std::function<bool()>& condition);
    // Waits for standard output to hold count lines that start with "wrote ".
    bool waitForImports(int count);
    // Waits for text on standard error.
    bool waitForMessage(const QString& text);
    // Asks the program to stop as request says (or kills it), waits for it to end and returns its exit
    // status; -1 when it crashed, was killed or did not end. Nothing is sent to a program that has ended.
    int stop(StopRequest request);
    int kill();
    // Waits for the program to end by itself and returns its exit status, as stop() does.
    int awaitEnd();

    // Standard output's lines, and those starting with "wrote ".
    QStringList lines() const { return out_.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QStringList imports() const;
    const QString& out() const { return out_; }
    const QString& err() const { return err_; }
    std::string describe() const;

  private:
    void collect();

    QProcess process_;
    QString out_;
    QString err_;
    QString stopError_;
    bool started_ = false;
};
