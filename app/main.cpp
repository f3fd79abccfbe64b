// quorrel: the desktop program. Answers --version and --help without a display; otherwise
// opens the main window, and ends when it closes.
#include "app/CGlimmerhobDlg.h"
#include "app/QtEnvironment.h"
#include "app/QtTimerHost.h"
#include "launch/MakeDesktop.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <iostream>
#include <memory>

namespace {

// Plays one sound file at a time, asynchronously. The sound system is opened with the first
// sound, so a run that plays none never touches it; without an audio output nothing plays and
// nothing complains, as with a file that cannot be played.
class SoundEffectPlayer
{
  public:
    void Play(const std::string& path)
    {
        if (QMediaDevices::audioOutputs().isEmpty()) return;
        if (!m_pEffect) m_pEffect = std::make_unique<QSoundEffect>();
        m_pEffect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        m_pEffect->play(); // starts once the file is loaded; a second play starts it again
    }

  private:
    std::unique_ptr<QSoundEffect> m_pEffect;
};

} // namespace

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

    // The desktop first: without one (no display reachable, or no way into it) say so and end. The
    // window's timers are real, so a simulated desktop runs on the wall clock too: a game a
    // person can watch, and the window's delays pass.
    std::string error;
    const std::unique_ptr<Desktop> desktop = MakeDesktop(error, SimPace::Real);
    if (!desktop) {
        std::cerr << "quorrel: " << error << "\n";
        return 1;
    }

    // The window is a client of the windowing system the desktop reads, whatever Qt would pick
    // from the session: the desktop then lists it and leaves it out of the game search (by its
    // X window on X11, by its app id on Wayland). A -platform argument still wins.
    switch (WindowSystemOf(*desktop)) {
    case WindowSystem::X11:
        qputenv("QT_QPA_PLATFORM", "xcb");
        break;
    case WindowSystem::Wayland:
        qputenv("QT_QPA_PLATFORM", "wayland");
        break;
    case WindowSystem::None:
        break;
    }
    PrepareQtEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrel"));
    QApplication::setDesktopFileName(QStringLiteral("quorrel"));

    SoundEffectPlayer sound;
    CGlimmerhobDlg dialog(*desktop, std::make_unique<QtTimerHost>(),
                          [&sound](const std::string& path) { sound.Play(path); });
    dialog.show();
    return QApplication::exec();
}
