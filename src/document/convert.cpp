#include "document/convert.h"

#include <array>

namespace Convert {

void ReadWord(platform::dos::Handle file, std::uint16_t& value) {
  std::array<std::uint8_t, 2> bytes{};
  platform::dos::Read(file, bytes);
  value = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]);
}

}  // namespace Convert
