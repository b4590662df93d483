// The service's one event loop (libevent), run on the main thread: timers,
// signals, the HTTP servers, and work handed back by other threads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct event_base;
struct event;

namespace talvod {

class EventLoop {
public:
    using Task = std::function<void()>;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop &) = delete;
    EventLoop &operator=(const EventLoop &) = delete;

    event_base *Base() const { return base_; }

    // Runs until Quit; returns at once after Quit.
    void Run();
    // Ends Run after the current callback. Loop thread only.
    void Quit();

    // Queues `task` for the loop thread; safe from any thread. Tasks posted
    // after the loop has ended are dropped.
    void Post(Task task);

    // A timer that calls its task every `period` (the first time one period
    // from now) until it is destroyed. Loop thread only.
    class Repeating;
    std::unique_ptr<Repeating> Every(std::chrono::milliseconds period, Task task);
    // Calls `task` once after `delay`. Loop thread only; forgotten at Quit.
    void After(std::chrono::milliseconds delay, Task task);
    // Calls `task` on the loop thread when the process receives `signal`.
    void OnSignal(int signal, Task task);

private:
    struct Callback;
    static void OnWake(int, short, void *self);
    static void OnEvent(int, short, void *callback);
    event *NewEvent(int fd, short what, Callback *callback);
    void RunPosted();

    event_base *base_ = nullptr;
    event *wake_ = nullptr;
    std::mutex posted_mutex_;
    std::vector<Task> posted_;
    bool running_ = false;
    bool ended_ = false;
    std::vector<std::unique_ptr<Callback>> once_;     // one-shot timers
    std::vector<std::unique_ptr<Callback>> signals_;
};

class EventLoop::Repeating {
public:
    ~Repeating();
    Repeating(const Repeating &) = delete;
    Repeating &operator=(const Repeating &) = delete;

private:
    friend class EventLoop;
    Repeating() = default;
    std::unique_ptr<Callback> callback_;
};

} // namespace talvod
