// Host (compere) mode: the senders connected to a receiver, and starting,
// stopping, singling out or sharing the sound of one of them.
#include <korvel.h>

#include <algorithm>

#include "common/address_text.h"
#include "common/command.h"
#include "common/encoding.h"
#include "common/failure.h"
#include "common/targets.h"

namespace talvoctl {
namespace {

// Reads the host list of the receiver named by its wired MAC and prints one row per listed sender,
// converting each text field from code page 936 to UTF-8.
void ShowMembers(const Context &context, const DeviceInfo &device) {
    CompereList list{};
    Check(ZR_QM_GetCompereList(device.Wired_MacAddr, &list), std::string("host list of ") + device.Wired_MacAddr);
    Table table({{"ip", "SENDER"}, {"type", "TYPE"}, {"name", "NAME"}, {"video", "VIDEO"}, {"audio", "AUDIO"},
                 {"media", "MEDIA"}});
    // The library's count is clamped to 0..ZR_QM_COMPERE_MAX, so a negative or oversized num never
    // reads past devs; num -1 shows no row.
    int count = std::clamp(list.num, 0, ZR_QM_COMPERE_MAX);
    for (int i = 0; i < count; ++i) {
        const CompereMember &m = list.devs[i];
        table.Add({FieldToUtf8(m.conn_ip), FieldToUtf8(m.conn_type), FieldToUtf8(m.conn_name),
                   FieldToUtf8(m.play_video), FieldToUtf8(m.play_audio), Value(m.media_num)});
    }
    context.out.Show(table);
    // In JSON mode the empty table is shown alone, without the note.
    if (table.Empty() && !context.out.Json()) context.out.Note("no sender is connected");
}

void RunHostList(Context &context) {
    // Takes exactly one argument, the receiver's MAC.
    std::string mac = context.args.Exactly(0, 1, "host list MAC")[0];
    ShowMembers(context, OnlineDevice(context, mac));
}

// Sets one sender's part: the library's operation numbers 0 to 4.
void SetMember(Context &context, int operation, const std::string &word) {
    // Takes the receiver's MAC and the sender's IP; word only shapes the usage text and the
    // failure message.
    std::vector<std::string> words = context.args.Exactly(0, 2, "host " + word + " MAC IP");
    // The address is checked before the device is looked up: with its terminating NUL it must fit
    // in conn_ip, and it must parse as dotted IPv4.
    if (words[1].size() >= sizeof(CompereMember::conn_ip) || !IsDottedIPv4(words[1])) {
        throw ParameterFailure("\"" + words[1] + "\" is no dotted IPv4 address");
    }
    DeviceInfo device = OnlineDevice(context, words[0]);
    // Every field but conn_ip stays zeroed, so the sender's address is the only thing sent with
    // the operation.
    CompereMember member{};
    ArgumentToField(member.conn_ip, words[1], "the sender's address");
    Check(ZR_QM_SetCompereMember(device.Wired_MacAddr, operation, &member), "host " + word + " " + words[1]);
    // Reads the list again so the output shows the receiver's state after the change.
    ShowMembers(context, device);
}

// Each wrapper passes one operation number; this pairing of number and word is all that ties a
// subcommand to the library's operation.
void RunHostStart(Context &context) { SetMember(context, 0, "start"); }
void RunHostStop(Context &context) { SetMember(context, 1, "stop"); }
void RunHostSingle(Context &context) { SetMember(context, 2, "single"); }
void RunHostSound(Context &context) { SetMember(context, 3, "sound"); }
void RunHostMute(Context &context) { SetMember(context, 4, "mute"); }

} // namespace

std::vector<Command> HostCommands() {
    return {
        {"host list", "MAC", "the senders connected to a receiver in host mode", {}, Right::Administrator,
         RunHostList},
        {"host start", "MAC IP", "show the sender's picture", {}, Right::Administrator, RunHostStart},
        {"host stop", "MAC IP", "stop showing the sender's picture", {}, Right::Administrator, RunHostStop},
        {"host single", "MAC IP", "show the sender alone, on the whole screen", {}, Right::Administrator,
         RunHostSingle},
        {"host sound", "MAC IP", "play the sender's sound", {}, Right::Administrator, RunHostSound},
        {"host mute", "MAC IP", "stop playing the sender's sound", {}, Right::Administrator, RunHostMute},
    };
}

} // namespace talvoctl
