#pragma once
// The folders the programs find their files in.
#include <string>

namespace shell {

// Folder of the running program, ending with '/'.
std::string ProgramFolder();

// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents when it
// exists), ending with '/'; empty when there is none.
std::string DocumentsFolder();

// Whether a folder exists at path.
bool FolderExists(const std::string& path);

}  // namespace shell
