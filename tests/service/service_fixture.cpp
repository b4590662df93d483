/*
 * Supplies the fixture for the talvod service tests. ChildProcess launches a program with
 * posix_spawn in a given folder, with stdin from /dev/null and stdout plus stderr appended to one
 * file, and reaps it by polling waitpid without blocking. Http sends one libcurl request and
 * gathers the status, body, content type and WWW-Authenticate header. ServiceTest starts the
 * simulated fleet when it is constructed and lets a test write the JSON store files into its
 * temporary folder. StartService then launches talvod on that folder, the helpers read its API,
 * and teardown stops talvod before the fleet.
 */
#include "service_fixture.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "child_environment.h"
#include "eventually.h"
#include "quick_fleet.h"

namespace talvod_test {
namespace {

using korvel::testing::ChildEnvironment;
using korvel::testing::Pointers;

// libcurl write callback: appends the size * count bytes to the std::string given as target and
// returns that same count, because libcurl aborts the transfer when a callback returns anything
// else.
std::size_t Collect(char *data, std::size_t size, std::size_t count, void *target) {
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

// libcurl header callback, called once per header line with the HttpResult as target. The line's
// first 17 characters, lowered, are compared with the header name; a line shorter than that yields
// the whole line from substr and cannot match. For a match the value loses its leading spaces and
// trailing CR and LF, so "WWW-Authenticate: Basic\r\n" stores "Basic"; with several such headers
// the last one wins.
std::size_t CollectHeader(char *data, std::size_t size, std::size_t count, void *target) {
    std::string line(data, size * count);
    const std::string name = "www-authenticate:";
    std::string lower = line.substr(0, name.size());
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == name) {
        std::string value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' ')) value.erase(value.begin());
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        static_cast<HttpResult *>(target)->www_authenticate = value;
    }
    return size * count;
}

} // namespace

