#include "protocol/core/decode.h"
#include "protocol/core/decode_forms.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// nlohmann parses without recursion, but copying, comparing and writing a
// document recurse, so a hostile nesting depth is refused before parsing.
bool nestsTooDeeply(std::string_view text, int most) {
    int depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// nlohmann refuses an escaped lone surrogate, yet the canonical writer writes
// one (\udxxx) for text holding its WTF-8 three-byte form. Before parsing, each
// lone surrogate escape becomes the noncharacter U+FDD0 followed by U+E000 plus
// the surrogate's offset, and a U+FDD0 of the text itself becomes two of them;
// after parsing, every text is turned back, the surrogate into its WTF-8 form.
constexpr char32_t kMarker = 0xFDD0;
constexpr std::string_view kMarkerUtf8 = "\xEF\xB7\x90";
constexpr char32_t kOffsetBase = 0xE000;

std::optional<char32_t> escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return std::nullopt;
    }
    char32_t unit = 0;
    for (std::size_t digit = at + 2; digit < at + 6; ++digit) {
        const char c = text[digit];
        const int value = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (value < 0) {
            return std::nullopt;
        }
        unit = unit * 16 + static_cast<char32_t>(value);
    }
    return unit;
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendEscape(std::string& out, char32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
}

// A text with its lone surrogate escapes marked, and where each grown
// replacement ends in the marked and in the original text.
struct MarkedText {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> ends;

    // The byte of the original text that a byte of the marked text stands for.
    std::size_t originalByte(std::size_t byte) const {
        std::size_t original = byte;
        for (const auto& [markedEnd, originalEnd] : ends) {
            if (markedEnd <= byte) {
                original = byte - markedEnd + originalEnd;
            }
        }
        return original;
    }
};

// The text with its lone surrogate escapes marked; none when it has none.
std::optional<MarkedText> markLoneSurrogates(std::string_view text) {
    // Most texts hold no surrogate escape at all and are parsed as they are.
    if (text.find("\\ud") == std::string_view::npos && text.find("\\uD") == std::string_view::npos) {
        return std::nullopt;
    }
    MarkedText marked;
    std::string& out = marked.text;
    bool any = false;
    bool inString = false;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (!inString) {
            inString = c == '"';
            out += c;
            ++at;
        } else if (c == '"') {
            inString = false;
            out += c;
            ++at;
        } else if (text.substr(at, kMarkerUtf8.size()) == kMarkerUtf8) {
            appendEscape(out, kMarker);
            appendEscape(out, kMarker);
            at += kMarkerUtf8.size();
            marked.ends.emplace_back(out.size(), at);
        } else if (c != '\\') {
            out += c;
            ++at;
        } else if (const std::optional<char32_t> unit = escapedUnit(text, at); !unit) {
            out.append(text.substr(at, 2));
            at += 2;
        } else if (isHighSurrogate(*unit) && escapedUnit(text, at + 6) && isLowSurrogate(*escapedUnit(text, at + 6))) {
            out.append(text.substr(at, 12));
            at += 12;
        } else if (isHighSurrogate(*unit) || isLowSurrogate(*unit)) {
            appendEscape(out, kMarker);
            appendEscape(out, kOffsetBase + (*unit - 0xD800));
            any = true;
            at += 6;
            marked.ends.emplace_back(out.size(), at);
        } else if (*unit == kMarker) {
            appendEscape(out, kMarker);
            appendEscape(out, kMarker);
            at += 6;
            marked.ends.emplace_back(out.size(), at);
        } else {
            out.append(text.substr(at, 6));
            at += 6;
        }
    }
    return any ? std::optional<MarkedText>(std::move(marked)) : std::nullopt;
}

std::string unmarkedText(const std::string& text) {
    if (text.find(kMarkerUtf8) == std::string::npos) {
        return text;
    }
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, kMarkerUtf8.size(), kMarkerUtf8) != 0) {
            out += text[at++];
            continue;
        }
        at += kMarkerUtf8.size();
        const DecodedCodePoint next = decodeCodePoint(text, at);
        at += next.length;
        if (next.value == kMarker) {
            out.append(kMarkerUtf8);
        } else {
            const char32_t surrogate = 0xD800 + (next.value - kOffsetBase);
            out += static_cast<char>(0xE0 | (surrogate >> 12));
            out += static_cast<char>(0x80 | ((surrogate >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (surrogate & 0x3F));
        }
    }
    return out;
}

void refuseBeforeParsing(std::string_view text, int depth) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        throw FormatException("Invalid JSON text: byte-order mark");
    }
    if (nestsTooDeeply(text, depth)) {
        throw FormatException("Invalid JSON text: nested too deeply");
    }
}

// The reader's events, with marked texts and keys turned back, and a malformed
// text refused with its byte in the marked text turned back to the original.
class StrictEvents final : public JsonEvents {
public:
    StrictEvents(JsonEvents& events, const MarkedText* marked) : events_(events), marked_(marked) {}

