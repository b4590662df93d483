// The search list holds at most kMostSearchResults receivers: answers forged
// by the ten thousand cannot exhaust memory. Driven through the datagram
// handler directly, as the receive thread calls it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/manager.h"
#include "log_capture.h"
#include "net/discovery.h"
#include "temp_dir.h"

namespace {

using namespace korvel::testing;

std::string SearchAnswer(size_t i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:55:00:%02zx:%02zx:%02zx", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    return std::string("{\"MsgName\":\"SearchDeviceAck\",\"Device_Type\":\"TALVO_JX\",\"Odm_Name\":\"TALVO\",") +
           "\"Product_Id\":\"KARVEN\",\"Wired_IpAddr\":\"127.0.40.1\",\"Wired_MacAddr\":\"" + mac + "\"}";
}

TEST(SearchListBoundTest, AnswersBeyondTheBoundAreDroppedAndLogged) {
    WorkingDirectory cwd;
    korvel::Manager manager;
    const size_t bound = korvel::kMostSearchResults;
    for (size_t i = 0; i < bound; ++i) korvel::HandleMulticastMessage(manager, SearchAnswer(i).c_str());
    ASSERT_EQ(manager.Search().Count(), bound);

    LogCapture log;
    for (size_t i = bound; i < bound + 100; ++i) korvel::HandleMulticastMessage(manager, SearchAnswer(i).c_str());
    EXPECT_EQ(manager.Search().Count(), bound);
    EXPECT_TRUE(log.Contains("search list full (65536 receivers), answer of 02:55:00:01:00:00 dropped.\n"));
    EXPECT_EQ(manager.Search().Find("02:55:00:01:00:00"), nullptr);

    manager.Search().Clear(); // the operator empties it for the next search
    korvel::HandleMulticastMessage(manager, SearchAnswer(bound).c_str());
    EXPECT_NE(manager.Search().Find("02:55:00:01:00:00"), nullptr);
}

} // namespace
