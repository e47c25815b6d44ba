// The app's backend client and the configuration loading against the local gateway over a real
// PostgreSQL holding the shipped schema and seed.

#include "../../test_support.h"

#include "app_state.h"
#include "backend/supabase/database/table.h"
#include "backend/supabase/supabase.h"
#include "custom_code/actions/init_chains_and_providers.h"
#include "../../doubles/hostile_host.h"
#include "gateway.h"
#include "jwt.h"
#include "pg_test_support.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <exception>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using pelko::pgtest::Connection;
using pelko::pgtest::TestDatabase;

namespace {

// SetUp signs the client's key with this and hands the same value to the gateway, which needs it
// to verify that signature. Changing only one of the two uses would turn the client's requests
// away.
const std::string kSecret = "backend-client-test-secret-32-chars!";

// Drives a task on this thread's event loop until it ends; rethrows its failure.
void run(QCoro::Task<> task)
{
    // Both variables live in this frame and are written by the coroutine through references. They
    // are read only after the wait below has seen done become true.
    bool done = false;
    std::exception_ptr error;
    // The wrapper stores a failure instead of letting it escape, so done is set on success and on
    // failure alike. Without the catch, a task that throws would leave done false and the wait
    // would run to its limit.
    auto driver = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    // QCoro tasks start when they are called, so this already runs up to the first suspension. A
    // task that never suspends is done before the wait begins.
    auto running = driver();
    if (!pelko::test::waitUntil([&] { return done; }))
        throw std::runtime_error("task did not finish");
    // Rethrowing outside the coroutine keeps the original exception type, which the tests' catch
    // clauses and EXPECT_THROW depend on.
    if (error)
        std::rethrow_exception(error);
}

template <class T>
T result(QCoro::Task<T> task)
{
    // The optional lets T be a type without a default constructor. A failing task makes run()
    // throw before the return line, so out holds a value whenever it is dereferenced.
    std::optional<T> out;
    // The task and the output are parameters, not captures: the coroutine frame keeps its
    // parameters, while captures stay in the lambda object.
    run([](QCoro::Task<T> t, std::optional<T> &o) -> QCoro::Task<> { o = co_await std::move(t); }(std::move(task), out));
    return *out;
}

// Gives each test its own database, a gateway in front of it and a client that talks to that
// gateway over HTTP. Tests change data or rights through admin, behind the gateway's back, and
// then watch what the client makes of it.
class BackendClient : public ::testing::Test
{
protected:
    TestDatabase db;
    // Must stay declared after db: its initializer calls db.conninfo(), and reverse destruction
    // closes this connection before the database object goes away.
    Connection admin{db.conninfo()};
    std::unique_ptr<pelko::gateway::Gateway> gateway;
    std::shared_ptr<SupabaseClient> client;
    // Raised by the gateway's log callback while the gateway runs in the background, and read by
    // the test thread, hence atomic. The tests take one log call as one request.
    std::atomic<int> requests{0};

