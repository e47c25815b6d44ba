/*
 * Counts running payments; changed is emitted only when the count leaves zero or returns to it.
 */
#include "payments/in_flight.h"

namespace pelko {

PaymentsInFlight *PaymentsInFlight::instance()
{
    // Never deleted, so it outlives every holder.
    static PaymentsInFlight *flag = new PaymentsInFlight();
    return flag;
}

void PaymentsInFlight::add(int delta)
{
    const bool before = active();
    m_count = qMax(0, m_count + delta);
    if (active() != before)
        emit changed(active());
}

} // namespace pelko
