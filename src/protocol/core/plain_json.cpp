#include "protocol/core/plain_json.h"

#include "protocol/core/decode.h"
#include "protocol/core/wire_text.h"

namespace tovera {

namespace {

// Texts go through the wire writer, which writes valid UTF-8 byte for byte as the
// JSON library does, but writes a lone surrogate as the \udxxx the reader took it from.
void appendPlain(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        appendWireText(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& item : value.get_ref<const Json::array_t&>()) {
            if (!first) out += ',';
            first = false;
            appendPlain(out, item);
        }
        out += ']';
        return;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            if (!first) out += ',';
            first = false;
            appendWireText(out, key);
            out += ':';
            appendPlain(out, member);
        }
        out += '}';
        return;
    }
    default:  // null, booleans and numbers of any kind hold no text
        out += value.dump();
    }
}

}  // namespace

std::string plainJsonText(const Json& value) {
    std::string text;
    appendPlain(text, value);
    return text;
}

Json PlainJsonRecord::toJson() const { return syncObject(storedText_); }

}  // namespace tovera
