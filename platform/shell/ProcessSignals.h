#pragma once
// Signal settings both programs start with.

namespace shell {

// A write past the file-size limit then fails with an error the writer
// reports, instead of ending the process with the open sheet.
void IgnoreFileSizeSignal();

}  // namespace shell