    void SetUp() override
    {
        pelko::gateway::Options o;
        // The gateway logs in as authenticator, not with the admin connection's settings. The
        // tests rely on this: a right revoked from anon has to be felt by requests sent with the
        // anon key.
        o.conninfo = "host=" + pelko::pgtest::socketDir() + " dbname=" + db.name() + " user=authenticator";
        o.jwtSecret = kSecret;
        o.log = [this](const std::string &) { ++requests; };
        gateway = std::make_unique<pelko::gateway::Gateway>(o);
        // Port 0 asks for a free port, and the returned number is the one in use. The client's
        // address is built from it, so the gateway has to be started before the client is made.
        const int port = gateway->startInBackground(0);
        // The role claim makes requests run as anon, the same role whose select rights some tests
        // revoke to provoke a refusal.
        const QString anonKey = QString::fromStdString(pelko::gateway::signJwt({{"role", "anon"}}, kSecret));
        client = std::make_shared<SupabaseClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), anonKey);
    }
    void TearDown() override
    {
        // Closing the client's kept-alive connections first lets the gateway stop at once.
        client.reset();
        // Qt does its socket work in the event loop, so one pass here lets the closing take effect
        // before the gateway is told to stop.
        QCoreApplication::processEvents();
        gateway->stop();
    }

    void sql(const std::string &statement)
    {
        // Goes straight to the database, so it adds nothing to requests. ASSERT_TRUE returns from
        // this helper only: a failed statement marks the test as failed, but the test body carries
        // on.
        auto r = admin.script(statement);
        ASSERT_TRUE(r.ok) << r.message;
    }

    // Optionals tell a callback that was never called from one that was called with an empty list.
    // The failure tests depend on that difference.
    struct Loaded
    {
        std::optional<QList<SupportedSwapProviderDataStructPtr>> providers;
        std::optional<QList<ChainDataStructPtr>> chains;
    };
    Loaded load(const SupabaseClient &c)
    {
        // When the load throws, run() rethrows and out is lost, along with anything the first
        // callback had already stored. A test that wants to see a partial result has to call
        // loadChainsAndProviders with its own Loaded.
        Loaded out;
        run(loadChainsAndProviders(c, {[&](auto p) { out.providers = p; }, [&](auto ch) { out.chains = ch; }}));
        return out;
    }
    // Throws when the chain is absent, so a lookup ends the test with a message rather than a null
    // pointer. The returned reference points into list, which must therefore outlive it.
    static const ChainDataStructPtr &chain(const QList<ChainDataStructPtr> &list, Chains id)
    {
        for (const auto &c : list)
            if (c->id() == id)
                return c;
        throw std::runtime_error("chain missing");
    }
};

