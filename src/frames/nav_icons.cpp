/*
 * Finds the icon for a navigation key through a hash built on first use. The source table is
 * written the other way round, one glyph with the keys that share it, and is inverted once into
 * key to glyph. Lookups then only read the shared hash, and selection affects just the form of the
 * glyph, not its name.
 */
#include "frames/nav_icons.h"

#include <QHash>

#include <vector>

namespace tovera {

namespace {

const QHash<QString, QString>& glyphsByKey() {
    // A function-local static is initialised once, even when several threads make the first call,
    // and is const afterwards.
    static const QHash<QString, QString> glyphs = [] {
        // A key belongs in one row only: the inversion below inserts row by row, so a repeated key
        // would silently keep the glyph of its last row.
        const std::pair<const char*, std::vector<const char*>> table[] = {
            {"point_of_sale", {"main-open-counter"}},
            {"shopping_bag", {"main-open-orders"}},
            {"move_to_inbox", {"main-open-receiving", "warehouse-nav-receive"}},
            {"assignment_return", {"main-open-supplier-returns", "warehouse-nav-supplier-returns"}},
            {"swap_horiz", {"main-open-transfer-receiving", "human-nav-transfers", "warehouse-nav-transfers"}},
            {"currency_exchange", {"main-open-paid-return", "human-nav-returns"}},
            {"fact_check", {"main-open-count", "human-nav-count-review"}},
            {"delete", {"main-open-waste", "human-nav-waste"}},
            {"report", {"main-open-recall", "human-nav-recall"}},
            {"event_busy", {"main-open-write-offs", "warehouse-nav-expiration"}},
            {"bar_chart", {"main-open-reports", "human-nav-reports", "accounting-nav-reports"}},
            {"discount", {"main-open-lot-discounts", "human-nav-lot-discounts"}},
            {"sync", {"main-open-sync"}},
            {"dashboard", {"human-nav-overview"}},
            {"tune", {"human-nav-setup"}},
            {"groups", {"human-nav-customers"}},
            {"payments", {"human-nav-credit", "accounting-nav-sales-and-money"}},
            {"local_shipping", {"human-nav-suppliers", "accounting-nav-suppliers"}},
            {"inventory_2", {"human-nav-storage-places", "accounting-nav-fixed-assets"}},
            {"inbox", {"human-nav-inbox"}},
            {"support_agent", {"human-nav-call-center"}},
            {"credit_card", {"human-nav-payment-methods"}},
            {"outbox", {"human-nav-payouts"}},
            {"sell", {"human-nav-change-lot-prices"}},
            {"settings", {"human-nav-configuration", "accounting-nav-settings"}},
            {"account_balance_wallet", {"human-nav-accounting"}},
            {"manage_accounts", {"human-nav-user-accounts"}},
            {"warehouse", {"warehouse-nav-stock"}},
            {"home", {"accounting-nav-home"}},
            {"receipt_long", {"accounting-nav-expenses"}},
            {"account_balance", {"accounting-nav-banks-and-cash"}},
            {"menu_book", {"accounting-nav-journal"}},
        };
        QHash<QString, QString> byKey;
        for (const auto& [glyph, keys] : table) {
            for (const char* key : keys) byKey.insert(QString::fromLatin1(key), QString::fromLatin1(glyph));
        }
        return byKey;
    }();
    return glyphs;
}

}  // namespace

NavGlyph navIcon(const QString& key, bool selected) {
    // For example, "human-nav-transfers" finds "swap_horiz", rounded when selected and outlined
    // when not. The iterator may be compared with constEnd() of a second call because both calls
    // return the same hash.
    const auto glyph = glyphsByKey().constFind(key);
    // An unknown key ignores `selected`, so its icon looks the same in both states.
    if (glyph == glyphsByKey().constEnd()) return {QStringLiteral("keyboard_control"), IconGlyph::Form::rounded};
    return {*glyph, selected ? IconGlyph::Form::rounded : IconGlyph::Form::outlined};
}

}  // namespace tovera
