#pragma once
// Balances no double can hold, on assets of 18, 9, 8 and 6 decimals, and what every amount
// shortcut must write for them: the share of the exact balance cut toward zero, never a digit
// above it. Written out by hand from decimal arithmetic, not computed by the code under test.

#include "backend/schema/structs/account_struct.h"
#include "backend/schema/structs/chain_data_struct.h"

#include <QString>

#include <cmath>

struct ExactShareRow
{
    const char *baseUnits; // the balance as the node gives it
    int decimals;          // the asset's
    const char *all;       // 100 %: the balance to the base unit
    const char *half;      // 50 % to the base unit
    const char *fifth;     // 20 % to the base unit
    const char *half5;     // 50 % cut at 5 decimals
    const char *fifth5;    // 20 % cut at 5 decimals
    const char *max5;      // the balance cut at 5 decimals
};

// 0.099999999999999999 ETH, 9996.566237000000003690 ETH and 123456789012345678 wei, each read on
// the four decimal counts.
inline const ExactShareRow kExactShareRows[] = {
    {"99999999999999999", 18, "0.099999999999999999", "0.049999999999999999", "0.019999999999999999", "0.04999", "0.01999", "0.09999"},
    {"99999999999999999", 9, "99999999.999999999", "49999999.999999999", "19999999.999999999", "49999999.99999", "19999999.99999", "99999999.99999"},
    {"99999999999999999", 8, "999999999.99999999", "499999999.99999999", "199999999.99999999", "499999999.99999", "199999999.99999", "999999999.99999"},
    {"99999999999999999", 6, "99999999999.999999", "49999999999.999999", "19999999999.999999", "49999999999.99999", "19999999999.99999", "99999999999.99999"},
    {"9996566237000000003690", 18, "9996.56623700000000369", "4998.283118500000001845", "1999.313247400000000738", "4998.28311", "1999.31324", "9996.56623"},
    {"9996566237000000003690", 9, "9996566237000.00000369", "4998283118500.000001845", "1999313247400.000000738", "4998283118500.0", "1999313247400.0", "9996566237000.0"},
    {"9996566237000000003690", 8, "99965662370000.0000369", "49982831185000.00001845", "19993132474000.00000738", "49982831185000.00001", "19993132474000.0", "99965662370000.00003"},
    {"9996566237000000003690", 6, "9996566237000000.00369", "4998283118500000.001845", "1999313247400000.000738", "4998283118500000.00184", "1999313247400000.00073", "9996566237000000.00369"},
    {"123456789012345678", 18, "0.123456789012345678", "0.061728394506172839", "0.024691357802469135", "0.06172", "0.02469", "0.12345"},
    {"123456789012345678", 9, "123456789.012345678", "61728394.506172839", "24691357.802469135", "61728394.50617", "24691357.80246", "123456789.01234"},
    {"123456789012345678", 8, "1234567890.12345678", "617283945.06172839", "246913578.02469135", "617283945.06172", "246913578.02469", "1234567890.12345"},
    {"123456789012345678", 6, "123456789012.345678", "61728394506.172839", "24691357802.469135", "61728394506.17283", "24691357802.46913", "123456789012.34567"},
};

// The row's asset factor and balance on the records, as a balance refresh leaves them: the base
// units and their nearest double.
inline void holdExactly(ChainDataStruct &chain, AccountStruct &account, const ExactShareRow &row)
{
    chain.setConversion(std::pow(10.0, row.decimals));
    account.setExactBalance(QString::fromLatin1(row.baseUnits), QString::fromLatin1(row.all).toDouble());
}

inline QString traceOf(const ExactShareRow &row)
{
    return QStringLiteral("%1 base units on %2 decimals").arg(QString::fromLatin1(row.baseUnits)).arg(row.decimals);
}
