#pragma once

#include <QDateTime>

#include "features/printing/receipt_document.h"

namespace tovera::test {

// A paid receipt with a customer, a discounted line, tax, loyalty, a cash
// payment with change and two card payments, one an insurance share.
inline ReceiptDocument sampleReceipt(int lineCount = 3) {
    ReceiptDocument::Fields fields;
    fields.orderNumber = QStringLiteral("MN-20260305-0042");
    fields.currency = QStringLiteral("EGP");
    fields.closedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    fields.pharmacyName = QStringLiteral("Nile Pharmacy");
    fields.branchName = QStringLiteral("Heliopolis");
    fields.branchAddress = QStringLiteral("12 Baghdad St, Heliopolis, Cairo");
    fields.customerName = QStringLiteral("Mona Adel");
    fields.customerPhone = QStringLiteral("01001234567");
    fields.orderType = QStringLiteral("PICK_UP");
    for (int i = 0; i < lineCount; ++i) {
        ReceiptLine line;
        line.name = i % 3 == 0 ? QStringLiteral("Paracetamol 500 mg tablets, box of twenty")
                               : QStringLiteral("Vitamin C %1").arg(i + 1);
        line.quantity = QString::number(i % 4 + 1);
        line.unitCode = i % 2 == 0 ? QStringLiteral("BOX") : QStringLiteral("STRIP");
        line.total = QStringLiteral("%1.5000").arg(25 + i);
        if (i == 1) line.discount = QStringLiteral("2.0000");
        fields.lines.push_back(line);
    }
    // The totals of the three lines, their prices holding the tax: 25.50 + (26.50 - 2.00) + 27.50.
    fields.subtotal = QStringLiteral("69.3600");
    fields.discountTotal = QStringLiteral("2.0000");
    fields.taxTotal = QStringLiteral("10.1400");
    fields.grandTotal = QStringLiteral("77.5000");
    fields.payments = {{std::nullopt, QStringLiteral("CASH"), QStringLiteral("50.0000"), std::nullopt},
                       {QStringLiteral("INSURANCE"), QStringLiteral("CARD"), QStringLiteral("20.0000"), std::nullopt},
                       {std::nullopt, QStringLiteral("CARD"), QStringLiteral("7.5000"), QStringLiteral("Visa")}};
    // The cash share was paid from a 100.00 note.
    fields.cashReceived = QStringLiteral("100.0000");
    fields.loyalty = ReceiptLoyalty{QStringLiteral("12"), QStringLiteral("120"), QStringLiteral("12.0000"),
                                    QStringLiteral("340")};
    return ReceiptDocument(fields);
}

// The least receipt: no number, customer, header or payments.
inline ReceiptDocument bareReceipt() {
    ReceiptDocument::Fields fields;
    fields.currency = QStringLiteral("EGP");
    fields.closedAt = QDateTime(QDate(2026, 1, 2), QTime(9, 5));
    fields.orderType = QStringLiteral("DELIVERY");
    fields.lines = {{QStringLiteral("—"), QStringLiteral("1"), QString(), QStringLiteral("25.0000"), std::nullopt}};
    fields.subtotal = QStringLiteral("25.0000");
    fields.discountTotal = QStringLiteral("0.0000");
    fields.taxTotal = QStringLiteral("0.0000");
    fields.grandTotal = QStringLiteral("25.0000");
    return ReceiptDocument(fields);
}

}  // namespace tovera::test
