/*
 * A fixed pool of threads takes jobs from one mutex-guarded queue. Each job's non-empty
 * continuation is posted to the event loop. Submit ignores jobs once stopping. Stop drops the
 * queued jobs and joins the threads; the destructor's second call finds none joinable.
 */
#include "workers.h"

#include "event_loop.h"

namespace talvod {

Workers::Workers(EventLoop &loop, std::size_t threads) : loop_(loop) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

Workers::~Workers() { Stop(); }

void Workers::Submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Workers::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread &thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

std::size_t Workers::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size() + running_;
}

void Workers::Serve() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // After Stop the queue is empty, so a woken thread returns. running_ counts jobs that
            // run outside the lock, for Busy.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
        }
        Continuation next = job();
        if (next) loop_.Post(std::move(next));
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
    }
}

} // namespace talvod
