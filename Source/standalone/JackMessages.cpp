#include "standalone/JackMessages.h"

#include <jack/jack.h>

#include <cstdio>
#include <cstring>

namespace
{
// What the library says, in order, when a client finds no server: the socket and request
// channel it could not reach, the conclusion, and twice the clean-up of shared memory it never
// set up.
constexpr const char* noServerChatter[] = {
    "Cannot connect to server socket",
    "Cannot connect to server request channel",
    "jack server is not running or cannot be started",
    "Init not done for -1, skipping unlock",
};

bool isNoServerChatter(const char* message)
{
    for (const char* chatter : noServerChatter)
        if (std::strstr(message, chatter) != nullptr)
            return true;
    return false;
}

void write(const char* message)
{
    if (message != nullptr && !isNoServerChatter(message))
        std::fprintf(stderr, "%s\n", message);
}
} // namespace

namespace jackmessages
{
void filterChatter()
{
    jack_set_error_function(write);
    jack_set_info_function(write);
}
} // namespace jackmessages
