// quorrel: the desktop program. Answers --version and --help without a display; otherwise
// opens the main window, and ends when it closes.
#include "app/CGlimmerhobDlg.h"
#include "app/QtEnvironment.h"
#include "app/QtTimerHost.h"
#include "launch/MakeDesktop.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App cli{"Quorrel: reads the Glimmerhob game from the screen and plays it, or shows the best move.\n"
                 "Options other than these are handed to Qt (for example -platform or -display).",
                 "quorrel"};
    cli.set_version_flag("--version", "quorrel " QUORREL_VERSION);
    cli.allow_extras();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return cli.exit(error);
    }

    // The desktop first: without one (a Wayland session with no X access) say so and end.
    std::string error;
    const std::unique_ptr<Desktop> desktop = MakeDesktop(error);
    if (!desktop) {
        std::cerr << "quorrel: " << error << "\n";
        return 1;
    }

    PrepareQtEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    QApplication::setDesktopFileName(QStringLiteral("quorrel"));

    QSoundEffect startupSound;
    const auto playSound = [&startupSound](const std::string& path) {
        startupSound.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        startupSound.play();
    };
    CGlimmerhobDlg dialog(*desktop, std::make_unique<QtTimerHost>(), playSound);
    dialog.show();
    return QApplication::exec();
}
