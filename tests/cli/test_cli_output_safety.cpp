// Where the command line may write: never over one of its own inputs, never through a link planted in a
// batch's folder, never over a file the user may not write; and what it says when a write cannot be whole.
#include "CliFixture.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using CliOutputSafety = CliFixture;

#ifndef _WIN32
QString linkTo(const QString& target, const QString& link) {
    EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    return link;
}
#endif

// The ROM given as the input of a change of itself (by its name, a link or a hard link) would copy its own
// first bytes into a car: every command that changes the ROM from a file refuses it, by the file's identity.
TEST_F(CliOutputSafety, RomAsItsOwnInputIsRefused) {
    const QString one = QStringLiteral("1");
    QStringList names{rom_};
#ifndef _WIN32
    names << linkTo(rom_, path(QStringLiteral("link.bin")));
    const QString hardLink = path(QStringLiteral("hard.bin"));
    ASSERT_EQ(::link(QFile::encodeName(rom_).constData(), QFile::encodeName(hardLink).constData()), 0);
    names << hardLink;
#endif
    for (const QString& input : names) {
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("import-block"), rom_, one, input},
              QStringList{QStringLiteral("import-sprite"), rom_, one, one, input},
              QStringList{QStringLiteral("import-sheet"), rom_, one, input}}) {
            SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
            const CliRun result = runWritingNothing(arguments, 1);
            EXPECT_EQ(result.err,
                      QStringLiteral("vortigan-cars-cli: %1 is the same file as the ROM %2: the ROM "
                                     "cannot be written from itself; nothing was written\n")
                          .arg(input, rom_));
        }
        const CliRun palette =
            runWritingNothing({QStringLiteral("write-palette"), rom_, QStringLiteral("0x100"), input}, 1);
        EXPECT_EQ(palette.err,
                  QStringLiteral("vortigan-cars-cli: %1 is the same file as %2; nothing was written\n")
                      .arg(rom_, input));
    }
#ifndef _WIN32
    // Swatches are written only under a picture's name: the ROM reached through one is refused too.
    const QString hardPicture = path(QStringLiteral("hard.png"));
    ASSERT_EQ(::link(QFile::encodeName(rom_).constData(), QFile::encodeName(hardPicture).constData()), 0);
    for (const QString& picture : {linkTo(rom_, path(QStringLiteral("link.png"))), hardPicture}) {
        const CliRun swatches = runWritingNothing(
            {QStringLiteral("find-palettes"), rom_, QStringLiteral("--swatches"), picture}, 1);
        EXPECT_EQ(swatches.err,
                  QStringLiteral("vortigan-cars-cli: %1 is the same file as %2; nothing was written\n")
                      .arg(picture, rom_));
    }
#endif
    EXPECT_EQ(romBytes(), original_);
}

// A link another user planted in a sticky folder anyone may write (/tmp) is followed only where Linux's
// protected_symlinks would follow it, whether or not the kernel has that on: when the link belongs to the
// user or to the folder's owner. Planting a link owned by someone else takes the superuser.
TEST_F(CliOutputSafety, LinkPlantedInAStickyFolderIsNotFollowed) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("no sticky folders");
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make a link that belongs to another user";
    const uid_t other = 65534;
    const QString sticky = path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(sticky));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    const QString victim = path(QStringLiteral("victim.bin"));
    const struct {
        const char* name;
        uid_t linkOwner, folderOwner;
        bool followed;
    } cases[] = {
        {"another user's link", other, 0, false},
        {"the user's own link", 0, 0, true},
        {"the folder owner's link", other, other, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(victim, "keep me");
        ASSERT_EQ(::chown(QFile::encodeName(sticky).constData(), c.folderOwner, 0), 0);
        const QString planted = linkTo(victim, sticky + QStringLiteral("/out.bin"));
        ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), c.linkOwner, 0), 0);
        const CliRun result = run({QStringLiteral("export-block"), rom_, QStringLiteral("1"), planted});
        if (c.followed) {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_EQ(readFileBytes(victim), carBlockBytes(original_, 1));
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(
                result.err,
                QStringLiteral(
                    "vortigan-cars-cli: export-block failed: %1 is a symbolic link that another user put "
                    "in a folder anyone may write to; it is not followed, so nothing "
                    "was written. Remove the link or choose another name\n")
                    .arg(planted));
            EXPECT_EQ(readFileBytes(victim), QByteArray("keep me"));
        }
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        ASSERT_TRUE(QFile::remove(planted));
    }
