// The plug-in's run() allocates nothing once it has run its first blocks, whatever the host's
// rate and block size and whatever flows in on the atom input. This binary replaces malloc and
// its relatives and exports them (-rdynamic), so that calls made from the plug-in's shared
// object land here too; only the thread that runs the plug-in is counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <execinfo.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include <lv2/atom/atom.h>

#include "Lv2Host.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
thread_local bool counting = false;  // static TLS of the executable: reading it never allocates
std::atomic<long> allocations { 0 };

// Where the first counted allocation came from, to show when a test fails.
void* firstCaller[32];
int firstCallerDepth = 0;

// Bytes allocated and not yet freed, by every thread, as malloc_usable_size counts them.
std::atomic<long long> liveBytes { 0 };

void* live(void* p) noexcept
{
    if (p != nullptr)
        liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void gone(void* p) noexcept
{
    if (p != nullptr)
        liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void note() noexcept
{
    if (!counting)
        return;
    if (allocations.fetch_add(1, std::memory_order_relaxed) == 0)
    {
        counting = false;  // backtrace() must not count itself
        firstCallerDepth = backtrace(firstCaller, 32);
        counting = true;
    }
}

void showFirstCaller()
{
    if (firstCallerDepth > 0)
        backtrace_symbols_fd(firstCaller, firstCallerDepth, STDERR_FILENO);
}

// backtrace() loads its unwinder on first use; do that before anything is counted.
const int unwinderLoaded = [] {
    void* frames[2];
    return backtrace(frames, 2);
}();
} // namespace

extern "C"
{
void* malloc(size_t size)
{
    note();
    return live(__libc_malloc(size));
}
void* calloc(size_t count, size_t size)
{
    note();
    return live(__libc_calloc(count, size));
}
void* realloc(void* p, size_t size)
{
    note();
    gone(p);
    void* moved = __libc_realloc(p, size);
    if (moved == nullptr && size != 0 && p != nullptr)
        live(p);  // failed: the old block stays
    return live(moved);
}
void* memalign(size_t alignment, size_t size)
{
    note();
    return live(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size)
{
    note();
    return live(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    note();
    *out = live(__libc_memalign(alignment, size));
    return *out != nullptr ? 0 : ENOMEM;
}
void free(void* p)
{
    gone(p);
    __libc_free(p);
}
}

namespace
{
const std::string uri = OVRA_LV2_URI;

struct Scope
{
    Scope() { counting = true; }
    ~Scope() { counting = false; }
};

// A performance: notes with overlaps, repeated keys, bends, the wheel, all-notes-off, automation
// of panel and matrix parameters, and tempo changes, spread over the blocks.
void perform(lv2host::Instance& instance, const std::vector<LV2_URID>& parameters, int block, int index)
{
    const int at = (index * 7) % block;
    switch (index % 8)
    {
        case 0: instance.midi(0, 0x90, 48 + index % 24, 100); break;
        case 1: instance.midi(at, 0x91, 60, 64), instance.midi(block - 1, 0x80, 48 + (index - 1) % 24, 0); break;
        case 2: instance.midi(at, 0xe0, static_cast<std::uint8_t>(index & 0x7f), 0x50); break;
        case 3: instance.midi(0, 0xb0, 1, static_cast<std::uint8_t>(index % 128)); break;
        case 4: instance.tempo(60.0 + index % 300); break;
        case 5: instance.midi(at, 0x81, 60, 0); break;
        case 6: instance.midi(0, 0xb0, 123, 0); break;
        default: break;
    }
    for (int k = 0; k < 3; ++k)
    {
        const auto p = parameters[static_cast<size_t>((index * 13 + k * 29) % 96)];
        instance.set(p, static_cast<float>((index * 37 + k * 11) % 100) / 100.0f, (at + k) % block);
    }
}

TEST(RunAllocation, NoHeapAllocationInRunAfterTheFirstBlocks)
{
    lv2host::World world({ OVRA_BUNDLE_DIR });
    const LilvPlugin* plugin = world.require(uri);
    std::vector<LV2_URID> parameters;
    for (int i = 0; i < 96; ++i)
        parameters.push_back(world.map((uri + ":r" + std::to_string(i)).c_str()));

    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 32, 64, 128, 256, 512, 1024 })
        {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(block) + " frames");
            lv2host::Instance instance(world, plugin, rate, block);
            for (int b = 0; b < 8; ++b)
            {
                perform(instance, parameters, block, b);
                instance.run(block);
            }
            allocations = 0;
            double energy = 0.0;
            const int blocks = 48000 / block + 16;
            for (int b = 8; b < blocks; ++b)
            {
                perform(instance, parameters, block, b);
                {
                    Scope scope;
                    instance.run(block);
                }
                for (int i = 0; i < block / 2; ++i)
                    energy += std::abs(instance.output(0)[i]);
            }
            EXPECT_EQ(allocations.load(), 0);
            if (allocations.load() != 0)
                showFirstCaller();
            EXPECT_GT(energy, 0.0) << "the performance must be heard, or it proves nothing";
        }
}

// Blocks as full as the host's buffer: three-byte messages, system exclusive, an unreadable
// event first, everything at one frame, patch:Set objects between the notes, a notify buffer
// too small for the reports, a bypass. Every block of them allocates nothing, from the first.
TEST(RunAllocation, FloodsOfEventsAllocateNothing)
{
    enum class Kind
    {
        controllers,
        sysex,
        parameters,
    };
    struct Flood
    {
        const char* what;
        lv2host::AtomBuffers buffers;
        Kind kind;
        bool unreadableFirst = false;
        bool oneFrame = false;
        bool bypassed = false;
        std::uint32_t notifyRoom = 1u << 16;
    };
    const Flood floods[] {
        { "controllers, 1 MiB", { 1u << 20, 1u << 16, true }, Kind::controllers },
        { "controllers at one frame, 1 MiB", { 1u << 20, 1u << 16, true }, Kind::controllers, false, true },
        { "unreadable, then controllers, 4 MiB unannounced", { 1u << 22, 1u << 16, false }, Kind::controllers, true },
        { "system exclusive of 60 KiB, 4 MiB", { 1u << 22, 1u << 16, true }, Kind::sysex },
        { "notes among parameter changes, notify room 100", { 1u << 20, 1u << 16, true }, Kind::parameters, true, false,
          false, 100 },
        { "controllers, bypassed", { 1u << 20, 1u << 16, true }, Kind::controllers, false, false, true },
    };
    lv2host::World world({ OVRA_BUNDLE_DIR });
    const LilvPlugin* plugin = world.require(uri);
    std::vector<LV2_URID> parameters;
    for (int i = 0; i < 96; ++i)
        parameters.push_back(world.map((uri + ":r" + std::to_string(i)).c_str()));
    const LV2_Atom empty { 0, world.map("http://lv2plug.in/ns/ext/midi#MidiEvent") };
    std::vector<std::uint8_t> sysex(sizeof(LV2_Atom) + 60 * 1024, 0x22);
    *reinterpret_cast<LV2_Atom*>(sysex.data()) = { 60 * 1024, empty.type };
    sysex[sizeof(LV2_Atom)] = 0xf0;
    sysex.back() = 0xf7;

    constexpr int block = 256;
    for (const auto& f : floods)
    {
        SCOPED_TRACE(f.what);
        lv2host::Instance instance(world, plugin, 48000.0, block, 0, f.buffers);
        instance.control("enabled") = f.bypassed ? 0.0f : 1.0f;
        instance.offerOutput(f.notifyRoom);
        instance.midi(0, 0x90, 57, 100);
        instance.run(block);
        allocations = 0;
        double energy = 0.0;
        for (int b = 0; b < 6; ++b)
        {
            if (f.unreadableFirst)
                instance.atom(0, &empty, sizeof empty);
            for (int e = 0;; ++e)
            {
                const int at = f.oneFrame ? block / 2 : static_cast<int>((static_cast<std::int64_t>(e) * 24 * block) / f.buffers.inputBytes);
                bool queued = false;
                switch (f.kind)
                {
                    case Kind::controllers: queued = instance.midi(at, 0xb0, 7, static_cast<std::uint8_t>(e % 128)); break;
                    case Kind::sysex: queued = instance.atom(at, sysex.data(), static_cast<std::uint32_t>(sysex.size())); break;
                    case Kind::parameters:
                        queued = e % 2 == 0 ? instance.set(parameters[static_cast<size_t>(e % 96)], (e % 100) / 100.0f, at)
                                            : instance.midi(at, e % 4 == 1 ? 0x90 : 0x80, static_cast<std::uint8_t>(40 + e % 30), 90);
                        break;
                }
                if (!queued)
                    break;
            }
            {
                Scope scope;
                instance.run(block);
            }
            for (int i = 0; i < block; ++i)
                energy += std::abs(instance.output(0)[i]);
        }
        EXPECT_EQ(allocations.load(), 0);
        if (allocations.load() != 0)
            showFirstCaller();
        if (f.bypassed)
            EXPECT_EQ(energy, 0.0);
        else
            EXPECT_GT(energy, 0.0) << "the flood must be played, or it proves nothing";
    }
}

// Rounds of 64 instances made, played and destroyed in one process, as a host loading projects
// one after another does: once the first rounds have filled what the framework and the C++
// library keep for the process, no round leaves more memory allocated than the one before.
// Alone, so that the framework starts and stops with each round, and beside an instance that
// lives throughout, so that it does not.
TEST(InstanceMemory, RoundsOfInstancesLeaveNothingAllocated)
{
    lv2host::World world({ OVRA_BUNDLE_DIR });
    const LilvPlugin* plugin = world.require(uri);
    for (const bool beside : { false, true })
    {
        SCOPED_TRACE(beside ? "beside a living instance" : "alone");
        std::unique_ptr<lv2host::Instance> living;
        if (beside)
            living = std::make_unique<lv2host::Instance>(world, plugin, 48000.0, 256);
        std::vector<long long> after;
        after.reserve(12);  // its own growth would count
        for (int round = 0; round < 12; ++round)
        {
            {
                std::vector<std::unique_ptr<lv2host::Instance>> made;
                for (int i = 0; i < 64; ++i)
                {
                    made.push_back(std::make_unique<lv2host::Instance>(world, plugin, 48000.0, 256));
                    made.back()->midi(0, 0x90, static_cast<std::uint8_t>(40 + i), 100);
                    made.back()->run(256);
                    made.back()->save();
                }
            }
            after.push_back(liveBytes.load());
        }
        for (std::size_t r = 3; r < after.size(); ++r)
            EXPECT_LE(after[r], after[2]) << "round " << r << " left " << after[r] - after[2] << " bytes more";
    }
}

// Hosts may cut a cycle short (at a loop point, say). The framework's LV2 wrapper (JUCE 7.0.5)
// then resizes its internal buffer and reallocates it once the blocks grow back; our own
// processing adds nothing to that, so at most one allocation per growing block is allowed.
TEST(RunAllocation, VaryingBlockSizesAllocateOnlyInTheWrapperWhenABlockGrows)
{
    lv2host::World world({ OVRA_BUNDLE_DIR });
    std::vector<LV2_URID> parameters;
    for (int i = 0; i < 96; ++i)
        parameters.push_back(world.map((uri + ":r" + std::to_string(i)).c_str()));
    lv2host::Instance instance(world, world.require(uri), 48000.0, 512);
    for (int b = 0; b < 8; ++b)
    {
        perform(instance, parameters, 512, b);
        instance.run(512);
    }
    allocations = 0;
    long growing = 0;
    int previous = 512;
    for (int b = 8; b < 400; ++b)
    {
        const int frames = b % 5 == 0 ? 1 + (b * 97) % 512 : 512;
        growing += frames > previous ? 1 : 0;
        previous = frames;
        perform(instance, parameters, frames, b);
        Scope scope;
        instance.run(frames);
    }
    EXPECT_LE(allocations.load(), growing);
    if (allocations.load() > growing)
        showFirstCaller();
}

// A host that runs a longer block than it announced: handled, audio stays finite and bounded.
TEST(RunAllocation, BlockLongerThanAnnouncedIsHandledSafely)
{
    lv2host::World world({ OVRA_BUNDLE_DIR });
    lv2host::Instance instance(world, world.require(uri), 48000.0, 64, 4096);
    instance.midi(0, 0x90, 57, 120);
    instance.run(64);
    for (int frames : { 4096, 65, 64, 3000 })
    {
        instance.midi(0, 0x90, 45, 90);
        instance.run(frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
            {
                const float x = instance.output(c)[i];
                ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 0.92f) << frames << " " << i;
            }
    }
}
} // namespace
