// The biometric password list over the platform's store.

#include "../../test_support.h"

#include "app_state.h"
#include "custom_code/actions/biometric_storage.h"
#include "platform/biometric_store.h"
#include "platform/fakes/memory_secure_store.h"

#include <gtest/gtest.h>

using namespace pelko::services;
using pelko::test::await;

namespace {

// Checks how passwords are kept as one JSON array under a single entry of the biometric store,
// with the wallet's index as the position. A change reads the whole array first and then saves it
// whole, so a read that fails has to stop the change or the other wallets' passwords would be
// lost. Deleting an entry moves the later ones down, and the list of biometric flags in the app
// state has to move with it. Failures come back as false or an empty optional, not as exceptions.
const QString kFile = QStringLiteral("pelko_biometrics");

TEST(BiometricStorage, IndexRules)
{
    pelko::platform::MemoryBiometricStore bio;
    // Writing at index 2 of an absent list fills positions 0 and 1 with empty strings, so the
    // position still equals the wallet's index.
    EXPECT_TRUE(await(writeBiometricStorage(&bio, QStringLiteral("p2"), 2)));
    EXPECT_EQ(bio.entries.value(kFile), QStringLiteral(R"(["","","p2"])"));
    EXPECT_TRUE(await(writeBiometricStorage(&bio, QStringLiteral("p0"), 0)));
    EXPECT_EQ(bio.entries.value(kFile), QStringLiteral(R"(["p0","","p2"])"));
    EXPECT_EQ(await(readBiometricStorage(&bio, 0)), QStringLiteral("p0"));
    // An index past the end of the three entries reads as absent.
    EXPECT_EQ(await(readBiometricStorage(&bio, 4)), std::nullopt);
    // The first prompt belongs to the read that precedes the first save.
    EXPECT_EQ(bio.prompts.first(), QStringLiteral("Unlock to access data"));
    EXPECT_EQ(bio.prompts.contains(QStringLiteral("Authenticate to unlock your wallet")), true);

    pelko::platform::MemorySecureStore store;
    CVAppState state;
    await(state.initializePersistedState(&store));
    // One flag for each wallet, in the same order as the password array.
    state.setWalletsBiometricStatus({true, false, true});
    EXPECT_TRUE(await(deleteBiometricStorage(&state, &bio, 1)));
    // Removing position 1 moves p2 from 2 to 1, and the flags go from true, false, true to true,
    // true. Blanking the entry instead would leave p2 at an index its wallet no longer has.
    EXPECT_EQ(bio.entries.value(kFile), QStringLiteral(R"(["p0","p2"])"));
    EXPECT_EQ(state.walletsBiometricStatus(), (QList<bool>{true, true}));

    EXPECT_TRUE(await(deleteAllBiometricStorage(&state, &bio)));
    // Clearing leaves an empty array in place of the entry and does not remove it.
    EXPECT_EQ(bio.entries.value(kFile), QStringLiteral("[]"));
    EXPECT_TRUE(state.walletsBiometricStatus().isEmpty());

    // A damaged file: reads absent, writes refuse (the file stays as it is).
    bio.entries[kFile] = QStringLiteral("{oops");
    EXPECT_EQ(await(readBiometricStorage(&bio, 0)), std::nullopt);
    EXPECT_FALSE(await(writeBiometricStorage(&bio, QStringLiteral("p"), 0)));
    EXPECT_EQ(bio.entries.value(kFile), QStringLiteral("{oops"));
}

TEST(BiometricStorage, UnavailableAnswersFailureWithoutPrompting)
{
    pelko::platform::MemoryBiometricStore bio;
    bio.available = false;
    CVAppState state;
    EXPECT_EQ(await(readBiometricStorage(&bio, 0)), std::nullopt);
    EXPECT_FALSE(await(writeBiometricStorage(&bio, QStringLiteral("p"), 0)));
    EXPECT_FALSE(await(deleteBiometricStorage(&state, &bio, 0)));
    EXPECT_FALSE(await(deleteAllBiometricStorage(&state, &bio)));
    // Availability is checked ahead of any prompt, in reads, writes and deletions alike.
    EXPECT_TRUE(bio.prompts.isEmpty());

    pelko::platform::UnavailableBiometricStore none;
    EXPECT_EQ(await(readBiometricStorage(&none, 0)), std::nullopt);
    EXPECT_FALSE(await(writeBiometricStorage(&none, QStringLiteral("p"), 0)));
    EXPECT_FALSE(await(deleteAllBiometricStorage(&state, &none)));

    // A cancelled prompt is a failure too.
    pelko::platform::MemoryBiometricStore refusing;
    refusing.userAccepts = false;
    refusing.entries[kFile] = QStringLiteral(R"(["p0"])");
    EXPECT_EQ(await(readBiometricStorage(&refusing, 0)), std::nullopt);
    EXPECT_FALSE(await(writeBiometricStorage(&refusing, QStringLiteral("p"), 0)));
}

TEST(BiometricStorage, ACancelledReadIsNeverTakenAsNothingStored)
{
    pelko::platform::MemorySecureStore store;
    CVAppState state;
    await(state.initializePersistedState(&store));
    state.setWalletsBiometricStatus({true, true});
    pelko::platform::MemoryBiometricStore bio;
    const QString both = QStringLiteral(R"(["p0","p1"])");
    bio.entries[kFile] = both;

    // The read's prompt is cancelled and the save's would be accepted: nothing is written over
    // the other wallets' entries, and the deletion does not pass for done.
    bio.cancelReads = 1;
    EXPECT_FALSE(await(writeBiometricStorage(&bio, QStringLiteral("p2"), 2)));
    EXPECT_EQ(bio.entries.value(kFile), both);
    bio.cancelReads = 1;
    EXPECT_FALSE(await(deleteBiometricStorage(&state, &bio, 0)));
    EXPECT_EQ(bio.entries.value(kFile), both);
    // The flags stay as they were, since the stored list did too; dropping one alone would put the
    // two out of step.
    EXPECT_EQ(state.walletsBiometricStatus(), (QList<bool>{true, true}));
    bio.cancelReads = 1;
    EXPECT_EQ(await(readBiometricStorage(&bio, 1)), std::nullopt);
    // The cancellation was used up by the read before, and it leaves no trace: asking again gets
    // the password.
    EXPECT_EQ(await(readBiometricStorage(&bio, 1)), QStringLiteral("p1"));

    // A file that is really absent is empty: nothing to delete, and the first write creates it.
    pelko::platform::MemoryBiometricStore fresh;
    // Deleting from an absent list counts as success and creates no entry, in contrast to the
    // cancelled read above, which reports failure.
    EXPECT_TRUE(await(deleteBiometricStorage(&state, &fresh, 0)));
    EXPECT_FALSE(fresh.entries.contains(kFile));
    EXPECT_TRUE(await(writeBiometricStorage(&fresh, QStringLiteral("p1"), 1)));
    EXPECT_EQ(fresh.entries.value(kFile), QStringLiteral(R"(["","p1"])"));
}

} // namespace
