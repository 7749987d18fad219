/*
 * Both sums start at the first counter; only the end differs, after the shown kinds or after all.
 */
#include "KtHxmExport/ProjectStructure.h"

#include <numeric>

static_assert(sizeof(int32_t) == sizeof(int));

int CKtProjectStructure::GetTotalCount() const
{
    return std::accumulate(m_counters.begin(), m_counters.begin() + kShownCounters, 0);
}

int CKtProjectStructure::GetProgressCount() const
{
    return std::accumulate(m_counters.begin(), m_counters.end(), 0);
}
