#pragma once
// The NDI stand-in, keeping how each stream picture was declared and what a receiver would
// read of it: each plane's rows, within the declared width, at the declared stride. In use
// while the object lives (one at a time); outputs that use it go before it does.

#include <QByteArray>
#include <cstdint>
#include <vector>

class RecordingNdiRuntime
{
public:
    struct Picture
    {
        int xres = 0;
        int yres = 0;
        int lineStride = 0;
        uint32_t fourCC = 0;
        // The planes in the order sent, without row padding. Equal pictures in a row share it.
        QByteArray visible;
    };

    RecordingNdiRuntime();
    ~RecordingNdiRuntime();
    RecordingNdiRuntime(const RecordingNdiRuntime&) = delete;
    RecordingNdiRuntime& operator=(const RecordingNdiRuntime&) = delete;

    // Stream pictures sent so far, oldest first; the idle picture is not kept.
    std::vector<Picture> pictures() const;
};
