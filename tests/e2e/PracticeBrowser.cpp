#include "tests/e2e/PracticeBrowser.h"

#include <httplib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int outFd,
                   int errFd)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The given values first and the inherited ones of the same names left out: getenv takes
    // the first, and a variable the user exported must not win over the test's own.
    std::vector<char*> env;
    for (const std::string& e : extraEnv)
        env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) {
        // With extraEnv "DISPLAY=:80", an inherited "DISPLAY=:0" is dropped, since "DISPLAY" is a
        // prefix followed by '='. An inherited "DISP=x" stays, as the character after "DISP" in
        // the given value is 'L'.
        const std::string_view name(*e, std::string_view(*e).find('='));
        if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& given) {
                return given.size() > name.size() && given.compare(0, name.size(), name) == 0 &&
                       given[name.size()] == '=';
            }))
            env.push_back(*e);
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // -1 leaves that stream as the parent's.
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0]; any failure gives 0, the value callers test for.
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

namespace {

// One line from `fd`, waiting until `deadline`; none on end of input or time-out.
std::optional<std::string> ReadLine(int fd, std::chrono::steady_clock::time_point deadline)
{
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked before each poll, so a poll time-out or an interrupted poll just loops back
        // here.
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        char c = 0;
        // One byte at a time, so nothing past the newline is taken from the pipe; a line cut off
        // by end of input is dropped.
        if (read(fd, &c, 1) != 1) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
}

} // namespace

std::string PracticeBrowser::ArtifactDir()
{
    const char* dir = std::getenv("QUORREL_E2E_ARTIFACTS");
    const std::string path = dir && *dir ? dir : "e2e-artifacts";
    // The result is not checked, so an existing directory is fine; each call makes sure the
    // directory exists.
    mkdir(path.c_str(), 0755);
    return path;
}

std::string PracticeBrowser::Start(const std::string& browser, const std::vector<std::string>& serverArgs,
                                   const std::string& scale, const std::vector<std::string>& env)
{
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    std::vector<std::string> argv = {"bash", QUORREL_PRACTICE_SH, browser, QUORREL_SERVE};
    argv.insert(argv.end(), serverArgs.begin(), serverArgs.end());
    std::vector<std::string> launcherEnv = {"QUORREL_PRACTICE_LOGS=" + ArtifactDir(),
                                            "QUORREL_PRACTICE_SCALE=" + scale};
    launcherEnv.insert(launcherEnv.end(), env.begin(), env.end());
    m_launcher = SpawnProcess(argv, launcherEnv, out[1]);
    // Closing the parent's write end lets ReadLine see end of input at once if the launcher dies
    // before reporting, instead of waiting the full 90 s.
    close(out[1]);
    if (!m_launcher) {
        close(out[0]);
        return "cannot run bash";
    }
    // Chromium shows its page in about a second, Firefox in a few; a busy machine takes longer.
    const auto line = ReadLine(out[0], std::chrono::steady_clock::now() + std::chrono::seconds(90));
    close(out[0]);
    unsigned long long window = 0;
    if (!line || std::sscanf(line->c_str(), "ready url=http://127.0.0.1:%d/ window=%llu server=%d browser=%d",
                             &m_nPort, &window, &m_serverPid, &m_browserPid) != 4) {
        Stop();
        return "the launcher did not report a ready page (logs in " + ArtifactDir() + ")";
    }
    m_window = WindowId(window);
    return {};
}

void PracticeBrowser::Stop()
{
    if (!m_launcher) return;
    kill(m_launcher, SIGTERM);
    int status = 0;
    // Waits with no time limit; clearing m_launcher makes later calls, such as the destructor's
    // after a failed Start, do nothing.
    waitpid(m_launcher, &status, 0);
    m_launcher = 0;
}

PracticeBrowser::~PracticeBrowser()
{
    Stop();
}

nlohmann::json PracticeBrowser::Get(const std::string& path) const
{
    httplib::Client client("127.0.0.1", m_nPort);
    // A new client for each call, with a 5 s read limit; a failed connection or a status other
    // than 200 gives null.
    client.set_read_timeout(5, 0);
    const auto res = client.Get(path.c_str());
    if (!res || res->status != 200) return {};
    // Parsing without exceptions turns a bad body into a discarded value, which callers reject
    // like null, since neither is an object.
    return nlohmann::json::parse(res->body, nullptr, false);
}

std::optional<nlohmann::json> PracticeBrowser::WaitDrawn(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The do-while means even a zero timeout checks once; the page has drawn what the server holds
    // when its drawn counter equals version.
    do {
        nlohmann::json state = Get("/state");
        if (state.is_object() && state["drawn"] == state["version"]) return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    const pid_t pid = SpawnProcess(argv, extraEnv);
    if (!pid) return -1;
    int status = 0;
    // A failed wait and a death by signal both give -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int RunXdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

bool HaveProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The `<=` and the min below let the last directory, which has no ':' after it, be checked
    // too: "/usr/bin:/bin" tries /usr/bin/PROGRAM, then /bin/PROGRAM.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}