TEST(HexToColor, ReadsHexTextAsArgb)
{
    // Six digits get the alpha FF put in front, giving FFF7931A, while eight digits bring their
    // own alpha, here 80.
    EXPECT_EQ(hexToColor(QStringLiteral("#f7931a")).argb(), 0xFFF7931Au);
    EXPECT_EQ(hexToColor(QStringLiteral("#80F7931A")).argb(), 0x80F7931Au);
    EXPECT_EQ(hexToColor(QStringLiteral("abc")).argb(), 0x00000ABCu);  // nothing added: alpha 0
    // Each # is dropped wherever it stands, so this becomes 123456, six digits, and is then made
    // opaque.
    EXPECT_EQ(hexToColor(QStringLiteral("##12#3456")).argb(), 0xFF123456u);
    // Refused are texts with nothing left after the # is removed, texts with a character that is
    // no hex digit (the g in 12345g), and nine digits, which need 36 bits and do not fit a 32-bit
    // colour.
    for (const char *bad : {"", "#", "blue", "#12345g", "#123456789"})
        EXPECT_THROW(hexToColor(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

TEST_F(BackendClient, LoadsTheSeededChainsAndProviders)
{
    const Loaded got = load(*client);
    ASSERT_TRUE(got.providers && got.chains);
    // ASSERT rather than EXPECT, since the lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(got.providers->size(), 3);
    EXPECT_EQ((*got.providers)[1]->swapProvider(), SwapProviders::Thor);
    EXPECT_EQ((*got.providers)[1]->statusCheckUrl(), QStringLiteral("https://thornode.ninerealms.com/thorchain/mimir"));
    // A null and an empty QString compare equal in Qt, so this holds for either form of a missing
    // address.
    EXPECT_EQ((*got.providers)[2]->statusCheckUrl(), QString());

    const auto &chains = *got.chains;
    ASSERT_EQ(chains.size(), 16);
    EXPECT_EQ(chains.first()->id(), Chains::Ethereum);
    EXPECT_EQ(requests.load(), 2 + 16);  // two selects plus one per token

    const auto &btc = chain(chains, Chains::Bitcoin);
    EXPECT_EQ(btc->factoryName(), QStringLiteral("bitcoin"));
    EXPECT_EQ(btc->conversion(), 1e8);
    EXPECT_EQ(btc->shareUrlId(), QStringLiteral("bitcoin"));
    EXPECT_EQ(btc->primaryChainColor()->argb(), 0xFFF7931Au);
    EXPECT_FALSE(btc->parent().has_value());

    const auto &usdc = chain(chains, Chains::USDC);
    EXPECT_EQ(usdc->parent(), Chains::Arbitrum);
    EXPECT_EQ(usdc->feeToken(), Chains::ArbitrumEth);
    ASSERT_EQ(usdc->swapProviders().size(), 2);
    EXPECT_EQ(usdc->swapProviders()[0]->swapProvider(), SwapProviders::Maya);
    // The conversion belongs to the pair of token and provider: the same USDC counts 100000000
    // units with Maya and 1000000 with Uniswap further down. The token's own conversion cannot
    // stand in for it.
    EXPECT_EQ(usdc->swapProviders()[0]->conversion(), 100000000);
    EXPECT_EQ(usdc->swapProviders()[0]->statusCheckKey(), QStringLiteral("HALTARBTRADING"));
    EXPECT_EQ(usdc->swapProviders()[1]->swapProvider(), SwapProviders::Uniswap);
    EXPECT_EQ(usdc->swapProviders()[1]->conversion(), 1000000);
    EXPECT_EQ(chain(chains, Chains::Ethereum)->conversion(), 1e18);
    for (const auto &c : chains) {
        // hasIsSelected() is checked as well, so that the flag is known to have been set by the
        // loading and not merely to read as true.
        EXPECT_TRUE(c->hasIsSelected() && c->isSelected());
        for (const auto &e : c->swapProviders())
            EXPECT_TRUE(e->isAvailable());
    }
}

TEST_F(BackendClient, SkipsUnknownNamesAndResolvesReferences)
{
    // Provider 40 has no app_swap_provider row, while 41 has one under a name the application does
    // not know. Token 3 is Bitcoin, which the lower-case name makes unrecognisable. Token 13 is
    // USDT, whose fee token now points at that row, and token 2 is Solana, whose parent becomes
    // row 9, Arbitrum.
    sql("insert into swap_providers (id, name) values (40, 'Orphan'), (41, 'Sushi');"
        "insert into app_swap_provider (internal_id, name, swap_provider_id) values ('Sushi', 'Sushi', 41);"
        "insert into token_swap_provider (token_id, swap_provider_id, conversion) values (1, 40, 5);"
        "update app_token set internal_id = 'bitcoin' where id = 3;"       // wrong case
        "update app_token set parent = null, fee_token = 3 where id = 13;"  // fee token names the skipped row
        "update app_token set parent = 9 where id = 2;");
    const Loaded got = load(*client);
    ASSERT_TRUE(got.providers && got.chains);
    EXPECT_EQ(got.providers->size(), 3);  // "Sushi" is no provider of the application
    EXPECT_EQ(got.chains->size(), 15);
    // The skipped token costs no request for its providers: the count is 2 + 15, not 2 + 16.
    EXPECT_EQ(requests.load(), 2 + 15);
    for (const auto &c : *got.chains)
        EXPECT_NE(c->id(), Chains::Bitcoin);
    EXPECT_EQ(chain(*got.chains, Chains::Ethereum)->swapProviders().size(), 2);  // the orphan entry is dropped
    // The column holds the row number 9, which has to come out as the enumerator of the chain
    // stored in that row.
    EXPECT_EQ(chain(*got.chains, Chains::Solana)->parent(), Chains::Arbitrum);
    // A reference to a row that was skipped ends up empty. It neither fails the load nor removes
    // USDT itself from the list.
    EXPECT_FALSE(chain(*got.chains, Chains::USDT)->feeToken().has_value());
    EXPECT_FALSE(chain(*got.chains, Chains::USDT)->parent().has_value());
}

TEST_F(BackendClient, FailuresKeepTheChainListAndReachTheCaller)
{
    // Nothing listens: the first request fails and nothing is replaced. The port stays bound (not
    // listening) for the whole test, so no other test can take it meanwhile.
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays zero from the initialisation above, so bind picks a free one and getsockname
    // reads back which. Binding to loopback keeps the test on this machine.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    const int deadPort = ntohs(addr.sin_port);
    // FAIL returns from the test at once, so the socket is closed by a scope guard and not by a
    // line at the end.
    const auto closeHeld = qScopeGuard([held] { ::close(held); });
    SupabaseClient dead(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(deadPort)), QStringLiteral("key"));
    Loaded none;
    try {
        none = load(dead);
        FAIL() << "a dead backend must fail the load";
    } catch (const SupabaseError &e) {
        // Status 0 stands for a request that got no HTTP answer at all. The message must also
        // leave out the host's address.
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }

    // The token read is refused after the providers were read: the providers are taken over, the
    // chains are not.
    sql("revoke select on app_token from anon");
    // Calls the loader directly instead of through load(), whose result would be lost with the
    // exception. This way partial keeps what the first callback delivered before the second read
    // failed.
    Loaded partial;
    try {
        run(loadChainsAndProviders(*client, {[&](auto p) { partial.providers = p; }, [&](auto c) { partial.chains = c; }}));
        FAIL() << "a refused read must fail the load";
    } catch (const SupabaseError &e) {
        EXPECT_EQ(e.status(), 401);
        // 42501 is PostgreSQL's code for insufficient privilege, so the database's own code
        // reaches the caller next to the HTTP status.
        EXPECT_EQ(e.code(), QStringLiteral("42501"));
    }
    EXPECT_TRUE(partial.providers.has_value());
    EXPECT_FALSE(partial.chains.has_value());
}

TEST_F(BackendClient, TablesAndProceduresRoundTrip)
{
    const QString id = QString(64, u'e');
    const QJsonValue none = result(client->rpc(QStringLiteral("getwalletconfigs"), {{QStringLiteral("get_id"), id}}));
    // A function that finds no rows answers with an empty array, whereas the add below, which has
    // nothing to return, answers with null. Callers have to tell the two apart.
    EXPECT_EQ(none, QJsonValue(QJsonArray()));
    const QJsonValue added = result(client->rpc(QStringLiteral("addwalletconfigs"),
                                                {{QStringLiteral("id"), id},
                                                 {QStringLiteral("data"), QStringLiteral("0a0b")},
                                                 {QStringLiteral("iv"), QString(24, u'0')},
                                                 {QStringLiteral("tag"), QString(32, u'1')}}));
    EXPECT_TRUE(added.isNull());
    try {
        result(client->rpc(QStringLiteral("addwalletconfigs"), {{QStringLiteral("id"), id},
                                                                {QStringLiteral("data"), QStringLiteral("ff")},
                                                                {QStringLiteral("iv"), QString(24, u'0')},
                                                                {QStringLiteral("tag"), QString(32, u'1')}}));
        FAIL() << "a second add must fail";
    } catch (const SupabaseError &e) {
        // 23505 is PostgreSQL's unique violation. The second add carries the data ff, so reading
        // 0a0b further down also shows that the refused call did not overwrite the first row.
        EXPECT_EQ(e.status(), 409);
        EXPECT_EQ(e.code(), QStringLiteral("23505"));
    }

    // Reads back through the table what was written through the procedure, so both ways must agree
    // on the row.
    const auto rows = result(WalletConfigsTable().queryRows(
        [&](PostgrestFilterBuilder q) { return q.eq(QStringLiteral("id"), id); }, client.get()));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].dataField(), QStringLiteral("0a0b"));
    EXPECT_EQ(rows[0].iv(), QString(24, u'0'));
    // The add named no ignore_configs, and the row must still read as false instead of throwing.
    EXPECT_FALSE(rows[0].ignoreConfigs());
    EXPECT_EQ(rows[0].tableName(), QStringLiteral("wallet_configs"));

    // Values with reserved characters travel as data.
    const auto odd = result(AppTokenTable().queryRows(
        [](PostgrestFilterBuilder q) { return q.eq(QStringLiteral("name"), QStringLiteral("Ethereum (Arbitrum)")); },
        client.get()));
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0].getField<QString>(QStringLiteral("internal_id")), QStringLiteral("ArbitrumEth"));
    // In a query string & starts a new parameter, + can mean a space and % starts an escape. Sent
    // unescaped, this name would be split into a filter on part of it and a stray parameter c. The
    // empty result shows that the request was well formed and simply matched nothing.
    const auto plus = result(AppTokenTable().queryRows(
        [](PostgrestFilterBuilder q) { return q.eq(QStringLiteral("name"), QStringLiteral("a+b&c=d%")); }, client.get()));
    EXPECT_TRUE(plus.isEmpty());
}

