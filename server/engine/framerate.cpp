#include "framerate.h"

#include <QDebug>

extern "C" {
#include <libavformat/avformat.h>
}

namespace FrameRate {

AVRational ofStream(const AVStream* stream)
{
    return stream->r_frame_rate.den == 0 ? stream->avg_frame_rate : stream->r_frame_rate;
}

int detect(AVRational rate)
{
    if (rate.den == 0)
        return 0;
    const float x = float(rate.num) / float(rate.den);
    int fps = int(x);
    if (x > 29 && x < 32)
        fps = 30;
    else if (x > 57 && x < 62)
        fps = 60;
    qDebug() << "auto-detect fps:" << x << fps;
    return fps;
}

int inUse(int manualFps, AVRational rate)
{
    if (manualFps > 0) {
        qDebug() << "manual input fps:" << manualFps;
        return manualFps;
    }
    return detect(rate);
}

} // namespace FrameRate
