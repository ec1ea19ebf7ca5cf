/*
 * Renders SenderStats as a JSON object by hand, with the fields in a fixed order and one per line.
 * Text goes through quoted(). The FourCC is turned back into its characters and the checksum into
 * a fixed-width hex string.
 */
#include "ndistatusjson.h"

#include <cstdio>
#include <sstream>

namespace ndistandin {

namespace {

std::string quoted(const std::string& text)
{
    // Bytes at or above 0x80 pass through unchanged, so UTF-8 names are kept as they are.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string fourccText(uint32_t fourcc)
{
    std::string text;
    // The low byte comes first, matching the little-endian packing, so 0x59565955 gives "UYVY".
    // Only a FourCC of zero stops the loop early, and it gives "" rather than four NUL characters.
    for (int shift = 0; fourcc && shift < 32; shift += 8)
        text += char((fourcc >> shift) & 0xff);
    return text;
}

std::string hex(uint64_t value)
{
    char text[17];
    // Sixteen zero-padded digits plus the terminator fill the 17-byte buffer exactly, so every
    // checksum has the same width.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

std::string statusJson(const SenderStats& stats)
{
    std::ostringstream out;
    out << "{\n"
        << "  \"name\": " << quoted(stats.name) << ",\n"
        << "  \"clock_video\": " << (stats.clock_video ? "true" : "false") << ",\n"
        << "  \"video_frames\": " << stats.video_frames << ",\n"
        << "  \"idle_frames\": " << stats.idle_frames << ",\n"
        << "  \"audio_frames\": " << stats.audio_frames << ",\n"
        << "  \"audio_samples\": " << stats.audio_samples << ",\n"
        << "  \"fourcc\": " << quoted(fourccText(stats.fourcc)) << ",\n"
        << "  \"xres\": " << stats.xres << ",\n"
        << "  \"yres\": " << stats.yres << ",\n"
        << "  \"frame_rate_n\": " << stats.frame_rate_n << ",\n"
        << "  \"frame_rate_d\": " << stats.frame_rate_d << ",\n"
        << "  \"line_stride\": " << stats.line_stride << ",\n"
        // As text: a JSON number read as a double would lose bits.
        << "  \"picture_checksum\": " << quoted(hex(stats.picture_checksum)) << ",\n"
        << "  \"audio_sample_rate\": " << stats.audio_sample_rate << ",\n"
        << "  \"audio_channels\": " << stats.audio_channels << ",\n"
        << "  \"last_send_ms\": " << stats.last_send_ms << "\n"
        << "}\n";
    return out.str();
}

} // namespace ndistandin
