// ndiwatch: lists the NDI sources on the network, or receives one for a while and says what
// arrived. Users check their network with it; the tests use its parts as their real receiver.

#include "ndichoice.h"
#include "ndifinder.h"
#include "ndireceiver.h"
#include "receivestatistics.h"
#include "watchoptions.h"

#include <cstdio>

namespace {

// Prints each source as its name, a tab and its address, after a single wait of up to waitMs; it
// returns 0 even when nothing is found.
int listSources(const NdiFunctions& ndi, const WatchOptions& options)
{
    NdiFinder finder(ndi, options.extraIps);
    for (const NdiSourceName& source : finder.sources(options.waitMs))
        std::printf("%s\t%s\n", source.name.c_str(), source.address.c_str());
    return 0;
}

int watchSource(const NdiFunctions& ndi, const WatchOptions& options)
{
    NdiFinder finder(ndi, options.extraIps);
    const std::optional<NdiSourceName> source = finder.find(options.source, options.waitMs);
    if (!source) {
        std::fprintf(stderr, "ndiwatch: no source \"%s\" found within %u ms\n", options.source.c_str(), options.waitMs);
        return 1;
    }
    std::printf("source: %s\n", source->name.c_str());
    // Flushed so the source line appears before the long receive even when stdout is a pipe.
    std::fflush(stdout);
    NdiReceiver receiver(ndi, *source,
                         options.bgrx ? NDIlib_recv_color_format_BGRX_BGRA : NDIlib_recv_color_format_fastest);
    ReceiveStatistics statistics;
    // Each frame is timed on arrival with the same clock that the statistics use for their own
    // times.
    const NdiReceiver::Handlers handlers{
        [&](const NDIlib_video_frame_v2_t& frame) { statistics.addVideo(frame, ReceiveStatistics::Clock::now()); },
        [&](const NDIlib_audio_frame_v2_t& frame) { statistics.addAudio(frame, ReceiveStatistics::Clock::now()); }};
    const auto end = ReceiveStatistics::Clock::now() + std::chrono::duration<double>(options.seconds);
    while (ReceiveStatistics::Clock::now() < end)
        receiver.capture(100, handlers);
    const ReceiveReport report = statistics.report();
    std::printf("%s", report.text().c_str());
    // Exits 0 if any picture or any sound arrived, and 1 otherwise.
    return report.pictures || report.samples ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string error;
    // Parses the arguments after the program name; an error prints its message and the usage and
    // exits 2.
    const std::optional<WatchOptions> options = WatchOptions::parse({argv + 1, argv + argc}, error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), WatchOptions::usage());
        return 2;
    }
    if (options->help) {
        std::printf("%s", WatchOptions::usage());
        return 0;
    }
    const NdiChoice choice = chooseNdiRuntime("real", NdiSearch::fromEnvironment());
    // ndiwatch can only receive, so a runtime that cannot, or no runtime at all, also exits 2 with
    // the reason.
    if (!choice.runtime || !choice.runtime->functions.canReceive()) {
        std::fprintf(stderr, "ndiwatch: %s\n",
                     choice.runtime ? "the NDI runtime found cannot receive" : choice.problem.c_str());
        return 2;
    }
    const NdiFunctions& ndi = choice.runtime->functions;
    // The runtime line goes to stderr, so stdout holds only the listing or the report.
    std::fprintf(stderr, "ndiwatch: NDI runtime %s (%s)\n", ndi::versionNumber(ndi.version()).c_str(),
                 choice.libraryPath.c_str());
    return options->list ? listSources(ndi, *options) : watchSource(ndi, *options);
}
