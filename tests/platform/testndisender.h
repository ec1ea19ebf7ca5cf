#pragma once
// A real NDI source for the receiver's tests: flat-coloured UYVY pictures at 30000/1001 and a
// sine on each channel at its own level, paced in real time on a thread of its own. The
// pictures' timecodes run `videoLeadMs` ahead of the sound's for the same moment. With
// `flashAndBeep`, the first picture of each second is white and the sound is silent but for a
// 50 ms burst starting on that picture's first sample.

#include "ndiruntime.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class TestNdiSender
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;
    static constexpr int kRateN = 30000;
    static constexpr int kRateD = 1001;
    static constexpr int kSampleRate = 48000;

    // `amplitudes`: one sine a channel, as a fraction of full scale.
    TestNdiSender(const NdiFunctions& ndi, const std::string& name, std::vector<float> amplitudes, int videoLeadMs,
                  bool flashAndBeep = false);
    ~TestNdiSender();
    TestNdiSender(const TestNdiSender&) = delete;
    TestNdiSender& operator=(const TestNdiSender&) = delete;

    bool isValid() const { return m_sender != nullptr; }

private:
    void run();

    const NdiFunctions& m_ndi;
    const std::string m_name;
    const std::vector<float> m_amplitudes;
    const int64_t m_videoLead; // 100 ns units
    const bool m_flashAndBeep;
    NDIlib_send_instance_t m_sender = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
