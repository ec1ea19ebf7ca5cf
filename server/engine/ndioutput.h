#pragma once
// The NDI source of one line: its state and the ring of picture buffers that the line's
// stream manager fills just before each send.

#include <mutex>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class NdiOutput
{
public:
    static constexpr int kBufferCount = 4;

    NdiOutput() = default;
    NdiOutput(const NdiOutput&) = delete;
    NdiOutput& operator=(const NdiOutput&) = delete;

    void setActive(bool active);
    bool isActive() const { return m_active.load(); }

    // Sized once per connection from its first picture; `layout` is the stored pixel format.
    void allocBuffers(int width, int height, int blockSize, int layout);
    // The next buffer of the ring; only the sending thread calls it.
    uint8_t* nextBuffer();

    void setLineStride(int stride) { m_lineStride.store(stride); }
    int lineStride() const { return m_lineStride.load(); }
    int width() const;
    int height() const;
    int layout() const;
    int blockSize() const;

private:
    std::atomic<int> m_lineStride{0};
    std::atomic<bool> m_active{false};

    mutable std::mutex m_lock;
    std::array<std::unique_ptr<uint8_t[]>, kBufferCount> m_buffers;
    int m_current = -1;
    int m_width = 0;
    int m_height = 0;
    int m_layout = -1;
    int m_blockSize = 0;
};
