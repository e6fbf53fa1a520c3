/*
 * Percent-encodes text for request URLs one byte at a time. Path components and query values share
 * a single encoder; the path side first catches the two dot segments, which consist of unreserved
 * characters and would otherwise pass through unchanged.
 */
#include "transport/url_encoding.h"

namespace tovera {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::string percentEncode(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char raw : value) {
        // Where char is signed, a byte above 0x7F is negative, and the shift below would index
        // before the table.
        const auto c = static_cast<unsigned char>(raw);
        if (isUnreserved(c)) {
            encoded.push_back(raw);
        } else {
            encoded.push_back('%');
            // High half first: the byte 0xC3 becomes "%C3".
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace

std::string encodePathComponent(std::string_view value) {
    // "." and ".." are segments of their own meaning; written out they stay plain data.
    if (value == "." || value == "..") return value == "." ? "%2E" : "%2E%2E";
    return percentEncode(value);
}

std::string encodeQueryValue(std::string_view value) { return percentEncode(value); }

std::string queryString(const std::vector<std::pair<std::string, std::string>>& parameters) {
    std::string query;
    for (const auto& [name, value] : parameters) {
        // Emptiness marks the first pair, so no trailing "&" can arise.
        query += query.empty() ? '?' : '&';
        query += encodeQueryValue(name) + '=' + encodeQueryValue(value);
    }
    return query;
}

}  // namespace tovera
