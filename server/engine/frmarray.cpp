/*
 * Implements a pool of fixed-size blocks behind two locks. push sizes a decoded frame, takes a
 * block from the free list under m_freeLock, and copies the picture or the audio into it. It then
 * appends the entry to the queue under m_queueLock. Consumers take due entries with popDue and
 * return their blocks through release; trimming, dropping and reset return queued blocks the same
 * way. A block whose size differs from the current size is freed instead of reused, so a new size
 * in allocate replaces the pool gradually. Where both locks are held, the queue lock is always
 * taken first.
 */
#include "frmarray.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {
// Blocks added at once when a push finds the free list empty, so a burst past the pool's size
// allocates once per three frames rather than once per frame.
constexpr int kGrowthBlocks = 3;

// One plane as stored in a block: which plane of the frame, its row length and row count.
struct StoredPlane
{
    int source;
    int stride;
    int rows;
};

// Pictures are stored the way NDI reads them: chroma rows derive from the luma stride
// (half of it for YV12, all of it for NV12), whatever padding the decoder or the
// converter gave each plane. Planar 4:2:0 is stored Y, V, U.
int storedPlanes(const AVFrame* frame, StoredPlane planes[3])
{
    // With a 1920×1080 YUV420P frame and a luma linesize of 1920, the stored planes are Y
    // 1920×1080, then V (source plane 2) 960×540, then U 960×540.
    const int stride = frame->linesize[0];
    const int h = frame->height;
    switch (frame->format) {
    case AV_PIX_FMT_YUV420P:
        planes[0] = {0, stride, h};
        planes[1] = {2, stride / 2, h / 2};
        planes[2] = {1, stride / 2, h / 2};
        return 3;
    case AV_PIX_FMT_NV12:
        planes[0] = {0, stride, h};
        planes[1] = {1, stride, h / 2};
        return 2;
    case AV_PIX_FMT_UYVY422:
        planes[0] = {0, stride, h};
        return 1;
    default:
        // Any other format stores no plane, which requiredBytes turns into -1 and push into a
        // drop.
        return 0;
    }
}
}

FRMArray::FRMArray(int kind) : m_kind(kind) {}

void FRMArray::allocate(int count, int blockSize)
{
    std::lock_guard<std::mutex> lock(m_freeLock);
    // The free list is cleared only on a size change; a call with the same size only tops the list
    // up to count and never trims it.
    if (blockSize != m_blockSize.load())
        m_free.clear();
    m_blockSize.store(blockSize);
    while (int(m_free.size()) < count)
        m_free.push_back(FrameBlock(new uint8_t[blockSize]));
}

FrameBlock FRMArray::takeFreeBlock(int32_t& capacity)
{
    std::lock_guard<std::mutex> lock(m_freeLock);
    // capacity is read under the free lock, so it matches the block taken. After allocate, every
    // free block is of the current size, and any block grown here is too.
    capacity = m_blockSize.load();
    if (m_free.empty()) {
        qDebug() << "-- WARN: need additional memory blocks";
        for (int i = 0; i < kGrowthBlocks; ++i)
            m_free.push_back(FrameBlock(new uint8_t[capacity]));
    }
    FrameBlock block = std::move(m_free.back());
    m_free.pop_back();
    return block;
}

// A block of another size than the pool's is let go: it may be too small for the pictures now
// coming, or waste memory on them.
void FRMArray::giveBack(FrameBlock block, int32_t capacity)
{
    // An empty block, for instance one already handed on, is ignored.
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_freeLock);
    if (capacity == m_blockSize.load())
        m_free.push_back(std::move(block));
}

