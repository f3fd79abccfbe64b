#pragma once
// `quorrel-cli play ARGS...` as a child process, its output lines collected as they come. The
// program is the one built beside the tests, or $QUORREL_E2E_CLI when set (another build, such
// as an older commit's, run against the same suite).
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class PlayRun
{
  public:
    explicit PlayRun(const std::vector<std::string>& args);
    ~PlayRun(); // a run still going gets SIGTERM, as a user's Ctrl+C
    PlayRun(const PlayRun&) = delete;
    PlayRun& operator=(const PlayRun&) = delete;

    bool Started() const { return m_pid > 0; }
    // Sends `signal` to the run while it goes on; false when it has ended.
    bool Signal(int signal);
    // Waits up to `timeout` for an output line equal to `line`.
    bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);
    // The exit code once the run ends by itself within `timeout`; none (and SIGTERM) otherwise.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    std::vector<std::string> Lines();
    std::string Output(); // all lines, for failure messages

    struct Totals
    {
        int games = -1;
        int tokens = -1;
        int best = -1;
    };
    // Quorrel's totals from the closing "games G, tokens T, best B" line.
    std::optional<Totals> FinalTotals();

  private:
    void Read(int fd);

    pid_t m_pid = 0;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_bEnded = false; // output closed
};

// Quorrel's totals from `run` against the game's own (`stats`, its /stats): `games` games, the
// same games, tokens and best, and no stray click seen by the game.
void ExpectTheGamesCounts(PlayRun& run, const nlohmann::json& stats, int games);
