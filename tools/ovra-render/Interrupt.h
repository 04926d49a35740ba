#pragma once

namespace render
{
// On SIGINT, SIGTERM or SIGHUP the file staged here is removed, and the process then ends by
// the same signal with its default action, so that whoever started it sees the usual status.
// Signals that were ignored when the process started (as for a job started in the background)
// stay ignored.
void removeStagedFileOnSignals();

// The unfinished file to remove on those signals; one at a time. The path is copied.
void stage(const char* path);
void unstage();
} // namespace render
