/*
 * Files JSON texts in local_documents under a kind and an id, and counts the rows it writes. The
 * three inserting methods differ in what they do when the pair exists, and share one private
 * helper that runs the statement and adds the rows written to a tally by kind. That tally hangs on
 * the connection itself, so separate short-lived LocalDocuments objects on one connection add to
 * the same counts, which DocumentWrites sums on request. The reading methods run on the caller's
 * connection, except the static read, which queues a job of its own.
 */
#include "main_runtime/data/local_documents.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/text_set.h"

namespace tovera {

void LocalDocuments::write(std::string_view sql, std::string_view kind, std::string_view id,
                           std::string_view rawJson) const {
    // The count is taken on both sides of the run, so the difference is this statement's own rows.
    // An insert that fails throws before the tally is touched.
    const std::uint64_t before = connection_.rowWrites("local_documents");
    connection_.prepare(sql).bindText(1, kind).bindText(2, id).bindText(3, rawJson).run();
    // An addIfMissing that finds the pair already stored writes no row, so it leaves no entry
    // here.
    if (const std::uint64_t written = connection_.rowWrites("local_documents") - before; written > 0) {
        auto& byKind = connection_.attached<DocumentWrites>().byKind_;
        const auto found = byKind.find(kind);
        if (found != byKind.end()) {
            found->second += written;
        } else {
            byKind.emplace(kind, written);
        }
    }
}

std::uint64_t DocumentWrites::ofKinds(SqliteConnection& connection, std::initializer_list<std::string_view> kinds) {
    const auto& byKind = connection.attached<DocumentWrites>().byKind_;
    std::uint64_t written = 0;
    for (std::string_view kind : kinds) {
        // A kind with no entry adds nothing. With 3 rows written for one kind and 2 for another,
        // asking for both gives 5; a kind named twice would be counted twice.
        if (const auto found = byKind.find(kind); found != byKind.end()) written += found->second;
    }
    return written;
}

void LocalDocuments::add(std::string_view kind, std::string_view id, std::string_view rawJson) const {
    write("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?)", kind, id, rawJson);
}

void LocalDocuments::addIfMissing(std::string_view kind, std::string_view id, std::string_view rawJson) const {
    write("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?) ON CONFLICT(kind,id) DO NOTHING", kind, id,
          rawJson);
}

void LocalDocuments::put(std::string_view kind, std::string_view id, std::string_view rawJson) const {
    // The conflict clause updates the row in place. An INSERT OR REPLACE would delete it and
    // insert a new one, whose new rowid would move the document in newestFirst.
    write("INSERT INTO local_documents(kind,id,raw_json) VALUES(?,?,?) "
          "ON CONFLICT(kind,id) DO UPDATE SET raw_json=excluded.raw_json",
          kind, id, rawJson);
}

std::optional<std::string> LocalDocuments::one(std::string_view kind, std::string_view id) const {
    auto statement = connection_.prepare("SELECT raw_json FROM local_documents WHERE kind=? AND id=?");
    statement.bindText(1, kind).bindText(2, id);
    if (!statement.step()) return std::nullopt;
    return statement.text(0);
}

std::map<std::string, std::string> LocalDocuments::some(std::string_view kind,
                                                       const std::vector<std::string>& ids) const {
    // The ids are walked, each found by the key, rather than gathered into a set first.
    auto statement = connection_.prepare(
        "SELECT d.id,d.raw_json FROM json_each(?2) i CROSS JOIN local_documents d ON d.kind=?1 AND d.id=i.value");
    statement.bindText(1, kind).bindText(2, textSet(ids));
    // A document that is not stored has no entry, so callers must look ids up rather than count on
    // them. A repeated id still gives one entry.
    std::map<std::string, std::string> texts;
    while (statement.step()) texts.emplace(statement.text(0), statement.text(1));
    return texts;
}

QCoro::Task<std::optional<std::string>> LocalDocuments::read(MainStorage& storage, std::string kind, std::string id) {
    // The job holds its own copies of both strings, so it does not depend on the caller's text
    // while it waits in the queue.
    auto job = [kind, id](StorageTransaction& transaction) {
        return LocalDocuments(transaction.connection()).one(kind, id);
    };
    co_return co_await storage.read(std::move(job));
}

std::vector<std::string> LocalDocuments::allOf(std::string_view kind) const {
    auto statement = connection_.prepare("SELECT raw_json FROM local_documents WHERE kind=?");
    statement.bindText(1, kind);
    std::vector<std::string> texts;
    while (statement.step()) texts.push_back(statement.text(0));
    return texts;
}

std::vector<LocalDocument> LocalDocuments::newestFirst(std::string_view kind) const {
    auto statement =
        connection_.prepare("SELECT id,raw_json,rowid FROM local_documents WHERE kind=? ORDER BY rowid DESC");
    statement.bindText(1, kind);
    std::vector<LocalDocument> documents;
    while (statement.step()) documents.push_back({statement.text(0), statement.text(1), statement.int64(2)});
    return documents;
}

std::vector<std::string> rawTexts(std::vector<LocalDocument> documents) {
    std::vector<std::string> texts;
    texts.reserve(documents.size());
    // The vector came in by value, so the texts can be moved out of it instead of copied.
    for (auto& document : documents) texts.push_back(std::move(document.rawJson));
    return texts;
}

}  // namespace tovera
