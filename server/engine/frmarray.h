#pragma once
// Time-ordered queue of decoded media held in pre-allocated, recycled blocks.
// Its total duration is the buffer level of a line.

#include "picturegeometry.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct AVFrame;

using FrameBlock = std::unique_ptr<uint8_t[]>;

struct FrameEntry
{
    int64_t time = 0;        // ms since the connection's start time
    FrameBlock data;         // owned by whoever holds the entry until FRMArray::release
    int32_t capacity = 0;    // bytes in the block
    int32_t size = 0;        // bytes used in the block
    double duration = 0.0;   // ms
    PictureGeometry picture; // video only
    int32_t sampleRate = 0;  // audio only
    int32_t channels = 0;
    int32_t samples = 0;     // per channel
    int32_t reserved = 0;
};

class FRMArray
{
public:
    static constexpr int kVideo = 20;
    static constexpr int kAudio = 10;

    explicit FRMArray(int kind);

    // Keeps at least `count` free blocks of `blockSize` bytes. A new size lets go of the free
    // blocks of the old one; blocks of the old size still in use are let go as they come back.
    // Called on the thread that pushes, so that each push sees one size.
    void allocate(int count, int blockSize);
    // Copies the frame into a free block. Returns false, counting a drop, when the frame
    // would not fit its block or has a layout the pool cannot store.
    bool push(const AVFrame* frame, int64_t time, double duration);
    bool popDue(FrameEntry& out, int64_t limit);
    void release(FrameEntry& entry);
    int64_t headTime() const;
    bool dropOldest();
    int trimBefore(int64_t time, bool countDrops);
    void reset();
    void mem_del_pool();

    double total() const { return m_total.load(); }
    int64_t drops() const { return m_drops.load(); }
    int count() const;
    int freeBlocks() const;
    int blockSize() const { return m_blockSize.load(); }

private:
    // A free block of the current size, and that size.
    FrameBlock takeFreeBlock(int32_t& capacity);
    void giveBack(FrameBlock block, int32_t capacity);
    // Bytes the frame needs in a block, or -1 when it cannot be stored.
    int64_t requiredBytes(const AVFrame* frame) const;
    static void copyPicture(const AVFrame* frame, uint8_t* dst);
    void copyAudio(const AVFrame* frame, uint8_t* dst) const;
    void removeFront(std::vector<FrameEntry>& freed);
    // With the queue lock held, after every change of the queue.
    void recountTotal();

    std::atomic<double> m_total{0.0};
    std::atomic<int64_t> m_drops{0};
    const int m_kind;
    std::atomic<int> m_blockSize{0};  // changed with the free lock held

    mutable std::mutex m_queueLock;
    std::deque<FrameEntry> m_queue;

    mutable std::mutex m_freeLock;
    std::vector<FrameBlock> m_free;
};
