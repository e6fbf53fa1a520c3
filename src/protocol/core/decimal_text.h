#pragma once

#include <string>
#include <string_view>

namespace tovera {

// Digits grouped by "," in threes from the right ("1234567" gives "1,234,567");
// a text that is not all ASCII digits comes back unchanged.
std::string groupDigitText(std::string_view digits);

// Plain decimal text as people read it: ASCII digits grouped by ",", trailing
// fraction zeros dropped down to `fraction` digits and padded up to them, never
// rounded. A text that is not plain decimal comes back unchanged.
std::string readableDecimalText(std::string_view text, int fraction);

}  // namespace tovera
