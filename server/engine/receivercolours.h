#pragma once
// NDI receivers decode every YUV picture as BT.709 with limited range, whatever its size
// (measured with the NDI 6 runtime, from 640x360 to 1920x1080). A picture in another matrix
// or in full range would come out in the wrong colours, so it is converted to BT.709 first.

#include <string>

extern "C" {
#include <libavutil/frame.h>
}

// The filter that converts such pictures for the receivers; empty when they need none. A
// picture without a matrix tag is taken by the usual size convention: BT.709 from 1280 wide or
// more than 576 high, BT.601 below.
std::string receiverColourFilter(const AVFrame* frame);
