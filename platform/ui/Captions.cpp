#include "platform/ui/Captions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/graphics/Graphics.h"
#include "platform/shell/Files.h"
#include "platform/shell/ShellFolders.h"

namespace ui {
namespace {

// Far above any caption file; a bigger one is not read.
constexpr std::size_t kMaxCaptionFileSize = std::size_t(16) << 20;

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool LoadLines(const std::string& path, std::vector<std::string>& lines) {
  if (path.empty()) return false;
  // Only a regular file counts; a FIFO or device at the name is as missing.
  std::string content;
  switch (shell::ReadRegularFile(path, content, kMaxCaptionFileSize)) {
    case shell::TReadResult::kRead:
      lines = SplitLines(content);
      return true;
    case shell::TReadResult::kMissing:
    case shell::TReadResult::kNotRegular:
      return false;
    case shell::TReadResult::kTooLarge:
      // errno tells nothing here: the size check is ours, not the system's.
      throw EPlatformError("Cannot read file \"" + path + "\". The file is too large.");
    case shell::TReadResult::kFailed:
      break;
  }
  throw EPlatformError("Cannot read file \"" + path + "\". " + std::strerror(errno));
}

std::string SkinFolderOrEmpty(const std::string& folder) {
  return shell::FolderExists(folder) ? folder : std::string();
}

std::vector<std::string> LoadCaptionLines(const std::string& folder, const std::string& name,
                                          std::size_t minLines,
                                          const std::vector<std::string>& builtIn) {
  std::vector<std::string> lines;
  if (LoadLines(folder + name, lines) && lines.size() >= minLines) return lines;
  return builtIn;
}

}  // namespace ui
