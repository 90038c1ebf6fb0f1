// Names outside the ASCII range come out as typed: as UTF-8 into a pipe or a file, and on Windows as UTF-16
// text into a console, whatever the console's code page.
#include "CliFixture.h"
#include <QDir>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <string>
#include <vector>
#include <windows.h>
#endif

namespace {

using CliConsole = CliFixture;

const QString nonAsciiName = QStringLiteral("\u00dcberholung-\u8eca-\u03b1.bin");

TEST_F(CliConsole, NamesReachAPipeAsUtf8) {
    const QString rom = path(nonAsciiName);
    ASSERT_TRUE(QFile::copy(rom_, rom));
    const CliRun result = run({QStringLiteral("info"), rom});
    EXPECT_EQ(result.exitCode, 0) << result.describe();
    EXPECT_TRUE(result.out.startsWith(QStringLiteral("ROM: %1\n").arg(rom))) << result.describe();
}

#ifdef _WIN32
// The test takes a console of its own, runs the program with its output there, and reads the screen back.
TEST_F(CliConsole, NamesReachAConsoleAsTyped) {
    const QString rom = path(nonAsciiName);
    ASSERT_TRUE(QFile::copy(rom_, rom));
    FreeConsole();
    if (!AllocConsole())
        GTEST_SKIP() << "no console could be made here (error " << GetLastError() << ")";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    // A screen buffer of the test's own: the program writes to it and the test reads it back.
    const HANDLE screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
    // Wine makes a console without a screen when it has no display to show one on.
    if (CONSOLE_SCREEN_BUFFER_INFO shown{}; !GetConsoleScreenBufferInfo(screen, &shown)) {
        CloseHandle(screen);
        FreeConsole();
        GTEST_SKIP() << "this console has no screen to read back (Wine without a display)";
    }
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = screen;
    start.hStdError = screen;
    std::wstring commandLine =
        (QStringLiteral("\"%1\" info \"%2\"").arg(QDir::toNativeSeparators(QStringLiteral(CLI_PROGRAM)), rom))
            .toStdWString();
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &start, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The screen's first rows; a line longer than a row goes on in the next, so the text reads on unbroken.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info)) << GetLastError();
    std::vector<wchar_t> cells(std::size_t(info.dwSize.X) * 8);
    DWORD read = 0;
    ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(cells.size()), COORD{0, 0}, &read));
    CloseHandle(screen);
    FreeConsole();
    const QString shown = QString::fromWCharArray(cells.data(), int(read));
    EXPECT_EQ(status, 0u) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("ROM: %1").arg(rom))) << shown.toStdString();
}
#endif

} // namespace
