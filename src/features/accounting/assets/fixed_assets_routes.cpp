/*
 * Builds the route table of the fixed-assets pages and keeps the short notices one page leaves for
 * another. When a route opens, its page function reads the asset id from the router's location if
 * the path has one, then hands section, crumbs and a content function to the page builder, which
 * supplies the scope and links the screen is made with. Notices travel beside this in one
 * process-wide map, from which the list and asset pages take their entry.
 */
#include "features/accounting/assets/fixed_assets_routes.h"

#include <map>

#include "features/accounting/assets/asset_form_screen.h"
#include "features/accounting/assets/asset_screen.h"
#include "features/accounting/assets/assets_list_screen.h"
#include "features/accounting/assets/dispose_screen.h"
#include "features/accounting/assets/fixed_assets_parts.h"
#include "features/accounting/common/accounting_section.h"
#include "router/router.h"

namespace tovera {
namespace {

// Built on first use and kept for the whole run, so a notice survives the change from one page to
// the next. There is no lock, so leaving and taking belong on one thread.
std::map<std::string, QString>& notices() {
    static std::map<std::string, QString> left;
    return left;
}

}  // namespace

// A second notice for the same id replaces the first.
void leaveAssetNotice(const std::string& assetId, const QString& notice) { notices()[assetId] = notice; }

std::optional<QString> takeAssetNotice(const std::string& assetId) {
    const auto found = notices().find(assetId);
    if (found == notices().end()) return std::nullopt;
    // Copied out before the erase, which destroys the entry `found` points to.
    QString notice = found->second;
    notices().erase(found);
    return notice;
}

std::vector<Route> fixedAssetsRoutes(const AccountingPageBuilder& page) {
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Crumb toAssets =
        fixedCrumb({QStringLiteral("Fixed assets"), QStringLiteral("الأصول الثابتة")}, QStringLiteral("/accounting/fixed-assets"));
    const QString assetPath = QStringLiteral("/accounting/fixed-assets/:asset");
    const QString editPath = assetPath + QStringLiteral("/edit");
    const QString disposePath = assetPath + QStringLiteral("/dispose");
    // Turns crumbs and content into a page function. Everything is captured by value because the
    // routes outlive this call and can be opened many times.
    const auto framed = [page](std::vector<Crumb> crumbs, AccountingPageSpec::Content content) {
        return [page, crumbs = std::move(crumbs), content = std::move(content)](Router& router) {
            return page(router, {.section = AccountingSection::fixedAssets, .crumbs = crumbs, .content = content});
        };
    };
    // "disposed" and "new" also fit the `:asset` pattern, so where the first match wins they must
    // stay ahead of it.
    return {
        {.path = QStringLiteral("/accounting/fixed-assets"),
         .page = [framed, accounting](Router& router) {
             // A save whose reply was lost hands its notice to the list.
             const std::optional<QString> notice = takeAssetNotice({});
             // Framed anew at each opening because the notice differs; `framed` returns a page
             // function, which is called at once with this router.
             return framed({accounting, fixedCrumb({QStringLiteral("Fixed assets"), QStringLiteral("الأصول الثابتة")})},
                           [notice](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                               return new AssetsListScreen(scope, links, false, notice);
                           })(router);
         }},
        {.path = QStringLiteral("/accounting/fixed-assets/disposed"),
         .page = framed({accounting, toAssets, fixedCrumb({QStringLiteral("Disposed"), QStringLiteral("المستبعدة")})},
                        [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                            return new AssetsListScreen(scope, links, true, std::nullopt);
                        })},
        {.path = QStringLiteral("/accounting/fixed-assets/new"),
         .page = framed({accounting, toAssets, fixedCrumb({QStringLiteral("Add asset"), QStringLiteral("إضافة أصل")})},
                        [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                            return new AssetFormScreen(scope, links, std::nullopt);
                        })},
        {.path = assetPath,
         .page = [framed, accounting, toAssets, assetPath](Router& router) {
             // The location /accounting/fixed-assets/a1 gives "a1". It has to be read at opening,
             // since one route serves every asset.
             const std::string id =
                 routeParameter(assetPath, router.location(), QStringLiteral("asset")).value_or(QString()).toStdString();
             // Taken outside the content function because taking removes the entry: content run
             // twice still shows the captured copy.
             const std::optional<QString> notice = takeAssetNotice(id);
             return framed({accounting, toAssets, assets::assetCrumb(id, false)},
                           [id, notice](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                               return new AssetScreen(scope, links, id, notice);
                           })(router);
         }},
        {.path = editPath,
         .page = [framed, accounting, toAssets, editPath](Router& router) {
             const std::string id =
                 routeParameter(editPath, router.location(), QStringLiteral("asset")).value_or(QString()).toStdString();
             return framed({accounting, toAssets, assets::assetCrumb(id), fixedCrumb({QStringLiteral("Edit"), QStringLiteral("تعديل")})},
                           [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                               // The same form screen serves "new", which passes no id.
                               return new AssetFormScreen(scope, links, id);
                           })(router);
         }},
        {.path = disposePath,
         .page = [framed, accounting, toAssets, disposePath](Router& router) {
             const std::string id =
                 routeParameter(disposePath, router.location(), QStringLiteral("asset")).value_or(QString()).toStdString();
             return framed({accounting, toAssets, assets::assetCrumb(id),
                            fixedCrumb({QStringLiteral("Dispose or sell"), QStringLiteral("استبعاد أو بيع")})},
                           [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                               return new DisposeScreen(scope, links, id);
                           })(router);
         }},
    };
}

}  // namespace tovera
