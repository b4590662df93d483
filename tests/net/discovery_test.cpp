// Discovery against the simulated fleet: searches fill the search list,
// announcements refresh managed devices, and every received datagram passes
// the header checks first.
#include <gmock/gmock.h>

#include <filesystem>

#include "discovery_fixture.h"
#include "net/discovery_messages.h"

namespace discovery_test {
namespace {

using ::testing::UnorderedElementsAre;

// This is the exact text each search sends. The test counts datagrams equal to it, and a datagram
// carrying it back to the library must never be listed.
constexpr char kSearchRequest[] =
    "{\"MsgName\":\"SearchDevice\",\"Device_Type\":\"DeviceManagerSoftware\",\"Odm_Name\":\"TALVO\",\"Product_Id\":"
    "\"KARVEN\"}";

// A linear search by MAC text. The returned pointer points into list and is valid only while list
// lives unchanged.
const DeviceInfo *FindIn(const std::vector<DeviceInfo> &list, const std::string &mac) {
    for (const DeviceInfo &info : list)
        if (mac == info.Wired_MacAddr) return &info;
    return nullptr;
}

// The current search list is taken through ZR_QM_GetSearchDeviceList, and the count and array it
// fills are handed to TakeList.
std::vector<DeviceInfo> SearchList() {
    DeviceInfo *devices = nullptr;
    int count = ZR_QM_GetSearchDeviceList(&devices);
    return TakeList(count, devices);
}

// There are four receivers: two answer, one is offline and one is already managed. With two
// searches, the three online receivers answer twice, six acks in all. Yet each answering MAC is
// listed once and the managed one never.
TEST_F(DiscoveryTest, SearchListsEveryAnsweringReceiverOnceAndNoManagedOne) {
    auto jx = AddReceiver(1, "TALVO_JX");
    auto sx = AddReceiver(2, "TALVO_SX");
    fleet.TakeOffline(AddReceiver(3).mac);
    auto managed = AddReceiver(4);
    Manage({Record(managed.mac, "TALVO_JX", managed.address)});
    ZR_QM_ClearSearchDeviceList();

    ASSERT_EQ(ZR_QM_SearchDevice(), 0);
    ASSERT_EQ(ZR_QM_SearchDevice(), 0);
    WaitUntilFleetSaw({"\"SearchDeviceAck\""}, 6); // three receivers answered twice
    Drain();

    // UnorderedElementsAre checks the size as well as the content, so a duplicate from the second
    // search or the managed receiver would fail it.
    EXPECT_THAT(FoundMacs(), UnorderedElementsAre(jx.mac, sx.mac));
    std::vector<DeviceInfo> list = SearchList();
    const DeviceInfo *found = FindIn(list, jx.mac);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->Wifi_SSID, "TALVO-0001");
    EXPECT_EQ(std::string(found->Wired_IpAddr), jx.address);
    EXPECT_STREQ(found->Device_Type, "TALVO_JX");
    EXPECT_STREQ(found->Device_Ver, "TALVO_JX-V2.1.0");
    EXPECT_EQ(std::string(found->Device_Group), kDefaultGroup);
    EXPECT_STREQ(FindIn(list, sx.mac)->Device_Type, "TALVO_SX");

