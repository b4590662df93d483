// Faults injected per receiver and request kind, seen from a plain client.
#include "fleet_fixture.h"

namespace sim_test {
namespace {

using talvo_sim::Fault;
using talvo_sim::FaultType;

// Each test logs in once and reuses the cookie for its requests.
class FaultTest : public FleetTest {
protected:
    void SetUp() override {
        FleetTest::SetUp();
        cookie = LoginCookie(kAddress);
    }
    std::string cookie;
};

TEST_F(FaultTest, StatusFaultsAnswerTheChosenStatus) {
    // Injecting a new fault for the same receiver and kind takes the place of the earlier one, so
    // each pass sees its own status.
    for (int status : {404, 500, 302, 503}) {
        fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Status, status});
        HttpResult answer = Read("dev_status", cookie);
        // The request itself succeeds at the transport level; only the HTTP status carries the
        // fault.
        EXPECT_EQ(answer.code, CURLE_OK);
        EXPECT_EQ(answer.status, status);
        if (status == 302) {
            // A 302 redirects to the receiver's own index page.
            EXPECT_EQ(answer.location, std::string("http://") + kAddress + "/index.html");
        }
    }
    fleet.InjectFault(kMac, "dev_state", Fault{FaultType::Unauthorized});
    EXPECT_EQ(Read("dev_state", cookie).status, 401);
    // A fault keyed on one section leaves other sections alone.
    EXPECT_EQ(Read("net_settings", cookie).status, 200) << "other kinds answer normally";
}

TEST_F(FaultTest, BodyFaultsSpoilTheAnswer) {
    fleet.InjectFault(kMac, "net_settings", Fault{FaultType::BrokenBody});
    HttpResult broken = Read("net_settings", cookie);
    EXPECT_EQ(broken.status, 200);
    EXPECT_FALSE(broken.body.empty());
    EXPECT_FALSE(Parse(broken.body)) << broken.body;

    // The second field gives the minimum body size in bytes.
    fleet.InjectFault(kMac, "net_settings", Fault{FaultType::OversizedBody, 6000});
    HttpResult big = Read("net_settings", cookie);
    EXPECT_GE(big.body.size(), 6000u);
    EXPECT_TRUE(Parse(big.body)) << "still valid JSON, only too long";

    // The dev_state read here passes no cookie; a ForeignMac fault without a MAC puts
    // 02:00:00:00:00:99 in dev_mac.
    fleet.InjectFault(kMac, "dev_state", Fault{FaultType::ForeignMac, 0, "02:11:22:33:44:55"});
    EXPECT_EQ(Member(Parse(Read("dev_state", "").body).get(), "result.dev_mac"), "02:11:22:33:44:55");
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::ForeignMac});
    EXPECT_EQ(Member(Parse(Read("dev_status", cookie).body).get(), "result.dev_mac"), "02:00:00:00:00:99");
}

TEST_F(FaultTest, ErrCodeRefusesAndChangesNothing) {
    // The save is refused with the injected err_code, and the read afterwards shows the setting
    // unchanged.
    fleet.InjectFault(kMac, "multi_mode", Fault{FaultType::ErrCode, -2});
    HttpResult refused =
        Get(kAddress, "/do?action=save&section=multi_mode&multi_display_enable=true", cookie);
    EXPECT_EQ(Member(Parse(refused.body).get(), "err_code"), "-2");
    HttpResult read = Read("multi_mode", cookie);
    EXPECT_EQ(Member(Parse(read.body).get(), "err_code"), "-2") << "the fault stays until cleared";
    EXPECT_EQ(Member(Parse(read.body).get(), "result.multi_display_enable"), "false") << "reads keep their data";
    // ClearFaults removes the receiver's faults, and the next read reports err_code 0.
    fleet.ClearFaults(kMac);
    EXPECT_EQ(Member(Parse(Read("multi_mode", cookie).body).get(), "err_code"), "0");
}

TEST_F(FaultTest, TimesLimitsHowOftenAFaultApplies) {
    // The "read" key matches any read section, and the fourth field 2 limits the fault to two
    // answers, so the third read is normal.
    fleet.InjectFault(kMac, "read", Fault{FaultType::Status, 500, "", 2});
    EXPECT_EQ(Read("video_out", cookie).status, 500);
    EXPECT_EQ(Read("pin_code", cookie).status, 500);
    EXPECT_EQ(Read("video_out", cookie).status, 200);
}

// Matching order is section first, then action, then "*"; the dev_wifi request uses the open
// action and so falls to the star rule.
TEST_F(FaultTest, SectionRuleWinsOverActionAndStar) {
    fleet.InjectFault(kMac, "*", Fault{FaultType::Status, 503});
    fleet.InjectFault(kMac, "read", Fault{FaultType::Status, 500});
    fleet.InjectFault(kMac, "pin_code", Fault{FaultType::Status, 404});
    EXPECT_EQ(Read("pin_code", cookie).status, 404);
    EXPECT_EQ(Read("video_out", cookie).status, 500);
    EXPECT_EQ(Get(kAddress, "/do?action=open&section=dev_wifi", cookie).status, 503);
}

