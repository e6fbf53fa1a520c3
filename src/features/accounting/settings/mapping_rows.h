#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "protocol/accounting/settings.h"

namespace tovera::settings {

// One line of the mapping: a posting role, for the sales and cost lines a
// product category, the default account and the rule in force, if any.
struct MappingRow {
    std::string role;
    std::optional<std::string> category;
    std::string defaultCode;
    std::optional<MappingRule> rule;

    // "mapping-row-<role>" or "mapping-row-<role>-<category>".
    QString key() const;
    // The role's words, with " — " and the category's for a category's line.
    QString label() const;
};

// A role's words; a role outside the table is its code.
QString roleWords(const std::string& role);

// The sales lines of each category, then their cost lines, then each role,
// in the answer's order, each with the rule in force on `today`: for that line
// alone (no payment method, branch or supplier), from a day not after today
// and ending after it; the latest start wins, the first of equal ones.
std::vector<MappingRow> mappingRows(const MappingData& mapping, const std::string& today);

}  // namespace tovera::settings
