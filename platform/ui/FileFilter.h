#pragma once
// File dialog filters as the programs write them ("label|*.a;*.b|...") and
// as Qt takes them ("label (*.a *.b)").
#include <QStringList>
#include <string>

namespace ui {

// One Qt name filter per label and pattern pair; a label that already ends
// with its patterns in parentheses has them replaced by the pattern list.
// A trailing label without patterns is dropped. "*.*" becomes "*", every
// name, as the filters mean it.
QStringList QtNameFilters(const std::string& filter);

}  // namespace ui
