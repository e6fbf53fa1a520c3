#include "features/reports/counted_cash_data.h"

#include "moc_counted_cash_data.cpp"
