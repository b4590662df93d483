// How the fleet answers each request: the receiver's presence first, then
// an injected fault, then the receiver's own answer.
#include <algorithm>

#include "announcement.h"
#include "fleet_impl.h"
#include "json_text.h"

namespace talvo_sim {

namespace {

// The MAC used for ForeignMac faults that carry no text of their own.
constexpr const char *kDefaultForeignMac = "02:00:00:00:00:99";

std::string ForeignMac(const Fault &fault) { return fault.text.empty() ? kDefaultForeignMac : fault.text; }

// A text that starts like the answer but is no JSON.
std::string Broken(const std::string &body) {
    // Bodies of 8 bytes or more are cut to their first half, so 20 bytes become the first 10;
    // shorter bodies become the opening of an err_code object.
    std::string start = body.size() >= 8 ? body.substr(0, body.size() / 2) : std::string("{\"err_code\":");
    return start;
}

std::string WithErrCode(const std::string &body, int err_code) {
    // If the body is not a JSON object, a fresh err_code answer takes its place; otherwise only
    // the existing err_code member is replaced and the other members stay.
    JsonPtr answer(cJSON_Parse(body.c_str()));
    if (!cJSON_IsObject(answer.get())) return ErrCodeAnswer(err_code);
    cJSON_ReplaceItemInObjectCaseSensitive(answer.get(), "err_code", cJSON_CreateNumber(err_code));
    return JsonText(answer.get());
}

// Valid JSON of at least `size` bytes: the answer with a long last member.
std::string Oversized(const std::string &body, int size) {
    // A size of zero or less asks for 5000 bytes.
    std::size_t wanted = size > 0 ? static_cast<std::size_t>(size) : 5000;
    JsonPtr answer(cJSON_Parse(body.c_str()));
    if (!cJSON_IsObject(answer.get())) answer.reset(cJSON_CreateObject());
    std::size_t current = JsonText(answer.get()).size();
    // 13 bytes are set aside for the added member's name, quotes and separators, so 5000 wanted
    // with a 200-byte answer gives 4787 bytes of padding; an answer already that long gets one
    // byte of padding.
    std::size_t padding = wanted > current + 13 ? wanted - current - 13 : 1;
    cJSON_AddStringToObject(answer.get(), "padding", std::string(padding, 'x').c_str());
    return JsonText(answer.get());
}

// Keys run from the request's section, if any, to its action, to the catch-all '*', so a fault can
// target one section, one action or every request.
std::vector<std::string> FaultKeys(const RequestRecord &request) {
    std::vector<std::string> keys;
    if (request.has_section && !request.section.empty()) keys.push_back(request.section);
    if (!request.action.empty()) keys.push_back(request.action);
    keys.push_back("*");
    return keys;
}

// Answers a hostile receiver gives: too slow, too long, too deep, wrongly
// framed or cut off.
void SpoilHostilely(HttpDecision &decision, const Fault &fault) {
    using Action = HttpDecision::Action;
    switch (fault.type) {
    case FaultType::Trickle:
        decision.action = Action::Trickle;
        // Without a positive value, the trickle delay is 1000 ms.
        decision.delay = std::chrono::milliseconds(fault.value > 0 ? fault.value : 1000);
        break;
    case FaultType::Flood:
        decision.action = Action::Flood;
        decision.status = 200;
        // A missing or negative value becomes 0.
        decision.flood_bytes = fault.value > 0 ? static_cast<std::uint64_t>(fault.value) : 0;
        break;
    case FaultType::DeepNesting: {
        // The default depth of 20000 gives a 40000-byte body of nested empty arrays.
        std::size_t depth = fault.value > 0 ? static_cast<std::size_t>(fault.value) : 20000;
        decision.status = 200;
        decision.body = std::string(depth, '[') + std::string(depth, ']');
        break;
    }
    case FaultType::WrongLength:
        decision.length_error = fault.value;
        break;
    // Reached only for Reset, since OnHttp sends just these five types here.
    default:
        decision.action = Action::Reset;
        break;
    }
    // Keeps a body for spoiled decisions whose answer had none.
    if (decision.body.empty()) decision.body = ErrCodeAnswer(0);
}

HttpDecision FromAnswer(const HttpAnswer &answer) {
    HttpDecision decision;
    decision.status = answer.status;
    decision.body = answer.body;
    decision.effect = answer.effect;
    return decision;
}

} // namespace

// Every request is logged before anything else, so requests to offline or unresponsive receivers
// still show in the log; those requests are not counted as answered.
HttpDecision Fleet::Impl::OnHttp(const std::string &mac, RequestRecord record, bool upload_well_formed) {
    std::lock_guard<std::mutex> lock(mutex);
    Receiver &r = Find(mac).receiver;
    r.Record(record, options.request_log_limit);
    HttpDecision decision;
    if (r.presence != Presence::Online) {
        // An unresponsive receiver holds the request open, and any other presence that is not
        // online closes the connection.
        decision.action = r.presence == Presence::Unresponsive ? HttpDecision::Action::Hold
                                                                : HttpDecision::Action::Close;
        return decision;
    }
    AnswerContext context{Clock::now(), random(), r.config.mac, options.install_time, upload_well_formed};
    Fault fault;
    // At most one fault is taken per request; without one, the receiver answers normally and may
    // change its state.
    if (!r.faults.Take(FaultKeys(record), fault)) {
        ++answered;
        return FromAnswer(AnswerRequest(r, record, context));
    }
    switch (fault.type) {
    case FaultType::Unauthorized:
        decision.status = 401;
        break;
    case FaultType::Close:
        decision.action = HttpDecision::Action::Close;
        break;
    case FaultType::Status:
        decision.status = fault.value;
        if (fault.value >= 300 && fault.value < 400) decision.location = "http://" + r.config.address + "/index.html";
        break;
    case FaultType::ErrCode: {
        // The answer is computed on a copy so its state changes are discarded, and its effect is
        // cleared for the same reason.
        Receiver scratch = r; // a refused request changes nothing
        decision = FromAnswer(AnswerRequest(scratch, record, context));
        decision.body = WithErrCode(decision.body, fault.value);
        decision.effect = Effect::None;
        break;
    }
    case FaultType::Silence:
        decision.action = HttpDecision::Action::Hold;
        break;
    case FaultType::Verbatim:
        decision.body = fault.text;
        break;
    case FaultType::ForeignMac:
        // Only the MAC written into the answer changes; the real receiver still handles the
        // request and keeps its effect.
        context.answer_mac = ForeignMac(fault);
        decision = FromAnswer(AnswerRequest(r, record, context));
        break;
    case FaultType::Trickle:
    case FaultType::Flood:
    case FaultType::DeepNesting:
    case FaultType::WrongLength:
    case FaultType::Reset:
        decision = FromAnswer(AnswerRequest(r, record, context));
        SpoilHostilely(decision, fault);
        break;
    // Reached for Delay, Stall, BrokenBody and OversizedBody, and for any other type, which leaves
    // the normal answer as it is.
    default: // the receiver does what is asked; the fault spoils the answer
        decision = FromAnswer(AnswerRequest(r, record, context));
        if (fault.type == FaultType::Delay) decision.delay = std::chrono::milliseconds(fault.value);
        if (fault.type == FaultType::Stall) decision.action = HttpDecision::Action::Stall;
        if (fault.type == FaultType::BrokenBody) decision.body = Broken(decision.body);
        if (fault.type == FaultType::OversizedBody) decision.body = Oversized(decision.body, fault.value);
        if (decision.body.empty()) decision.body = ErrCodeAnswer(0);
        break;
    }
    // Faulty answers are counted too, including Close and Hold.
    ++answered;
    return decision;
}

namespace {

// The MAC is checked first, so a wrong MAC is reported even when the credentials are also wrong.
// The user name must match exactly, while the MAC and the password digest are compared with
// SameText.
std::string RebootResult(const Receiver &r, const cJSON *command) {
    if (!SameText(StringMember(command, "Wired_MacAddr"), r.config.mac)) return "MacNotMatch";
    if (StringMember(command, "UserName") != r.config.user ||
        !SameText(StringMember(command, "PasswordMd5"), r.config.password_md5)) {
        return "UserNameOrPasswordNotMatch";
    }
    return "Success";
}

std::string RebootAnswer(const Receiver &r, const std::string &message_name, const std::string &result) {
    JsonPtr answer(cJSON_CreateObject());
    cJSON_AddStringToObject(answer.get(), "MsgName", message_name.c_str());
    cJSON_AddStringToObject(answer.get(), "Wired_MacAddr", r.config.mac.c_str());
    cJSON_AddStringToObject(answer.get(), "Device_Type", r.config.model.c_str());
    cJSON_AddStringToObject(answer.get(), "Result", result.c_str());
    cJSON_AddStringToObject(answer.get(), "ProductId", "KARVEN");
    cJSON_AddStringToObject(answer.get(), "Odm_Name", "TALVO");
    return JsonText(answer.get());
}

std::string FrameOfLength(int length) {
    // The announced length is clamped to 0..1048576 and at most 8192 bytes follow, so a value of
    // 100000 announces 100000 but sends 8192.
    std::uint32_t announced = static_cast<std::uint32_t>(std::clamp(length, 0, 1 << 20));
    return FrameHeader(announced) + std::string(std::min<std::uint32_t>(announced, 8192), 'x');
}

} // namespace

// Logs the raw payload as a TCP record. Offline receivers stay silent, and any payload that is not
// a DeviceReboot object closes the connection.
TcpDecision Fleet::Impl::OnTcp(const std::string &mac, const std::string &payload) {
    std::lock_guard<std::mutex> lock(mutex);
    Receiver &r = Find(mac).receiver;
    RequestRecord record;
    record.protocol = "tcp";
    record.method = "TCP";
    record.payload = payload;
    r.Record(record, options.request_log_limit);
    TcpDecision decision;
    if (r.presence != Presence::Online) {
        decision.action = TcpDecision::Action::Silence;
        return decision;
    }
    JsonPtr command(cJSON_Parse(payload.c_str()));
    if (!cJSON_IsObject(command.get()) || StringMember(command.get(), "MsgName") != "DeviceReboot") {
        decision.action = TcpDecision::Action::Close; // not a command this receiver knows
        return decision;
    }
    std::string result = RebootResult(r, command.get());
    std::string message_name = "DeviceRebootAck";
    Fault fault;
    // Faults for the command port are looked up only under the key DeviceReboot.
    bool faulty = r.faults.Take({"DeviceReboot"}, fault);
    if (faulty) {
        switch (fault.type) {
        // These early returns leave answered unchanged and never set the reboot effect.
        case FaultType::Silence: decision.action = TcpDecision::Action::Silence; return decision;
        case FaultType::Verbatim:
            decision.frame = fault.text;
            if (decision.frame.empty()) decision.action = TcpDecision::Action::Close; // nothing to write
            return decision;
        case FaultType::Close: decision.action = TcpDecision::Action::Close; return decision;
        case FaultType::FrameLength: decision.frame = FrameOfLength(fault.value); return decision;
        case FaultType::BrokenBody: decision.frame = Frame(Broken(RebootAnswer(r, message_name, result))); return decision;
        case FaultType::ForeignMsgName: message_name = fault.text.empty() ? "DeviceReboot" : fault.text; break;
        case FaultType::ResultText: result = fault.text; break;
        case FaultType::Delay: decision.delay = std::chrono::milliseconds(fault.value); break;
        default: break;
        }
    }
    decision.frame = Frame(RebootAnswer(r, message_name, result));
    // Only an unfaulted Success or a delayed Success reboots, so a ResultText of Success or a
    // ForeignMsgName acknowledgement does not reboot.
    bool reboots = result == "Success" && (!faulty || fault.type == FaultType::Delay);
    if (reboots) decision.effect = Effect::Reboot;
    ++answered;
    return decision;
}

// Every datagram is logged and the log is trimmed to the request log limit before the datagram is
// checked as a discovery request.
void Fleet::Impl::OnDatagram(const std::string &text, const std::string &sender) {
    std::vector<std::pair<std::string, std::chrono::milliseconds>> answers;
    {
        std::lock_guard<std::mutex> lock(mutex);
        datagrams.push_back(DatagramRecord{text, sender});
        while (datagrams.size() > options.request_log_limit) datagrams.pop_front();
        std::string request;
        if (!IsDiscoveryRequest(text, request)) return;
        auto now = Clock::now();
        // Each online receiver answers the same request, so one datagram yields up to one answer
        // per receiver.
        for (auto &[key, node] : nodes) {
            Receiver &r = node->receiver;
            if (r.presence != Presence::Online) continue;
            Fault fault;
            std::string mac = r.config.mac;
            std::string answer_name = request + "Ack";
            std::chrono::milliseconds delay{0};
            // A single fault is taken per receiver. Silence drops its answer, and the other
            // handled types change the MAC, the delay or the body.
            if (r.faults.Take({request}, fault)) {
                if (fault.type == FaultType::Silence) continue;
                if (fault.type == FaultType::ForeignMac) mac = ForeignMac(fault);
                if (fault.type == FaultType::Delay) delay = std::chrono::milliseconds(fault.value);
                if (fault.type == FaultType::BrokenBody) {
                    answers.emplace_back(Broken(Announcement(r, answer_name, mac, now)), delay);
                    continue;
                }
            }
            answers.emplace_back(Announcement(r, answer_name, mac, now), delay);
        }
        // Answers are counted when queued, before any delayed answer is sent.
        answered += answers.size();
    }
    // Sending happens after the lock is released, and delayed answers go through a timer that owns
    // a copy of the text.
    for (auto &answer : answers) {
        if (answer.second.count() > 0) {
            loop.After(answer.second, [this, text = answer.first] { discovery->Send(text); });
        } else {
            discovery->Send(answer.first);
        }
    }
}

} // namespace talvo_sim
