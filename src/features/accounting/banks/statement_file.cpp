/*
 * Asks for a bank statement file and gives back its bytes and name, or the words of why it was
 * turned away. pickStatementFile waits for the dialog, then checks size, opening, emptiness and
 * content in that order, and the first check that fails ends it with a refusal.
 */
#include "features/accounting/banks/statement_file.h"

#include <QFile>
#include <QFileInfo>

#include "platform/file_selector.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

}  // namespace

// Goes by the name alone, in lower case, so "MAY.XLSX" counts as a spreadsheet too.
bool StatementFile::spreadsheet() const { return name.toLower().endsWith(QStringLiteral(".xlsx")); }

QCoro::Task<PickedStatement> pickStatementFile(FileSelector* files) {
    if (files == nullptr) co_return PickedStatement{};
    QCoro::Task<std::optional<QString>> choosing = files->chooseFileToOpen(
        say(u"Choose the statement file (CSV or Excel)", u"اختر ملف الكشف (CSV أو Excel)"),
        {say(u"CSV or Excel", u"CSV أو Excel") + QStringLiteral(" (*.csv *.xlsx)")});
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) co_return PickedStatement{};
    const QFileInfo info(*path);
    // The limit itself passes: 10,485,760 bytes go on and one more is refused.
    if (info.size() > kStatementFileLimit) {
        co_return PickedStatement{.refusal = say(u"This file is larger than 10 MB. Choose the statement file the bank gave you.",
                                                 u"هذا الملف أكبر من 10 ميجابايت. اختر ملف الكشف الذي أعطاك إياه البنك.")};
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return PickedStatement{.refusal = say(u"This file could not be read. Choose it again.", u"تعذرت قراءة هذا الملف. اختره مرة أخرى.")};
    }
    // The read is capped as well, so a file that grows after the size check still cannot bring in
    // more than the limit.
    StatementFile picked{file.read(kStatementFileLimit), info.fileName()};
    if (picked.bytes.isEmpty()) {
        co_return PickedStatement{.refusal = say(u"This file is empty. Choose the statement file the bank gave you.",
                                                 u"هذا الملف فارغ. اختر ملف الكشف الذي أعطاك إياه البنك.")};
    }
    // An .xlsx file is a ZIP archive and normally holds zero bytes, so only other files are tested
    // for them. A CSV saved as UTF-16 has them around its Latin letters and is refused here.
    if (!picked.spreadsheet() && picked.bytes.contains('\0')) {
        co_return PickedStatement{.refusal = say(u"This is not a CSV text file. Save the statement as CSV or Excel and choose it again.",
                                                 u"هذا ليس ملف CSV نصيًا. احفظ الكشف بصيغة CSV أو Excel واختره مرة أخرى.")};
    }
    co_return PickedStatement{.file = std::move(picked)};
}

}  // namespace tovera::banks