TEST_F(BackendClient, ACloudCopyHeldByAnotherOwnerProofHasItsOwnError)
{
    const QString id = QString(64, u'f');
    auto write = [&](const QString &function, QJsonObject args) { return result(client->rpc(function, args)); };
    // Someone who knows the wallet's address created its copy first, with their own proof.
    write(QStringLiteral("addwalletconfigs"), {{QStringLiteral("id"), id},
                                               {QStringLiteral("data"), QStringLiteral("0bad")},
                                               {QStringLiteral("iv"), QString(24, u'0')},
                                               {QStringLiteral("tag"), QString(32, u'1')},
                                               {QStringLiteral("owner_proof"), QString(64, u'a')}});
    // Same id as the stored copy but proof b instead of a, which is the one difference that has to
    // make the update fail.
    const QJsonObject update{{QStringLiteral("update_id"), id},
                             {QStringLiteral("update_data"), QStringLiteral("0a0b")},
                             {QStringLiteral("update_iv"), QString(24, u'0')},
                             {QStringLiteral("update_tag"), QString(32, u'1')},
                             {QStringLiteral("update_owner_proof"), QString(64, u'b')}};
    try {
        write(QStringLiteral("updatewalletconfigs"), update);
        FAIL() << "a write with another owner proof must fail";
    } catch (const WalletConfigOwnerError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("42501"));
        EXPECT_NE(std::string(e.what()).find("held by another owner proof"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("unchanged"), std::string::npos) << e.what();
    }
    // Asks the database directly, past the gateway: the data is still 0bad and not the 0a0b of the
    // refused update.
    EXPECT_EQ(admin.exec("select data from wallet_configs where id = $1", {id.toStdString()}).at(0, 0), "0bad");

    // Other refusals keep the plain error.
    sql("revoke select on app_token from anon");
    // This refusal carries the same code 42501 as the ownership conflict above, so the code alone
    // cannot decide which exception type is thrown.
    try {
        result(AppTokenTable().queryRows([](PostgrestFilterBuilder q) { return q; }, client.get()));
        FAIL() << "a refused read must fail";
    } catch (const WalletConfigOwnerError &) {
        FAIL() << "a refused read is no ownership conflict";
    } catch (const SupabaseError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("42501"));
    }
}

