// watch: imports each sheet of a folder into the ROM whenever a paint program has saved it, until stopped.
#include "cli/CommandContext.h"
#include "cli/CommandEditor.h"
#include "cli/SheetWatcher.h"
#include "cli/ShellCommand.h"
#include "core/files/StopSignals.h"
#include "editor/CarSlots.h"
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <optional>

namespace vortigan::cli {

namespace {

// How long a command of --exec still running when watching stops is given to end after being asked to.
constexpr int execEndMs = 3000;

// --exec: runs a command through the system's command interpreter after each import that wrote, one run at a
// time, its output and input those of this program. An import during a run asks for one more run once it has
// ended.
class AfterImportCommand {
  public:
    AfterImportCommand(const CommandContext& context) : context_(context) {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.setInputChannelMode(QProcess::ForwardedInputChannel);
        QObject::connect(
            &process_, &QProcess::finished, &process_,
            [this](int exitCode, QProcess::ExitStatus exitStatus) { ended(exitCode, exitStatus); });
        QObject::connect(
            &process_, &QProcess::errorOccurred, &process_, [this](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart)
                    return;
                context_.message(
                    QStringLiteral("--exec: cannot run the shell: %1").arg(process_.errorString()));
                runAgain();
            });
    }

    void request() {
        if (process_.state() != QProcess::NotRunning)
            again_ = true;
        else
            start();
    }

    // Watching ends: a run under way is asked to end, then made to.
    void stop() {
        again_ = false;
        if (process_.state() == QProcess::NotRunning)
            return;
        endShellCommand(process_, false);
        if (!process_.waitForFinished(execEndMs)) {
            endShellCommand(process_, true);
            process_.waitForFinished(-1);
        }
    }

  private:
    void start() {
        again_ = false;
        context_.out.flush(); // the command's output comes after the line of the import it follows
        startShellCommand(process_, context_.exec);
    }

    void ended(int exitCode, QProcess::ExitStatus exitStatus) {
        if (exitStatus != QProcess::NormalExit)
            context_.message(
                QStringLiteral("--exec: the command was ended by a signal: %1").arg(context_.exec));
        else if (exitCode != 0)
            context_.message(QStringLiteral("--exec: the command failed with exit status %1: %2")
                                 .arg(exitCode)
                                 .arg(context_.exec));
        runAgain();
    }

    void runAgain() {
        if (again_)
            start();
    }

    const CommandContext& context_;
    QProcess process_;
    bool again_ = false;
};

// While it lives, Qt's warnings and debug messages are dropped; critical and fatal ones still reach standard
// error.
class QuietDecoderWarnings {
  public:
    QuietDecoderWarnings() : previous_(qInstallMessageHandler(dropWarnings)) {}
    ~QuietDecoderWarnings() { qInstallMessageHandler(previous_); }
    QuietDecoderWarnings(const QuietDecoderWarnings&) = delete;
    QuietDecoderWarnings& operator=(const QuietDecoderWarnings&) = delete;

  private:
    static void dropWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }

    QtMessageHandler previous_;
};

int watch(CommandContext& context) {
    int status = exitSuccess;
    const auto editor = editorForCommand(context, status);
    if (!editor)
        return status;
    const QString folder = context.arguments.value(1);
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir()) {
        context.message(QStringLiteral("%1: no such folder").arg(folder));
        return exitFailure;
    }
    if (!folderInfo.isReadable()) {
        context.message(QStringLiteral("%1: the folder cannot be read").arg(folder));
        return exitFailure;
    }
    std::map<QString, int> sheets;
    for (int car = 0; car < carSlotCount; ++car)
        for (const char* extension : {".png", ".bmp"})
            sheets[QDir(folder).filePath(carSlotBaseName(car) + QLatin1String(extension))] = car;

    // Half-written pictures are expected here, and the decoders' complaints about them are not for the user:
    // the outcome of each save is reported, once it is final.
    const QuietDecoderWarnings quiet;
    QEventLoop loop;
    std::optional<AfterImportCommand> afterImport;
    if (!context.exec.isEmpty())
        afterImport.emplace(context);
    SheetWatcher watcher([&](int car, const QString& sheet) {
        // As import-all: with both formats of one slot there, neither is taken.
        if (const std::optional<QString> both = bothSheetFormatsThere(folder, car))
            return Outcome::refused(*both);
        editor->chooseCar(car);
        // Named as the user reads it: the editor's messages name the file it was given.
        return editor->openSpriteSheet(shownPath(sheet), unmatchedColoursPolicy(context));
    });
    watcher.handled = [&](int car, const QString& sheet, const Outcome& outcome) {
        if (!outcome.isDone()) {
            reportOutcome(context, outcome, sheet);
            return;
        }
        context.out << QStringLiteral("wrote %1 into slot %2").arg(shownPath(sheet)).arg(car + 1);
        if (outcome.unmatchedPixels > 0)
            context.out << "; " << describeUnmatchedColours(outcome) << "; they became colour 0";
        context.out << Qt::endl;
        if (!outcome.warning.isEmpty())
            context.message(QStringLiteral("%1: warning: %2").arg(sheet, outcome.warning));
        if (afterImport)
            afterImport->request();
    };
    watcher.folderLost = [&](const QString&) {
        context.message(
            QStringLiteral("%1: the folder is gone or can no longer be read; watching ends").arg(folder));
        status = exitFailure;
        loop.quit();
    };
    watcher.folderReplaced = [&](const QString&) {
        context.message(QStringLiteral("%1: the folder was replaced (moved away and made anew, or its link "
                                       "pointed elsewhere); watching the new one")
                            .arg(folder));
    };
    QString error;
    if (!watcher.watch(sheets, &error)) {
        context.message(error);
        return exitFailure;
    }
    // Taken only now, so that a stop request always finds the event loop about to run, or running.
    const StopSignals stopSignals([&loop] { loop.quit(); });
    if (!stopSignals.isActive(&error)) {
        context.message(QStringLiteral("cannot take over Ctrl-C: %1").arg(error));
        return exitFailure;
    }
    context.out << QStringLiteral("watching %1 for %2.png ... %3.png (or .bmp), importing each save into %4; "
                                  "Ctrl-C stops")
                       .arg(folder, carSlotBaseName(0), carSlotBaseName(carSlotCount - 1),
                            context.arguments.value(0))
                << Qt::endl;
    loop.exec();
    if (afterImport)
        afterImport->stop();
    return status;
}

const Command commands[] = {
    {"watch", "ROM DIR", 2, "[--strict] [--exec CMD]",
     "imports each sheet DIR/NN-name.png or .bmp whenever it is saved, until Ctrl-C",
     "watch game.bin sheets --exec 'make patch'", true, true, true, false, watch, 0, true},
};

} // namespace

const Command* watchCommands(int& count) {
    count = int(std::size(commands));
    return commands;
}

} // namespace vortigan::cli
