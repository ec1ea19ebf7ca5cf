#pragma once
// Why a line that was sent sound plays its pictures without it. The line's tile tells it in
// words; the log tells the details.

enum class SoundProblem
{
    None,
    NoDecoder,       // a sound format this FFmpeg has no decoder for
    DecoderFailed,   // the decoder would not open
    CannotConvert,   // the resampler could not be set up for the decoded sound
    NothingDecoded,  // about a second of pictures came and not one sound frame decoded
};