TEST_F(BackendClient, RedirectsAreNotFollowed)
{
    // The second server would learn the key if the client followed the first one's redirect.
    QTcpServer elsewhere, redirecting;
    // Both servers live on this thread and are served by the event loop that run() turns while it
    // waits for the client. Port 0 gives each a free port.
    ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(redirecting.listen(QHostAddress::LocalHost, 0));
    int reachedElsewhere = 0;
    // Accepting the connection is enough to count it; no request has to be read, since a client
    // that connects here has already followed the redirect.
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
        ++reachedElsewhere;
        elsewhere.nextPendingConnection()->close();
    });
    // A 307 asks for the same method and body to be sent again, so a client that followed it would
    // repeat the POST in full. The zero length and the blank line make the answer complete without
    // a body.
    const QByteArray answer = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
                              QByteArray::number(elsewhere.serverPort()) +
                              "/rest/v1/rpc/getwalletconfigs\r\nContent-Length: 0\r\n\r\n";
    QObject::connect(&redirecting, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = redirecting.nextPendingConnection();
        // The socket is also the context object, so the handler goes away with it. The answer is
        // captured by value and does not depend on the enclosing scope.
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, answer] {
            if (s->readAll().contains("\r\n\r\n"))
                s->write(answer);
        });
    });
    SupabaseClient redirected(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(redirecting.serverPort())),
                              QStringLiteral("secret-key"));
    // Covers both kinds of request, the procedure call that posts and the table read, because each
    // has to refuse the redirect.
    for (bool post : {true, false}) {
        try {
            if (post)
                result(redirected.rpc(QStringLiteral("getwalletconfigs"), {{QStringLiteral("get_id"), QString(64, u'e')}}));
            else
                result(AppTokenTable().queryRows([](PostgrestFilterBuilder q) { return q; }, &redirected));
            FAIL() << "a redirect must fail the request";
        } catch (const SupabaseError &e) {
            EXPECT_EQ(e.status(), 307);
            EXPECT_NE(std::string(e.what()).find("redirect"), std::string::npos) << e.what();
        }
    }
    // A connection to the second server would be reported only by the event loop, so pending
    // events are handled before the counter is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(reachedElsewhere, 0);
}

