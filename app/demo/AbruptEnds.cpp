/*
 * The time limit's thread and the signal pipe's reader end the run the same way.
 * RemoveSimulatedComputer asks the GUI thread to run the LetGoFirst callback, waits at most a
 * second and removes the registered folder; the caller then ends the process at once. The folder
 * and the callback are guarded by g_folderLock.
 */
#include "app/demo/AbruptEnds.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace AbruptEnds {

namespace {

constexpr int kTimeLimitExitCode = 3;

std::mutex g_folderLock;
std::filesystem::path g_folder;

std::function<void()> g_letGo;

void LetGoOnGuiThread()
{
    // Copied so that it runs outside the lock, which LetGoFirst or RemoveOnAbruptEnd on the GUI
    // thread may be waiting for.
    std::function<void()> letGo;
    {
        const std::lock_guard lock(g_folderLock);
        letGo = g_letGo;
    }
    if (!letGo || wxTheApp == nullptr)
        return;
    // Shared so that the queued call can still run after the wait below gives up.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> letGone = done->get_future();
    wxTheApp->CallAfter([letGo, done] {
        letGo();
        done->set_value();
    });
    // A wedged GUI thread must not keep the run from ending: the removal is tried all the same.
    letGone.wait_for(std::chrono::seconds(1));
}

void RemoveSimulatedComputer()
{
    LetGoOnGuiThread();
    const std::lock_guard lock(g_folderLock);
    std::error_code ignored;
    if (!g_folder.empty())
        std::filesystem::remove_all(g_folder, ignored);
}

#ifndef _WIN32
int g_signalPipe[2] = {-1, -1};

// Only write and errno are touched here, as the handler may interrupt any code; errno is restored
// for that code.
extern "C" void OnEndSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void EndBySignals()
{
    unsigned char number = 0;
    ssize_t got;
    while ((got = read(g_signalPipe[0], &number, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1)
        return;
    RemoveSimulatedComputer();
    // The same signal, now with its default action, ends the process; 128 + number (130 for
    // SIGINT) is the fallback.
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
}
#endif

}  // namespace

void RemoveOnAbruptEnd(const std::filesystem::path& folder)
{
    const std::lock_guard lock(g_folderLock);
    g_folder = folder;
}

void LetGoFirst(std::function<void()> onGuiThread)
{
    const std::lock_guard lock(g_folderLock);
    g_letGo = std::move(onGuiThread);
}

void ArmTimeLimit(int seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fputs("demo: the time limit has ended the run\n", stderr);
        RemoveSimulatedComputer();
        std::_Exit(kTimeLimitExitCode);
    }).detach();
}

void HandleEndSignals()
{
#ifndef _WIN32
    // Without the pipe, no handler is installed and both signals keep their default action.
    if (pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return;
    std::thread(EndBySignals).detach();
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

}  // namespace AbruptEnds
