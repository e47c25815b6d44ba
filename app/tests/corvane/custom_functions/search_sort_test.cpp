#include "corvane/custom_functions/search_sort.h"

#include "../../thread_cpu_time.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(ReturnMatch, AccentsCaseAndPatterns)
{
    const struct
    {
        const char16_t *pattern;
        const char16_t *first;
        const char16_t *second;
        bool match;
    } cases[] = {
        {u"cafe", u"Café", u"", true},
        {u"cafe", u"CAFÉ", u"", true},
        {u"café", u"Cafe", u"", true},
        {u"sao", u"São Paulo", u"", true},
        {u"Ý", u"Y", u"", false}, // Ý is not folded
        {u"#", u"anything", u"", true},
        {u".", u"", u"", true},
        {u"[", u"[", u"", false},
        {u"(", u"(", u"", false},
        {u"a#b", u"xa", u"by", true},
        {u"btc", u"Bitcoin", u"btc", true},
        {u"^bit", u"Bitcoin", u"", true},
        {u"^coin", u"Bitcoin", u"", false},
        {u"\\+", u"c+", u"", true},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(returnMatch(pattern, QString::fromUtf16(c.first), QString::fromUtf16(c.second)), c.match)
            << pattern.toStdString();
    }
}

// Bounded in the work it does, which the thread's processor time measures.
TEST(ReturnMatch, HostilePatternIsNoMatchInBoundedTime)
{
    const long long before = pelko::test::threadCpuMs();
    const QString name = QString(64, u'a');
    EXPECT_FALSE(returnMatch(QStringLiteral("(a+)+$b"), name, QString()));
    EXPECT_FALSE(returnMatch(QStringLiteral("(?<"), name, QString()));
    EXPECT_LT(pelko::test::threadCpuMs() - before, 5000);
}

TEST(ShowSearchResult, WordPrefixes)
{
    EXPECT_TRUE(showSearchResult(QStringLiteral("eu"), QStringLiteral("Euro (EUR)")));
    EXPECT_FALSE(showSearchResult(QStringLiteral("uro"), QStringLiteral("Euro (EUR)")));
    EXPECT_TRUE(showSearchResult(QStringLiteral("  "), QStringLiteral("Euro (EUR)")));
    EXPECT_TRUE(showSearchResult(QStringLiteral("eur euro"), QStringLiteral("Euro (EUR)")));
    EXPECT_TRUE(showSearchResult(QStringLiteral("dollar un"), QStringLiteral("United States Dollar")));
    EXPECT_FALSE(showSearchResult(QStringLiteral("eu x"), QStringLiteral("Euro (EUR)")));
}

