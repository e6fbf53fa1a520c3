/*
 * Builds a return note from its parts or from JSON and writes it back as JSON. Reading checks the
 * reason and the pack against fixed lists, while the constructor takes them as given. Both ways
 * run the note through `trimmedNote`, so a stored note is never empty or blank.
 */
#include "features/returns/return_note.h"

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// A note of " torn box " is kept as "torn box". The trimmed view points into the parameter, so the
// text is copied out before that ends.
std::optional<std::string> trimmedNote(std::optional<std::string> note) {
    if (!note) return std::nullopt;
    const std::string_view trimmed = trimWhiteSpace(*note);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

ReturnNote::ReturnNote(std::string reason, std::string pack, std::optional<std::string> note)
    : reason_(std::move(reason)), pack_(std::move(pack)), note_(trimmedNote(std::move(note))) {}

std::optional<ReturnNote> ReturnNote::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const std::string* reason = textMember(value, "reason");
    const std::string* pack = textMember(value, "pack");
    if (reason == nullptr || !isOneOf(*reason, {"WRONG_MEDICINE", "DOCTOR_CHANGED", "NOT_NEEDED", "SIDE_EFFECTS", "OTHER"}) ||
        pack == nullptr || !isOneOf(*pack, {"SEALED", "OPENED", "DAMAGED"})) {
        return std::nullopt;
    }
    return ReturnNote(*reason, *pack, textOrNone(value, "note"));
}

Json ReturnNote::toJson() const { return Json{{"reason", reason_}, {"pack", pack_}, {"note", textOrNull(note_)}}; }

Json ReturnNote::wire() const {
    Json wire{{"reason", reason_}, {"pack", pack_}};
    if (note_) wire["note"] = *note_;
    return wire;
}

}  // namespace tovera