#endif
}

// A name that is no UTF-8 (a file from an older system) cannot be held by Qt's strings as given: the program
// would open or write a file of another name. It is refused, shown readably, and no file is written under any
// name; the input named that way is never read. The bytes go through the shell, as a user's would.
TEST_F(CliOutputSafety, NameThatIsNoUtf8IsRefusedAndNothingIsWritten) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("names arrive as text on Windows");
#else
    const QByteArray folder = QFile::encodeName(folderPath());
    const QByteArray input = folder + "/in\xFF.bin";
    const int fd = ::open(input.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "\x01\x02", 2), 2);
    ASSERT_EQ(::close(fd), 0);
    const FolderContents before = folderContents(folderPath());
    for (const char* command : {"export-block", "import-block"}) {
        SCOPED_TRACE(command);
        QProcess process;
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" %1 \"$1\" 1 \"$2/%2$(printf '\\377').bin\"")
                           .arg(QLatin1String(command), QLatin1String(command[0] == 'e' ? "out" : "in")),
                       QStringLiteral(CLI_PROGRAM), rom_, folderPath()});
        ASSERT_TRUE(process.waitForFinished(-1));
        EXPECT_EQ(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(
            err.contains(QStringLiteral("\\xFF.bin\" is not valid in this system's character encoding")))
            << err.toStdString();
        EXPECT_TRUE(changedFiles(before, folderContents(folderPath())).isEmpty());
    }
    EXPECT_EQ(romBytes(), original_);
    EXPECT_EQ(::unlink(input.constData()), 0); // Qt, which cannot name it, cannot remove it with the folder
#endif
}

