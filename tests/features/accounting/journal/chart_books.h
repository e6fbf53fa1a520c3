/*
 * Builds the chart of accounts that the journal tests load into the fake ledger. One function
 * makes a single account and the other nests its results into a tree of two roots, assets and
 * revenue. The tests depend on the shape of that tree: which level-3 accounts are open, how many
 * children 1101 has and how many accounts stand under assets.
 */
#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera::test {

// One account as the service sends it.
inline Json chartAccount(const std::string& id, const std::string& code, const std::string& name, int level,
                         const std::string& balance = "0.0000", Json children = Json::array(), Json extra = Json::object()) {
    // An account is a debit asset unless `extra` says otherwise. The Arabic name is the English
    // one behind an Arabic letter, so the two always differ.
    Json account = {{"id", id},           {"code", code},       {"name", name},        {"nameAr", "ح " + name},
                    {"level", level},     {"type", "ASSET"},    {"normalSide", "DEBIT"}, {"balance", balance},
                    {"children", std::move(children)}};
    // Runs last so that `extra` can replace a default, such as "normalSide", as well as add keys
    // like "archived" or "branchId".
    for (const auto& [key, value] : extra.items()) account[key] = value;
    return account;
}

// A small chart: assets down to a level-4 branch account, and the
// credit-normal revenue group with built-in and archived accounts.
inline Json sampleChart() {
    // Shared by the two revenue groups. The accounts below them repeat both keys, because they add
    // flags of their own and nothing is inherited from a parent. Balances are not summed either;
    // each level states its own.
    const Json credit = {{"normalSide", "CREDIT"}, {"type", "REVENUE"}};
    return Json::array(
        {chartAccount("a1", "1", "Assets", 1, "5000.0000",
                      {chartAccount("a11", "11", "Current assets", 2, "5000.0000",
                                    {chartAccount("a1101", "1101", "Cash", 3, "5000.0000",
                                                  {chartAccount("a1101-1", "1101-001", "Cash Downtown", 4, "5000.0000",
                                                                Json::array(), {{"branchId", "b-downtown"}}),
                                                   chartAccount("a1101-2", "1101-002", "Drawer Float", 4)},
                                                  {{"reserved", true}}),
                                     chartAccount("a1102", "1102", "Banks", 3, "-20.5000")})}),
         chartAccount("r4", "4", "Revenue", 1, "-1500.0000",
                      {chartAccount("r41", "41", "Sales", 2, "-1500.0000",
                                    {chartAccount("r4101", "4101", "Medicine sales", 3, "-1500.0000", Json::array(),
                                                  {{"normalSide", "CREDIT"}, {"type", "REVENUE"}, {"reserved", true}, {"nameAr", "مبيعات الأدوية"}}),
                                     chartAccount("r4102", "4102", "Old sales", 3, "0", Json::array(),
                                                  {{"normalSide", "CREDIT"}, {"type", "REVENUE"}, {"archived", true}})},
                                    credit)},
                      credit)});
}

}  // namespace tovera::test
