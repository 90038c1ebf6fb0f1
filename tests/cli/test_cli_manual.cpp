// The manual page and the help agree: every command with its arguments and options, and every option, as
// --help and COMMAND --help give them. The page is written by hand; this is what keeps it from drifting.
#include "CliRun.h"
#include "support/ManualPage.h"
#include <gtest/gtest.h>

namespace {

// The order of the lists is the page's own: what matters is that nothing is missing or left over.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

TEST(CliManual, ListsEveryCommandAndOptionAsTheHelpDoes) {
    const ManualPage page(QStringLiteral(MANUAL_DIR "/vortigan-cars-cli.1"));
    const CliRun help = runCli({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help.describe();
    const QStringList commands = helpEntries(help.out, QStringLiteral("Commands:"));
    ASSERT_GE(commands.size(), 10) << help.describe();

    QStringList commandHeads;
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        const CliRun commandHelp = runCli({command, QStringLiteral("--help")});
        const QString usage = commandHelp.out.section(QLatin1Char('\n'), 0, 0);
        ASSERT_TRUE(usage.startsWith(QLatin1String("Usage: "))) << commandHelp.describe();
        EXPECT_TRUE(page.synopses().contains(usage.mid(7))) << usage.toStdString() << "\nis not among\n"
                                                            << page.synopses().join('\n').toStdString();
        // "vortigan-cars-cli [--offset N] info ROM [...]": the item's head is "info ROM".
        const QString withoutOptions =
            usage.mid(7).remove(QStringLiteral("[--offset N] ")).section(" [", 0, 0);
        commandHeads << withoutOptions.section(QLatin1Char(' '), 1);
    }
    EXPECT_EQ(sorted(page.itemHeads(QStringLiteral("COMMANDS"))), sorted(commandHeads));
    for (const char* other : {"vortigan-cars-cli --help | --version", "vortigan-cars-cli COMMAND --help"})
        EXPECT_TRUE(page.synopses().contains(QLatin1String(other))) << other;
    EXPECT_EQ(sorted(page.itemHeads(QStringLiteral("OPTIONS"))),
              sorted(helpEntries(help.out, QStringLiteral("Options:"))));
}

} // namespace
