/*
 * Turns terminal rows, pairing codes, times and counts into the words the tills page shows, in
 * English and Arabic. The functions are free of state: the current time and the connected count
 * are passed in, so the same arguments give the same text within one language.
 */
#include "features/tills/tills_words.h"

#include <QStringList>

#include <algorithm>

#include "protocol/core/text.h"
#include "ui/tovera_language.h"

namespace tovera {

QString tillRoleWords(const std::optional<std::string>& role) {
    if (role == "PAYMENT") return ToveraLanguage::tr(QStringLiteral("Payment terminal"), QStringLiteral("محطة الدفع"));
    return ToveraLanguage::tr(QStringLiteral("Secondary terminal"), QStringLiteral("المحطة الثانوية"));
}

QString tillShownName(const Json& row) {
    for (const char* member : {"name", "code"}) {
        const auto found = row.find(member);
        if (found == row.end() || !found->is_string()) continue;
        // The trimmed text is a view into the row's own string, so it is copied into a QString
        // before returning.
        const std::string_view trimmed = trimWhiteSpace(found->get_ref<const std::string&>());
        if (!trimmed.empty()) return QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    }
    const auto role = row.find("role");
    return tillRoleWords(role != row.end() && role->is_string() ? std::optional(role->get<std::string>())
                                                                 : std::nullopt);
}

QString groupedPairingCode(const std::string& code) {
    QStringList groups;
    const QString text = QString::fromStdString(code);
    // A last group may be shorter: ten characters become groups of 4, 4 and 2.
    for (qsizetype at = 0; at < text.size(); at += 4) groups.push_back(text.mid(at, 4));
    return groups.join(u'-');
}

QString remainingTime(UtcDateTime now, UtcDateTime expiry) {
    // Part seconds are dropped, so 299.9 seconds left reads 4:59, and a past expiry reads 0:00.
    const auto seconds = std::max<std::int64_t>(
        0, std::chrono::floor<std::chrono::seconds>(expiry - now).count());
    // Minutes are not carried into hours: 3700 seconds reads 61:40.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString servingTitle(bool serving, std::size_t connected) {
    if (!serving) {
        return ToveraLanguage::tr(QStringLiteral("Not serving · terminals cannot connect"),
                                  QStringLiteral("متوقفة · لا يمكن للمحطات الاتصال"));
    }
    const QString count = QString::number(connected);
    return ToveraLanguage::tr(connected == 1 ? QStringLiteral("Serving · 1 terminal connected")
                                             : QStringLiteral("Serving · ") + count + QStringLiteral(" terminals connected"),
                              QStringLiteral("قيد الخدمة · ") + count + QStringLiteral(" متصلة"));
}

std::optional<LanPairingCode> waitingCode(const std::vector<LanPairingCode>& open, UtcDateTime now) {
    std::optional<LanPairingCode> latest;
    for (const LanPairingCode& code : open) {
        // A code expiring exactly at this moment already counts as over.
        if (code.expiresAt <= now) continue;
        if (!latest || code.expiresAt > latest->expiresAt) latest = code;
    }
    return latest;
}

}  // namespace tovera
