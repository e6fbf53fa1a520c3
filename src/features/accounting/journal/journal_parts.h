#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "ui/design/tv_button.h"
#include "ui/design/tv_text_style.h"
#include "ui/design/tv_tone.h"
#include "ui/tovera_language.h"

namespace tovera {

struct AccountingLinks;
struct AccountingPeriod;
class StatusChip;
class TvButton;

// An amount in 1/10,000: an optional "-", digits and at most four decimals,
// blanks around it allowed; 0 for anything else, so callers that must tell a
// typo from zero check the text first.
BigInteger journalUnits(const QString& text);

// Units of 1/10,000 as money of the currency in the language in force.
QString unitsMoney(const QString& currency, const BigInteger& units);

// The last day of the month of a "YYYY-MM-…" text, leap years included;
// empty for a text that does not begin with a month.
std::string monthEnd(const std::string& day);

// Why a typed posting date cannot be used, or none: it must be a real
// "YYYY-MM-DD" day, not after today, not before the books start (when they
// have a start) and, when the months are given, not in a locked month.
std::optional<QString> businessDateProblem(const QString& typed, const std::vector<AccountingPeriod>* periods,
                                           const std::string& booksStart, const std::string& today);

// A 13 px line under a control: in the error tone's colour for a problem, else muted.
TvTextStyle noteStyle(bool error);

// The look of the small text button: 14 px, weight 600, in the tone's
// strong colour, at least 48 by 40; also drawn in table rows.
TvButtonStyle smallTextStyle(TvTone tone = TvTone::info);
// The small text button of pagers and row actions; disabled without an action.
TvButton* smallTextButton(const QString& key, const QString& label, std::function<void()> onPressed,
                          TvTone tone = TvTone::info);

// "Entries" and "Chart of accounts" at the top of the journal and the chart;
// the tab already shown does nothing and a tab whose page is not built is off.
class JournalTabs : public QWidget {
    Q_OBJECT
public:
    JournalTabs(bool chart, const AccountingLinks& links, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<QWidget*> tabs_;
    std::optional<bool> narrow_;
};

// The spinner of a journal page waiting for its first answer.
QWidget* journalLoading();

// Why entries are not made by hand in Automatic mode, and who can change it.
QString automaticModeText();

// The words of the kind of document an entry came from.
struct SourceKind {
    Words label;
    Words document;
};

// "Other" / "Other document" for a type the journal does not know.
const SourceKind& sourceKindOf(const std::string& sourceType);
// What an entry is called wherever it shows: its narration, with a day inside
// it read as the date column reads it, else its kind's document.
QString entryName(const std::optional<std::string>& narration, const std::string& sourceType);
// The source types the journal list filters by, in its order.
const std::vector<std::string>& filteredSourceTypes();
// The page of the document an entry came from, or none.
std::optional<QString> sourceDocumentPath(const std::string& sourceType, const std::optional<std::string>& sourceId);

// "Draft", "Reversal", "Posted at new-day" or "Posted".
StatusChip* entryStatusChip(const std::string& sourceType, const std::string& status);

}  // namespace tovera
