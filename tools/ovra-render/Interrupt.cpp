#include "Interrupt.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace render
{
namespace
{
// A fixed buffer, not a std::string: the handler may run at any moment, on any thread, and
// may only read memory that no one frees or moves.
char stagedPath[PATH_MAX + 1];
std::atomic<bool> staged { false };
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");

constexpr int signals[] { SIGINT, SIGTERM, SIGHUP };

extern "C" void removeAndEnd(int signal)
{
    if (staged.exchange(false))
        unlink(stagedPath);
    // The signal is blocked while its handler runs: with the default action back, it ends the
    // process as soon as the handler returns.
    std::signal(signal, SIG_DFL);
    raise(signal);
}
} // namespace

void removeStagedFileOnSignals()
{
    for (const int s : signals)
    {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : signals)
            sigaddset(&action.sa_mask, other);
        sigaction(s, &action, nullptr);
    }
}

void stage(const char* path)
{
    staged = false;
    std::strncpy(stagedPath, path, PATH_MAX);
    stagedPath[PATH_MAX] = '\0';
    staged = true;
}

void unstage() { staged = false; }
} // namespace render
