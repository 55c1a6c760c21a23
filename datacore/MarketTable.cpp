/*
 * Keeps the installed market table's pointer; the table is not owned.
 */
#include "datacore/MarketTable.h"

namespace {
const IMarketTable *g_marketTable = nullptr;
}

void SetMarketTable(const IMarketTable *table) { g_marketTable = table; }

const IMarketTable *GetMarketTable() { return g_marketTable; }
