/*
 * Answers by really opening the file, so one that exists but cannot be read counts as missing.
 */
#include "script/fndisque.h"

#include "platform/dos.h"

namespace FNDISQUE {

bool FileExists(std::string_view name) {
  const auto opened = platform::dos::Open(name, platform::dos::OpenMode::kRead);
  if (!opened.ok()) return false;
  platform::dos::Close(opened.value);
  return true;
}

}  // namespace FNDISQUE
