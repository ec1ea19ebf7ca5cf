/*
 * Turns a LineStatus snapshot into three forms: the JSON status record, the HTML statistics block
 * and the plain-text processing parameters, with the visible words passed through tr.
 */
#include "linestatus.h"

QJsonObject LineStatus::toJson() const
{
    // QJsonObject keeps its members sorted by name, which is the order the record promises.
    return QJsonObject{
        {"bitrate", bitrate},
        {"decode_fps", decodeFps},
        {"decoder_type", decoderType},
        {"frame_height", frameHeight},
        {"frame_width", frameWidth},
        {"ignore_audio", ignoreAudio},
        {"in_buffer_ams", audioBufferMs},
        {"in_buffer_vms", videoBufferMs},
        {"in_drops", qint64(drops)},
        {"line", line},
        {"line_title", lineTitle},
        {"max_buffer", maxDelay},
        {"record", record},
        {"source_fps", sourceFps},
        {"start_buffer", startDelay},
        {"state", state},
        {"stream_key", streamKey},
    };
}

QString LineStatus::statisticsText() const
{
    QString text = tr("<b><center>Processing info</center></b>") + "<br/>";
    text += tr("decoded fps") + QString(": %1<br/>").arg(decodeFps) + tr("a/v buffers")
            + QString(": %1 ms, %2 ms ").arg(audioBufferMs).arg(videoBufferMs);
    text += "<br/>" + tr("bitrate") + QString(": %1 Kbs").arg(bitrate);
    // Drops appear only once there is at least one.
    if (drops >= 1)
        text += "  " + tr("drops") + QString(": %1").arg(drops);
    const QString sound = soundProblemText();
    if (!sound.isEmpty())
        text += "<br/>" + sound;
    return text;
}

QString LineStatus::soundProblemText() const
{
    switch (soundProblem) {
    case SoundProblem::None:
        break;
    case SoundProblem::NoDecoder:
        return tr("no sound: unsupported");
    case SoundProblem::DecoderFailed:
        return tr("no sound: decoder failed");
    case SoundProblem::CannotConvert:
        return tr("no sound: cannot convert");
    case SoundProblem::NothingDecoded:
        return tr("no sound: none decodable");
    }
    // None breaks out to here, as would any value the switch does not list.
    return QString();
}

QString LineStatus::processingParameters() const
{
    QString text = "\n" + tr("input fps") + ": %1  " + tr("decoder") + ": %4\n" + tr("delay") + ":%2-%3";
    // arg fills the lowest-numbered placeholder first, so the order is %1 rate, %2 and %3 delays,
    // %4 decoder: "29.97", 100, 1000, "HW" gives "input fps: 29.97  decoder: HW" and
    // "delay:100-1000".
    text = text.arg(sourceRate).arg(startDelay).arg(maxDelay).arg(decoderType);
    if (ignoreAudio)
        text += ", " + tr("ignore audio");
    if (record)
        text += "\n" + tr("rec:on");
    return text;
}
