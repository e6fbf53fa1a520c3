#include "main_runtime/sales/flat_rows.h"

#include <string>
#include <vector>

#include "protocol/core/decode.h"

namespace tovera {
namespace {

enum class ValueKind { text, null, yes, no };

struct FlatMember {
    std::string_view key;
    ValueKind kind = ValueKind::null;
    std::string_view text;
};

// The length of the well-formed UTF-8 sequence starting at the byte, which is
// not ASCII; 0 when it is ill-formed (overlong, surrogate, beyond U+10FFFF).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto in = [&](std::size_t index, unsigned low, unsigned high) {
        if (index >= text.size()) return false;
        const auto byte = static_cast<unsigned char>(text[index]);
        return byte >= low && byte <= high;
    };
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0xC2 && lead <= 0xDF) return in(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return in(at + 1, low, high) && in(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return in(at + 1, low, high) && in(at + 2, 0x80, 0xBF) && in(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

class FlatReader {
public:
    explicit FlatReader(std::string_view text) : text_(text) {}

    // The members in order; false when the text is anything but a flat object of the plain shape.
    bool read(std::vector<FlatMember>& members) {
        if (!take('{')) return false;
        if (take('}')) return at_ == text_.size();
        while (true) {
            FlatMember member;
            if (!string(member.key) || !take(':') || !value(member)) return false;
            members.push_back(member);
            if (take('}')) return at_ == text_.size();
            if (!take(',')) return false;
        }
    }

private:
    bool take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    bool word(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    // Escapes and control characters are left to the parser.
    bool string(std::string_view& out) {
        if (!take('"')) return false;
        const std::size_t begin = at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                out = text_.substr(begin, at_++ - begin);
                return true;
            }
            if (c < 0x20 || c == '\\') return false;
            const std::size_t length = c < 0x80 ? 1 : sequenceLength(text_, at_);
            if (length == 0) return false;
            at_ += length;
        }
        return false;
    }
    bool value(FlatMember& member) {
        if (at_ < text_.size() && text_[at_] == '"') {
            member.kind = ValueKind::text;
            return string(member.text);
        }
        if (word("null")) member.kind = ValueKind::null;
        else if (word("true")) member.kind = ValueKind::yes;
        else if (word("false")) member.kind = ValueKind::no;
        else return false;
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

Json valueOf(const FlatMember& member) {
    switch (member.kind) {
        case ValueKind::text: return std::string(member.text);
        case ValueKind::yes: return true;
        case ValueKind::no: return false;
        case ValueKind::null: break;
    }
    return nullptr;
}

}  // namespace

Json decodedRow(std::string_view text) {
    std::vector<FlatMember> members;
    members.reserve(16);
    if (!FlatReader(text).read(members)) return syncObject(text);
    Json row = Json::object();
    auto& object = *row.get_ptr<Json::object_t*>();
    object.reserve(members.size());
    for (const FlatMember& member : members) {
        // A repeated key is left to the parser, whose later value wins.
        if (!object.emplace(std::string(member.key), valueOf(member)).second) return syncObject(text);
    }
    return row;
}

}  // namespace tovera
