/*
 * Checks how loadWallets turns the stored wallet list into application state, using a real
 * CVAppState over a secure store kept in memory. SetUp opens the state on the store. A test then
 * writes the "wallet" entry, sets the index or chains, and calls load(), which turns a thrown
 * error into text. The results are read from the same state object, so the store must be opened
 * before anything is loaded.
 */
#include "app_state.h"
#include "pages/load/state_load_services.h"
#include "platform/fakes/memory_secure_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// Settings are created only when the wallet has chains of its own; otherwise they are left as
// WalletStruct makes them.
WalletStructPtr wallet(const QString &alias, QList<ChainDataStructPtr> ownChains = {})
{
    auto w = std::make_shared<WalletStruct>();
    w->setAlias(alias);
    if (!ownChains.isEmpty()) {
        auto settings = std::make_shared<ConfigDataStruct>();
        settings->setSupportedChains(ownChains);
        w->setSettings(settings);
    }
    return w;
}

QString storedList(const QList<WalletStructPtr> &wallets)
{
    QJsonArray items;
    for (const auto &w : wallets)
        items.append(w->serialize());
    return QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
}

ChainDataStructPtr chain(const QString &name)
{
    auto c = std::make_shared<ChainDataStruct>();
    c->setName(name);
    return c;
}

struct StateLoadFixture : ::testing::Test
{
    void SetUp() override
    {
        bool opened = false;
        // The pointers are passed as parameters because a coroutine copies those into its frame.
        // Captures would live in the lambda object, which is gone after this statement.
        [](CVAppState *s, pelko::platform::MemorySecureStore *st, bool *done) -> QCoro::Task<> {
            co_await s->initializePersistedState(st);
            *done = true;
        }(&state, &store, &opened);
        QCoreApplication::processEvents();
        ASSERT_TRUE(opened);
    }
    // Runs loadWallets; returns the failure text, empty on success.
    std::string load()
    {
        std::string error;
        bool done = false;
        [](StateLoadServices *svc, std::string *err, bool *finished) -> QCoro::Task<> {
            // Caught inside the coroutine because its task is discarded, and an exception left in
            // it would go unnoticed.
            try {
                co_await svc->loadWallets();
            } catch (const std::exception &e) {
                *err = e.what();
            }
            *finished = true;
        }(&services, &error, &done);
        // The limit of 50 rounds makes a load that never completes fail the check below instead of
        // hanging the test.
        for (int i = 0; i < 50 && !done; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(done);
        return error;
    }
    pelko::platform::MemorySecureStore store;
    CVAppState state;
    // Holds a pointer to the state, so it is declared after it and destroyed before it.
    StateLoadServices services{&state};
};
} // namespace

TEST_F(StateLoadFixture, TheCurrentWalletIsTheListEntryItselfAndItsOwnChainsAreOffered)
{
    store.entries.insert(QStringLiteral("wallet"), storedList({wallet("Main"), wallet("Savings", {chain("Bitcoin")})}));
    state.setSupportedChains({chain("Bitcoin"), chain("Ethereum")});
    // Index 1 is Savings, which lists only Bitcoin. The two chains offered before must therefore
    // shrink to that one.
    state.setCurrentWalletIndex(1);
    EXPECT_EQ(load(), "");
    ASSERT_EQ(state.wallets().size(), 2);
    // Compares the pointers, not the contents: a change made through the current wallet must also
    // show in the list.
    EXPECT_EQ(state.currentWallet().get(), state.wallets().at(1).get());
    EXPECT_EQ(state.currentWallet()->alias(), QStringLiteral("Savings"));
    ASSERT_EQ(state.supportedChains().size(), 1);
    EXPECT_EQ(state.supportedChains().first()->name(), QStringLiteral("Bitcoin"));
}

TEST_F(StateLoadFixture, AnIndexOutsideTheListSelectsTheFirstWallet)
{
    store.entries.insert(QStringLiteral("wallet"), storedList({wallet("Only")}));
    // The list has one wallet, so index 4 points past its end.
    state.setCurrentWalletIndex(4);
    EXPECT_EQ(load(), "");
    EXPECT_EQ(state.currentWallet().get(), state.wallets().first().get());
}

TEST_F(StateLoadFixture, AnUnreadableWalletListIsAnErrorNeverNoWallets)
{
    const QList<WalletStructPtr> before{wallet("Kept")};
    state.setWallets(before);
    // Three kinds of damage: text that is not JSON, an array whose entry does not parse, and valid
    // JSON that is an object instead of a list.
    for (const QString &bad : {QStringLiteral("not json"), QStringLiteral("[\"{broken\"]"), QStringLiteral("{}")}) {
        store.entries.insert(QStringLiteral("wallet"), bad);
        EXPECT_FALSE(load().empty()) << bad.toStdString();
        // An emptied list would look like a user without wallets, so a failed load must not touch
        // what is in memory.
        ASSERT_EQ(state.wallets().size(), 1) << "the wallets in memory stay";
        EXPECT_EQ(state.wallets().first()->alias(), QStringLiteral("Kept"));
    }
    store.available = false;
    EXPECT_FALSE(load().empty()) << "an unavailable store is an error too";
    EXPECT_EQ(state.wallets().size(), 1);
}
