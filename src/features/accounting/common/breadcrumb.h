#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tovera {

class TextView;

// One step of the path to a page: a fixed English and Arabic label, or a
// label that becomes known later (an asset's number), and where it leads.
struct Crumb {
    std::function<std::optional<QString>()> label;
    QString en;
    QString ar;
    std::optional<QString> path;

    // The late label once known, else the fixed one in the language in force.
    QString text() const;
};

// The late crumb labels learnt from the service (an asset's number), by key.
// They belong to one sign-in: forgotten when it ends or another begins.
// Every breadcrumb rebuilds when one changes.
class CrumbLabels : public QObject {
    Q_OBJECT
public:
    static CrumbLabels& instance();
    void remember(const QString& key, const QString& label);
    // Many at once, with one change told.
    void remember(const std::map<QString, QString>& labels);
    std::optional<QString> label(const QString& key) const;
    void forget();

signals:
    void changed();

private:
    std::map<QString, QString> labels_;
};

// The crumbs in a row keyed "accounting-breadcrumb", "/" between them. The
// last is the current page, muted and never a link; an earlier one with a path
// is a link keyed "crumb-<path>". When they do not fit, the earlier crumbs are
// cut first; the last is cut too only when it and 56 px for each other crumb
// do not fit.
class AccountingBreadcrumb : public QWidget {
    Q_OBJECT
public:
    AccountingBreadcrumb(std::vector<Crumb> crumbs, std::function<void(const QString& path)> go,
                         QWidget* parent = nullptr);

    // The width each crumb gets out of `available`, in order.
    std::vector<int> crumbWidths(int available) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    std::vector<Crumb> crumbs_;
    std::function<void(const QString&)> go_;
    std::vector<TextView*> labels_;
    std::vector<TextView*> separators_;
};

// The server's explanation of a figure, in small muted text under it.
TextView* basisText(const QString& text);

}  // namespace tovera
