#pragma once
// Fills the text placeholders of a format that comes from a caption or
// message file. The file is outside input, so it never reaches printf: "%s"
// takes the next text (nothing once they run out), "%%" is one percent sign,
// and any other '%' stays as it is.
#include <string>
#include <vector>

namespace ui {

std::string FillPlaceholders(const std::string& format, const std::vector<std::string>& texts);

}  // namespace ui
