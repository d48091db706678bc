/*
 * Splits a file or in-memory text into lines at each line end and gives index-checked access to
 * them, throwing EListError with the index when it is out of range.
 */
#include "mainwin/MessageList.h"

#include "platform/shell/Files.h"

EListError::EListError(int index)
    : std::runtime_error("List index out of bounds (" + std::to_string(index) + ")"), Index(index) {}

const std::string& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) throw EListError(index);
  return FLines[std::size_t(index)];
}

bool TStringList::LoadFromFile(const std::string& path) {
  // A folder, FIFO or device at the name reads as a missing file.
  std::string text;
  // Any result but kRead returns before SetText, so the old items stay.
  if (shell::ReadRegularFile(path, text, kMaxFileSize) != shell::TReadResult::kRead) return false;
  SetText(text);
  return true;
}

void TStringList::SetText(const std::string& text) {
  FLines.clear();
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      FLines.push_back(line);
      line.clear();
      // CR LF counts as one line end: "a\r\nb" gives "a", "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Text ending in a line end leaves nothing here, so no empty last item.
  if (!line.empty()) FLines.push_back(line);
}
