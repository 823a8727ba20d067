// The small French demo document shipped with the reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authoring/doc_writer.h"

namespace authoring {

std::vector<Chapter> DemoDocument();

// UTF-8 text with French letters to CP437; other characters become '?'.
std::string FrenchCp437(std::string_view utf8);

}  // namespace authoring
