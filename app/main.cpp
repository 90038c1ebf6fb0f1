#include "DisplayPresence.h"
#include "ParentConsole.h"
#include "core/files/WholeFile.h"
#include "editor/CarEditor.h"
#include "gui/MainWindow.h"
#include "gui/ModalSeam.h"
#include "gui/WindowCommandLine.h"
#include "gui/WindowStyle.h"
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

QStringList argumentList(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Help and version on standard output; a usage error on standard error.
int answer(const vortigan::WindowArguments& arguments) {
    const QByteArray text = arguments.text.toLocal8Bit();
    const bool error = arguments.action == vortigan::WindowArguments::Action::UsageError;
    writeToParentConsole();
    std::fputs(text.constData(), error ? stderr : stdout);
    return error ? vortigan::windowUsageErrorStatus : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char* argv[]) {
    vortigan::letWritesFailAtTheFileSizeLimit();
    using Action = vortigan::WindowArguments::Action;
    // A ROM name Qt's strings cannot hold as given would be opened and changed under another name.
    for (int i = 1; i < argc; ++i) {
        if (const std::optional<QString> name = vortigan::unconvertibleName(argv[i])) {
            writeToParentConsole();
            std::fprintf(
                stderr,
                "vortigan-cars: the name \"%s\" is not valid in this system's character encoding "
                "(UTF-8), so the file it names cannot be opened or written exactly. Rename the file\n",
                name->toLocal8Bit().constData());
            return EXIT_FAILURE;
        }
    }
    // Answered before QApplication, which needs a display.
    const vortigan::WindowArguments early =
        vortigan::parseWindowArguments(argumentList(argc, argv), vortigan::QtOptions::StillPresent);
    if (early.action != Action::OpenWindow)
        return answer(early);
    // Without a display QApplication cannot be made: the command line is read without it, so that a usage
    // error is still one, and then what is missing is said.
    bool platformChosen = false;
    const QStringList withoutQt = vortigan::withoutQtOptions(argumentList(argc, argv), &platformChosen);
    const QString noDisplay = missingDisplay(platformChosen);
    if (!noDisplay.isEmpty()) {
        const vortigan::WindowArguments own =
            vortigan::parseWindowArguments(withoutQt, vortigan::QtOptions::Removed);
        if (own.action != Action::OpenWindow)
            return answer(own);
        writeToParentConsole();
        std::fputs(vortigan::noDisplayMessage(noDisplay).toLocal8Bit().constData(), stderr);
        return EXIT_FAILURE;
    }

    // Asked before QApplication takes its own options out of argv.
    const bool styleRequested = vortigan::widgetStyleRequested(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vortigan-cars"));
    QApplication::setApplicationVersion(QStringLiteral(VORTIGAN_VERSION));
    // Ties the windows to the launcher entry, for the desktop's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.VortiganCars"));
    if (!styleRequested)
        vortigan::useWindowsStyle();

    const vortigan::WindowArguments arguments =
        vortigan::parseWindowArguments(QCoreApplication::arguments(), vortigan::QtOptions::Removed);
    if (arguments.action != Action::OpenWindow)
        return answer(arguments);
    try {
        // The editing session is made before the window and goes after it.
        vortigan::CarEditor editor;
        vortigan::MainWindow window(editor);
        window.show();
        QString romProblem; // what is wrong with the ROM named on the command line
        if (!arguments.romPath.isEmpty()) {
            // Once the window is up, so that a message about the file appears over it. --check waits for
            // no answer: the problem is reported with the rest.
            const auto problems = arguments.quitOnceShown ? vortigan::MainWindow::RomProblems::ReturnThem
                                                          : vortigan::MainWindow::RomProblems::ShowThem;
            QTimer::singleShot(0, &window, [&window, &romProblem, problems, path = arguments.romPath] {
                romProblem = window.openRomFromCommandLine(path, problems);
            });
        }
        if (arguments.quitOnceShown) {
            // After the ROM above, when there is one: the window is drawn with it, reported and closed.
            QTimer::singleShot(0, &window, [&window, &romProblem] {
                const QImage drawn = window.grab().toImage();
                writeToParentConsole();
                std::printf("vortigan-cars: the window opened and drew itself (%d x %d)\n", drawn.width(),
                            drawn.height());
                std::fflush(stdout);
                if (!romProblem.isEmpty())
                    std::fprintf(stderr, "vortigan-cars: %s\n", romProblem.toLocal8Bit().constData());
                QApplication::exit(drawn.isNull() || !romProblem.isEmpty() ? EXIT_FAILURE : EXIT_SUCCESS);
            });
        }
        return QApplication::exec();
    } catch (const std::exception& e) {
        // Handlers catch their own; this is for the window that could not be made.
        vortigan::showError(QString::fromLocal8Bit(e.what()));
        return EXIT_FAILURE;
    }
}
