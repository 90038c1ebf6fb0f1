/*
 * Keeps a watch command running while a test works beside it, and gathers its output as it comes.
 * collect() moves whatever has arrived into out_ and err_; waitFor() repeats it each time the
 * process prints or ends, and the other waits are conditions handed to waitFor(). stop() and
 * kill() both finish in awaitEnd(), which picks up the last output and the exit status.
 */
#include "WatchRun.h"
#include "CliRun.h"
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

// Only a safety net: every wait ends as soon as what it waits for has come.
constexpr int generousMs = 60'000;

} // namespace

WatchRun::WatchRun(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process_.setProcessEnvironment(environment);
    process_.setStandardInputFile(QProcess::nullDevice());
    // Has to come before start(), as it may change how the process is created.
    prepareForStopRequests(process_);
    process_.start(QStringLiteral(CLI_PROGRAM), QStringList{QStringLiteral("watch")} + arguments);
    // The first full line decides: if it does not begin with "watching ", started_ stays false
    // although the process may be running.
    started_ = process_.waitForStarted(-1) &&
               waitFor([this] { return out_.contains(QLatin1String("\n")); }) &&
               out_.startsWith(QLatin1String("watching "));
}

WatchRun::~WatchRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(-1);
    }
}

// Dropping each \r, rather than replacing \r\n pairs, also works when a pair arrives split over
// two reads.
void WatchRun::collect() {
    // Lines end as the system's do; the tests look for \n alone.
    out_ += QString::fromUtf8(process_.readAllStandardOutput()).remove(u'\r');
    err_ += QString::fromUtf8(process_.readAllStandardError()).remove(u'\r');
}

bool WatchRun::waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(generousMs);
    collect();
    // The condition is tested before giving up, so output that arrived together with the program's
    // end still counts.
    while (!condition()) {
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return false;
        QEventLoop loop;
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&process_, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
        QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
        // The timer belongs to loop, so it cannot fire once this round is over. Each round gets
        // only the time that remains, which keeps the whole wait within one deadline.
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
        collect();
    }
    return true;
}

// count is the total since the start, not the number of new lines: with one import already
// printed, 2 waits for one more.
bool WatchRun::waitForImports(int count) {
    return waitFor([this, count] { return imports().size() >= count; });
}

bool WatchRun::waitForMessage(const QString& text) {
    return waitFor([this, &text] { return err_.contains(text); });
}

int WatchRun::stop(StopRequest request) {
    // waitForFinished() is false for a process already gone
    if (process_.state() != QProcess::NotRunning && !requestStop(process_, request, &stopError_))
        return -1;
    // A program that had ended before the request still gives its own exit status.
    return awaitEnd();
}

int WatchRun::kill() {
    if (process_.state() != QProcess::NotRunning)
        process_.kill();
    return awaitEnd();
}

int WatchRun::awaitEnd() {
    // The state is looked at first because waitForFinished() would report failure for a process
    // already gone.
    const bool ended = process_.state() == QProcess::NotRunning || process_.waitForFinished(generousMs);
    collect();
    if (!ended || process_.exitStatus() != QProcess::NormalExit)
        return -1;
    return process_.exitCode();
}

QStringList WatchRun::imports() const {
    QStringList found;
    for (const QString& line : lines())
        if (line.startsWith(QLatin1String("wrote ")))
            found << line;
    return found;
}

std::string WatchRun::describe() const {
    // A request that could not be sent makes stop() return -1, as a crash does; the added text
    // tells the two apart.
    QString state = processState(process_);
    if (!stopError_.isEmpty())
        state += QStringLiteral("; the request to stop was not sent: ") + stopError_;
    return QStringLiteral("--- program %1\n--- stdout:\n%2--- stderr:\n%3")
        .arg(state, out_, err_)
        .toStdString();
}
