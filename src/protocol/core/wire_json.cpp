/*
 * Writes a JSON value as compact text without white space, into a string the caller supplies or
 * one made here, and hashes that text on request. One recursive encoder serves both forms:
 * index-like keys come first in numeric order in each, and the sorted form also orders the other
 * keys by UTF-16 code units. Numbers that are not integers within the safe range are refused with
 * an exception, as is malformed UTF-8. The hashes rest on these exact bytes, so a change to
 * ordering or escaping changes them.
 */
#include "protocol/core/wire_json.h"
#include "protocol/core/wire_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/plain_ascii.h"
#include "protocol/core/sha256.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Beyond this a double no longer holds each integer exactly, so larger numbers have to travel as
// text.
constexpr std::int64_t kLargestSafeInteger = 9007199254740991;  // 2^53 - 1
constexpr std::uint32_t kIndexLimit = 4294967295;                // 2^32 - 1

using Member = Json::object_t::value_type;

[[noreturn]] void refuseUnsafe() {
    throw FormatException("Unsafe JSON value; protocol decimals and int64 must be strings");
}

// The numeric value of an array-index-like key: "0" or digits without a
// leading zero, below 2^32 - 1.
bool indexKey(std::string_view key, std::uint32_t& index) {
    // Ten digits are enough for any value below the limit and keep the sum below well within 64
    // bits. Refusing leading zeros gives each index a single spelling, so two keys of one object
    // cannot share an index.
    if (key.empty() || key.size() > 10 || key[0] < '0' || key[0] > '9' || (key[0] == '0' && key.size() > 1)) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // The limit itself is excluded: "4294967294" is an index, while "4294967295" is an ordinary
    // key.
    if (value >= kIndexLimit) {
        return false;
    }
    index = static_cast<std::uint32_t>(value);
    return true;
}

// The ASCII bytes a wire text holds unescaped: all but a quote, a backslash and a control character.
constexpr std::array<bool, 256> kWrittenAsIs = [] {
    std::array<bool, 256> plain{};
    // Bytes from 0x80 on stay false so that the run stops there and the text can be checked as
    // UTF-8.
    for (std::size_t byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
    return plain;
}();

// Where the run of bytes written as they are ends, from `at`: eight bytes a step while they all are.
std::size_t plainRunEnd(std::string_view text, std::size_t at) {
    const char* const begin = text.data();
    // The word steps may stop short of the run's end, so the table finishes it byte by byte.
    at = static_cast<std::size_t>(pastPlainAsciiWords(begin + at, begin + text.size()) - begin);
    while (at < text.size() && kWrittenAsIs[static_cast<unsigned char>(text[at])]) ++at;
    return at;
}

void appendUnitEscape(std::string& out, char32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                            kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
}

// Writes after what `out` holds already.
class Encoder {
public:
    // Keeps a reference to the string, which must outlive the encoder.
    Encoder(bool sorted, std::string& out) : sorted_(sorted), out_(out) {}

    void write(const Json& value) { encode(value, 0); }

private:
    struct IndexedMember {
        std::uint32_t index;
        const Member* member;
    };
    // Per nesting depth, so nested objects do not allocate again and again.
    struct Scratch {
        std::vector<IndexedMember> indexed;
        std::vector<const Member*> ordinary;
    };

    void encode(const Json& value, std::size_t depth) {
        switch (value.type()) {
        case Json::value_t::null:
            out_ += "null";
            return;
        case Json::value_t::boolean:
            out_ += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::string:
            appendWireText(out_, value.get_ref<const std::string&>());
            return;
        case Json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            // The range is the same on both sides of zero; a refusal leaves the text written so
            // far in the output.
            if (number < -kLargestSafeInteger || number > kLargestSafeInteger) {
                refuseUnsafe();
            }
            writeInteger(number);
            return;
        }
        case Json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(kLargestSafeInteger)) {
                refuseUnsafe();
            }
            writeInteger(static_cast<std::int64_t>(number));
            return;
        }
        case Json::value_t::array:
            writeArray(value.get_ref<const Json::array_t&>(), depth);
            return;
        case Json::value_t::object:
            writeObject(value.get_ref<const Json::object_t&>(), depth);
            return;
        default:  // floats, binary values
            // Even a float with a whole value such as 1.0 is refused.
            refuseUnsafe();
        }
    }

    void writeArray(const Json::array_t& items, std::size_t depth) {
        out_ += '[';
        bool first = true;
        for (const Json& item : items) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            encode(item, depth + 1);
        }
        out_ += ']';
    }

    void writeObject(const Json::object_t& members, std::size_t depth) {
        // Must grow before the references below are taken, since a resize can move the lists they
        // refer to. They stay valid until the first member is encoded.
        if (scratch_.size() <= depth) {
            scratch_.resize(depth + 1);
        }
        std::vector<IndexedMember>& indexed = scratch_[depth].indexed;
        std::vector<const Member*>& ordinary = scratch_[depth].ordinary;
        // Clearing drops the members of an earlier object at this depth but keeps the memory for
        // reuse.
        indexed.clear();
        ordinary.clear();
        for (const Member& member : members) {
            std::uint32_t index = 0;
            if (indexKey(member.first, index)) {
                indexed.push_back({index, &member});
            } else {
                ordinary.push_back(&member);
            }
        }
        // Done in both forms, as JavaScript lists index keys first and by number: the keys b, 10,
        // a, 9 come out as 9, 10, a, b when sorted. Unsorted, b and a keep the order in which the
        // object holds them.
        std::sort(indexed.begin(), indexed.end(),
                  [](const IndexedMember& a, const IndexedMember& b) { return a.index < b.index; });
        if (sorted_) {
            std::sort(ordinary.begin(), ordinary.end(), [](const Member* a, const Member* b) {
                return compareUtf16(a->first, b->first) < 0;
            });
        }
        out_ += '{';
        bool first = true;
        const auto writeMember = [&](const Member& member) {
            if (!first) {
                out_ += ',';
            }
            first = false;
            appendWireText(out_, member.first);
            out_ += ':';
            // A nested object uses the lists of the next depth, so this level's lists are not
            // overwritten while it is being written.
            encode(member.second, depth + 1);
        };
        // Deeper levels may grow scratch_, so this level's lists are reached by index from here on.
        for (std::size_t i = 0; i < scratch_[depth].indexed.size(); ++i) {
            writeMember(*scratch_[depth].indexed[i].member);
        }
        for (std::size_t i = 0; i < scratch_[depth].ordinary.size(); ++i) {
            writeMember(*scratch_[depth].ordinary[i]);
        }
        out_ += '}';
    }

    void writeInteger(std::int64_t number) {
        // A safe integer needs at most 16 digits and a sign, so to_chars has room enough and its
        // error result is not looked at.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        out_.append(digits, end);
    }

    bool sorted_;
    std::string& out_;
    std::vector<Scratch> scratch_;
};

}  // namespace

