#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {

class SecureHumanPaymentIntentStore;

// A journal's document under `key`: when absent the fresh one ({version 1,
// scope, current null, intents []}), which is not written; else the stored
// object, which must have version 1, this scope (compared in canonical form)
// and a list of intents, else it fails with `scopeDiffers`. A text that is no
// JSON object fails with "Expected direct Full Sync object".
QCoro::Task<Json> readJournalDocument(const SecureHumanPaymentIntentStore& store, std::string key, Json scope,
                                      std::string scopeDiffers);
// The same from the text already read, none for an absent entry.
Json journalDocumentOf(const std::optional<std::string>& text, const Json& scope, const std::string& scopeDiffers);
// The index of the intent the document's "current" names, none when it names
// none; fails with `invalid` when it names no intent or several.
std::optional<std::size_t> currentIntentIndex(const Json& document, const std::string& invalid);
// Writes the document back whole, in insertion order.
QCoro::Task<void> writeJournalDocument(const SecureHumanPaymentIntentStore& store, std::string key, Json document);

}  // namespace tovera
