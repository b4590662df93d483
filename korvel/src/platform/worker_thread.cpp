/*
 * Runs a function on its own thread with a kWorkerStackBytes stack, through pthreads or
 * _beginthreadex on Windows. The thread receives the address of the heap-held State, which holds
 * the body, the finished flag and the native handle, so moving a WorkerThread moves only the
 * pointer. Join waits for the thread and frees State; the destructor and move assignment both call
 * it.
 */
#include "platform/worker_thread.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace korvel::platform {

struct WorkerThread::State {
    std::function<void()> body;
    std::atomic<bool> finished{false};
#if defined(_WIN32)
    HANDLE thread = nullptr;
#else
    pthread_t thread{};
#endif
};

namespace {

// Because this is noexcept, an exception leaving the body ends the program.
void RunBody(WorkerThread::State &state) noexcept {
    state.body();
    state.body = nullptr; // what the body captured is released on its own thread
    // Release pairs with the acquire in Finished, so a caller that sees true also sees the body's
    // writes.
    state.finished.store(true, std::memory_order_release);
}

#if defined(_WIN32)

unsigned __stdcall RunThread(void *argument) noexcept {
    RunBody(*static_cast<WorkerThread::State *>(argument));
    return 0;
}

// The stack size is a reservation, not memory committed up front. 0 or an
// error number.
int StartThread(WorkerThread::State &state) {
    uintptr_t thread = _beginthreadex(nullptr, kWorkerStackBytes, RunThread, &state,
                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // Returns errno from _beginthreadex, or EAGAIN when it left none.
    if (thread == 0) return errno != 0 ? errno : EAGAIN;
    state.thread = reinterpret_cast<HANDLE>(thread);
    return 0;
}

void JoinThread(WorkerThread::State &state) {
    WaitForSingleObject(state.thread, INFINITE);
    CloseHandle(state.thread);
}

#else

void *RunThread(void *argument) noexcept {
    RunBody(*static_cast<WorkerThread::State *>(argument));
    return nullptr;
}

// 0 or an error number.
int StartThread(WorkerThread::State &state) {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
        error = pthread_create(&state.thread, &attributes, RunThread, &state);
        pthread_attr_destroy(&attributes);
    }
    return error;
}

void JoinThread(WorkerThread::State &state) { pthread_join(state.thread, nullptr); }

#endif

} // namespace

WorkerThread::WorkerThread() noexcept = default;

// State is created before the thread starts, so its address is fixed for the body.
WorkerThread::WorkerThread(std::function<void()> body) : state_(std::make_unique<State>()) {
    state_->body = std::move(body);
    int error = StartThread(*state_);
    if (error != 0) {
        // No thread runs, so State is freed here, since the destructor does not run for a throwing
        // constructor.
        state_.reset();
        throw std::system_error(error, std::generic_category(), "worker thread");
    }
}

WorkerThread::WorkerThread(WorkerThread &&other) noexcept = default;

// Waits for the thread this object held before taking the other's; self-assignment does nothing.
WorkerThread &WorkerThread::operator=(WorkerThread &&other) noexcept {
    if (this != &other) {
        Join();
        state_ = std::move(other.state_);
    }
    return *this;
}

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Joinable() const noexcept { return state_ != nullptr; }

bool WorkerThread::Finished() const noexcept {
    // An empty object counts as finished.
    return state_ == nullptr || state_->finished.load(std::memory_order_acquire);
}

void WorkerThread::Join() noexcept {
    if (state_ == nullptr) return;
    JoinThread(*state_);
    state_.reset();
}

} // namespace korvel::platform
