// Worker threads for library calls that may block (a search waits, adding a
// device asks the receiver, removing one waits for its refresh) and for
// history reads, so that the event loop, its refresh timer and the other
// clients never wait for them. A job runs on a worker and returns what is to
// happen next on the loop thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talvod {

class EventLoop;

class Workers {
public:
    using Continuation = std::function<void()>;
    using Job = std::function<Continuation()>;

    Workers(EventLoop &loop, std::size_t threads);
    ~Workers(); // Stop()
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // Queues `job`; its continuation (when not empty) runs on the loop thread.
    void Submit(Job job);
    // Takes no more jobs, drops the queued ones and waits for the running
    // ones; their continuations are still posted to the loop.
    void Stop();
    // Jobs queued or running now.
    std::size_t Busy() const;

private:
    void Serve();

    EventLoop &loop_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace talvod