// File actions run in the child in the order added: change to folder, stdin from /dev/null, stdout
// opened on output_file for appending (created with mode 0644), then stderr as a copy of that
// stdout, which is why the dup2 must follow the open. Appending lets several runs share one log,
// as two StartService calls share talvod.log.
ChildProcess::ChildProcess(const std::vector<std::string> &argv, const std::string &folder,
                           const std::string &output_file, const std::map<std::string, std::string> &env) {
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = ChildEnvironment(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn does not search PATH, so args[0] has to be a path to the program. The arrays
    // from Pointers are temporaries that last until the end of this statement, which covers the
    // call. On failure pid_ becomes -1, and Ended then reports true while Signal does nothing.
    if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, Pointers(args).data(), Pointers(envs).data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !Ended()) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

void ChildProcess::Signal(int signal) const {
    // The guard matters: kill with a pid of 0 or -1 would signal a whole process group or every
    // process the user may signal.
    if (pid_ > 0) kill(pid_, signal);
}

// reaped_ caches the result because after one successful waitpid the pid can no longer be waited
// for, and status_ would not be filled again.
bool ChildProcess::Ended() {
    if (reaped_ || pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

// Polls Ended every 10 ms until the child ends or limit passes. A timeout returns -1 and leaves
// the child running and unreaped; a normal exit returns its code, for example 1 from exit(1), and
// a death by signal returns -1.
int ChildProcess::Wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

HttpResult Http(const std::string &method, const std::string &url, const std::string &body, const std::string &user,
                const std::string &password) {
    // A function-local static runs curl_global_init once, and C++ makes that initialization
    // thread-safe, which matters when clients call Http from several threads at once.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)started;
    HttpResult result;
    CURL *curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!body.empty()) {
        // POSTFIELDS alone would turn the request into a POST, but CURLOPT_CUSTOMREQUEST above
        // still sets the verb, so a PATCH with a body stays a PATCH; body lives until Http
        // returns, as libcurl needs.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    if (!user.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result);
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        char *type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type != nullptr) result.content_type = type;
    }
    curl_easy_cleanup(curl);
    return result;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ServiceTest::ServiceTest() : fleet_(korvel::testing::QuickFleetOptions(true)) { fleet_.Start(); }

// A service still running gets a graceful SIGTERM stop before the fleet it watches stops; the
// ChildProcess destructor alone would SIGKILL it.
ServiceTest::~ServiceTest() {
    if (service_ && !service_->Ended()) StopService();
    fleet_.Stop();
}

talvo_sim::ReceiverConfig ServiceTest::AddReceiver(int index, const std::string &state, std::uint32_t run_time) {
    talvo_sim::ReceiverConfig receiver = korvel::testing::NumberedReceiver(70, index);
    receiver.state = state;
    receiver.run_time = run_time;
    fleet_.Add(receiver);
    return receiver;
}

void ServiceTest::Manage(const std::vector<talvo_sim::ReceiverConfig> &receivers) {
    // Writes DevsInfo.ini as one line of JSON: the operator name and the MD5 hex of its password,
    // Dev_Num equal to the length of the Devices array, and for each receiver its address, model
    // and MAC.
    JsonPtr store(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddStringToObject(store.get(), "DevOperateUserName", "TALVO");
    cJSON_AddStringToObject(store.get(), "DevOperatePwdMd5", talvo_sim::Md5Hex("WQZNE847").c_str());
    cJSON_AddNumberToObject(store.get(), "Dev_Num", static_cast<double>(receivers.size()));
    cJSON *devices = cJSON_AddArrayToObject(store.get(), "Devices");
    for (const talvo_sim::ReceiverConfig &r : receivers) {
        cJSON *device = cJSON_CreateObject();
        cJSON_AddStringToObject(device, "Wired_IpAddr", r.address.c_str());
        cJSON_AddStringToObject(device, "Device_Type", r.model.c_str());
        cJSON_AddStringToObject(device, "Wired_MacAddr", r.mac.c_str());
        cJSON_AddItemToArray(devices, device);
    }
    char *text = cJSON_PrintUnformatted(store.get());
    folder_.Write("DevsInfo.ini", text);
    cJSON_free(text);
}

// Rewrites the whole file with admin first, so a second call replaces the earlier extra account
// instead of adding one; admin has to stay because the fixture's requests log in as admin by
// default.
void ServiceTest::AddAccount(const std::string &user, const std::string &password, int type) {
    WriteAccounts({{"admin", "pelun", 0}, {user, password, type}});
}

void ServiceTest::WriteAccounts(const std::vector<Account> &accounts) {
    JsonPtr store(cJSON_CreateObject(), cJSON_Delete);
    cJSON_AddNumberToObject(store.get(), "Account_Num", static_cast<double>(accounts.size()));
    cJSON *list = cJSON_AddArrayToObject(store.get(), "Accounts");
    for (const Account &a : accounts) {
        cJSON *account = cJSON_CreateObject();
        cJSON_AddStringToObject(account, "User_Name", a.name.c_str());
        cJSON_AddStringToObject(account, "User_Pwd", talvo_sim::Md5Hex(a.password).c_str());
        cJSON_AddNumberToObject(account, "User_Type", a.type);
        cJSON_AddItemToArray(list, account);
    }
    char *text = cJSON_PrintUnformatted(store.get());
    folder_.Write("AccountInfo.ini", text);
    cJSON_free(text);
}

// Replacing service_ destroys any earlier ChildProcess, killing it if it still runs. The wait ends
// as soon as talvod exits or its device list answers 200 with the admin login; an ASSERT failure
// returns only from this function, so the calling test goes on unless it checks for a fatal
// failure.
void ServiceTest::StartService(const std::vector<std::string> &extra) {
    std::vector<std::string> argv{TALVOD_PROGRAM, "--data", folder_.Path().string(), "--refresh-ms",
                                  std::to_string(kRefreshMs), "--announce-ms", "1000"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    service_ = std::make_unique<ChildProcess>(argv, folder_.Path().string(), folder_.File("talvod.log"), service_env_);
    bool up = korvel::testing::Eventually([&] { return service_->Ended() || Api("GET", "/api/v1/devices").status == 200; });
    ASSERT_TRUE(up && !service_->Ended()) << "talvod did not start:\n" << ServiceLog();
}

// Waits up to 60 s; 0 means a clean exit, and -1 means a timeout or a death by signal.
int ServiceTest::StopService() {
    service_->Signal(SIGTERM);
    return service_->Wait();
}

void ServiceTest::KillService() {
    service_->Signal(SIGKILL);
    service_->Wait();
}

HttpResult ServiceTest::Api(const std::string &method, const std::string &path, const std::string &body,
                            const std::string &user, const std::string &password) const {
    return Http(method, std::string(kApi) + path, body, user, password);
}

JsonPtr ServiceTest::Get(const std::string &path) const {
    HttpResult result = Api("GET", path);
    EXPECT_EQ(result.status, 200) << path << ": " << result.body;
    return ParseJson(result.body);
}

std::vector<JsonPtr> ServiceTest::EventsOf(const std::string &mac, const std::string &kind) const {
    JsonPtr all = Get(mac.empty() ? "/api/v1/events?limit=10000" : "/api/v1/devices/" + mac + "/events?limit=10000");
    std::vector<JsonPtr> found;
    for (const cJSON *event : Items(all.get())) {
        // Each match is deep-copied because all, which owns the parsed events, is freed on return.
        if (Text(event, "kind") == kind) found.emplace_back(cJSON_Duplicate(event, 1), cJSON_Delete);
    }
    return found;
}

bool ServiceTest::WaitReachable(const std::string &mac, bool reachable) const {
    return korvel::testing::Eventually([&] {
        HttpResult result = Api("GET", "/api/v1/devices/" + mac);
        if (result.status != 200) return false;
        // A body that does not parse gives a null device, whose null flag fails cJSON_IsBool, so
        // the poll simply goes on.
        JsonPtr device(cJSON_Parse(result.body.c_str()), cJSON_Delete);
        const cJSON *flag = cJSON_GetObjectItemCaseSensitive(device.get(), "reachable");
        return cJSON_IsBool(flag) && cJSON_IsTrue(flag) == reachable;
    });
}

RunResult ServiceTest::RunProgram(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env) {
    // The static counter gives every run in this process its own files: run-1.out and
    // run-1.out.err, then run-2.out, and so on.
    static int runs = 0;
    std::string out = folder_.File("run-" + std::to_string(++runs) + ".out");
    std::string err = out + ".err";
    // Standard error goes to a file of its own: the child writes both.
    std::vector<std::string> wrapped{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"" + err + "\""};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    ChildProcess child(wrapped, folder_.Path().string(), out, env);
    RunResult result;
    // After 120 s the status is -1, and the child's destructor kills it when the function ends.
    result.status = child.Wait(std::chrono::seconds(120));
    result.out = folder_.Read(std::filesystem::path(out).filename().string());
    result.err = folder_.Read(std::filesystem::path(err).filename().string());
    return result;
}

} // namespace talvod_test
