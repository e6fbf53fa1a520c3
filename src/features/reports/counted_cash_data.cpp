#include "features/reports/counted_cash_data.h"
