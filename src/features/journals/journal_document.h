#pragma once

#include <QCoro/QCoroTask>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/journals/intent_store.h"
#include "protocol/core/json.h"

namespace tovera {

// How a journal lays its document out: the key of its entry list, whether it
// names a current entry, whether its stored scope must keep the scope's key
// order (else it is compared in canonical form), and the further lists it
// holds before its entries.
struct JournalShape {
    std::string entries = "intents";
    bool current = true;
    bool scopeInOrder = false;
    std::vector<std::string> lists = {};
};

// A journal's document from its stored text: for none the fresh one
// ({version 1, scope, current null, intents []}, the shape's list and
// current), else the stored object, which must have version 1, this scope
// and a list of entries, else it fails with `scopeDiffers`. A text that is no
// JSON object fails with "Expected direct Full Sync object".
Json journalDocumentOf(const std::optional<std::string>& text, const Json& scope, const std::string& scopeDiffers,
                       const JournalShape& shape = {});
// The index of the intent the document's "current" names, none when it names
// none; fails with `invalid` when it names no intent or several.
std::optional<std::size_t> currentIntentIndex(const Json& document, const std::string& invalid);

// A status the service answers only to a request it did not carry out, so a
// journal may take it as final.
bool refusedOutright(int status);
// The first step of recovering an entry in doubt that kept an answer: true,
// with the entry VERIFIED, when `check` finds the answer good after all; false
// when it fails with a format error, so the stored request goes out again.
bool verifiedAgain(Json& entry, const std::function<void()>& check);
// Marks the entry in doubt again before its stored request goes out again.
void startRecovery(Json& entry);

// A journal's documents, read and written whole. The document last read or
// written is kept with its text: the same text read again under the same key
// was checked already, so it is neither parsed nor checked again.
class JournalDocuments {
public:
    using Check = std::function<void(const Json&)>;

    JournalDocuments(SecureStore& store, std::string journalName, JournalShape shape = {})
        : store_(store, std::move(journalName)), shape_(std::move(shape)) {}

    // The document under `key` (see journalDocumentOf), passed to `check`
    // unless it is the one last known; a fresh document is not written. The
    // known document is handed out, not copied: `giveBack` keeps it again for
    // an operation that changed nothing.
    QCoro::Task<Json> read(std::string key, Json scope, std::string scopeDiffers, Check check);
    void giveBack(const std::string& key, Json document);
    // The rows of a document read for a look only, one made from each entry
    // of the shape's list; the document is given back unchanged.
    template <typename Row>
    std::vector<Row> rowsAndGiveBack(const std::string& key, Json document) {
        std::vector<Row> rows;
        for (const Json& entry : document.at(shape_.entries)) rows.emplace_back(entry);
        giveBack(key, std::move(document));
        return rows;
    }
    // Writes the document back whole, in insertion order.
    QCoro::Task<void> write(std::string key, Json document);
    // Writes the document and hands it straight back, without a copy, to an
    // operation that goes on changing it; it gives it back when it ends.
    QCoro::Task<Json> writeAndHold(std::string key, Json document);

private:
    struct Known {
        std::string key;
        std::string text;
        // None while an operation holds it.
        std::optional<Json> document;
    };

    SecureHumanPaymentIntentStore store_;
    JournalShape shape_;
    std::optional<Known> known_;
};

}  // namespace tovera
