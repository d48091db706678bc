#pragma once
// Signal settings both programs start with, and the system's stop request.

namespace shell {

// A write past the file-size limit then fails with an error the writer
// reports, instead of ending the process with the open sheet.
void IgnoreFileSizeSignal();

// Takes SIGTERM from now on and returns a descriptor that turns readable at
// each one, so an event loop can act on it on its own thread instead of
// inside the signal handler; -1 when no pipe can be made (SIGTERM then ends
// the process as before).
int WatchStopSignal();
// Reads away the signals that came on that descriptor.
void TakeStopSignals(int fd);

}  // namespace shell
