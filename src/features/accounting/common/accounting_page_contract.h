#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/accounting/common/accounting_section.h"
#include "features/accounting/common/breadcrumb.h"

namespace tovera {

class AccountingScope;
class Router;

// How a page leaves for another route, and which routes the tree holds: a
// way to an area that is not built yet shows disabled.
struct AccountingLinks {
    std::function<void(const QString& route)> navigate;
    std::function<bool(const QString& path)> routed;

    bool leadsTo(const QString& path) const { return !routed || routed(path); }
};

// One accounting page as its route gives it: its section, its crumbs (none:
// the section's own), its content and whether it opens before accounting is
// started.
struct AccountingPageSpec {
    using Content = std::function<QWidget*(const AccountingScope& scope, const AccountingLinks& links)>;
    AccountingSection section = AccountingSection::home;
    std::vector<Crumb> crumbs;
    Content content;
    bool setup = false;
};

// The page of an accounting route under the router showing it: the guards,
// then the page in the frame.
using AccountingPageBuilder = std::function<QWidget*(Router& router, AccountingPageSpec pageSpec)>;

// An accounting page whose route takes a segment of the address (":name").
struct LocatedPage {
    QString path;
    // Where the address goes instead, or none when the page shows.
    std::function<std::optional<QString>(const QString& location)> redirect;
    std::function<AccountingPageSpec(const QString& location)> pageSpecAt;
};

}  // namespace tovera
