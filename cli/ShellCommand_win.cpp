#include "cli/ShellCommand.h"
#include <QObject>
#include <windows.h>

namespace vortigan {

namespace {

// The job object the command runs in, with everything it starts: ending the job ends them all, as ending a
// process group does elsewhere. A child of the QProcess, so that it lasts as long as the command's run.
class CommandJob : public QObject {
  public:
    CommandJob(HANDLE job, QObject* parent) : QObject(parent), job_(job) {}
    ~CommandJob() override { CloseHandle(job_); } // without killing: what is left runs on, as elsewhere
    CommandJob(const CommandJob&) = delete;
    CommandJob& operator=(const CommandJob&) = delete;
    HANDLE job() const { return job_; }

  private:
    HANDLE job_;
};

CommandJob* jobOf(QProcess& process) {
    return process.findChild<CommandJob*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void startShellCommand(QProcess& process, const QString& command) {
    // The system's own cmd.exe, not whichever one the search path or the current folder offers.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    const QString system = length > 0 && length < MAX_PATH ? QString::fromWCharArray(folder, int(length))
                                                           : QStringLiteral("C:\\Windows\\System32");
    process.setProgram(system + QStringLiteral("\\cmd.exe"));
    // cmd.exe parses its command line itself: /s /c "..." takes everything between the outer quotes as the
    // command, untouched; /d leaves out the commands the registry may ask to run first.
    process.setNativeArguments(QStringLiteral("/d /s /c \"%1\"").arg(command));
    delete jobOf(process); // the job of an earlier run
    // Started suspended and put in a job before it runs, so that nothing it starts can be outside the job.
    PROCESS_INFORMATION* started = nullptr;
    process.setCreateProcessArgumentsModifier([&started](QProcess::CreateProcessArguments* arguments) {
        arguments->flags |= CREATE_SUSPENDED;
        started = arguments->processInformation;
    });
    process.start();
    process.setCreateProcessArgumentsModifier({});
    if (!started || process.state() == QProcess::NotRunning)
        return;
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // Where no job can be made or joined (a system before Windows 8 that runs this program in a job of its
    // own), the command runs alone, and ending it ends the interpreter only.
    if (job && AssignProcessToJobObject(job, started->hProcess))
        new CommandJob(job, &process);
    else if (job)
        CloseHandle(job);
    ResumeThread(started->hThread);
}

void endShellCommand(QProcess& process, bool force) {
    if (!force) {
        // Console programs have no request to end but the console's Ctrl-C and Ctrl-Break, which reached
        // the command with the one that stops the watch.
        process.terminate();
        return;
    }
    if (CommandJob* job = jobOf(process))
        TerminateJobObject(job->job(), 1);
    process.kill();
}

} // namespace vortigan
