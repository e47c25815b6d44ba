#pragma once
// The application-wide "a payment is being sent" flag. Every run that signs and broadcasts money
// (a send's Confirm, a swap) holds a PaymentInFlight for as long as it runs; closing the window
// while any is held asks first.

#include <QObject>

namespace pelko {

class PaymentsInFlight : public QObject
{
    Q_OBJECT
public:
    static PaymentsInFlight *instance();
    bool active() const { return m_count > 0; }
    int count() const { return m_count; }

signals:
    void changed(bool active);

private:
    friend class PaymentInFlight;
    void add(int delta);
    int m_count = 0;
};

// Held by a payment's run, on the UI thread: from the moment it signs until its outcome is known.
class PaymentInFlight
{
public:
    PaymentInFlight() { PaymentsInFlight::instance()->add(1); }
    ~PaymentInFlight() { PaymentsInFlight::instance()->add(-1); }
    PaymentInFlight(const PaymentInFlight &) = delete;
    PaymentInFlight &operator=(const PaymentInFlight &) = delete;
};

} // namespace pelko