int64_t FRMArray::requiredBytes(const AVFrame* frame) const
{
    if (m_kind == kVideo) {
        StoredPlane planes[3];
        const int count = storedPlanes(frame, planes);
        int64_t bytes = 0;
        for (int i = 0; i < count; ++i) {
            // A plane with a zero or negative linesize is refused, since the copy reads its rows
            // forward from data.
            if (frame->linesize[planes[i].source] <= 0)
                return -1;
            // Sizes follow the stored strides, not the frame's own, so padding the decoder gave a
            // chroma plane is not counted.
            bytes += int64_t(planes[i].stride) * planes[i].rows;
        }
        return count > 0 ? bytes : -1;
    }
    // Audio is stored as planar 32-bit float; other sample layouts would be misread.
    const auto format = AVSampleFormat(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    // Packed float with one channel has the same layout as planar float, so it is accepted too.
    const bool planarFloat = format == AV_SAMPLE_FMT_FLTP || (format == AV_SAMPLE_FMT_FLT && channels == 1);
    if (!planarFloat || channels <= 0 || frame->nb_samples <= 0 || frame->sample_rate <= 0)
        return -1;
    // Each float sample takes 4 bytes: 2 channels × 1024 samples need 8192 bytes.
    return int64_t(channels) * frame->nb_samples * 4;
}

void FRMArray::copyPicture(const AVFrame* frame, uint8_t* dst)
{
    StoredPlane planes[3];
    const int count = storedPlanes(frame, planes);
    for (int i = 0; i < count; ++i) {
        const StoredPlane& plane = planes[i];
        const uint8_t* src = frame->data[plane.source];
        const int srcStride = frame->linesize[plane.source];
        const size_t planeBytes = size_t(plane.stride) * size_t(plane.rows);
        // With equal strides, the plane is copied in one go. Otherwise each row copies the shorter
        // of the two strides, and the rest of a wider stored row keeps whatever the block held.
        if (srcStride == plane.stride) {
            std::memcpy(dst, src, planeBytes);
        } else {
            const size_t rowBytes = size_t(std::min(srcStride, plane.stride));
            for (int row = 0; row < plane.rows; ++row)
                std::memcpy(dst + size_t(row) * size_t(plane.stride), src + size_t(row) * size_t(srcStride), rowBytes);
        }
        // Planes follow one another with no gap, in stored order (Y, V, U for 4:2:0).
        dst += planeBytes;
    }
}

void FRMArray::copyAudio(const AVFrame* frame, uint8_t* dst) const
{
    const size_t planeBytes = size_t(frame->nb_samples) * 4;
    for (int ch = 0; ch < frame->ch_layout.nb_channels; ++ch) {
        std::memcpy(dst, frame->extended_data[ch], planeBytes);
        dst += planeBytes;
    }
}

bool FRMArray::push(const AVFrame* frame, int64_t time, double duration)
{
    const int64_t bytes = requiredBytes(frame);
    if (bytes < 0 || bytes > m_blockSize.load()) {
        qDebug() << "-- WARN: frame does not fit its memory block, dropped:" << bytes << m_blockSize.load();
        m_drops.fetch_add(1);
        return false;
    }

    FrameEntry entry;
    entry.time = time;
    // takeFreeBlock fills in capacity, and it may allocate more blocks when none is free.
    entry.data = takeFreeBlock(entry.capacity);
    entry.size = int32_t(bytes);
    if (m_kind == kVideo) {
        copyPicture(frame, entry.data.get());
        entry.duration = duration;
        // Only the luma stride is kept; readers rebuild the chroma planes from it.
        entry.picture = {frame->width, frame->height, frame->linesize[0], AVPixelFormat(frame->format)};
    } else {
        copyAudio(frame, entry.data.get());
        entry.sampleRate = frame->sample_rate;
        entry.channels = frame->ch_layout.nb_channels;
        entry.samples = frame->nb_samples;
        // For example, 1024 samples at 48000 Hz last 21.333 ms.
        entry.duration = frame->nb_samples * 1000.0 / frame->sample_rate;
    }

    // The block is filled before the queue lock is taken, so popDue is not held up by the copy and
    // never sees a half-filled entry.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(std::move(entry));
    recountTotal();
    return true;
}

bool FRMArray::popDue(FrameEntry& out, int64_t limit)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Only the front is checked. Entries keep push order, so a later entry with an earlier time
    // waits behind the front one.
    if (m_queue.empty() || limit < m_queue.front().time)
        return false;
    out = std::move(m_queue.front());
    m_queue.pop_front();
    recountTotal();
    return true;
}

void FRMArray::release(FrameEntry& entry)
{
    giveBack(std::move(entry.data), entry.capacity);
}

int64_t FRMArray::headTime() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    // An empty queue reports the largest time, so no due time compares as reaching it.
    return m_queue.empty() ? std::numeric_limits<int64_t>::max() : m_queue.front().time;
}

void FRMArray::removeFront(std::vector<FrameEntry>& freed)
{
    // The caller holds the queue lock and has made sure the queue is not empty.
    freed.push_back(std::move(m_queue.front()));
    m_queue.pop_front();
}

// Summed afresh rather than kept up by adding and subtracting: durations such as 1000/30 ms
// are not exact, and the running figure would drift below the sum of what is queued (three
// 30 fps pictures reading 99.99999999999997 ms against a minimum fill of 100).
void FRMArray::recountTotal()
{
    double total = 0.0;
    for (const FrameEntry& entry : m_queue)
        total += entry.duration;
    m_total.store(total);
}

bool FRMArray::dropOldest()
{
    std::vector<FrameEntry> freed;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_queue.empty())
            return false;
        removeFront(freed);
        recountTotal();
    }
    // The block goes back after the queue lock is released, so this path never holds both locks at
    // once.
    release(freed.front());
    m_drops.fetch_add(1);
    return true;
}

int FRMArray::trimBefore(int64_t time, bool countDrops)
{
    std::vector<FrameEntry> freed;
    // The lock is held across the releases below, so the free lock is taken inside the queue lock.
    std::lock_guard<std::mutex> lock(m_queueLock);
    while (!m_queue.empty() && m_queue.front().time < time)
        removeFront(freed);
    recountTotal();
    for (FrameEntry& entry : freed)
        release(entry);
    // With countDrops false, a caller can discard old media without it counting as drops.
    if (countDrops)
        m_drops.fetch_add(int64_t(freed.size()));
    return int(freed.size());
}

void FRMArray::reset()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Every queued entry counts as a drop.
    const auto dropped = int64_t(m_queue.size());
    for (FrameEntry& entry : m_queue)
        release(entry);
    m_queue.clear();
    m_total.store(0.0);
    m_drops.fetch_add(dropped);
}

void FRMArray::mem_del_pool()
{
    qDebug() << "-- FRMArray: mem_del_pool";
    std::lock_guard<std::mutex> lock(m_freeLock);
    // Only free blocks go. Blocks still queued or held by a consumer come back later and refill
    // the list if their size still matches.
    m_free.clear();
}

int FRMArray::count() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return int(m_queue.size());
}

int FRMArray::freeBlocks() const
{
    std::lock_guard<std::mutex> lock(m_freeLock);
    return int(m_free.size());
}
