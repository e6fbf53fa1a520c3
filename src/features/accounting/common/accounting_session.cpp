#include "features/accounting/common/accounting_session.h"