TEST_F(FaultTest, DelayAnswersLaterAndCloseAnswersNothing) {
    // A delay answers in full, only later.
    fleet.InjectFault(kMac, "video_out", Fault{FaultType::Delay, 300});
    HttpResult late = Read("video_out", cookie);
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(Member(Parse(late.body).get(), "err_code"), "0");

    fleet.InjectFault(kMac, "pin_code", Fault{FaultType::Close});
    // Close ends the connection with no response at all, which curl reports as CURLE_GOT_NOTHING.
    EXPECT_EQ(Read("pin_code", cookie).code, CURLE_GOT_NOTHING);
}

TEST_F(FaultTest, StallSendsPartOfTheAnswerAndThenNothing) {
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Stall});
    // The 1000 ms limit lets the stall show as a time-out after the status and part of the body
    // arrived.
    HttpResult stalled = Get(kAddress, "/do?action=read&section=dev_status", cookie, 1000);
    EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(stalled.status, 200);
    EXPECT_FALSE(stalled.body.empty());
    EXPECT_FALSE(Parse(stalled.body));
    fleet.ClearFaults(kMac);
    EXPECT_EQ(Read("dev_status", cookie).status, 200) << "the receiver goes on serving";
}

// The hostile answers, each seen by a plain client on a fresh connection.
TEST_F(FaultTest, HostileAnswersAreSlowLongDeepMisframedOrCutOff) {
    const std::string path = "/do?action=read&section=dev_status";
    const std::string normal = Read("dev_status", cookie).body;

    // Each fault here applies once, so `normal` is served again between cases and at the end.
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Trickle, 100, "", 1});
    HttpResult trickled = Get(kAddress, path, cookie, 750);
    EXPECT_EQ(trickled.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_GE(trickled.body.size(), 3u);
    // One byte every 100 ms over a 750 ms wait gives about 7 bytes, hence the range from 3 to 9.
    EXPECT_LE(trickled.body.size(), 9u) << "about a byte per 100 ms";
    // The trickled bytes are the start of the normal answer, not other data.
    EXPECT_EQ(trickled.body, normal.substr(0, trickled.body.size()));

    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Flood, 3'000'000, "", 1});
    HttpResult flooded = Get(kAddress, path, cookie);
    EXPECT_EQ(flooded.code, CURLE_OK);
    EXPECT_EQ(flooded.body.size(), 3'000'000u);
    // rfind with position 0 only checks the body's start, so this tests that the padded answer
    // begins with that prefix.
    EXPECT_EQ(flooded.body.rfind("{\"err_code\":0,\"result\":{\"padding\":\"xxx", 0), 0u);

    // A Flood size of 0 means no end, so only the 500 ms limit stops the read.
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Flood, 0, "", 1});
    HttpResult endless = Get(kAddress, path, cookie, 500);
    EXPECT_EQ(endless.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_GT(endless.body.size(), 1'000'000u) << "16 KB a millisecond at most, and never ending";

    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::DeepNesting, 3000, "", 1});
    HttpResult deep = Get(kAddress, path, cookie);
    EXPECT_EQ(deep.body, std::string(3000, '[') + std::string(3000, ']'));

    // A length header 5 short cuts the body by 5; 5 too long leaves the client waiting after the
    // real body.
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::WrongLength, -5, "", 1});
    EXPECT_EQ(Get(kAddress, path, cookie).body, normal.substr(0, normal.size() - 5));
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::WrongLength, 5, "", 1});
    HttpResult waiting = Get(kAddress, path, cookie, 500);
    EXPECT_EQ(waiting.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(waiting.body, normal) << "all of it, and then waits for five more bytes";

    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Reset, 0, "", 1});
    HttpResult reset = Get(kAddress, path, cookie);
    EXPECT_TRUE(reset.code == CURLE_RECV_ERROR || reset.code == CURLE_GOT_NOTHING) << reset.code;
    EXPECT_EQ(reset.status, 0);

    // The explicit length keeps the NUL byte that a C-string constructor would stop at.
    const std::string verbatim("{\"err_code\":0,\0\"x", 16);
    fleet.InjectFault(kMac, "dev_status", Fault{FaultType::Verbatim, 0, verbatim, 1});
    HttpResult given = Get(kAddress, path, cookie);
    EXPECT_EQ(given.status, 200);
    EXPECT_EQ(given.body, verbatim) << "any bytes, as they are";

    EXPECT_EQ(Read("dev_status", cookie).body, normal) << "the receiver goes on serving";
}

TEST_F(FaultTest, FaultsAreRecordedRequestsToo) {
    fleet.InjectFault(kMac, "*", Fault{FaultType::Close});
    // Requests are cleared after the fault is set, so only the read below is recorded, even though
    // it gets no answer.
    fleet.ClearRequests(kMac);
    Read("video_out", cookie);
    auto requests = fleet.Requests(kMac);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/do?action=read&section=video_out");
}

} // namespace
} // namespace sim_test
