#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

class MainStorage;
class SqliteConnection;

// One stored document with its identifier.
struct LocalDocument {
    std::string id;
    std::string rawJson;
    // Its rowid, the place of its first insertion, where the read gives it.
    std::int64_t rowid = 0;
};

// The Main's business records as JSON documents filed by kind and identifier
// (compared exactly, letter case included). Each call is one statement inside
// whatever transaction the caller holds; database failures reach the caller.
class LocalDocuments {
public:
    explicit LocalDocuments(SqliteConnection& connection) : connection_(connection) {}

    // One document's text, read in a job of its own on the storage's queue.
    static QCoro::Task<std::optional<std::string>> read(MainStorage& storage, std::string kind, std::string id);

    // Fails with the database's constraint error when (kind, id) exists.
    void add(std::string_view kind, std::string_view id, std::string_view rawJson) const;
    // Leaves an existing document unchanged.
    void addIfMissing(std::string_view kind, std::string_view id, std::string_view rawJson) const;
    // Replaces the text of an existing document, which keeps its age.
    void put(std::string_view kind, std::string_view id, std::string_view rawJson) const;

    std::optional<std::string> one(std::string_view kind, std::string_view id) const;
    // The texts of those of the documents that exist, by id, in one statement.
    std::map<std::string, std::string> some(std::string_view kind, const std::vector<std::string>& ids) const;
    // In no defined order.
    std::vector<std::string> allOf(std::string_view kind) const;
    // By first insertion, newest first, with their rowids.
    std::vector<LocalDocument> newestFirst(std::string_view kind) const;

private:
    void write(std::string_view sql, std::string_view kind, std::string_view id, std::string_view rawJson) const;

    SqliteConnection& connection_;
};

// The rows of local_documents written through LocalDocuments on one
// connection, by kind, as its write counts count them: the writes of the
// table that are not among them were made some other way, or rolled back.
class DocumentWrites {
public:
    static std::uint64_t ofKinds(SqliteConnection& connection, std::initializer_list<std::string_view> kinds);

private:
    friend class LocalDocuments;
    std::map<std::string, std::uint64_t, std::less<>> byKind_;
};

// The texts of documents, in their order.
std::vector<std::string> rawTexts(std::vector<LocalDocument> documents);

}  // namespace tovera
