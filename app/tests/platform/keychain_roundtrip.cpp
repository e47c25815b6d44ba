// Run by keychain_session.sh: once with no session bus at all (the store must fail, never read
// as empty) and once inside a private D-Bus session with an unlocked gnome-keyring.
#include "platform/keychain_secure_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using pelko::platform::KeychainSecureStore;
using pelko::platform::SecureStoreError;

namespace {

// Turns a coroutine's outcome into plain flags that ordinary code can poll. It writes through the
// three pointers after it resumes, so they must stay valid until done is set, and done is set last
// on both paths.
template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T> *out, std::exception_ptr *error, bool *done)
{
    try {
        out->emplace(co_await task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// A Task without a value has nothing to put in std::optional, so success becomes true; an
// exception still passes through the co_await to drive.
QCoro::Task<bool> asBool(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}

template<typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    // A QCoro task runs at once up to its first suspension, so a call that never suspends has done
    // set here and the loop is skipped.
    drive<T>(std::move(task), &out, &error, &done);
    // Counted polls of 20 ms or more: a loaded machine waits longer, never shorter.
    for (int polls = 0; !done && polls < 1000; ++polls) {
        // The nested loop lets replies and timers be delivered while the caller blocks. 1000 polls
        // of 20 ms give a call at least 20 seconds.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("keychain call did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

// Overload for tasks without a value. asBool returns a Task<bool>, so the inner call picks the
// template and does not recurse.
void await(QCoro::Task<> task)
{
    await(asBool(std::move(task)));
}

QString mode()
{
    // When the variable is unset this is an empty string, which matches neither mode, and both
    // tests skip.
    return qEnvironmentVariable("PELKO_KEYCHAIN_MODE");
}

} // namespace

TEST(KeychainSecureStore, RoundTripThroughTheSecretService)
{
    if (mode() != QLatin1String("session"))
        GTEST_SKIP() << "needs the session prepared by keychain_session.sh";
    // The process id keeps the entries of runs at the same time apart.
    const QString service = QStringLiteral("PelkoTest-%1").arg(QCoreApplication::applicationPid());
    KeychainSecureStore store(service, {"cv_hideBalance", "wallet", "password"});

    EXPECT_EQ(await(store.read("wallet")), std::nullopt);
    await(store.write("wallet", "[\"{}\"]"));
    await(store.write("cv_hideBalance", "true"));
    await(store.write("cv_hideBalance", "false"));
    EXPECT_EQ(await(store.read("wallet")), std::optional<QString>("[\"{}\"]"));
    EXPECT_EQ(await(store.read("cv_hideBalance")), std::optional<QString>("false"));

    await(store.remove("wallet"));
    await(store.remove("wallet")); // absent: still fine
    EXPECT_EQ(await(store.read("wallet")), std::nullopt);

    await(store.removeAll());
    EXPECT_EQ(await(store.read("cv_hideBalance")), std::nullopt);
}

TEST(KeychainSecureStore, NoSecretServiceIsAnErrorNotAnEmptyStore)
{
    if (mode() != QLatin1String("unavailable"))
        GTEST_SKIP() << "needs the environment prepared by keychain_session.sh";
    KeychainSecureStore store(QStringLiteral("PelkoTest"), {"wallet"});
    EXPECT_THROW(await(store.read("wallet")), SecureStoreError);
    EXPECT_THROW(await(store.write("wallet", "[]")), SecureStoreError);
}

int main(int argc, char **argv)
{
    // Must exist before the tests run: the event loops in await depend on it.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