    bool null() override { return events_.null(); }
    bool boolean(bool value) override { return events_.boolean(value); }
    bool number_integer(number_integer_t value) override { return events_.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) override { return events_.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) override {
        return events_.number_float(value, text);
    }
    bool string(string_t& value) override {
        if (marked_ == nullptr) return events_.string(value);
        std::string text = unmarkedText(value);
        return events_.string(text);
    }
    bool binary(binary_t& value) override { return events_.binary(value); }
    bool start_object(std::size_t elements) override { return events_.start_object(elements); }
    bool key(string_t& value) override {
        if (marked_ == nullptr) return events_.key(value);
        std::string text = unmarkedText(value);
        return events_.key(text);
    }
    bool end_object() override { return events_.end_object(); }
    bool start_array(std::size_t elements) override { return events_.start_array(elements); }
    bool end_array() override { return events_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        const auto* malformed = dynamic_cast<const nlohmann::json::parse_error*>(&error);
        if (malformed == nullptr) throw FormatException("Invalid JSON text");
        const std::size_t byte = marked_ != nullptr ? marked_->originalByte(malformed->byte) : malformed->byte;
        throw FormatException("Invalid JSON text at byte " + std::to_string(byte));
    }

private:
    JsonEvents& events_;
    const MarkedText* marked_;
};


// Text that passed refuseBeforeParsing, told to `events` with its lone
// surrogates turned back and its faults refused as FormatException.
void readRefusedJsonEvents(std::string_view text, JsonEvents& events) {
    const std::optional<MarkedText> marked = markLoneSurrogates(text);
    StrictEvents strict(events, marked ? &*marked : nullptr);
    try {
        Json::sax_parse(marked ? std::string_view(marked->text) : text, &strict);
    } catch (const nlohmann::json::exception&) {
        throw FormatException("Invalid JSON text");
    }
}

// Builds the document the events tell, each member appended in place. The
// library's own builder looks every new key up among all the earlier ones, so an
// object of n members cost n²: a LAN body of 100,000 members held the Main for
// seconds. A later duplicate takes the earlier one's place, as the library does.
class DocumentBuilder final : public JsonEvents {
public:
    Json take() { return std::move(root_); }

    bool null() override { return place(nullptr); }
    bool boolean(bool value) override { return place(value); }
    bool number_integer(number_integer_t value) override { return place(value); }
    bool number_unsigned(number_unsigned_t value) override { return place(value); }
    bool number_float(number_float_t value, const string_t&) override { return place(value); }
    bool string(string_t& value) override { return place(std::move(value)); }
    bool binary(binary_t& value) override { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& value) override {
        OpenValue& object = open_.back();
        Members& members = object.value->get_ref<Json::object_t&>();
        if (const std::optional<std::size_t> known = object.find(members, value)) {
            slot_ = &members[*known].second;
            return true;
        }
        members.emplace_back(std::move(value), nullptr);
        object.indexLast(members);
        slot_ = &members.back().second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    using Members = Json::object_t::Container;

    // An object or array not closed yet; an object past a few members keeps
    // where each key is, so a duplicate is found at once.
    struct OpenValue {
        static constexpr std::size_t kIndexedFrom = 32;

        Json* value;
        std::unordered_map<std::string, std::size_t> places;

        std::optional<std::size_t> find(const Members& members, const std::string& key) {
            if (members.size() < kIndexedFrom) {
                for (std::size_t at = 0; at < members.size(); ++at) {
                    if (members[at].first == key) return at;
                }
                return std::nullopt;
            }
            if (places.empty()) {
                for (std::size_t at = 0; at < members.size(); ++at) places.emplace(members[at].first, at);
            }
            const auto found = places.find(key);
            return found == places.end() ? std::nullopt : std::optional<std::size_t>(found->second);
        }
        void indexLast(const Members& members) {
            if (!places.empty()) places.emplace(members.back().first, members.size() - 1);
        }
    };

    // Where the next value goes: the top, the end of the open array, or the
    // member whose key came last. Its ancestors stay put while it is open.
    Json* slotFor(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& container = *open_.back().value;
        if (container.is_array()) {
            Json::array_t& list = container.get_ref<Json::array_t&>();
            list.push_back(std::move(value));
            return &list.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    bool place(Json value) {
        slotFor(std::move(value));
        return true;
    }
    bool open(Json empty) {
        open_.push_back({slotFor(std::move(empty)), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    Json root_;
    std::vector<OpenValue> open_;
    Json* slot_ = nullptr;
};

}  // namespace

Json parseJsonText(std::string_view text) { return parseJsonText(text, kMaxJsonDepth); }

Json parseJsonText(std::string_view text, int depth) {
    refuseBeforeParsing(text, depth);
    DocumentBuilder document;
    readRefusedJsonEvents(text, document);
    return document.take();
}

Json parseJsonTextOrDiscarded(std::string_view text) {
    try {
        return parseJsonText(text);
    } catch (const FormatException&) {
        return Json(Json::value_t::discarded);
    }
}

void readJsonEvents(std::string_view text, JsonEvents& events) {
    refuseBeforeParsing(text, kMaxJsonDepth);
    readRefusedJsonEvents(text, events);
}

Json syncObject(std::string_view text) {
    Json value = parseJsonText(text);
    if (!value.is_object()) {
        throw FormatException("Expected direct Full Sync object");
    }
    return value;
}

}  // namespace tovera