TEST_F(BackendClient, FillsTheApplicationState)
{
    CVAppState state;
    int notified = 0;
    QObject::connect(&state, &CVAppState::changed, [&] { ++notified; });
    run(initChainsAndProviders(&state, *client));
    EXPECT_EQ(state.supportedSwapProviders().size(), 3);
    ASSERT_EQ(state.supportedChains().size(), 16);
    EXPECT_EQ(state.supportedChains().first()->id(), Chains::Ethereum);
    // Both lists have been replaced by now, yet listeners hear of it once, not once per list.
    EXPECT_EQ(notified, 1);

    // A failing backend leaves the lists as they were and notifies nobody.
    const auto before = state.supportedChains();
    // The providers are read before the tokens, so refusing this table stops the load before
    // either list is handed over. Refusing app_token instead would come too late for the
    // providers.
    sql("revoke select on app_swap_provider from anon");
    EXPECT_THROW(run(initChainsAndProviders(&state, *client)), SupabaseError);
    EXPECT_EQ(state.supportedChains(), before);
    EXPECT_EQ(state.supportedSwapProviders().size(), 3);
    EXPECT_EQ(notified, 1);
}

// The backend's failure for a task that must fail; the test fails when it succeeds.
SupabaseError failureOf(QCoro::Task<> task)
{
    // Only SupabaseError is caught; an exception of another type passes through and fails the test
    // by itself.
    try {
        run(std::move(task));
    } catch (const SupabaseError &e) {
        return e;
    }
    ADD_FAILURE() << "the request succeeded";
    return SupabaseError(-1, {}, QStringLiteral("no failure"));
}

TEST(HostileBackend, SlowHugeOrCutOffAnswersFailLikeARefusedHost)
{
    using pelko::test::HostileHost;
    // A host dripping its answer a byte at a time: the deadline ends the whole request and the
    // chain loading fails as for a host that refuses the connection.
    HostileHost drip(HostileHost::Mode::Drip);
    SupabaseClient slow(QUrl(drip.url()), QStringLiteral("key"));
    // The host keeps sending, so a limit on silence alone would never strike; the 300 ms have to
    // count from the start of the request.
    slow.setDeadline(std::chrono::milliseconds(300));
    std::optional<QList<SupportedSwapProviderDataStructPtr>> providers;
    // The second callback is left empty on purpose: the load has to fail before there are chains
    // to deliver, so it is never called.
    const SupabaseError late = failureOf(loadChainsAndProviders(slow, {[&](auto p) { providers = p; }, {}}));
    EXPECT_EQ(late.status(), 0);
    EXPECT_STREQ(late.what(), "The backend did not answer in time");
    // Shows that the answer had begun, so the failure comes from the deadline and not from a host
    // that was never reached.
    EXPECT_GT(drip.bytesServed(), 0);
    EXPECT_FALSE(providers.has_value());

    // A huge answer is cut off while it is read, whether its length is announced or not.
    for (const bool announced : {true, false}) {
        HostileHost flood(HostileHost::Mode::Flood);
        flood.announceLength = announced;
        SupabaseClient client(QUrl(flood.url()), QStringLiteral("key"));
        // 1 << 20 is 1048576 bytes, the most the client may take in before it gives up.
        client.setMaxAnswerBytes(1 << 20);
        // The wrapper drops the value of rpc, because failureOf takes a task without a result. The
        // client comes in as a parameter, so the lambda captures nothing.
        const SupabaseError big = failureOf([](SupabaseClient &c) -> QCoro::Task<> {
            co_await c.rpc(QStringLiteral("getwalletconfigs"));
        }(client));
        EXPECT_EQ(big.status(), 0) << announced;
        EXPECT_STREQ(big.what(), "The backend's answer is too large") << announced;
        // Less than a third of the flood was sent, so the client stopped while reading and did not
        // measure a finished download. The margin leaves room for bytes already sitting in socket
        // buffers.
        EXPECT_LT(flood.bytesServed(), flood.floodBytes / 3) << announced;
    }

    // An answer whose connection broke before its announced end is no answer, though the part
    // that came ("[]") would read as an empty list of rows.
    HostileHost cut(HostileHost::Mode::CutOff);
    SupabaseClient broken(QUrl(cut.url()), QStringLiteral("key"));
    const SupabaseError cutOff = failureOf(loadChainsAndProviders(broken, {[&](auto p) { providers = p; }, {}}));
    EXPECT_EQ(cutOff.status(), 0);
    EXPECT_FALSE(providers.has_value());
}

