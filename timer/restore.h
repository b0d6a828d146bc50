// The restore of the lap file at start-up.
#pragma once
#include <string>

namespace tikko {

// The restore's label for a lap file name.
std::string LapFileLabel(const std::string& name);

}  // namespace tikko
