#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "features/receiving/receiving_records.h"
#include "ui/design/tv_tone.h"

namespace tovera {

// The words of the receiving lines and the sums of the confirm pane, worked
// out exactly from the draft lines and the typed amounts at every build.
namespace receiving {

struct ToneWords {
    QString words;
    TvTone tone;
};

bool hasBonus(const ReceivingLineDraft& line);
// "No batch · No expiry" or "New lot".
QString lineNote(const ReceivingLineDraft& line);
// Paid + bonus at six decimals; none when unreadable.
std::optional<std::string> received(const ReceivingLineDraft& line);
QString receivedWords(const ReceivingLineDraft& line);
std::optional<QString> bonusBasis(const ReceivingView& view, const ReceivingLineDraft& line);
std::optional<QString> lotCost(const ReceivingView& view, const ReceivingLineDraft& line);
QString costWords(const ReceivingView& view, const ReceivingLineDraft& line);
QString baseUnitName(const ReceivingView& view, const ReceivingLineDraft& line);
// The base units of every line added up; none when a line does not convert.
std::optional<QString> baseUnits(const ReceivingView& view, const std::vector<ReceivingLineDraft>& lines);
// "Not in this receipt" for an order line already partly received, else "Not received yet".
QString waitingNote(const Json& orderLine);

// A typed amount as money text with 4 decimals: digits, at most 15 before and
// 4 after the point; none when empty or not such an amount. Cash paid is also
// none for 0.
std::optional<std::string> invoiceTotal(const QString& typed);
std::optional<std::string> cashPaid(const QString& typed);
bool invoiceTotalBad(const QString& typed);
bool cashPaidBad(const QString& typed);

// What the cash paid may not pass (the invoice total, else the lines total)
// when it does; none when within it.
std::optional<std::string> cashPaidOver(const std::optional<std::string>& cash,
                                        const std::optional<std::string>& invoice,
                                        const std::optional<std::string>& linesTotal);
std::optional<ToneWords> invoiceDifference(const std::optional<std::string>& invoice,
                                           const std::optional<std::string>& linesTotal);

struct ReviewInputs {
    QString invoiceNumber;
    QString invoiceTotal;
    QString cashPaid;
    std::optional<std::string> linesTotal;
};
// Why the receipt cannot be reviewed yet; none when it can.
std::optional<QString> reviewBlocker(const ReviewInputs& inputs);
// The field error of the cash paid: a bad amount, else over its cap.
std::optional<QString> cashPaidError(const ReviewInputs& inputs);
ToneWords mainStatus(bool pending, bool blocked);

}  // namespace receiving

}  // namespace tovera
