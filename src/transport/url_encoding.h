#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The encoders of request URLs. Everything but the unreserved characters
// (letters, digits, "-", ".", "_", "~") is percent-encoded from its UTF-8
// bytes, so a value can never add a path segment, a query or a fragment, and a
// space is "%20", never "+".
namespace tovera {

std::string encodePathComponent(std::string_view value);
std::string encodeQueryValue(std::string_view value);

// "?k=v&k2=v2" with names and values query-encoded; empty when there are none.
std::string queryString(const std::vector<std::pair<std::string, std::string>>& parameters);

}  // namespace tovera
