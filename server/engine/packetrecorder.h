#pragma once
// Where a stream manager copies the packets it reads while its line records. The binding hands
// the manager the means to make one, so that the engine needs no recorder of its own.

#include <QString>
#include <functional>
#include <memory>

struct AVFormatContext;
struct AVPacket;

class PacketRecorder
{
public:
    virtual ~PacketRecorder() = default;

    // Prepares the file for the streams of the opened input. A failure leaves it closed.
    virtual bool open(const QString& path, const AVFormatContext* input) = 0;
    // One packet as read, before it is decoded; the packet is handed back as it came.
    virtual void write(AVPacket* packet) = 0;
    // The file is complete and playable afterwards.
    virtual void close() = 0;
};

using PacketRecorderMaker = std::function<std::unique_ptr<PacketRecorder>()>;
