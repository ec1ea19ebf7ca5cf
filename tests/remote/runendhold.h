#pragma once
// Holds the remote-control server's thread at its last log line, "server run end", until
// released, so that a test can act while a run is still ending without racing the thread.

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>

class RunEndHold
{
public:
    RunEndHold()
    {
        std::lock_guard<std::mutex> lock(state().lock);
        state().holding = true;
        state().held = false;
        state().previous = qInstallMessageHandler(&RunEndHold::handler);
    }

    ~RunEndHold()
    {
        release();
        std::lock_guard<std::mutex> lock(state().lock);
        qInstallMessageHandler(state().previous);
    }

    RunEndHold(const RunEndHold&) = delete;
    RunEndHold& operator=(const RunEndHold&) = delete;

    // Whether the server's thread got to its end and waits there.
    bool waitHeld(int ms)
    {
        std::unique_lock<std::mutex> lock(state().lock);
        return state().changed.wait_for(lock, std::chrono::milliseconds(ms), [] { return state().held; });
    }

    void release()
    {
        {
            std::lock_guard<std::mutex> lock(state().lock);
            state().holding = false;
        }
        state().changed.notify_all();
    }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        bool holding = false;
        bool held = false;
        QtMessageHandler previous = nullptr;
    };

    static State& state()
    {
        static State s;
        return s;
    }

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
    {
        QtMessageHandler previous = nullptr;
        {
            std::unique_lock<std::mutex> lock(state().lock);
            previous = state().previous;
            if (state().holding && msg == QLatin1String("server run end")) {
                state().held = true;
                state().changed.notify_all();
                state().changed.wait(lock, [] { return !state().holding; });
            }
        }
        if (previous)
            previous(type, context, msg);
    }
};
