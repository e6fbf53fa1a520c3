/*
 * Turns a journal's stored text into a checked JSON document and back, and remembers the last one
 * so that unchanged text is not parsed twice. The store is still read each time, and the
 * remembered document serves only if key and text both match. Reading lends the document out by
 * moving it; giveBack or write returns it, and until then a further read parses the text again.
 * The entry helpers change the JSON in place and leave saving to their caller.
 */
#include "features/journals/journal_document.h"

#include <algorithm>

#include "protocol/core/failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/decode_forms.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

Json journalDocumentOf(const std::optional<std::string>& text, const Json& scope, const std::string& scopeDiffers,
                       const JournalShape& shape) {
    if (!text) {
        Json fresh = {{"version", 1}, {"scope", scope}};
        if (shape.current) fresh["current"] = nullptr;
        for (const std::string& list : shape.lists) fresh[list] = Json::array();
        fresh[shape.entries] = Json::array();
        return fresh;
    }
    // The document and its list hold each entry: two levels past an entry's own.
    Json document = parseJsonText(*text, kMaxJsonDepth + 2);
    if (!document.is_object()) throw FormatException("Expected direct Full Sync object");
    const Json* version = findMember(document, "version");
    const Json* stored = findMember(document, "scope");
    const Json* intents = findMember(document, shape.entries);
    // The version must be a JSON integer, so 1.0 or "1" is refused like any other number.
    const bool one = version != nullptr && version->is_number_integer() && version->get<std::int64_t>() == 1;
    const auto written = shape.scopeInOrder ? &WireJson::javascript : &WireJson::canonical;
    const bool listed = std::all_of(shape.lists.begin(), shape.lists.end(), [&document](const std::string& list) {
        const Json* found = findMember(document, list);
        return found != nullptr && found->is_array();
    });
    if (!one || !listed || stored == nullptr || written(*stored) != written(scope) || intents == nullptr || !intents->is_array()) {
        throw FormatException(scopeDiffers);
    }
    // Adding the missing member as null lets currentIntentIndex use at("current") without failing.
    if (shape.current && !document.contains("current")) document["current"] = nullptr;
    return document;
}

std::optional<std::size_t> currentIntentIndex(const Json& document, const std::string& invalid) {
    const Json& id = document.at("current");
    if (id.is_null()) return std::nullopt;
    if (!id.is_string()) throw FormatException(invalid);
    std::optional<std::size_t> found;
    const Json& intents = document.at("intents");
    for (std::size_t index = 0; index < intents.size(); ++index) {
        // The scan goes on after a match, since a second entry with the same id makes the document
        // invalid.
        if (!memberIs(intents.at(index), "id", id.get<std::string>())) continue;
        if (found) throw FormatException(invalid);
        found = index;
    }
    if (!found) throw FormatException(invalid);
    return found;
}

bool refusedOutright(int status) {
    // Any other status, such as 500, leaves open whether the request was carried out, so it must
    // not settle an entry.
    return status == 400 || status == 401 || status == 403 || status == 404 || status == 409 || status == 422;
}

bool verifiedAgain(Json& entry, const std::function<void()>& check) {
    try {
        check();
    } catch (const FormatException&) {
        // Only a format error means the answer is no good; the entry stays as it was, and other
        // exceptions reach the caller.
        return false;
    }
    entry["state"] = "VERIFIED";
    return true;
}

void startRecovery(Json& entry) {
    entry["state"] = "UNKNOWN";
    entry["outcomes"].push_back({{"state", "RECOVERY_STARTED"}});
}

QCoro::Task<Json> JournalDocuments::read(std::string key, Json scope, std::string scopeDiffers, Check check) {
    QCoro::Task<std::optional<std::string>> reading = store_.read(key);
    std::optional<std::string> text = co_await std::move(reading);
    if (text && known_ && known_->document && known_->key == key && known_->text == *text) {
        Json document = std::move(*known_->document);
        // Moving the value out leaves the optional engaged, so the reset is what marks the
        // document as lent.
        known_->document.reset();
        co_return document;
    }
    known_.reset();
    Json document = journalDocumentOf(text, scope, scopeDiffers, shape_);
    check(document);
    // Remembered only once the check has passed, so a refused document is checked again next time.
    // A fresh document has no stored text to match and is not remembered.
    if (text) known_ = Known{std::move(key), std::move(*text), std::nullopt};
    co_return document;
}

void JournalDocuments::giveBack(const std::string& key, Json document) {
    // A document for another key, or one whose place is already filled, is simply dropped; the
    // next read then parses the stored text.
    if (known_ && known_->key == key && !known_->document) known_->document = std::move(document);
}

QCoro::Task<void> JournalDocuments::write(std::string key, Json document) {
    // Forgotten before the write, because after a failed write the store's text is uncertain.
    known_.reset();
    std::string text = WireJson::javascript(document);
    QCoro::Task<void> writing = store_.write(key, text);
    co_await std::move(writing);
    known_ = Known{std::move(key), std::move(text), std::move(document)};
}

QCoro::Task<Json> JournalDocuments::writeAndHold(std::string key, Json document) {
    QCoro::Task<void> writing = write(std::move(key), std::move(document));
    co_await std::move(writing);
    // The write above has just filled known_ together with its document, so both exist here.
    Json held = std::move(*known_->document);
    known_->document.reset();
    co_return held;
}

}  // namespace tovera
