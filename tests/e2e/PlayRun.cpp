/*
 * Runs the command-line program's play mode as a child process whose stdout goes through a pipe to
 * a reader thread. The thread splits the output into lines under m_mutex and wakes m_changed on
 * each line and again at end of output. WaitForLine, Lines, Output and FinalTotals read those
 * lines. Wait polls the child, sends SIGTERM at its deadline and joins the reader once the child
 * has exited normally. m_pid is 0 whenever no child is held, so Signal and Wait do nothing after a
 * reap or a failed start.
 */
#include "tests/e2e/PlayRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern char** environ;

PlayRun::PlayRun(const std::vector<std::string>& args)
{
    const char* cli = std::getenv("QUORREL_E2E_CLI");
    // $QUORREL_E2E_CLI is used only when it is set and not empty; posix_spawn below does no PATH
    // lookup, so either value must be a path.
    std::vector<std::string> argv = {cli && *cli ? cli : QUORREL_CLI, "play"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (const std::string& a : argv)
        cargs.push_back(const_cast<char*>(a.c_str()));
    cargs.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The pid posix_spawn leaves on failure is not relied on: it is reset to 0 so Started reads
    // false.
    if (posix_spawn(&m_pid, cargs[0], &actions, nullptr, cargs.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed here, or the reader would never see end of
    // input and joining it would hang.
    close(out[1]);
    if (!m_pid) {
        close(out[0]);
        return;
    }
    // The thread owns the read end and closes it; it captures this, so the destructor joins it
    // before the members go.
    m_reader = std::thread([this, fd = out[0]] { Read(fd); });
}

void PlayRun::Read(int fd)
{
    std::string line;
    char c = 0;
    // One byte per read; the loop ends at end of input or on a read error, and a last line without
    // a newline is kept at the end.
    while (read(fd, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
        line.clear();
        m_changed.notify_all();
    }
    close(fd);
    std::lock_guard lock(m_mutex);
    if (!line.empty()) m_lines.push_back(line);
    m_bEnded = true;
    m_changed.notify_all();
}

PlayRun::~PlayRun()
{
    // A zero timeout makes Wait send SIGTERM and reap at once if the child still runs, so the join
    // below can finish.
    if (m_pid > 0) Wait(std::chrono::milliseconds(0));
    if (m_reader.joinable()) m_reader.join();
}

bool PlayRun::Signal(int signal)
{
    return m_pid > 0 && kill(m_pid, signal) == 0;
}

bool PlayRun::WaitForLine(const std::string& line, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The wait also stops once output has ended, so a finished run does not sit out the timeout;
    // the search is repeated because the end alone also satisfies the wait. A 0 ms timeout just
    // checks the lines already read.
    return m_changed.wait_for(lock, timeout, [&] {
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end() || m_bEnded;
    }) && std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

std::optional<int> PlayRun::Wait(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) break;
        if (done < 0) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, &status, 0);
            m_pid = 0;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = 0;
    // Joining here means Lines, Output and FinalTotals called after Wait see everything the child
    // wrote.
    if (m_reader.joinable()) m_reader.join();
    // Only a normal exit gives a code; a death by signal gives none.
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

std::vector<std::string> PlayRun::Lines()
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::string PlayRun::Output()
{
    std::string all;
    for (const std::string& line : Lines())
        all += line + "\n";
    return all;
}

std::optional<PlayRun::Totals> PlayRun::FinalTotals()
{
    for (const std::string& line : Lines()) {
        Totals totals;
        // The first line that fills all three numbers wins, e.g. "games 3, tokens 40, best 17"
        // gives {3, 40, 17}; text after the last number is ignored.
        if (std::sscanf(line.c_str(), "games %d, tokens %d, best %d", &totals.games, &totals.tokens,
                        &totals.best) == 3)
            return totals;
    }
    return std::nullopt;
}

void ExpectTheGamesCounts(PlayRun& run, const nlohmann::json& stats, int games)
{
    const auto totals = run.FinalTotals();
    // A failed ASSERT returns only from this function; the calling test goes on.
    ASSERT_TRUE(totals) << run.Output();
    EXPECT_EQ(totals->games, games) << run.Output();
    EXPECT_EQ(totals->games, stats["games"]) << stats.dump();
    EXPECT_EQ(totals->tokens, stats["tokens"]) << stats.dump();
    EXPECT_EQ(totals->best, stats["best"]) << stats.dump();
    EXPECT_EQ(stats["stray_clicks"], nlohmann::json::array()) << stats.dump();
}
