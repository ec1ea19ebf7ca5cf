/*
 * Chooses and formats frame rates kept as exact AVRationals. ofStream takes the declared rate, or
 * else the real base rate. detect snaps a measured rate to a nearby NTSC or whole rate. inUse lets
 * a manual rate override detection. frameStartNs turns a frame index into an exact nanosecond
 * offset.
 */
#include "framerate.h"

#include <QDebug>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

namespace FrameRate {
namespace {
constexpr double kSnapTolerance = 0.0005;
constexpr int64_t kNsPerSecond = 1000000000;

bool near(double x, double rate)
{
    // The tolerance is relative: at 30 fps, a rate within 0.015 of the candidate counts as near.
    return std::fabs(x - rate) <= rate * kSnapTolerance;
}
}

AVRational ofStream(const AVStream* stream)
{
    const AVRational declared = stream->avg_frame_rate;
    return declared.num > 0 && declared.den > 0 ? declared : stream->r_frame_rate;
}

AVRational detect(AVRational rate)
{
    if (rate.num <= 0 || rate.den <= 0 || rate.num < rate.den) {
        qDebug() << "auto-detect fps:" << (rate.den ? av_q2d(rate) : 0.0) << 0;
        return {0, 1};
    }
    const double x = av_q2d(rate);
    // Multiplying by 1/1 makes av_mul_q reduce the fraction: 60000/2000 becomes 30/1.
    AVRational used = av_mul_q(rate, {1, 1});  // reduced
    const int64_t whole = std::llround(x);
    // The NTSC candidate is tried first. For 29.97, ntsc = llround(29.97 × 1.001) = 30, and
    // 30000/1001 ≈ 29.97003 is near, so 30000/1001 is used.
    const int64_t ntsc = std::llround(x * 1.001);
    if (near(x, ntsc * 1000.0 / 1001.0))
        used = {int(ntsc * 1000), 1001};
    else if (near(x, double(whole)))
        used = {int(whole), 1};
    qDebug() << "auto-detect fps:" << x << text(used);
    return used;
}

AVRational inUse(int manualFps, AVRational rate)
{
    if (manualFps > 0) {
        qDebug() << "manual input fps:" << manualFps;
        return {manualFps, 1};
    }
    return detect(rate);
}

bool isUsable(AVRational rate)
{
    return rate.num > 0 && rate.den > 0;
}

double frameMs(AVRational rate)
{
    return isUsable(rate) ? 1000.0 * rate.den / rate.num : 1000.0;
}

int64_t frameStartNs(AVRational rate, int64_t index)
{
    // Split so that the product stays in 64 bits over years of frames.
    const int64_t whole = index / rate.num;
    const int64_t part = index % rate.num;
    // For 30000/1001 and index 45000: whole = 1 and part = 15000. That gives 1001 s plus 15000 ×
    // 1001 × 10⁹ / 30000 ns = 500.5 s, so 1501.5 s in all.
    return whole * rate.den * kNsPerSecond + part * rate.den * kNsPerSecond / rate.num;
}

QString text(AVRational rate)
{
    if (!isUsable(rate))
        return "0";
    if (rate.den == 1)
        return QString::number(rate.num);
    return QString::number(av_q2d(rate), 'g', 5);
}

} // namespace FrameRate
