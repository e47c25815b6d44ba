// The cloud copy's cipher, owner proof, wallet id and payload, against values node:crypto computed
// (peers/cloud-sync-fixtures.mjs).

#include "services_fixtures.h"

#include "custom_code/actions/cloud_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelko::services;

namespace {

chainlib::Bytes bytes(const QString &hex)
{
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return chainlib::Bytes(raw.begin(), raw.end());
}
QString hex(const chainlib::Bytes &b)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())).toHex());
}

QJsonObject fixture()
{
    return pelko::test::servicesFixture(QStringLiteral("cloud-sync.json")).object();
}

// A settings record of a fiat currency and a default input asset.
ConfigDataStruct settings(Fiats fiat, Chains input)
{
    ConfigDataStruct s;
    s.setDefaultFiat(fiat).setDefaultInputCrypto(input);
    return s;
}

// The i-th character of the hex text flipped to another digit.
QString flipped(QString text, int i)
{
    text[i] = text[i] == u'0' ? u'1' : u'0';
    return text;
}

} // namespace

TEST(CloudCopy, MatchesNodeCryptoBothWays)
{
    const QJsonObject f = fixture();
    const CloudSyncKeys keys = CloudSyncKeys::fromPhrase(f[QStringLiteral("phrase")].toString().toStdString());
    EXPECT_EQ(hex(keys.key.raw()), f[QStringLiteral("seed")].toString().left(64));
    EXPECT_EQ(keys.ownerProof, f[QStringLiteral("ownerProof")].toString());

    const QJsonArray sealed = f[QStringLiteral("sealed")].toArray();
    ASSERT_EQ(sealed.size(), 3);
    for (const auto &item : sealed) {
        const QJsonObject s = item.toObject();
        const QByteArray plain = s[QStringLiteral("plain")].toString().toUtf8();
        const SealedCopy copy{s[QStringLiteral("data")].toString(), s[QStringLiteral("iv")].toString(),
                              s[QStringLiteral("tag")].toString()};
        EXPECT_EQ(openCloudCopy(keys.key, copy), plain);
        const SealedBytes ours = aesGcmSeal(keys.key, bytes(copy.iv),
                                            chainlib::asBytes(std::string_view(plain.constData(), size_t(plain.size()))));
        EXPECT_EQ(hex(ours.cipher), copy.data);
        EXPECT_EQ(hex(ours.tag), copy.tag);
    }

    // The payload node wrote decodes into our records.
    const CloudPayload payload = decodeCloudPayload(sealed[0].toObject()[QStringLiteral("plain")].toString().toUtf8());
    ASSERT_EQ(payload.contacts.size(), 1);
    EXPECT_EQ(payload.contacts[0]->internalId(), QStringLiteral("a1B2c3D4e5"));
    EXPECT_EQ(payload.contacts[0]->alias(), QStringLiteral("Zoë"));
    EXPECT_EQ(payload.settings->defaultFiat(), Fiats::EUR);

    for (const auto &item : f[QStringLiteral("walletIds")].toArray()) {
        const QJsonObject v = item.toObject();
        EXPECT_EQ(hashAddressAsWalletId(v[QStringLiteral("address")].toString()), v[QStringLiteral("id")].toString());
    }
    const QString id = hashAddressAsWalletId(QStringLiteral("bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu"));
    EXPECT_EQ(id.size(), 64);
    EXPECT_EQ(id, id.toLower());
}