void appendWireText(std::string& out, std::string_view text) {
    out += '"';
    // Everything before plainFrom has been written already. Text that needs no escape just
    // lengthens the pending run, which is copied in one piece at the next escape or at the end.
    std::size_t plainFrom = 0;
    const auto flushPlain = [&](std::size_t upTo) { out.append(text.data() + plainFrom, upTo - plainFrom); };
    for (std::size_t at = 0; at < text.size();) {
        // Stored texts are mostly runs of bytes written as they are.
        at = plainRunEnd(text, at);
        if (at == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const DecodedCodePoint point = decodeCodePoint(text, at);
            if (!point.wellFormed) {
                throw FormatException("Malformed UTF-8 text");
            }
            if (point.value >= 0xD800 && point.value <= 0xDFFF) {
                // A surrogate takes three bytes here, so a trail that would complete the pair
                // starts at at + 3. A lead without one is written as an escape, as is a lone
                // trail.
                if (point.value <= 0xDBFF && at + 3 < text.size()) {
                    const DecodedCodePoint next = decodeCodePoint(text, at + 3);
                    if (next.value >= 0xDC00 && next.value <= 0xDFFF) {
                        throw FormatException("Malformed UTF-8 text");  // a pair must be written in four bytes
                    }
                }
                flushPlain(at);
                appendUnitEscape(out, point.value);
                plainFrom = at + point.length;
            }
            // Other characters above ASCII are not flushed; they stay in the pending run and are
            // written as they are.
            at += point.length;
            continue;
        }
        flushPlain(at);
        // A quote or a backslash is written as itself after a backslash: it stays in the plain run that follows.
        if (byte == '"' || byte == '\\') {
            out += '\\';
            // The new run starts at the character itself while the cursor moves past it: for a"b,
            // the a and a backslash are written, then "b follows as one run.
            plainFrom = at++;
            continue;
        }
        switch (byte) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: appendUnitEscape(out, byte); break;
        }
        plainFrom = ++at;
    }
    // Writes the last run, which is the whole text when nothing was escaped.
    flushPlain(text.size());
    out += '"';
}

std::string WireJson::canonical(const Json& value) {
    std::string text;
    Encoder(true, text).write(value);
    return text;
}

std::string WireJson::javascript(const Json& value) {
    std::string text;
    appendJavascript(text, value);
    return text;
}

// Appends to what text holds; when the value is refused, the part already appended remains, and
// the caller must discard it.
void WireJson::appendJavascript(std::string& text, const Json& value) { Encoder(false, text).write(value); }

std::string WireJson::canonicalHash(const Json& value) { return sha256Hex(canonical(value)); }

// Unlike canonicalHash, this follows the order in which the object holds its ordinary keys, so the
// two can differ for the same value.
std::string WireJson::bundleHash(const Json& value) { return sha256Hex(javascript(value)); }

}  // namespace tovera
