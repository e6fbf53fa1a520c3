/*
 * Puts the call centre's codes, branch states and timestamps into words for the page. The
 * functions keep no state between calls apart from one table of problem texts, and ToveraLanguage
 * picks English or Arabic at the moment of the call. A problem code goes through
 * callCenterProblemText, which hands a sell-first refusal to sellFirstText because that sentence
 * depends on the batch. Input that cannot be matched or read still gives something to show, either
 * a general sentence or a dash.
 */
#include "features/call_center/call_center_words.h"

#include <QDateTime>

#include <map>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/sales/call_center_refresh.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The batch number and the expiry can each be absent, which gives four sentences. With neither,
// the English is "Sell the stock with no batch number first." The full stop is added once at the
// end, so the expiry part can be appended before it. In the Arabic, numbers and dates go through
// ltrIsolate because they stand inside right-to-left text.
QString sellFirstText(const SellFirstBatch& batch) {
    const std::optional<QString> expiry = batch.firstExpiry ? std::optional(q(*batch.firstExpiry)) : std::nullopt;
    QString en;
    QString ar;
    if (!batch.batchNumber) {
        en = QStringLiteral("Sell the stock with no batch number first");
        ar = QStringLiteral("بِع المخزون الذي ليس له رقم تشغيلة أولاً");
        if (expiry) {
            en += QStringLiteral(": it expires ") + *expiry;
            ar += QStringLiteral("، ينتهي في ") + ltrIsolate(*expiry);
        }
    } else {
        const QString number = q(*batch.batchNumber);
        en = QStringLiteral("Sell batch ") + number + QStringLiteral(" first");
        ar = QStringLiteral("بِع التشغيلة ") + ltrIsolate(number) + QStringLiteral(" أولاً");
        if (expiry) {
            en += QStringLiteral(": it expires ") + *expiry;
            ar += QStringLiteral("، تنتهي في ") + ltrIsolate(*expiry);
        }
    }
    return ToveraLanguage::tr(en + u'.', ar + u'.');
}

QString callCenterProblemText(const std::string& code, const std::optional<SellFirstBatch>& sellFirst) {
    // Answered before the table, whose texts are fixed. If the caller has no batch, a default one
    // stands in, so an empty optional is not read.
    if (code == "SELL_FIRST") return sellFirstText(sellFirst.value_or(SellFirstBatch{}));
    // Built on the first call and then shared. It holds both languages, so a later change of
    // language needs no new table.
    static const std::map<std::string, Words> words = {
        {"SIGN_IN_AGAIN", {QStringLiteral("Sign in again to continue."), QStringLiteral("سجّل الدخول مرة أخرى للمتابعة.")}},
        {"NO_PERMISSION",
         {QStringLiteral("Your account does not have Call Center permission for this branch."),
          QStringLiteral("حسابك لا يملك صلاحية مركز الاتصال لهذا الفرع.")}},
        {"NO_CONNECTION",
         {QStringLiteral("The server cannot be reached. Check the internet connection."),
          QStringLiteral("تعذر الوصول إلى الخادم. تحقق من الاتصال بالإنترنت.")}},
        {"MAIN_NOT_READY",
         {QStringLiteral("Main cannot take this right now. Check stock again, then retry."),
          QStringLiteral("لا تستطيع المحطة الرئيسية قبول هذا الآن. افحص المخزون مرة أخرى ثم أعد المحاولة.")}},
        {"REFUSED",
         {QStringLiteral("The server refused this. Check the details and try again."),
          QStringLiteral("رفض الخادم هذا الطلب. راجع البيانات وحاول مرة أخرى.")}},
        {"UNEXPECTED_ANSWER", {QStringLiteral("The server answer could not be read."), QStringLiteral("تعذرت قراءة رد الخادم.")}},
        {"SAVED_REQUESTS_UNREADABLE",
         {QStringLiteral("Requests saved on this computer could not be read."),
          QStringLiteral("تعذرت قراءة الطلبات المحفوظة على هذا الجهاز.")}},
        {"STOCK_CHECK_SLOW",
         {QStringLiteral("Main has not answered the stock check yet. Try again in a moment."),
          QStringLiteral("لم ترد المحطة الرئيسية على فحص المخزون بعد. حاول بعد قليل.")}},
        {"CUSTOMER_NAME_NEEDED", {QStringLiteral("Enter the customer name."), QStringLiteral("أدخل اسم العميل.")}},
        {"QUANTITY_NEEDED", {QStringLiteral("Enter a quantity greater than zero."), QStringLiteral("أدخل كمية أكبر من صفر.")}},
    };
    const auto found = words.find(code);
    // A code without an entry ends here, among them the controller's NOT_FINISHED.
    if (found == words.end()) {
        return ToveraLanguage::tr(QStringLiteral("That did not finish. Try again."), QStringLiteral("لم يكتمل ذلك. حاول مرة أخرى."));
    }
    return ToveraLanguage::tr(found->second);
}

// The strongest state is tested first: a Main that takes orders, then one that is merely
// connected, then none. Swapping the first two tests would show a connected Main that takes orders
// as a warning.
BranchStatusWords branchStatusWords(const CallCenterBranchStatus& status) {
    if (status.availableForOrders()) {
        return {{QStringLiteral("Main is connected and taking orders."), QStringLiteral("المحطة الرئيسية متصلة وتستقبل الطلبات.")},
                TvTone::ok};
    }
    if (status.connected()) {
        return {{QStringLiteral("Main is not taking orders now."), QStringLiteral("المحطة الرئيسية لا تستقبل الطلبات الآن.")},
                TvTone::warn};
    }
    return {{QStringLiteral("Main is not connected, so orders cannot be taken now."),
             QStringLiteral("المحطة الرئيسية غير متصلة، فلا يمكن استقبال الطلبات الآن.")},
            TvTone::error};
}

QString callCenterTime(const std::string& timestamp, QDate today) {
    std::optional<ProtocolInstant> instant;
    try {
        instant = ProtocolInstant::parse(timestamp);
    } catch (const FormatException&) {
        // The dash keeps one unreadable timestamp from failing the whole row that shows it.
        return QStringLiteral("—");
    }
    // Qt counts in milliseconds and the instant in microseconds: 1,500,000 becomes 1,500.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant->microseconds() / 1000).toLocalTime();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    // The day is compared after the change to local time. On a computer three hours ahead of UTC,
    // 22:30 UTC on 4 March is 01:30 on 5 March and counts as the 5th.
    if (local.date() == today) return time;
    return formatBusinessDate(local.date().toString(QStringLiteral("yyyy-MM-dd")), ToveraLanguage::isArabic()) + u' ' + time;
}

}  // namespace tovera
