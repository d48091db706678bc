#pragma once
// Caption files: plain-text files in the skin folder that hold a form's
// visible texts, one a line. Free of Qt so that fuzzing can reach it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Lines as a string list loads them: CR LF, LF and CR each end a line, a
// final line break adds no empty line, a leading UTF-8 byte-order mark is
// dropped.
std::vector<std::string> SplitLines(std::string_view text);

// False when no regular file exists at path. A file that exists but cannot
// be read raises EPlatformError.
bool LoadLines(const std::string& path, std::vector<std::string>& lines);

// The skin folder as the forms take it: the folder when it exists, else ""
// so that caption files are looked for by their bare names in the current
// folder.
std::string SkinFolderOrEmpty(const std::string& folder);

// folder + name (joined as they are) when that file exists and has at least
// minLines lines, else builtIn.
std::vector<std::string> LoadCaptionLines(const std::string& folder, const std::string& name,
                                          std::size_t minLines,
                                          const std::vector<std::string>& builtIn);

}  // namespace ui
