// host_lifecycle [ROUNDS]: instantiates, runs, saves, restores and destroys instances of the
// built plug-in in a row, as a host does across project loads. Run under valgrind memcheck by
// the test suite; it exits non-zero itself when a round goes wrong.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Lv2Host.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::string uri = OVRA_LV2_URI;
    try
    {
        lv2host::World world({ OVRA_BUNDLE_DIR });
        const LilvPlugin* plugin = world.require(uri);
        const double rates[] { 44100.0, 48000.0, 96000.0 };
        for (int round = 0; round < rounds; ++round)
        {
            const double rate = rates[round % 3];
            const int block = 32 << (round % 6);
            auto first = std::make_unique<lv2host::Instance>(world, plugin, rate, block);
            first->midi(0, 0x90, static_cast<std::uint8_t>(36 + round % 48), 100);
            first->set(uri + ":r" + std::to_string(round % 96), static_cast<float>(round % 10) / 10.0f);
            first->tempo(90.0 + round);
            for (int b = 0; b < 4; ++b)
                first->run(block);
            auto state = first->save();
            first.reset();

            lv2host::Instance second(world, plugin, rate, block);
            second.restore(*state);
            second.midi(0, 0x80, static_cast<std::uint8_t>(36 + round % 48), 0);
            for (int b = 0; b < 4; ++b)
                second.run(block);
            for (int i = 0; i < block; ++i)
                if (!std::isfinite(second.output(0)[i]))
                {
                    std::fprintf(stderr, "host_lifecycle: round %d rendered a non-finite sample\n", round);
                    return 1;
                }
        }
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "host_lifecycle: %s\n", e.what());
        return 1;
    }
}