    int requests = 0;
    // This counts the fleet's logged datagrams whose text equals kSearchRequest byte for byte.
    for (const auto &datagram : fleet.Datagrams()) requests += datagram.text == kSearchRequest;
    EXPECT_EQ(requests, 2) << "both searches go out exactly as the receivers expect them";
    // The update request differs from the search request only in its MsgName.
    EXPECT_EQ(korvel::DiscoveryRequestText("UpdateDeviceInfo"),
              "{\"MsgName\":\"UpdateDeviceInfo\",\"Device_Type\":\"DeviceManagerSoftware\",\"Odm_Name\":\"TALVO\","
              "\"Product_Id\":\"KARVEN\"}");
}

TEST_F(DiscoveryTest, OnlyMessagesOfKnownModelsOfThisMakerAndProductAreDispatched) {
    const std::string no_name = "JsonString2Obj failed, not json string or json string has no MsgName content!";
    const std::string bad_address = "announcement with an address that is no unicast ipv4 address dropped";
    const std::string bad_mac = "announcement with a malformed mac address dropped";
    struct Case {
        const char *what;
        std::string mac;
        std::string text;
        bool listed;
        std::string log; // a fragment of the line logged, or none
    };
    // ack builds a SearchDeviceAck for MacOf(i). Each entry in changes replaces a member of the
    // default announcement, or removes it when given kOmit, as the "no maker" case shows.
    auto ack = [](int i, const Members &changes = {}) { return Announcement("SearchDeviceAck", MacOf(i), changes); };
    // An answer of exactly `size` bytes, its version padded.
    auto sized = [&](int i, size_t size) {
        // bare is the size with a one-character version. Padding the version with size minus bare
        // extra x's makes the text exactly size bytes. For example, if bare were 300, size 1023
        // adds 723 x's.
        size_t bare = ack(i, {{"Device_Ver", "V"}}).size();
        return ack(i, {{"Device_Ver", "V" + std::string(size - bare, 'x')}});
    };
    // The message name matches in any case, but maker, product and model must match exactly. An
    // answer may lack an address. A present address must be dotted unicast IPv4, without leading
    // zeros, that fits its field. A MAC must be six colon-separated pairs of hex digits, capitals
    // allowed.
    const std::vector<Case> cases = {
        {"name in lower case", MacOf(101), Announcement("searchdeviceack", MacOf(101)), true, ""},
        {"name in capitals", MacOf(102), Announcement("SEARCHDEVICEACK", MacOf(102)), true, ""},
        {"maker in lower case", MacOf(103), ack(103, {{"Odm_Name", "talvo"}}), false, ""},
        {"product in lower case", MacOf(104), ack(104, {{"Product_Id", "karven"}}), false, ""},
        {"no maker", MacOf(105), ack(105, {{"Odm_Name", kOmit}}), false, ""},
        {"no product", MacOf(106), ack(106, {{"Product_Id", kOmit}}), false, ""},
        {"model in lower case", MacOf(107), ack(107, {{"Device_Type", "talvo_jx"}}), false, ""},
        {"unknown model", MacOf(108), ack(108, {{"Device_Type", "TALVO_ZX"}}), false, ""},
        {"answer typed as a manager", MacOf(109), ack(109, {{"Device_Type", "DeviceManagerSoftware"}}), false, ""},
        {"another manager's search", MacOf(110), Announcement("SearchDevice", MacOf(110)), false, ""},
        {"an update request", MacOf(111), Announcement("UpdateDeviceInfo", MacOf(111)), false, ""},
        {"this library's own search", "", kSearchRequest, false, ""},
        {"unknown message name", MacOf(112), Announcement("SearchDeviceAnswer", MacOf(112)), false,
         "]unkown json cmd!"},
        {"no message name", MacOf(113), ack(113, {{"MsgName", kOmit}}), false, no_name},
        {"not JSON", MacOf(114), "SearchDeviceAck " + MacOf(114), false, no_name},
        {"no MAC address", "", ack(115, {{"Wired_MacAddr", kOmit}}), false, "announcement without mac address dropped."},
        {"address that is a host name", MacOf(119), ack(119, {{"Wired_IpAddr", "evil.example"}}), false, bad_address},
        {"address with a user part", MacOf(120), ack(120, {{"Wired_IpAddr", "u@127.0.0.9"}}), false, bad_address},
        {"address out of range", MacOf(121), ack(121, {{"Wired_IpAddr", "127.0.0.256"}}), false, bad_address},
        {"address with a port", MacOf(122), ack(122, {{"Wired_IpAddr", "127.0.0.9:81"}}), false, bad_address},
        {"no address", MacOf(123), ack(123, {{"Wired_IpAddr", kOmit}}), true, ""},
        {"unspecified address", MacOf(124), ack(124, {{"Wired_IpAddr", "0.0.0.0"}}), false, bad_address},
        {"broadcast address", MacOf(125), ack(125, {{"Wired_IpAddr", "255.255.255.255"}}), false, bad_address},
        {"multicast address", MacOf(126), ack(126, {{"Wired_IpAddr", "224.0.1.2"}}), false, bad_address},
        {"address with leading zeros", MacOf(127), ack(127, {{"Wired_IpAddr", "127.000.000.001"}}), false,
         bad_address},
        {"address longer than its field", MacOf(128), ack(128, {{"Wired_IpAddr", "192.168.100.1001"}}), false,
         bad_address},
        {"MAC in capitals", "02:54:56:00:AB:CD", ack(0, {{"Wired_MacAddr", "02:54:56:00:AB:CD"}}), true, ""},
        {"MAC of letters that are no digits", "ZZ:ZZ:ZZ:ZZ:ZZ:ZZ", ack(0, {{"Wired_MacAddr", "ZZ:ZZ:ZZ:ZZ:ZZ:ZZ"}}),
         false, bad_mac},
        {"MAC that is a path", "../../etc/passwd", ack(0, {{"Wired_MacAddr", "../../etc/passwd"}}), false, bad_mac},
        {"MAC of format directives", "%s%n%x%n", ack(0, {{"Wired_MacAddr", "%s%n%x%n"}}), false, bad_mac},
        {"MAC of blanks", std::string(17, ' '), ack(0, {{"Wired_MacAddr", std::string(17, ' ')}}), false, bad_mac},
        {"MAC with dashes", "02-54-56-00-00-81", ack(0, {{"Wired_MacAddr", "02-54-56-00-00-81"}}), false, bad_mac},
        {"MAC with a short group", "02:54:56:00:00:8", ack(0, {{"Wired_MacAddr", "02:54:56:00:00:8"}}), false,
         bad_mac},
        {"MAC longer than its field", MacOf(130), ack(0, {{"Wired_MacAddr", MacOf(130) + "0"}}), false, bad_mac},
        {"1023 bytes", MacOf(116), sized(116, 1023), true, ""},
        {"1024 bytes, cut", MacOf(117), sized(117, 1024), false, no_name},
        {"64 KB", MacOf(118), sized(118, 65000), false, no_name},
    };
    for (const Case &c : cases) {
        LogCapture log;
        sender.Send(c.text);
        // Drain makes sure the receive thread has handled the datagram before the checks. Texts of
        // 1024 bytes or more are cut, so their JSON fails to parse and logs the no-name line. A
        // 1023-byte text still parses.
        Drain();
        EXPECT_EQ(Contains(FoundMacs(), c.mac), c.listed) << c.what;
        if (c.log.empty()) {
            // Cases expecting no log must produce none of the three drop messages. This tells a
            // quietly ignored datagram apart from a rejected one.
            EXPECT_FALSE(log.Contains("JsonString2Obj") || log.Contains("unkown") || log.Contains("dropped")) << c.what;
        } else {
            EXPECT_TRUE(log.Contains(c.log)) << c.what;
        }
    }
    // The padded version of the 1023-byte answer is stored cut to V followed by thirty x's.
    EXPECT_STREQ(FindIn(SearchList(), MacOf(116))->Device_Ver, ("V" + std::string(30, 'x')).c_str())
        << "a text longer than its field is cut";
}

// Only managed devices take announced values. Each change rewrites DevsInfo.ini. An announcement
// that changes nothing writes nothing, which the test checks by deleting the store and seeing that
// it stays absent.
TEST_F(DiscoveryTest, AnnouncementsRefreshManagedDevicesOnlyAndSaveWhatChanged) {
    auto managed = AddReceiver(1);
    auto other = AddReceiver(2);
    Manage({Record(managed.mac, "TALVO_JX", "127.0.99.1")});
    ZR_QM_ClearSearchDeviceList();

    fleet.Announce(managed.mac); // "DeviceOnline"
    // The receive thread handles the announcement on its own schedule, so the check polls instead
    // of reading at once.
    ASSERT_TRUE(Eventually([&] { return std::string(ManagedInfo(managed.mac).Device_Ver) == "TALVO_JX-V2.1.0"; }));
    DeviceInfo info = ManagedInfo(managed.mac);
    EXPECT_EQ(std::string(info.Wired_IpAddr), managed.address);
    EXPECT_STREQ(info.Wifi_SSID, "TALVO-0001");
    EXPECT_EQ(std::string(info.Device_Group), kDefaultGroup) << "an announcement carries no group";
    EXPECT_TRUE(Eventually([&] { return cwd_.Read("DevsInfo.ini").find("TALVO_JX-V2.1.0") != std::string::npos; }));

    fleet.Announce(other.mac);
    WaitUntilFleetSaw({"\"DeviceOnline\"", other.mac}, 1);
    Drain();
    EXPECT_TRUE(FoundMacs().empty()) << "an unmanaged receiver's announcement enters no list";
    EXPECT_EQ(ManagedMacs(), std::vector<std::string>{managed.mac});

    fleet.SetVersion(managed.mac, "TALVO_JX-V2.2.0");
    // The request goes out to the fleet, and the new version arrives only with the ack, so the
    // next checks poll.
    ASSERT_EQ(ZR_QM_UpdateDeviceInfo(), 0); // answered with "UpdateDeviceInfoAck"
    ASSERT_TRUE(Eventually([&] { return std::string(ManagedInfo(managed.mac).Device_Ver) == "TALVO_JX-V2.2.0"; }));
    ASSERT_TRUE(Eventually([&] { return cwd_.Read("DevsInfo.ini").find("TALVO_JX-V2.2.0") != std::string::npos; }));

    // The same values once more: nothing changes, nothing is written.
    std::filesystem::remove(cwd_.File("DevsInfo.ini"));
    // The SSID is empty and the address and version equal what is held. An empty SSID never clears
    // a stored one, so neither the DeviceOnline nor the lower-case ack changes anything.
    const Members same = {{"Wifi_SSID", ""}, {"Wired_IpAddr", managed.address}, {"Device_Ver", "TALVO_JX-V2.2.0"}};
    sender.Send(Announcement("DeviceOnline", managed.mac, same));
    sender.Send(Announcement("updatedeviceinfoack", managed.mac, same));
    Drain();
    // The store was deleted above, so its absence shows that no save happened.
    EXPECT_FALSE(std::filesystem::exists(cwd_.File("DevsInfo.ini")));
    EXPECT_STREQ(ManagedInfo(managed.mac).Wifi_SSID, "TALVO-0001") << "an empty name never clears one";
}

TEST_F(DiscoveryTest, AnnouncedAddressIsHandedOverBetweenManagedDevices) {
    auto first = AddReceiver(1);
    auto second = AddReceiver(2);
    // The second device's record still holds the address the first one has now.
    Manage({Record(first.mac, "TALVO_JX", "127.0.99.1"), Record(second.mac, "TALVO_JX", first.address)});

    fleet.Announce(first.mac);
    ASSERT_TRUE(Eventually([&] {
        return std::string(ManagedInfo(first.mac).Wired_IpAddr) == first.address &&
               std::string(ManagedInfo(second.mac).Wired_IpAddr) == "0.0.0.0";
    }));
    // The second device then announces its own address, and the first keeps the one it took.
    fleet.Announce(second.mac);
    ASSERT_TRUE(Eventually([&] { return std::string(ManagedInfo(second.mac).Wired_IpAddr) == second.address; }));
    EXPECT_EQ(std::string(ManagedInfo(first.mac).Wired_IpAddr), first.address);
    ASSERT_TRUE(Eventually([&] { return cwd_.Read("DevsInfo.ini").find(second.address) != std::string::npos; }));

    // An address that is no dotted IPv4 text never reaches a managed device.
    sender.Send(Announcement("DeviceOnline", first.mac, {{"Wired_IpAddr", "evil.example"}}));
    // Drain ensures the forged announcement was handled before the address is checked.
    Drain();
    EXPECT_EQ(std::string(ManagedInfo(first.mac).Wired_IpAddr), first.address);

    // Announcing the address a device holds already is no change.
    std::filesystem::remove(cwd_.File("DevsInfo.ini"));
    fleet.Announce(first.mac);
    // The test waits for the second logged DeviceOnline of first and then drains. This way the
    // announcement has surely been handled when the store's absence is checked.
    WaitUntilFleetSaw({"\"DeviceOnline\"", first.mac}, 2);
    Drain();
    EXPECT_FALSE(std::filesystem::exists(cwd_.File("DevsInfo.ini")));
}

} // namespace
} // namespace discovery_test