TEST(SmallTexts, RegexContainsJoinInitialsSeconds)
{
    EXPECT_TRUE(regexHasMatch(QStringLiteral("[A-Z]"), QStringLiteral("abC")));
    EXPECT_FALSE(regexHasMatch(QStringLiteral("[A-Z]"), QStringLiteral("abc")));
    EXPECT_THROW(regexHasMatch(QStringLiteral("("), QStringLiteral("abc")), HelperError);
    EXPECT_TRUE(stringContains(QStringLiteral("/homedesktop"), QStringLiteral("home")));
    EXPECT_TRUE(stringContains(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(stringContains(QStringLiteral("/Home"), QStringLiteral("home")));
    EXPECT_EQ(joinStringList({QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a b"));
    EXPECT_EQ(stringToList(QStringLiteral("x")), QStringList{QStringLiteral("x")});

    const std::pair<const char *, const char *> initials[] = {
        {"alpha", "AL"}, {"Main Savings", "MS"}, {"x", "X"}, {"North Shop Account", "NS"}, {"", ""},
        {" lead", "LE"}, {"a  b", "AB"}, {"solo ", "SO"}, {"   ", ""},
    };
    for (const auto &[name, expected] : initials)
        EXPECT_EQ(getTwoInitials(QString::fromLatin1(name)), QString::fromLatin1(expected)) << name;

    const std::pair<qint64, const char *> seconds[] = {
        {0, "Never"}, {1, "1 seconds"}, {45, "45 seconds"}, {59, "59 seconds"}, {60, "1 minute"},
        {119, "1 minute"}, {120, "2 minutes"}, {179, "2 minutes"}, {3600, "60 minutes"},
    };
    for (const auto &[value, text] : seconds)
        EXPECT_EQ(formatSeconds(value), QString::fromLatin1(text)) << value;

    EXPECT_THROW(getRandomColor({}), HelperError);
    const QList<CVColor> colors{CVColor(0xff000001), CVColor(0xff000002)};
    EXPECT_TRUE(colors.contains(getRandomColor(colors)));
}

QList<Chains> ids(const QList<ChainDataStructPtr> &chains)
{
    QList<Chains> out;
    for (const auto &c : chains)
        out << *c->id();
    return out;
}

TEST(SortChainsBy, KeysAreStableAndInPlace)
{
    auto eth = chainEntry(Chains::Ethereum, 1, {}, 2000);
    auto btc = chainEntry(Chains::Bitcoin, 1, {}, 50000);
    auto sol = chainEntry(Chains::Solana, 1, {}, 100);
    eth->setMarketCap(5).setVolume24(1).setPercent24h(-2).setName(QStringLiteral("alpha"));
    btc->setMarketCap(9).setVolume24(1).setName(QStringLiteral("ZCoin"));
    sol->setVolume24(3).setPercent24h(4).setName(QStringLiteral("beta"));

    QList<ChainDataStructPtr> list{eth, btc, sol};
    EXPECT_EQ(ids(sortChainsBy(QStringLiteral("Market Cap"), list, nullptr, {})), (QList<Chains>{Chains::Bitcoin, Chains::Ethereum, Chains::Solana}));
    EXPECT_EQ(ids(list), (QList<Chains>{Chains::Bitcoin, Chains::Ethereum, Chains::Solana}));

    list = {eth, btc, sol};
    EXPECT_EQ(ids(sortChainsBy(QStringLiteral("24 H Volume"), list, nullptr, {})), (QList<Chains>{Chains::Solana, Chains::Ethereum, Chains::Bitcoin}));
    list = {eth, btc, sol};
    EXPECT_EQ(ids(sortChainsBy(QStringLiteral("Name"), list, nullptr, {})), (QList<Chains>{Chains::Bitcoin, Chains::Ethereum, Chains::Solana}));
    list = {eth, btc, sol};
    EXPECT_EQ(ids(sortChainsBy(QStringLiteral("24 Change"), list, nullptr, {})), (QList<Chains>{Chains::Solana, Chains::Bitcoin, Chains::Ethereum}));

    auto wallet = std::make_shared<WalletStruct>();
    auto ethAccount = std::make_shared<AccountStruct>();
    ethAccount->setChain(Chains::Ethereum).setBalance(10); // 20000
    auto btcAccount = std::make_shared<AccountStruct>();
    btcAccount->setChain(Chains::Bitcoin).setBalance(0.1); // 5000
    wallet->setAccounts(QList<AccountStructPtr>{btcAccount, ethAccount});
    list = {btc, sol, eth};
    EXPECT_EQ(ids(sortChainsBy(QStringLiteral("Portfolio Value"), list, wallet, {})), (QList<Chains>{Chains::Ethereum, Chains::Bitcoin, Chains::Solana}));
    list = {btc, sol, eth};
    EXPECT_EQ(ids(sortChainsBy(QStringLiteral("Portfolio Value"), list, nullptr, {})), (QList<Chains>{Chains::Bitcoin, Chains::Solana, Chains::Ethereum}));

    list = {eth, btc, sol};
    const auto favouritesFirst = sortChainsBy(QString(), list, nullptr, {Chains::Bitcoin});
    EXPECT_EQ(ids(favouritesFirst), (QList<Chains>{Chains::Bitcoin, Chains::Ethereum, Chains::Solana}));
    EXPECT_EQ(ids(list), (QList<Chains>{Chains::Ethereum, Chains::Bitcoin, Chains::Solana}));
}

TEST(SortTokensByBalance, BothDirectionsMissingAccountsCountZero)
{
    auto a = chainEntry(Chains::Ethereum, 1), b = chainEntry(Chains::Bitcoin, 1), c = chainEntry(Chains::Solana, 1),
         d = chainEntry(Chains::Dash, 1);
    auto acc = [](Chains chain, double balance) {
        auto x = std::make_shared<AccountStruct>();
        x->setChain(chain).setBalance(balance);
        return x;
    };
    const QList<AccountStructPtr> accounts{acc(Chains::Ethereum, 2), acc(Chains::Bitcoin, 5), acc(Chains::Solana, 0)};
    QList<ChainDataStructPtr> list{a, b, c, d};
    EXPECT_EQ(ids(sortTokensByBalance(list, false, accounts)), (QList<Chains>{Chains::Bitcoin, Chains::Ethereum, Chains::Solana, Chains::Dash}));
    EXPECT_EQ(ids(sortTokensByBalance(list, true, accounts)), (QList<Chains>{Chains::Solana, Chains::Dash, Chains::Ethereum, Chains::Bitcoin}));
}

} // namespace
