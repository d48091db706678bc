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

// The user's own folder for what the programs write where the program
// folder may not be written: $XDG_DATA_HOME/Zumo3/, with ~/.local/share in
// place of a variable that is unset or not absolute, ending with '/'. Empty
// when there is no home folder either.
std::string UserDataFolder();

// The folder for temporary files: $TMPDIR when it is absolute, else /tmp;
// without a final '/'.
std::string TemporaryFolder();

// Whether this process, by its effective ids, may add files to the folder
// at path (which must exist).
bool FolderWritable(const std::string& path);

// Makes the folder at path with the parents it lacks, each of mode 0700;
// whether it exists afterwards. When not, errno says why and failed (when
// given) names the folder that could not be made.
bool MakeFolders(const std::string& path, std::string* failed = nullptr);

// Copies each regular file that stands directly in the folder from into the
// folder to, leaving alone the names to already holds. Files that cannot be
// read or written are skipped. Both folders end with '/'.
void CopyFolderFiles(const std::string& from, const std::string& to);

}  // namespace shell