TEST(SupabaseRows, ReadColumnsByType)
{
    // The row is built straight from JSON without a backend. getField takes any column name, so
    // made-up columns can stand beside the real ones of the table.
    WalletConfigsRow row(QJsonObject{{QStringLiteral("n"), 2.6},
                                     {QStringLiteral("whole"), 2},
                                     {QStringLiteral("when"), QStringLiteral("not a date")},
                                     {QStringLiteral("at"), QStringLiteral("2024-05-01T10:00:00Z")},
                                     {QStringLiteral("pos"), QStringLiteral(R"({"latitude": 1.5, "longitude": 2})")},
                                     {QStringLiteral("badpos"), QStringLiteral(R"({"lat": "1", "lng": 2})")},
                                     {QStringLiteral("iv"), QJsonValue::Null},
                                     {QStringLiteral("ignore_configs"), true}});
    // 2.6 is rounded to 3, not cut down to 2.
    EXPECT_EQ(row.getField<qint64>(QStringLiteral("n")), 3);
    EXPECT_EQ(row.getField<double>(QStringLiteral("whole")), 2.0);
    EXPECT_FALSE(row.getField<QDateTime>(QStringLiteral("when")).has_value());
    EXPECT_FALSE(row.getField<QDateTime>(QStringLiteral("missing")).has_value());
    EXPECT_EQ(row.getField<QDateTime>(QStringLiteral("at"))->toUTC(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    // The position arrives as JSON inside a text and is parsed a second time. The entry badpos,
    // with its latitude given as text, reads as empty and does not throw.
    EXPECT_EQ(row.getField<LatLng>(QStringLiteral("pos")), LatLng(1.5, 2.0));
    EXPECT_FALSE(row.getField<LatLng>(QStringLiteral("badpos")).has_value());
    // A column of the wrong type is an error, not an absent value: the number is not turned into
    // text. A null in iv throws as well, while the absent data column further down reads as an
    // empty optional.
    EXPECT_THROW(row.getField<QString>(QStringLiteral("n")), SupabaseTypeError);
    EXPECT_THROW(row.iv(), SupabaseTypeError);
    EXPECT_TRUE(row.ignoreConfigs());
    row.setIgnoreConfigs(false);
    EXPECT_FALSE(row.ignoreConfigs());
    EXPECT_FALSE(row.dataField().has_value());

    const PostgresTime t = PostgresTime::tryParse(QStringLiteral("13:45:30"));
    ASSERT_TRUE(t.time().has_value());
    // A time without a date is placed on the current day, while the text form below gives the time
    // alone, with three digits of milliseconds.
    EXPECT_EQ(t.time()->date(), QDate::currentDate());
    EXPECT_EQ(t.time()->time(), QTime(13, 45, 30));
    EXPECT_EQ(t.toIso8601String(), QStringLiteral("13:45:30.000"));
    EXPECT_FALSE(PostgresTime::tryParse(QStringLiteral("later")).toIso8601String().has_value());

    const QJsonObject map{{QStringLiteral("id"), QStringLiteral("x")}, {QStringLiteral("ignore_contacts"), false}};
    EXPECT_EQ(WalletConfigsRow(map), WalletConfigsRow(map));
    // Equal rows must hash alike or lookups in Qt's hash containers would miss them. The two rows
    // are built separately, so equality has to come from their contents.
    EXPECT_EQ(qHash(WalletConfigsRow(map)), qHash(WalletConfigsRow(map)));
    // QJsonObject keeps its keys sorted, which fixes the order of the lines. Each entry ends in a
    // comma, the last one too, and a row without columns prints as bare braces.
    EXPECT_EQ(WalletConfigsRow(map).toString(),
              QStringLiteral("Table: wallet_configs\nRow Data: {\n  (String) \"id\": x,\n  (bool) \"ignore_contacts\": false,\n}"));
    EXPECT_EQ(AppRow().toString(), QStringLiteral("Table: app\nRow Data: {}"));
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's event loop, timers and sockets need an application object, so it is created before the
    // tests run and lives on this stack until they have ended.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