TEST_F(CliOutputSafety, OutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need a privilege; another spelling of a name is tested in WindowsFiles");
#else
    const QString palette = path(QStringLiteral("colours.gpl"));
    ASSERT_EQ(
        run({QStringLiteral("export-palette"), palette, QStringLiteral("--palette"), QStringLiteral("blue")})
            .exitCode,
        0);
    const QString patch = path(QStringLiteral("hack.ips"));
    writeFileBytes(patch, QByteArray("PATCH") + QByteArray("\x00\x00\x10\x00\x01\x2A", 6) + "EOF");
    const QString modified = path(QStringLiteral("modified.bin"));
    writeFileBytes(modified, patternBytes(4096, 3));
    const QString link = linkTo(rom_, path(QStringLiteral("link.bin")));
    const QString hardLink = path(QStringLiteral("hard.bin"));
    ASSERT_EQ(::link(QFile::encodeName(rom_).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString one = QStringLiteral("1");

    const struct {
        QStringList arguments;
        QString output, input;
    } cases[] = {
        {{QStringLiteral("export-block"), rom_, one, rom_}, rom_, rom_},
        {{QStringLiteral("export-block"), rom_, one, link}, link, rom_},
        {{QStringLiteral("export-block"), rom_, one, hardLink}, hardLink, rom_},
        {{QStringLiteral("export-sprite"), rom_, one, one, link}, link, rom_},
        {{QStringLiteral("export-sheet"), rom_, one, hardLink}, hardLink, rom_},
        {{QStringLiteral("export-animation"), rom_, one, link}, link, rom_},
        {{QStringLiteral("export-animation"), rom_, one, palette, QStringLiteral("--palette-file"), palette},
         palette,
         palette},
        {{QStringLiteral("export-sheet"), rom_, one, palette, QStringLiteral("--palette-file"), palette},
         palette,
         palette},
        {{QStringLiteral("export-palette"), palette, QStringLiteral("--palette-file"), palette},
         palette,
         palette},
        {{QStringLiteral("apply-patch"), rom_, patch, rom_}, rom_, rom_},
        {{QStringLiteral("apply-patch"), rom_, patch, link}, link, rom_},
        {{QStringLiteral("apply-patch"), rom_, patch, patch}, patch, patch},
        {{QStringLiteral("make-patch"), patch, modified, patch}, patch, patch},
        {{QStringLiteral("make-patch"), rom_, hardLink, path(QStringLiteral("link.ips"))},
         QString(),
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        if (c.output.isEmpty()) { // an input twice is no harm: only outputs are checked
            EXPECT_EQ(run(c.arguments).exitCode, 0);
            QFile::remove(path(QStringLiteral("link.ips")));
            continue;
        }
        const CliRun result = runWritingNothing(c.arguments, 1);
        EXPECT_EQ(result.err,
                  QStringLiteral("vortigan-cars-cli: %1 is the same file as %2; nothing was written\n")
                      .arg(c.output, c.input));
    }
    EXPECT_EQ(romBytes(), original_);
#endif
}

// A link planted in DIR, to the ROM, to a file elsewhere or to nothing, refuses the whole batch: not one file
// is written, and the message names the link.
TEST_F(CliOutputSafety, ExportAllRefusesLinksInItsFolderAndWritesNothing) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("symbolic links need a privilege");
#else
    const QString notes = path(QStringLiteral("notes.txt"));
    writeFileBytes(notes, QByteArray("notes"));
    QDir(folderPath()).mkdir(QStringLiteral("sheets"));
    const struct {
        const char* entry;
        QString target;
        QStringList options;
    } cases[] = {
        {"01-kestrane.bin", QStringLiteral("../game.bin"), {}},
        {"05-oskarel.png", QStringLiteral("../notes.txt"), {}},
        {"10-car10.png", QStringLiteral("../missing.png"), {}},
        {"03-grimbor.gif", QStringLiteral("../notes.txt"), {QStringLiteral("--animations")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString link = linkTo(c.target, path(QStringLiteral("sheets/") + QLatin1String(c.entry)));
        const CliRun result = runWritingNothing(
            QStringList{QStringLiteral("export-all"), rom_, path(QStringLiteral("sheets"))} + c.options, 1);
        EXPECT_EQ(result.err,
                  QStringLiteral("vortigan-cars-cli: %1 is a symbolic link; export-all writes no file "
                                 "through a link, so nothing was written\n")
                      .arg(link));
        EXPECT_EQ(QDir(path(QStringLiteral("sheets")))
                      .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QLatin1String(c.entry)});
        QFile::remove(link);
    }
    EXPECT_FALSE(fileExists(path(QStringLiteral("missing.png"))));
    EXPECT_EQ(readFileBytes(notes), QByteArray("notes"));
    EXPECT_EQ(romBytes(), original_);
#endif
}

// Replacing a file goes through its folder, which is open to all here; the file's own permission decides,
// as it does for cp and for a write in place. Run as an ordinary user: the superuser may write anything.
TEST_F(CliOutputSafety, ReadOnlyFileIsNotReplaced) {
    openToEveryone(folderPath());
    const QString original = path(QStringLiteral("original.bin"));
    const QString sheet = path(QStringLiteral("sheet.png"));
    for (const QString& file : {original, sheet}) {
        writeFileBytes(file, QByteArray("keep me"));
        // 0444; on Windows the read-only attribute
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    const QString patch = path(QStringLiteral("hack.ips"));
    writeFileBytes(patch, QByteArray("PATCH") + QByteArray("\x00\x00\x10\x00\x01\x2A", 6) + "EOF");
    bool switched = true;
#ifdef _WIN32
    const std::function<void()> asOrdinaryUser; // the read-only attribute holds for every user
    const QString refusal = QStringLiteral("Cannot write %1: the file is read-only");
#else
    const QString refusal = QStringLiteral("Cannot write %1: Permission denied");
    const QByteArray folder = QFile::encodeName(folderPath());
    const auto asOrdinaryUser = [&folder] {
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(125);
        // A checkout under a folder closed to others: that user can run nothing here.
        if (::access(CLI_PROGRAM, X_OK) != 0 || ::access(folder.constData(), W_OK | X_OK) != 0)
            ::_exit(125);
    };
#endif
    const QStringList cases[] = {
        {QStringLiteral("export-block"), rom_, QStringLiteral("1"), original},
        {QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), sheet},
        {QStringLiteral("apply-patch"), rom_, patch, original},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const FolderContents before = folderContents(folderPath());
        const CliRun result = run(arguments, asOrdinaryUser);
        if (result.exitCode == 125) {
            switched = false;
            break;
        }
        EXPECT_EQ(result.exitCode, 1) << result.describe();
        EXPECT_TRUE(result.err.contains(refusal.arg(arguments.last()))) << result.describe();
        EXPECT_EQ(result.err.count(QLatin1String("annot write")), 1) << result.describe(); // said once
        EXPECT_EQ(changedFiles(before, folderContents(folderPath())), QStringList());
    }
    if (!switched)
        GTEST_SKIP() << "no ordinary user to run as who can reach the program and the test folder";
    EXPECT_EQ(readFileBytes(original), QByteArray("keep me"));
    EXPECT_EQ(readFileBytes(sheet), QByteArray("keep me"));
}

// Once a file is renamed into place it is written; a folder that cannot be synced after that is a warning
// on what was done, exit 0, and never "nothing was written".
TEST_F(CliOutputSafety, AFolderThatCannotBeSyncedAfterTheRenameIsAWarning) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("the failure is made by preloading a library into the program");
#else
    const QString block = path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(51840, 5));
    // A sanitized program wants its runtime first among the libraries; the preloaded one comes before it.
    const QMap<QString, QString> folderSyncFails{
        {QStringLiteral("LD_PRELOAD"), QStringLiteral(FAIL_FOLDER_SYNC)},
        {QStringLiteral("ASAN_OPTIONS"),
         qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0")}};
    const struct {
        QStringList arguments;
        QString written;
    } cases[] = {
        {{QStringLiteral("import-block"), rom_, QStringLiteral("2"), block}, rom_},
        {{QStringLiteral("export-block"), rom_, QStringLiteral("2"), path(QStringLiteral("out.bin"))},
         path(QStringLiteral("out.bin"))},
        {{QStringLiteral("export-all"), rom_, path(QStringLiteral("sheets"))},
         path(QStringLiteral("sheets"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CliRun result = runCli(c.arguments, {}, folderSyncFails);
        EXPECT_EQ(result.exitCode, 0) << result.describe();
        EXPECT_TRUE(result.err.contains(QLatin1String("warning: "))) << result.describe();
        EXPECT_TRUE(result.err.contains(QLatin1String("Input/output error"))) << result.describe();
        EXPECT_TRUE(QFileInfo::exists(c.written));
    }
    EXPECT_EQ(carBlockBytes(romBytes(), 2), patternBytes(51840, 5));
    EXPECT_EQ(readFileBytes(path(QStringLiteral("out.bin"))), patternBytes(51840, 5));
#endif
}

// A change that would make the ROM longer (a dump's size is fixed) is refused with the block's position and
// the ROM's size; one into a block the ROM holds no byte of suggests the arguments were swapped; an export of
// a block outside the ROM says so instead of writing zeros. A negative offset is taken as 0, with a warning.
TEST_F(CliOutputSafety, BlocksOutsideTheRomAreNeitherGrownIntoNorExportedSilently) {
    const QString block = path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(51840, 9));
    const CliRun longer = runWritingNothing({QStringLiteral("import-block"), rom_, QStringLiteral("1"), block,
                                             QStringLiteral("--offset"), QString::number(romSize - 1000)},
                                            1);
    EXPECT_EQ(longer.err, QStringLiteral("vortigan-cars-cli: The block at position %1 (51840 bytes) would "
                                         "reach past the end of %2, which has 2097152 bytes: a change never "
                                         "makes the ROM longer, so nothing was written. Check the offset\n")
                              .arg(romSize - 1000)
                              .arg(rom_));
    const CliRun grown = runWritingNothing({QStringLiteral("import-block"), rom_, QStringLiteral("10"), block,
                                            QStringLiteral("--offset"), QStringLiteral("2147000000")},
                                           1);
    EXPECT_EQ(grown.err,
              QStringLiteral("vortigan-cars-cli: %1 (2097152 bytes) is too small to be the ROM: car 10's "
                             "block lies at position 2147466560 (0x7FFFBD40); nothing was written. The ROM "
                             "comes first: import-block ROM CAR IN (were the arguments swapped?)\n")
                  .arg(rom_));
    const CliRun negative = run({QStringLiteral("import-block"), rom_, QStringLiteral("1"), block,
                                 QStringLiteral("--offset"), QStringLiteral("-1")});
    EXPECT_EQ(negative.exitCode, 0) << negative.describe();
    EXPECT_EQ(negative.err,
              QStringLiteral("vortigan-cars-cli: warning: --offset -1 is negative; the first car's "
                             "block is taken at 0\n"));
    EXPECT_EQ(romBytes().left(51840), patternBytes(51840, 9));
    writeRom(original_);

    const QString out = path(QStringLiteral("out.bin"));
    const CliRun outside = runWritingNothing({QStringLiteral("export-block"), rom_, QStringLiteral("1"), out,
                                              QStringLiteral("--offset"), QString::number(romSize)},
                                             1);
    EXPECT_EQ(outside.err,
              QStringLiteral("vortigan-cars-cli: The block at position 2097152 lies past the end of %1 "
                             "(2097152 bytes); nothing was written\n")
                  .arg(rom_));
    const CliRun partly =
        run({QStringLiteral("export-sheet"), rom_, QStringLiteral("1"), path(QStringLiteral("sheet.png")),
             QStringLiteral("--offset"), QString::number(romSize - 1)});
    EXPECT_EQ(partly.exitCode, 0) << partly.describe();
    EXPECT_EQ(partly.err,
              QStringLiteral("vortigan-cars-cli: export-sheet: warning: The block at position 2097151 runs "
                             "past the end of %1 (2097152 bytes): its last 51839 bytes were written as "
                             "zeros\n")
                  .arg(rom_));
}

// A file-size limit (ulimit -f) makes the write fail with a message; the ROM stays as it was. The program is
// started as a shell would start it: SIGXFSZ at its default, which would end it without a word.
TEST_F(CliOutputSafety, FileSizeLimitIsReportedNotFatal) {
#ifdef _WIN32
    SKIP_ON_WINDOWS("no file-size limit");
#else
    const QString block = path(QStringLiteral("block.bin"));
    writeFileBytes(block, patternBytes(51840, 9));
    const auto limited = [] {
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1024 * 1024; // below the 2 MiB ROM
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const FolderContents before = folderContents(folderPath());
    const CliRun result = run({QStringLiteral("import-block"), rom_, QStringLiteral("2"), block}, limited);
    EXPECT_EQ(result.exitCode, 1) << result.describe();
    EXPECT_TRUE(result.err.startsWith(QLatin1String("vortigan-cars-cli: import-block failed: ")) &&
                result.err.contains(QLatin1String("File too large")))
        << result.describe();
    EXPECT_EQ(changedFiles(before, folderContents(folderPath())), QStringList());
#endif
}

} // namespace