TEST(CloudCopy, ADamagedCopyIsRefused)
{
    const QJsonObject f = fixture();
    const CloudSyncKeys keys = CloudSyncKeys::fromSeed(bytes(f[QStringLiteral("seed")].toString()));
    const QJsonObject s = f[QStringLiteral("sealed")].toArray()[0].toObject();
    const SealedCopy good{s[QStringLiteral("data")].toString(), s[QStringLiteral("iv")].toString(),
                          s[QStringLiteral("tag")].toString()};
    ASSERT_NO_THROW(openCloudCopy(keys.key, good));

    const QList<std::pair<const char *, SealedCopy>> bad{
        {"tag changed", {good.data, good.iv, flipped(good.tag, 5)}},
        {"data changed", {flipped(good.data, 0), good.iv, good.tag}},
        {"nonce changed", {good.data, flipped(good.iv, 23), good.tag}},
        {"tag cut short", {good.data, good.iv, good.tag.left(30)}},
        {"nonce of 16 bytes", {good.data, good.iv + QStringLiteral("00000000"), good.tag}},
        {"data not hexadecimal", {good.data.left(good.data.size() - 2) + QStringLiteral("zz"), good.iv, good.tag}},
        {"odd hex length", {good.data + u'0', good.iv, good.tag}},
        {"empty", {QString(), QString(), QString()}},
        {"far too large", {QString(5 * 1024 * 1024, u'0'), good.iv, good.tag}},
    };
    for (const auto &[name, copy] : bad)
        EXPECT_THROW(openCloudCopy(keys.key, copy), CloudCopyError) << name;

    // Another phrase's key cannot open it.
    const CloudSyncKeys other = CloudSyncKeys::fromPhrase(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
    EXPECT_THROW(openCloudCopy(other.key, good), CloudCopyError);
    EXPECT_NE(other.ownerProof, keys.ownerProof);
    EXPECT_THROW(CloudSyncKeys::fromPhrase("legal winner thank year wave sausage worth useful legal winner thank thank"),
                 std::exception);
}

TEST(CloudCopy, EveryUploadDrawsAFreshNonce)
{
    const CloudSyncKeys keys = CloudSyncKeys::fromSeed(bytes(fixture()[QStringLiteral("seed")].toString()));
    const QByteArray plain = buildCloudPayload({}, ConfigDataStruct());
    const SealedCopy a = sealCloudCopy(keys.key, plain), b = sealCloudCopy(keys.key, plain);
    EXPECT_EQ(a.iv.size(), 24);
    EXPECT_EQ(a.tag.size(), 32);
    EXPECT_NE(a.iv, b.iv);
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(a.data, a.data.toLower());
    EXPECT_EQ(openCloudCopy(keys.key, a), plain);
    EXPECT_EQ(openCloudCopy(keys.key, b), plain);
}

TEST(CloudCopy, PayloadIsAPairOfTextsAndAnythingElseIsRefused)
{
    auto contact = std::make_shared<ContactStruct>();
    contact->setInternalId(QStringLiteral("id1")).setAlias(QStringLiteral("Ann"));
    ConfigDataStruct settings;
    settings.setDefaultFiat(Fiats::JPY);
    const QByteArray plain = buildCloudPayload({contact}, settings);
    const QJsonArray outer = QJsonDocument::fromJson(plain).array();
    ASSERT_EQ(outer.size(), 2);
    EXPECT_EQ(outer[1].toString(), settings.serialize());
    EXPECT_EQ(QJsonDocument::fromJson(outer[0].toString().toUtf8()).array()[0].toString(), contact->serialize());
    const CloudPayload back = decodeCloudPayload(plain);
    ASSERT_EQ(back.contacts.size(), 1);
    EXPECT_EQ(*back.contacts[0], *contact);
    EXPECT_EQ(*back.settings, settings);

    // The empty parts the upload carries when syncing is off.
    const CloudPayload empty = decodeCloudPayload(buildCloudPayload({}, ConfigDataStruct()));
    EXPECT_TRUE(empty.contacts.isEmpty());
    EXPECT_EQ(*empty.settings, ConfigDataStruct());

    for (const char *bad : {"", "not json", "{}", "[]", "[\"[]\"]", "[\"[]\",\"{}\",\"{}\"]", "[[],\"{}\"]",
                            "[\"{}\",\"{}\"]", "[\"[1]\",\"{}\"]", "[\"[\\\"[]\\\"]\",\"{}\"]", "[\"[]\",\"[]\"]",
                            "[\"[]\",\"{\\\"defaultFiat\\\":7}\"]"})
        EXPECT_THROW(decodeCloudPayload(QByteArray(bad)), CloudCopyError) << bad;
}

TEST(CloudCopy, RecreatedFixtureMatchesTheCommittedOne)
{
    // The script needs node only (node:crypto); its output is deterministic.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        GTEST_SKIP() << "node is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess node;
    node.start(QStringLiteral("node"), {pelko::test::servicesPeersDir() + QStringLiteral("/cloud-sync-fixtures.mjs"),
                                        QStringLiteral("--out"), dir.path()});
    ASSERT_TRUE(node.waitForFinished(60000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    QFile fresh(dir.filePath(QStringLiteral("cloud-sync.json")));
    ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(fresh.readAll()).object(), fixture());
}

TEST(SettingsMerge, FieldMarksAreStoredWithTheWalletAndOlderRecordsLoad)
{
    // A record from before the field names were kept: every field counts as changed here.
    WalletStruct written;
    written.setAlias(QStringLiteral("Main")).setUnsyncedSettings(true);
    ASSERT_FALSE(written.serialize().contains(QStringLiteral("unsyncedSettingsFields")));
    const WalletStructPtr older =
        WalletStruct::fromSerializableMap(QJsonDocument::fromJson(written.serialize().toUtf8()).object());
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->hasUnsyncedSettingsFields());
    EXPECT_EQ(unsyncedSettingsFields(*older), QSet<QString>(settingsFieldNames().begin(), settingsFieldNames().end()));
    // Marking one field there keeps the others marked.
    markSettingsUnsynced(*older, {QStringLiteral("defaultFiat")});
    EXPECT_EQ(older->unsyncedSettingsFields().size(), settingsFieldNames().size());

    // A record with neither: nothing marked; a change marks its own field, and the mark survives
    // the stored text.
    const WalletStructPtr plain = WalletStruct::fromSerializableMap(QJsonDocument::fromJson(R"({"alias":"Main"})").object());
    EXPECT_TRUE(unsyncedSettingsFields(*plain).isEmpty());
    ConfigDataStruct before, after;
    after.setDefaultInputCrypto(Chains::Ethereum).setDefaultFiat(Fiats::USD);
    EXPECT_EQ(changedSettingsFields(before, after), QStringList{QStringLiteral("defaultInputCrypto")})
        << "an unset fiat reads as USD: setting USD changes nothing";
    markSettingsUnsynced(*plain, changedSettingsFields(before, after));
    const WalletStructPtr reread = WalletStruct::fromSerializableMap(
        QJsonDocument::fromJson(plain->serialize().toUtf8()).object());
    EXPECT_EQ(reread->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultInputCrypto")});
    EXPECT_TRUE(reread->unsyncedSettings());

    // The merge: marked fields and fields the copy does not set keep the device's value.
    ConfigDataStruct cloud, local;
    cloud.setDefaultFiat(Fiats::JPY).setDefaultInputCrypto(Chains::Solana);
    local.setDefaultFiat(Fiats::EUR).setDefaultInputCrypto(Chains::Ethereum).setDefaultOutputCrypto(Chains::Cardano);
    const ConfigDataStructPtr merged = mergeSettings(cloud, local, {QStringLiteral("defaultInputCrypto")});
    EXPECT_EQ(merged->defaultFiat(), Fiats::JPY);
    EXPECT_EQ(merged->defaultInputCrypto(), Chains::Ethereum);
    EXPECT_EQ(merged->defaultOutputCrypto(), Chains::Cardano);
    EXPECT_EQ(*mergeSettings(ConfigDataStruct(), local, {}), local) << "an empty copy blanks nothing";
}

TEST(SettingsMerge, TheShownAssetsListIsMarkedAndMergedAssetByAsset)
{
    auto asset = [](Chains id, std::optional<bool> shown) {
        auto c = std::make_shared<ChainDataStruct>();
        c->setId(id).setName(enumName(id)).setIsSelected(shown);
        return c;
    };
    auto listOf = [](const ConfigDataStruct &s) {
        QStringList out;
        for (const auto &c : s.supportedChains())
            out << enumName(*c->id()) + (c->isSelected() ? QString() : QStringLiteral("-"));
        return out;
    };
    const QString solana = QStringLiteral("supportedChains/Solana"), dash = QStringLiteral("supportedChains/Dash");

    // Only the asset whose flag changed is marked; an asset a record does not list is shown.
    ConfigDataStruct none, before, after;
    before.setSupportedChains(QList<ChainDataStructPtr>{asset(Chains::Bitcoin, true), asset(Chains::Solana, std::nullopt)});
    after.setSupportedChains(QList<ChainDataStructPtr>{asset(Chains::Bitcoin, true), asset(Chains::Solana, false),
                                                       asset(Chains::Dash, true)});
    EXPECT_EQ(changedSettingsFields(before, after), QStringList{solana});
    EXPECT_EQ(changedSettingsFields(none, after), QStringList{solana}) << "a first list marks what it hides";
    EXPECT_TRUE(sameSettingsMark(before, after, dash));
    EXPECT_FALSE(sameSettingsMark(before, after, solana));

    // Two devices each hid one asset: each marked asset is the device's, the others the copy's,
    // and an asset only the device lists stays.
    ConfigDataStruct cloud, local;
    cloud.setSupportedChains(QList<ChainDataStructPtr>{asset(Chains::Bitcoin, true), asset(Chains::Solana, true),
                                                       asset(Chains::Dash, false)});
    local.setSupportedChains(QList<ChainDataStructPtr>{asset(Chains::Bitcoin, true), asset(Chains::Solana, false),
                                                       asset(Chains::Dash, true), asset(Chains::Kuji, false)});
    EXPECT_EQ(listOf(*mergeSettings(cloud, local, {solana})), (QStringList{"Bitcoin", "Solana-", "Dash-", "Kuji-"}));
    EXPECT_EQ(listOf(*mergeSettings(cloud, local, {})), (QStringList{"Bitcoin", "Solana", "Dash-", "Kuji-"}));
    // The whole list marked (older records, or the device's settings kept whole): the device's.
    EXPECT_EQ(listOf(*mergeSettings(cloud, local, {QStringLiteral("supportedChains")})), listOf(local));
    EXPECT_EQ(listOf(*mergeSettings(none, local, {})), listOf(local)) << "a copy without a list blanks nothing";

    // Taken back, a mark's asset returns to its former flag on a new record.
    ConfigDataStruct now = after;
    const ChainDataStructPtr shared = now.supportedChains()[1];
    copySettingsMark(before, now, solana);
    EXPECT_EQ(listOf(now), (QStringList{"Bitcoin", "Solana", "Dash"}));
    EXPECT_FALSE(shared->isSelected()) << "the record the list shared is left as it was";
}

// An upload whose answer never came, settled by the copy read at the next run: the marks the copy
// has seen (it holds the value sent, or a later one) go; one it has not (the copy as it was
// before the upload, a value changed again since, a mark set after) stays. The upload's record
// goes either way, and survives the stored text until then.
TEST(SettingsMerge, AnOpenUploadIsSettledByWhatTheCopyHolds)
{
    const QString fiat = QStringLiteral("defaultFiat"), input = QStringLiteral("defaultInputCrypto");
    struct Case
    {
        const char *name;
        ConfigDataStruct now, copy;
        QStringList marks;  // on the wallet at the next run
        QStringList kept;
    };
    // Sent: EUR and Ethereum marked, over a copy of USD and Bitcoin.
    const Case cases[] = {
        {"the copy holds what was sent", settings(Fiats::EUR, Chains::Ethereum), settings(Fiats::EUR, Chains::Ethereum),
         {fiat, input}, {}},
        {"the copy as before the upload", settings(Fiats::EUR, Chains::Ethereum), settings(Fiats::USD, Chains::Bitcoin),
         {fiat, input}, {fiat, input}},
        {"a later value elsewhere for one, the other as before", settings(Fiats::EUR, Chains::Ethereum),
         settings(Fiats::CHF, Chains::Bitcoin), {fiat, input}, {input}},
        {"changed again here since it was sent", settings(Fiats::JPY, Chains::Ethereum), settings(Fiats::CHF, Chains::Ethereum),
         {fiat, input}, {fiat}},
        {"a mark set after the upload", settings(Fiats::EUR, Chains::Ethereum), settings(Fiats::EUR, Chains::Ethereum),
         {fiat, input, QStringLiteral("defaultOutputCrypto")}, {QStringLiteral("defaultOutputCrypto")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WalletStruct wallet;
        wallet.setSettings(std::make_shared<ConfigDataStruct>(c.now));
        wallet.setSentSettings(std::make_shared<ConfigDataStruct>(settings(Fiats::EUR, Chains::Ethereum)), {fiat, input},
                               std::make_shared<ConfigDataStruct>(settings(Fiats::USD, Chains::Bitcoin)));
        markSettingsUnsynced(wallet, c.marks);
        const WalletStructPtr stored = WalletStruct::fromSerializableMap(QJsonDocument::fromJson(wallet.serialize().toUtf8()).object());
        ASSERT_TRUE(stored->hasSentSettings());
        EXPECT_EQ(stored->sentSettingsMarks(), (QStringList{fiat, input}));
        settleSentSettings(*stored, c.copy);
        EXPECT_EQ(stored->unsyncedSettingsFields(), c.kept);
        EXPECT_EQ(stored->unsyncedSettings(), !c.kept.isEmpty());
        EXPECT_FALSE(stored->hasSentSettings());
    }
}

// Where this device got an address from is its own: the copy never carries it.
TEST(CloudCopy, ThePayloadCarriesNoAddressOrigin)
{
    auto address = std::make_shared<ContactAddressStruct>();
    address->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")).setInCopy(false);
    auto contact = std::make_shared<ContactStruct>();
    contact->setInternalId(QStringLiteral("id1")).setAlias(QStringLiteral("Ann")).setAddresses(QList<ContactAddressStructPtr>{address});
    const QByteArray plain = buildCloudPayload({contact}, ConfigDataStruct());
    EXPECT_FALSE(plain.contains("inCopy"));
    EXPECT_TRUE(address->hasInCopy() && !address->inCopy()) << "the device's record is left as it was";
    EXPECT_TRUE(contact->serialize().contains(QStringLiteral("inCopy"))) << "kept on the device";
    EXPECT_FALSE(decodeCloudPayload(plain).contacts[0]->addresses()[0]->hasInCopy());
}

// The same upload over copies that carry ids: the copy's id for each mark says what became of it,
// also where a value went away and came back; a copy without ids (an older version's) is read by
// value.
TEST(SettingsMerge, AnOpenUploadIsSettledByTheIdsTheCopyCarries)
{
    const QString fiat = QStringLiteral("defaultFiat"), input = QStringLiteral("defaultInputCrypto");
    struct Case
    {
        const char *name;
        ConfigDataStruct copy;
        std::optional<SettingsIds> ids;
        QStringList kept;
    };
    // Sent: EUR (id e1, over f0) and Ethereum (id i1, over a copy without an id for it).
    const Case cases[] = {
        {"the ids sent", settings(Fiats::EUR, Chains::Ethereum), SettingsIds{{fiat, "e1"}, {input, "i1"}}, {}},
        {"the ids read before", settings(Fiats::USD, Chains::Bitcoin), SettingsIds{{fiat, "f0"}}, {fiat, input}},
        {"the value from before chosen again elsewhere", settings(Fiats::USD, Chains::Ethereum),
         SettingsIds{{fiat, "b1"}, {input, "i1"}}, {}},
        {"put back by a write that had not seen the upload", settings(Fiats::USD, Chains::Bitcoin),
         SettingsIds{{fiat, "f0"}, {QStringLiteral("defaultOutputCrypto"), "o1"}}, {fiat, input}},
        {"a copy without ids", settings(Fiats::USD, Chains::Ethereum), std::nullopt, {fiat}},
        // An older version rewrote the copy after the upload landed (dropping the ids) and a
        // newer one then changed another field: a mark neither copy gave an id is read by value.
        {"no id either side, a later value elsewhere", settings(Fiats::EUR, Chains::Solana),
         SettingsIds{{fiat, "e1"}, {QStringLiteral("defaultOutputCrypto"), "o2"}}, {}},
        {"no id either side, the value sent", settings(Fiats::EUR, Chains::Ethereum),
         SettingsIds{{fiat, "e1"}, {QStringLiteral("defaultOutputCrypto"), "o2"}}, {}},
        {"no id either side, the value from before", settings(Fiats::EUR, Chains::Bitcoin),
         SettingsIds{{fiat, "e1"}, {QStringLiteral("defaultOutputCrypto"), "o2"}}, {input}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WalletStruct wallet;
        wallet.setSettings(std::make_shared<ConfigDataStruct>(settings(Fiats::EUR, Chains::Ethereum)));
        wallet.setSentSettings(std::make_shared<ConfigDataStruct>(settings(Fiats::EUR, Chains::Ethereum)), {fiat, input},
                               std::make_shared<ConfigDataStruct>(settings(Fiats::USD, Chains::Bitcoin)),
                               {QStringLiteral("e1"), QStringLiteral("i1")}, {QStringLiteral("f0"), QString()});
        markSettingsUnsynced(wallet, {fiat, input});
        const WalletStructPtr stored = WalletStruct::fromSerializableMap(QJsonDocument::fromJson(wallet.serialize().toUtf8()).object());
        ASSERT_EQ(stored->sentSettingsIds(), (QStringList{QStringLiteral("e1"), QStringLiteral("i1")}));
        ASSERT_EQ(stored->sentSettingsReadIds(), (QStringList{QStringLiteral("f0"), QString()}));
        settleSentSettings(*stored, c.copy, c.ids);
        EXPECT_EQ(stored->unsyncedSettingsFields(), c.kept);
        EXPECT_FALSE(stored->hasSentSettings());
    }
}

// The settings' ids travel inside the settings text, which older versions read as before; ids in
// any other form leave the copy read by value, never unreadable.
TEST(CloudCopy, SettingsIdsTravelInsideTheSettingsText)
{
    ConfigDataStruct settings;
    settings.setDefaultFiat(Fiats::JPY);
    const SettingsIds ids{{QStringLiteral("defaultFiat"), QStringLiteral("a1")}};
    const CloudPayload withIds = decodeCloudPayload(buildCloudPayload({}, settings, ids));
    EXPECT_EQ(withIds.settingsIds, std::optional(ids));
    EXPECT_EQ(*withIds.settings, settings);
    const QJsonArray outer = QJsonDocument::fromJson(buildCloudPayload({}, settings, ids)).array();
    EXPECT_EQ(*ConfigDataStruct::fromSerializableMap(QJsonDocument::fromJson(outer[1].toString().toUtf8()).object()), settings)
        << "an older version's reader";
    EXPECT_FALSE(decodeCloudPayload(buildCloudPayload({}, settings)).settingsIds.has_value());

    for (const char *odd : {R"({"defaultFiat":"JPY","syncIds":5})", R"({"defaultFiat":"JPY","syncIds":{"defaultFiat":1}})",
                            R"({"defaultFiat":"JPY","syncIds":["a1"]})"}) {
        SCOPED_TRACE(odd);
        const QByteArray plain = QJsonDocument(QJsonArray{QStringLiteral("[]"), QString::fromUtf8(odd)}).toJson();
        const CloudPayload read = decodeCloudPayload(plain);
        EXPECT_FALSE(read.settingsIds.has_value());
        EXPECT_EQ(read.settings->defaultFiat(), Fiats::JPY);
    }
}

namespace {

// A value stored as itself or as the text of a JSON array or object.
QJsonValue decoded(const QJsonValue &v)
{
    if (!v.isString())
        return v;
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
    return doc.isArray() ? QJsonValue(doc.array()) : doc.isObject() ? QJsonValue(doc.object()) : v;
}

// A stored mark of a wallet's text; "contacts/..." names one of its first contact's first address.
QJsonValue storedMark(const QString &walletText, const QString &key)
{
    const QJsonObject wallet = QJsonDocument::fromJson(walletText.toUtf8()).object();
    if (!key.startsWith(u"contacts/"))
        return wallet.value(key);
    const QJsonObject contact = decoded(decoded(wallet.value(QStringLiteral("contacts"))).toArray().at(0)).toObject();
    return decoded(decoded(contact.value(QStringLiteral("addresses"))).toArray().at(0)).toObject().value(key.mid(9));
}

} // namespace

// Every device-only sync mark of a stored wallet, in each form it cannot be read in: the wallet
// reads, the mark counts as set (never as "nothing unsynced"; a "yes" to the copy counts as none
// and holds the switches off), and the mark is named. Its stored
// text goes back unchanged with every write, a change elsewhere in the wallet too, and means the
// same when read again, until the app sets that mark anew. The wallet of the fixture has EUR
// marked (and its value before), an upload open and an address typed here.
TEST(SyncMarks, AStoredMarkThatDoesNotReadCountsAsSet)
{
    enum Effect { Contacts, Settings, Activation, Base, SwitchOff };
    using Set = void (*)(WalletStruct &);
    const Set sent = [](WalletStruct &w) {
        w.setSentSettings(std::make_shared<ConfigDataStruct>(settings(Fiats::JPY, Chains::Bitcoin)), {QStringLiteral("defaultFiat")},
                          std::make_shared<ConfigDataStruct>(), {QStringLiteral("e2")}, {QStringLiteral("e1")});
    };
    const Set fields = [](WalletStruct &w) { w.setUnsyncedSettingsFields(QStringList{QStringLiteral("defaultFiat")}); };
    const Set base = [](WalletStruct &w) { w.setUnsyncedSettingsBase(std::make_shared<ConfigDataStruct>(), {QStringLiteral("defaultFiat")}); };
    const struct
    {
        const char *key;  // "contacts/..." for a mark of an address
        Effect effect;
        Set anew;  // the app sets the mark: a synchronisation, an upload, a change
    } marks[] = {
        {"unsyncedContacts", Contacts, [](WalletStruct &w) { w.setUnsyncedContacts(std::nullopt); }},
        {"repairedContactIds", Contacts, [](WalletStruct &w) { w.setRepairedContactIds(QStringList{QStringLiteral("annId")}); }},
        {"contacts/inCopy", Contacts, [](WalletStruct &w) { w.contacts()[0]->addresses()[0]->setInCopy(true); }},
        {"contacts/syncId", Contacts, [](WalletStruct &w) { w.contacts()[0]->addresses()[0]->setSyncId(QStringLiteral("s2")); }},
        {"unsyncedSettings", Settings, [](WalletStruct &w) { w.setUnsyncedSettings(true); }},
        {"unsyncedSettingsFields", Settings, fields},
        {"sentSettings", Settings, sent},
        {"sentSettingsMarks", Settings, sent},
        {"sentSettingsBase", Settings, sent},
        {"sentSettingsIds", Settings, sent},
        {"sentSettingsReadIds", Settings, sent},
        {"syncActivationPending", Activation, [](WalletStruct &w) { w.setSyncActivationPending(std::nullopt); }},
        {"unsyncedSettingsBase", Base, base},
        {"unsyncedSettingsBaseMarks", Base, base},
        {"syncContacts", SwitchOff, [](WalletStruct &w) { w.setSyncContacts(true); }},
        {"syncConfigs", SwitchOff, [](WalletStruct &w) { w.setSyncConfigs(false); }},
        {"cloudSynchronized", SwitchOff, [](WalletStruct &w) { w.setCloudSynchronized(true); }},
    };
    const QJsonValue values[] = {QJsonValue(QStringLiteral("1")), QJsonValue(QStringLiteral("yes")),
                                 QJsonValue(QStringLiteral("[")), QJsonValue(true), QJsonValue(1),
                                 QJsonValue(QJsonArray{QStringLiteral("x")}), QJsonValue(QJsonObject{{"defaultFiat", 5}})};
    WalletStruct wallet;
    ConfigDataStruct eur;
    eur.setDefaultFiat(Fiats::EUR);
    auto typed = std::make_shared<ContactAddressStruct>();
    typed->setChain(Chains::Bitcoin).setAddress(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq")).setInCopy(false).setSyncId(QStringLiteral("s1"));
    auto ann = std::make_shared<ContactStruct>();
    ann->setInternalId(QStringLiteral("annId")).setAlias(QStringLiteral("Ann")).setAddresses(QList<ContactAddressStructPtr>{typed});
    wallet.setAlias(QStringLiteral("Main")).setSettings(std::make_shared<ConfigDataStruct>(eur)).setContacts(QList<ContactStructPtr>{ann});
    wallet.setSyncContacts(false).setSyncConfigs(false).setRepairedContactIds(QStringList{QStringLiteral("annId")});
    markSettingsUnsynced(wallet, {QStringLiteral("defaultFiat")});
    wallet.setUnsyncedSettingsBase(std::make_shared<ConfigDataStruct>(), {QStringLiteral("defaultFiat")});
    wallet.setSentSettings(std::make_shared<ConfigDataStruct>(eur), {QStringLiteral("defaultFiat")}, std::make_shared<ConfigDataStruct>(),
                           {QStringLiteral("e1")}, {QString()});
    const QJsonObject intact = QJsonDocument::fromJson(wallet.serialize().toUtf8()).object();
    {
        const WalletStructPtr read = WalletStruct::fromSerializableMap(intact);
        EXPECT_TRUE(readStoredSyncState(*read).isEmpty()) << "control: an intact record";
        EXPECT_TRUE(read->unreadableParts().isEmpty());
        EXPECT_FALSE(read->unsyncedContacts());
        EXPECT_EQ(read->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")});
        EXPECT_EQ(read->unsyncedSettingsBaseMarks(), QStringList{QStringLiteral("defaultFiat")});
        EXPECT_EQ(read->serialize(), wallet.serialize());
    }
    for (const auto &mark : marks) {
        for (const QJsonValue &value : values) {
            const QString key = QString::fromLatin1(mark.key);
            SCOPED_TRACE(key.toStdString() + " = " + QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
            QJsonObject damaged = intact;
            if (key.startsWith(u"contacts/")) {
                QJsonObject address = QJsonDocument::fromJson(typed->serialize().toUtf8()).object();
                address.insert(key.mid(9), value);
                QJsonObject contact = QJsonDocument::fromJson(ann->serialize().toUtf8()).object();
                contact.insert(QStringLiteral("addresses"), QJsonArray{address});
                damaged.insert(QStringLiteral("contacts"), QJsonArray{contact});
            } else {
                damaged.insert(key, value);
            }
            // Any text is an id.
            const bool readable = value.isString() && key == u"contacts/syncId";
            // A switch is the user's choice, not a mark: it is held off, kept and named among the
            // parts (see the stored parts' tests).
            const QStringList named = readable || mark.effect == SwitchOff ? QStringList() : QStringList{key.section(u'/', 0, 0)};
            // A "yes" that does not read holds the switches as a damaged switch does, and is a
            // damaged mark too.
            const QStringList parts = readable                 ? QStringList()
                                      : mark.effect == Activation ? QStringList{QStringLiteral("the sync choice"), QStringLiteral("the sync record")}
                                      : QStringList{mark.effect == SwitchOff ? QStringLiteral("the sync choice") : QStringLiteral("the sync record")};
            auto load = [&](const QJsonObject &stored) {
                WalletStructPtr read;
                EXPECT_NO_THROW(read = WalletStruct::fromSerializableMap(stored));
                if (!read)
                    return read;
                EXPECT_EQ(readStoredSyncState(*read), named);
                EXPECT_EQ(read->unreadableParts(), parts);
                if (readable)
                    return read;
                switch (mark.effect) {
                case Contacts:
                    EXPECT_TRUE(read->unsyncedContacts());
                    EXPECT_FALSE(read->contacts()[0]->addresses()[0]->inCopy());
                    break;
                case Settings:
                    EXPECT_EQ(unsyncedSettingsFields(*read), QSet<QString>(settingsFieldNames().begin(), settingsFieldNames().end()));
                    // An open upload that does not read is closed; an intact one is settled as ever.
                    EXPECT_EQ(read->hasSentSettings(), !key.startsWith(u"sent"));
                    break;
                case Activation:
                    // Never a "yes" on a guess: not pending, sync off, and the user asked again.
                    EXPECT_FALSE(read->syncActivationPending());
                    EXPECT_FALSE(read->cloudSynchronized());
                    EXPECT_FALSE(read->hasBeenAskedToSync());
                    break;
                case Base:
                    // The value before is not known: a change back lifts no mark.
                    EXPECT_TRUE(read->unsyncedSettingsBaseMarks().isEmpty());
                    EXPECT_EQ(read->unsyncedSettingsBase(), nullptr);
                    break;
                case SwitchOff:
                    EXPECT_FALSE(key == u"syncContacts" ? read->syncContacts()
                                 : key == u"syncConfigs" ? read->syncConfigs()
                                                         : read->cloudSynchronized());
                    EXPECT_FALSE(read->cloudSynchronized());
                    EXPECT_FALSE(read->hasBeenAskedToSync());
                    break;
                }
                if (mark.effect != Settings) {
                    EXPECT_EQ(read->unsyncedSettingsFields(), QStringList{QStringLiteral("defaultFiat")}) << "the other marks hold";
                }
                return read;
            };
            const WalletStructPtr read = load(damaged);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->alias(), QStringLiteral("Main"));
            if (readable)
                continue;

            // Written back as stored, and read again the same; a change elsewhere keeps it too.
            const QString written = read->serialize();
            EXPECT_EQ(storedMark(written, key), value) << written.toStdString();
            const WalletStructPtr again = load(QJsonDocument::fromJson(written.toUtf8()).object());
            ASSERT_TRUE(again);
            again->setAlias(QStringLiteral("Renamed"));
            const QString renamed = again->serialize();
            EXPECT_EQ(storedMark(renamed, key), value) << renamed.toStdString();
            EXPECT_EQ(WalletStruct::fromSerializableMap(QJsonDocument::fromJson(renamed.toUtf8()).object())->alias(), QStringLiteral("Renamed"));

            // Set anew by the app: the new value replaces the stored text, and reads.
            mark.anew(*again);
            const QString replaced = again->serialize();
            EXPECT_NE(storedMark(replaced, key), value) << replaced.toStdString();
            const WalletStructPtr after = WalletStruct::fromSerializableMap(QJsonDocument::fromJson(replaced.toUtf8()).object());
            EXPECT_TRUE(after->unreadableMarks().isEmpty()) << after->unreadableMarks().join(u',').toStdString();
            EXPECT_TRUE(after->unreadableParts().isEmpty()) << after->unreadableParts().join(u',').toStdString();
        }
    }
}
