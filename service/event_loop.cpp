/*
 * Wraps one libevent base. Any thread hands tasks to the loop thread through the mutex-guarded
 * posted_ queue and the wake event. Each timer or signal gets a Callback that owns its libevent
 * event and its task. Repeating timers belong to the caller through Repeating; one-shot timers and
 * signal handlers belong to the loop in once_ and signals_.
 */
#include "event_loop.h"

#include <event2/event.h>
#include <event2/thread.h>

#include <algorithm>
#include <stdexcept>

namespace talvod {

// Passed to libevent as the callback argument; destroying it frees its event, which takes the
// timer or signal out of the loop.
struct EventLoop::Callback {
    EventLoop *loop = nullptr;
    event *ev = nullptr;
    Task task;
    bool once = false;

    ~Callback() {
        if (ev != nullptr) event_free(ev);
    }
};

namespace {

timeval ToTimeval(std::chrono::milliseconds span) {
    // Negative spans become zero; 2500 ms gives 2 s and 500000 µs.
    auto ms = std::max<long long>(span.count(), 0);
    return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
}

} // namespace

EventLoop::EventLoop() {
    // Must come before event_base_new so the base is created with locking.
    evthread_use_pthreads(); // Post wakes the loop from worker threads
    base_ = event_base_new();
    if (base_ == nullptr) throw std::runtime_error("cannot create the event loop");
    // Never added with a descriptor or timeout; Post activates it directly.
    wake_ = event_new(base_, -1, EV_PERSIST, &EventLoop::OnWake, this);
}

EventLoop::~EventLoop() {
    // The callbacks free their events here, before the base they belong to is freed.
    once_.clear();
    signals_.clear();
    event_free(wake_);
    event_base_free(base_);
}

void EventLoop::Run() {
    if (ended_) return;
    running_ = true;
    // Without this flag the loop would return as soon as nothing is pending, for example before
    // any timer or server exists.
    event_base_loop(base_, EVLOOP_NO_EXIT_ON_EMPTY);
    running_ = false;
    // ended_ is set under the lock that Post checks, so a later task is dropped rather than queued
    // forever; unrun tasks are discarded.
    std::lock_guard<std::mutex> lock(posted_mutex_);
    ended_ = true;
    posted_.clear();
}

void EventLoop::Quit() { event_base_loopbreak(base_); }

void EventLoop::Post(Task task) {
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        if (ended_) return;
        posted_.push_back(std::move(task));
    }
    // Several Posts may be served by one wake, which is why RunPosted drains the whole queue.
    event_active(wake_, EV_READ, 0);
}

void EventLoop::OnWake(int, short, void *self) { static_cast<EventLoop *>(self)->RunPosted(); }

void EventLoop::RunPosted() {
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(posted_mutex_);
        // Tasks run without the lock, so a task may Post again; that task runs on a later wake.
        tasks.swap(posted_);
    }
    for (Task &task : tasks) task();
}

event *EventLoop::NewEvent(int fd, short what, Callback *callback) {
    callback->loop = this;
    callback->ev = event_new(base_, fd, what, &EventLoop::OnEvent, callback);
    if (callback->ev == nullptr) throw std::runtime_error("cannot create an event");
    return callback->ev;
}

void EventLoop::OnEvent(int, short, void *arg) {
    auto *callback = static_cast<Callback *>(arg);
    if (!callback->once) {
        callback->task();
        return;
    }
    auto &once = callback->loop->once_;
    auto found = std::find_if(once.begin(), once.end(), [&](const auto &c) { return c.get() == callback; });
    // Taking ownership before running lets the task call After, which may reallocate once_; the
    // Callback is freed when keep goes out of scope.
    std::unique_ptr<Callback> keep = std::move(*found);
    once.erase(found);
    keep->task();
}

std::unique_ptr<EventLoop::Repeating> EventLoop::Every(std::chrono::milliseconds period, Task task) {
    // Repeating's constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Repeating> timer(new Repeating());
    timer->callback_ = std::make_unique<Callback>();
    timer->callback_->task = std::move(task);
    timeval tv = ToTimeval(period);
    event_add(NewEvent(-1, EV_PERSIST, timer->callback_.get()), &tv);
    return timer;
}

void EventLoop::After(std::chrono::milliseconds delay, Task task) {
    auto callback = std::make_unique<Callback>();
    callback->task = std::move(task);
    callback->once = true;
    timeval tv = ToTimeval(delay);
    event_add(NewEvent(-1, 0, callback.get()), &tv);
    once_.push_back(std::move(callback));
}

void EventLoop::OnSignal(int signal, Task task) {
    auto callback = std::make_unique<Callback>();
    callback->task = std::move(task);
    event_add(NewEvent(signal, EV_SIGNAL | EV_PERSIST, callback.get()), nullptr);
    signals_.push_back(std::move(callback));
}

EventLoop::Repeating::~Repeating() = default;

} // namespace talvod
