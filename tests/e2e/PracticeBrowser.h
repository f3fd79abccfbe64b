#pragma once
// The practice game in a real browser for a test: scripts/lib/practice.sh run as a child, which
// starts glimmerhob-serve and the browser and stops both when this object ends it.
#include "platform/Desktop.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class PracticeBrowser
{
  public:
    PracticeBrowser() = default;
    ~PracticeBrowser();
    PracticeBrowser(const PracticeBrowser&) = delete;
    PracticeBrowser& operator=(const PracticeBrowser&) = delete;

    // "chromium" or "firefox"; the server gets `serverArgs`. `scale` is the browser's device
    // scale as practice.sh takes it ("1", "1.25", or "desktop" to follow Xft.dpi). `env`
    // ("NAME=value") goes to practice.sh, such as QUORREL_PRACTICE_WAYLAND=1 and the Wayland
    // display. Empty on success, else the reason.
    std::string Start(const std::string& browser, const std::vector<std::string>& serverArgs = {},
                      const std::string& scale = "1", const std::vector<std::string>& env = {});
    void Stop();

    int Port() const { return m_nPort; }
    WindowId Window() const { return m_window; } // the X window, or the sway container id
    pid_t ServerPid() const { return m_serverPid; }
    pid_t BrowserPid() const { return m_browserPid; } // leads the browser's process group

    // GET of a JSON answer from the server; null when it fails.
    nlohmann::json Get(const std::string& path) const;
    // The game's state once the page has drawn its current version, or none after `timeout`.
    std::optional<nlohmann::json> WaitDrawn(std::chrono::milliseconds timeout) const;

    // Where the launcher and the tests leave logs and screenshots.
    static std::string ArtifactDir();

  private:
    pid_t m_launcher = 0;
    int m_nPort = 0;
    WindowId m_window = 0;
    pid_t m_serverPid = 0;
    pid_t m_browserPid = 0;
};

// Spawns `argv` (looked up on PATH) with this process's environment, `extraEnv` ("NAME=value")
// overriding it, stdout to `outFd` and stderr to `errFd` when not -1. The child's id, or 0 when
// it cannot run.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                   int outFd = -1, int errFd = -1);

// Runs `argv` to its end, `extraEnv` as for SpawnProcess; its exit code (-1 when it cannot run
// or was ended by a signal).
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
// Runs xdotool with `args`; its exit code (-1 when it cannot run).
int RunXdotool(const std::vector<std::string>& args);

// Whether `program` is on PATH.
bool HaveProgram(const std::string& program);
