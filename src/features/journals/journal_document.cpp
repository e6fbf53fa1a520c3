#include "features/journals/journal_document.h"

#include "features/journals/intent_store.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

Json journalDocumentOf(const std::optional<std::string>& text, const Json& scope, const std::string& scopeDiffers) {
    if (!text) return Json{{"version", 1}, {"scope", scope}, {"current", nullptr}, {"intents", Json::array()}};
    Json document = Json::parse(*text, nullptr, false);
    if (!document.is_object()) throw FormatException("Expected direct Full Sync object");
    const Json* version = findMember(document, "version");
    const Json* stored = findMember(document, "scope");
    const Json* intents = findMember(document, "intents");
    const bool one = version != nullptr && version->is_number_integer() && version->get<std::int64_t>() == 1;
    if (!one || stored == nullptr || WireJson::canonical(*stored) != WireJson::canonical(scope) || intents == nullptr ||
        !intents->is_array()) {
        throw FormatException(scopeDiffers);
    }
    if (!document.contains("current")) document["current"] = nullptr;
    return document;
}

std::optional<std::size_t> currentIntentIndex(const Json& document, const std::string& invalid) {
    const Json& id = document.at("current");
    if (id.is_null()) return std::nullopt;
    if (!id.is_string()) throw FormatException(invalid);
    std::optional<std::size_t> found;
    const Json& intents = document.at("intents");
    for (std::size_t index = 0; index < intents.size(); ++index) {
        if (!memberIs(intents.at(index), "id", id.get<std::string>())) continue;
        if (found) throw FormatException(invalid);
        found = index;
    }
    if (!found) throw FormatException(invalid);
    return found;
}

QCoro::Task<Json> readJournalDocument(const SecureHumanPaymentIntentStore& store, std::string key, Json scope,
                                      std::string scopeDiffers) {
    QCoro::Task<std::optional<std::string>> reading = store.read(key);
    const std::optional<std::string> text = co_await std::move(reading);
    co_return journalDocumentOf(text, scope, scopeDiffers);
}

QCoro::Task<void> writeJournalDocument(const SecureHumanPaymentIntentStore& store, std::string key, Json document) {
    QCoro::Task<void> writing = store.write(std::move(key), WireJson::javascript(document));
    co_await std::move(writing);
}

}  // namespace tovera
