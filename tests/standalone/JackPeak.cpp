// A JACK client of the test's own: connects its inputs to the given output ports, listens for
// a while and prints the loudest sample each input heard ("peak 0.123 0.118"), so that a test
// can tell whether sound reached JACK. Exit status 1, with one line, when it cannot listen.
// Usage: jack-peak SECONDS PORT [PORT...]

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// State shared between main and JACK's process thread, hence the atomics. The peaks are sized once
// in the constructor because atomics cannot be copied or moved, which growing a vector would need.
struct Listener
{
    // Same order as peaks and as the PORT arguments, so one index serves the three. Filled before
    // activation and left unchanged while process runs.
    std::vector<jack_port_t*> ports;
    std::vector<std::atomic<float>> peaks;
    std::atomic<long> frames { 0 };
    explicit Listener(size_t count) : peaks(count) {}
};

int process(jack_nframes_t count, void* data)
{
    auto& listener = *static_cast<Listener*>(data);
    for (size_t p = 0; p < listener.ports.size(); ++p)
    {
        // JACK may hand out a different buffer in each cycle, so the pointer is fetched anew and
        // not kept.
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(listener.ports[p], count));
        // Works on a local copy and stores it once per cycle. A NaN or infinite sample turns the
        // peak into infinity, and fmax keeps it there for the rest of the run.
        float peak = listener.peaks[p].load();
        for (jack_nframes_t i = 0; i < count; ++i)
            peak = std::isfinite(samples[i]) ? std::fmax(peak, std::fabs(samples[i])) : INFINITY;
        listener.peaks[p].store(peak);
    }
    listener.frames += count;
    return 0;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "jack-peak: %s\n", message.c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return failure("usage: jack-peak SECONDS PORT [PORT...]");
    const double seconds = std::atof(argv[1]);
    // Written as a negation so that NaN is refused as well. Text without a number reads as 0 from
    // atof and fails here too.
    if (!(seconds > 0.0 && seconds < 600.0))
        return failure(std::string("not a listening time in seconds: ") + argv[1]);

    jack_status_t status {};
    jack_client_t* client = jack_client_open("ovra-peak", JackNoStartServer, &status);
    if (client == nullptr)
        return failure("no JACK server to listen on");

    Listener listener(static_cast<size_t>(argc - 2));
    for (int i = 2; i < argc; ++i)
    {
        const std::string name = "in_" + std::to_string(i - 1);
        jack_port_t* port = jack_port_register(client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (port == nullptr)
            return jack_client_close(client), failure("cannot register " + name);
        listener.ports.push_back(port);
    }
    // Callback and ports must be in place before activation, since process may run from then on.
    jack_set_process_callback(client, process, &listener);
    if (jack_activate(client) != 0)
        return jack_client_close(client), failure("cannot activate the client");
    // JACK connects ports of active clients only, so this follows jack_activate.
    for (int i = 2; i < argc; ++i)
        if (jack_connect(client, argv[i], jack_port_name(listener.ports[static_cast<size_t>(i - 2)])) != 0)
            return jack_client_close(client), failure(std::string("cannot connect to ") + argv[i]);

    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    jack_deactivate(client);
    jack_client_close(client);
    // Tells silence, a peak of 0, from a server that never called process.
    if (listener.frames.load() == 0)
        return failure("JACK ran no cycle while listening");

    std::printf("peak");
    for (auto& p : listener.peaks)
        std::printf(" %.6g", static_cast<double>(p.load()));
    std::printf("\n");
    return 0;
}
