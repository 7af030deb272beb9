#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

// Guards a call that could hang: if the guard is not destroyed within the given time, the test
// fails and the process ends at once (the hung call still holds the test's objects, so nothing
// else could run safely). The bound is for hangs only, far above any real duration.
class HangGuard
{
public:
    HangGuard (std::chrono::seconds limit, std::string what)
        : watcher ([this, limit, what = std::move (what)]
          {
              std::unique_lock<std::mutex> lock (mutex);

              if (! finishedCondition.wait_for (lock, limit, [this] { return finished; }))
              {
                  ADD_FAILURE() << what << " did not return within " << limit.count() << " s";
                  std::cout.flush();
                  std::_Exit (EXIT_FAILURE);
              }
          })
    {
    }

    ~HangGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        finishedCondition.notify_all();
        watcher.join();
    }

    HangGuard (const HangGuard&) = delete;
    HangGuard& operator= (const HangGuard&) = delete;

private:
    std::mutex mutex;
    std::condition_variable finishedCondition;
    bool finished = false;
    std::thread watcher;
};
