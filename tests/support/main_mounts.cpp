// Main of the socket-using tests that need a private mount namespace: the
// namespace is entered before any thread starts, which unshare requires.
#include <gtest/gtest.h>

#include "private_mounts.h"
#include "testnet_guard.h"

int main(int argc, char **argv) {
    korvel::testing::RequireTestNetwork(argv[0]);
    korvel::testing::EnterPrivateMounts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
