#include "ndioutput.h"

#include <QDebug>
#include <mutex>

void NdiOutput::setActive(bool active)
{
    m_active.store(active);
    if (active)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_layout = -1;
}

void NdiOutput::allocBuffers(int width, int height, int blockSize, int layout)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& buffer : m_buffers) {
        if (buffer)
            qDebug() << "-- FREE BUFF " << m_width << width;
        buffer.reset(new uint8_t[blockSize]);
    }
    m_current = -1;
    m_width = width;
    m_height = height;
    m_layout = layout;
    m_blockSize = blockSize;
}

uint8_t* NdiOutput::nextBuffer()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_current = (m_current + 1) % kBufferCount;
    return m_buffers[size_t(m_current)].get();
}

int NdiOutput::width() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_width;
}

int NdiOutput::height() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_height;
}

int NdiOutput::layout() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_layout;
}

int NdiOutput::blockSize() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_blockSize;
}
