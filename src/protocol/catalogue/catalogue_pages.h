#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// The rows of one dataset within a group, in answer order.
struct CatalogueSet {
    std::string kind;
    std::vector<Json> rows;
};

// The rows of one catalogue group ("C:", "L:" or "T:" and a lower-case UUID),
// one set per kind in the order each kind first occurs.
class CatalogueGroup {
public:
    CatalogueGroup(std::string key, std::vector<CatalogueSet> sets) : key_(std::move(key)), sets_(std::move(sets)) {}

    const std::string& key() const noexcept { return key_; }
    const std::vector<CatalogueSet>& sets() const noexcept { return sets_; }
    // The rows of the kind, or nullptr when the group carries none.
    const std::vector<Json>* rowsOf(std::string_view kind) const;

private:
    std::string key_;
    std::vector<CatalogueSet> sets_;
};

// One page of the catalogue download: a whole-download page or a change page,
// with where the next page starts, if any.
class CataloguePage {
public:
    static CataloguePage decode(std::string_view text);

    const std::string& cursor() const noexcept { return cursor_; }
    bool full() const noexcept { return full_; }
    const std::vector<CatalogueGroup>& groups() const noexcept { return groups_; }
    // The group key a whole download goes on after.
    const std::optional<std::string>& after() const noexcept { return after_; }
    // The position the change pages go on from.
    const std::optional<std::string>& since() const noexcept { return since_; }

private:
    CataloguePage(std::string cursor, bool full, std::vector<CatalogueGroup> groups, std::optional<std::string> after,
                  std::optional<std::string> since);

    std::string cursor_;
    bool full_;
    std::vector<CatalogueGroup> groups_;
    std::optional<std::string> after_;
    std::optional<std::string> since_;
};

}  // namespace tovera
