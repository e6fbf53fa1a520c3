#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <any>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera {
class AccountingPage;
class BusyButton;
class TextView;
}  // namespace tovera

namespace tovera::accounting {

class CloudReportsApi;

class LoadedBody;

// The frame of every report page: the title, the toolbar (the report's
// pickers, Export, Print), the print note and the report loaded from the
// service for the query in force. The report value is the screen's own
// record, carried as std::any and never looked into here.
class ReportBody : public QWidget {
    Q_OBJECT
public:
    using SlipRows = std::vector<std::pair<QString, QString>>;

    struct Setup {
        QString reportKey;
        // Already in the language in force; the title also heads the slip, the subtitle is its second line.
        QString title;
        QString subtitle;
        // The exported file's name without ".xlsx".
        QString fileName;
        std::vector<QWidget*> pickers;
        AccountingQuery query;
        std::function<std::any(const Json& answer)> decode;
        std::function<QWidget*(const std::any& value)> body;
        std::function<SlipRows(const std::any& value)> slipRows;
        // In place of the read and `decode`, for a report made of several requests.
        std::function<QCoro::Task<std::any>(CloudReportsApi api)> load;
        // The report covers the whole pharmacy: a refusal for want of a branch shows the every-branch panel.
        bool coversEveryBranch = false;
    };

    ReportBody(const AccountingScope& scope, Setup setup, QWidget* parent = nullptr);

    // New filters: the pickers are replaced, and a query of another key loads
    // the report again; a subtitle or file name given replaces the old one.
    void setFilters(std::vector<QWidget*> pickers, AccountingQuery query, std::optional<QString> subtitle = std::nullopt,
                    std::optional<QString> fileName = std::nullopt);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A loaded report with the subtitle of the filters it was read for.
    struct Shown {
        std::any value;
        QString subtitle;
    };

    QCoro::Task<std::any> load();
    QWidget* shown(const std::any& value);
    void rebuild();
    QWidget* toolbar(bool phone);
    // Prints the report the page shows on this device's receipt printer, under
    // the subtitle it was read for; nothing while none shows.
    QCoro::Task<void> runPrint();
    void showNote(const QString& note);

    AccountingScope scope_;
    Setup setup_;
    QVBoxLayout* column_;
    QVBoxLayout* layout_;
    AccountingPage* page_ = nullptr;
    QWidget* held_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QWidget* noteRow_ = nullptr;
    TextView* printNote_;
    QWidget* gap_;
    LoadedBody* loaded_;
    BusyButton* printButton_ = nullptr;
    std::optional<Shown> lastShown_;
    std::optional<bool> phone_;
    bool everyBranch_ = false;
};

}  // namespace tovera::accounting
