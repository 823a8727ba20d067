// FNDISQUE: questions about files on disk.
#pragma once

#include <string_view>

namespace FNDISQUE {

// The file can be opened for reading (it is not created, and closed again).
bool FileExists(std::string_view name);

}  // namespace FNDISQUE
