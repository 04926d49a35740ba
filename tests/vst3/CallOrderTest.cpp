// A component straight from the module's factory, driven through its raw interfaces as a
// careless host would: impossible sample rates and block sizes, and calls out of order. Each case
// runs in a child process, which must survive it with the component's state unchanged and the
// component playing a note afterwards, once set up as a host should.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "Bundles.h"
#include "Raw.h"
#include "Survival.h"
#include "Vst3Host.h"
#include "presets/Sound.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Steinberg::kResultOk;
using Steinberg::Vst::IComponent;
using vst3host::Processor;

// A guard such as `rate <= 0` is false for both NaN and positive infinity, so these two get past
// checks that catch zero and negative rates.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One row of the table: survivesUnchanged() prepares the component according to `initialised`,
// runs `calls`, then applies the same checks to every row.
struct Misuse
{
    const char* name;
    // When false, the initialize() comes after the calls and the state is compared with that of a
    // fresh component.
    bool initialised;  // whether the host called initialize() first
    // The calls; false when a block they processed held a sample that is not finite. They leave
    // the component inactive, as initialize() left it (or uninitialised, if it was).
    std::function<bool(IComponent*, Processor&)> calls;
};

std::string nameOf(const testing::TestParamInfo<Misuse>& i) { return i.param.name; }
// Found by googletest when it prints a parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const Misuse& m, std::ostream* os) { *os << m.name; }

// Set up as given, activated and processing, four blocks with a note in the first, then stopped.
bool playAt(IComponent* c, Processor& p, double rate, Steinberg::int32 maxBlock, Steinberg::int32 frames = 512)
{
    vst3host::activateBuses(c);
    p.setup(rate, maxBlock);
    c->setActive(true);
    p.get()->setProcessing(true);
    bool finite = true;
    for (int b = 0; b < 4; ++b)
    {
        // The frame count goes through as given, even -1, while the third argument is held at zero
        // or more: frames = -1 passes -1 and 0.
        p.process(frames, b == 0, std::max(0, frames));
        // Once a block fails, the result stays false, whatever later blocks hold.
        finite = finite && p.finite();
    }
    // Undone in the reverse order of the start, leaving the component inactive as Misuse::calls
    // requires.
    p.get()->setProcessing(false);
    c->setActive(false);
    return finite;
}

// Only the rate is wrong here: the 512-frame limit matches the blocks playAt() sends.
Misuse rate(const char* name, double r)
{
    return { name, true, [r](IComponent* c, Processor& p) { return playAt(c, p, r, 512); } };
}

// The rate is ordinary and the blocks stay at 512 frames, so a limit of 0 or -512 is exceeded by
// every block.
Misuse block(const char* name, Steinberg::int32 b)
{
    return { name, true, [b](IComponent* c, Processor& p) { return playAt(c, p, 48000.0, b); } };
}

const std::vector<Misuse>& misuses()
{
    static const std::vector<Misuse> table {
        rate("SampleRateZero", 0.0),
        rate("SampleRateNaN", nan),
        rate("SampleRateNegative", -48000.0),
        rate("SampleRateInfinite", inf),
        rate("SampleRateOfAGigahertz", 1e9),
        block("BlockSizeZero", 0),
        block("BlockSizeNegative", -512),
        block("BlockSizeLargestInt", std::numeric_limits<Steinberg::int32>::max()),
        { "BlockLongerThanSetUp", true,
          [](IComponent* c, Processor& p) { return playAt(c, p, 48000.0, 64, 4096); } },
        { "BlockOfNegativeLength", true,
          [](IComponent* c, Processor& p) { return playAt(c, p, 48000.0, 512, -1); } },
        { "ProcessBeforeInitialize", false,
          [](IComponent*, Processor& p) {
              p.process(512, true);
              return p.finite();
          } },
        { "SetStateBeforeInitialize", false,
          [](IComponent* c, Processor&) {
              // The result is ignored, since refusing is as good as accepting; what counts is that
              // a later initialize() still yields the fresh state.
              vst3host::setState(c, bundles::state(12, tq::sound(12), true, 900));
              return true;
          } },
        { "GetStateBeforeInitialize", false,
          [](IComponent* c, Processor&) {
              // The bytes are dropped: without initialize() there is nothing to compare them with,
              // and returning at all is the test.
              vst3host::state(c);
              return true;
          } },
        { "SetupAndActivateBeforeInitialize", false,
          [](IComponent* c, Processor& p) {
              vst3host::activateBuses(c);
              p.setup(48000.0, 512);
              c->setActive(true);
              p.process(512, true);
              c->setActive(false);
              return p.finite();
          } },
        { "ProcessBeforeSetupProcessing", true,
          [](IComponent* c, Processor& p) {
              vst3host::activateBuses(c);
              p.process(512, true);
              return p.finite();
          } },
        { "ProcessBeforeSetActive", true,
          [](IComponent* c, Processor& p) {
              vst3host::activateBuses(c);
              p.setup(48000.0, 512);
              p.get()->setProcessing(true);
              p.process(512, true);
              p.get()->setProcessing(false);
              return p.finite();
          } },
        { "ProcessAfterSetActiveFalse", true,
          [](IComponent* c, Processor& p) {
              // Kept before the extra block, so that a bad sample in either the ordinary run or
              // the late block fails the case.
              const bool finite = playAt(c, p, 48000.0, 512);
              p.process(512, true);
              return finite && p.finite();
          } },
        { "SetupProcessingWhileActive", true,
          [](IComponent* c, Processor& p) {
              vst3host::activateBuses(c);
              p.setup(48000.0, 512);
              c->setActive(true);
              p.get()->setProcessing(true);
              p.process(512, true);
              bool finite = p.finite();
              // No setActive(false) comes first: rate and limit change under a running component,
              // and the next block uses the whole new limit of 4096 frames.
              p.setup(96000.0, 4096);
              p.process(4096, false);
              finite = finite && p.finite();
              p.get()->setProcessing(false);
              c->setActive(false);
              return finite;
          } },
        { "ProcessWithoutOutputBuffers", true,
          [](IComponent* c, Processor& p) {
              vst3host::activateBuses(c);
              p.setup(48000.0, 512);
              c->setActive(true);
              p.get()->setProcessing(true);
              p.process(512, true, 512, false);
              p.get()->setProcessing(false);
              c->setActive(false);
              // With no output buffers there are no samples to judge.
              return true;
          } },
        { "ProcessAfterTerminate", true,
          [](IComponent* c, Processor& p) {
              c->terminate();
              p.process(512, true);
              const bool finite = p.finite();
              // Needed because the row is marked initialised, so survivesUnchanged() won't do it.
              // The state set before terminate() must still be there afterwards.
              c->initialize(nullptr);
              return finite;
          } },
        { "InitializeTwice", true,
          [](IComponent* c, Processor&) {
              c->initialize(nullptr);
              return true;
          } },
    };
    return table;
}

// SetUp() loads the module and records the fresh state in the test's own process; the misuse
// itself runs later, inside the survival macro.
class Vst3CallOrder : public testing::TestWithParam<Misuse>
{
protected:
    void SetUp() override
    {
        module = std::make_unique<vst3host::Module>(vst3host::absolute(bundles::vst3()));
        // What a component holds once initialised, before anyone has touched it.
        auto fresh = module->createComponent();
        ASSERT_EQ(fresh->initialize(nullptr), kResultOk);
        freshState = vst3host::state(fresh.get());
        fresh->terminate();
        // The component's chunk is the instrument's 400 bytes plus the wrapper's trailer, so one
        // of 400 or fewer is no usable baseline.
        ASSERT_GT(freshState.size(), bundles::stateBytes);
    }

    // Meant for the child process, so it reports through stderr and its return value instead of
    // googletest assertions.
    bool survivesUnchanged(const Misuse& misuse) const
    {
        auto component = module->createComponent();
        // Made before initialize(), as the uninitialised cases need it too. Being declared after
        // the component, it is destroyed first.
        Processor processor(component.get());
        Bytes before = freshState;
        if (misuse.initialised)
        {
            component->initialize(nullptr);
            // Sound 3 with one value altered and a width of 1200, where a new instance opens at
            // 1060: a silent reset to the defaults would show as a changed state.
            tq::Snapshot values = tq::sound(3);
            values[12] = 0.625f;
            vst3host::setState(component.get(), bundles::state(3, values, true, 1200));
            // Read back instead of built, because the component's own chunk also carries the
            // trailer.
            before = vst3host::state(component.get());
        }
        const bool finite = misuse.calls(component.get(), processor);
        if (!misuse.initialised)
            component->initialize(nullptr);
        // Collected instead of returning early, so one run reports every check that fails.
        bool ok = true;
        if (!finite)
        {
            std::cerr << "a block held samples that are not finite" << std::endl;
            ok = false;
        }
        // Compared before playsANote() makes calls of its own, so that a difference points to the
        // misuse.
        if (vst3host::state(component.get()) != before)
        {
            std::cerr << "the state changed" << std::endl;
            ok = false;
        }
        if (!vst3host::playsANote(component.get(), processor))
        {
            std::cerr << "the component no longer plays a note when set up as a host should" << std::endl;
            ok = false;
        }
        component->terminate();
        return ok;
    }

    std::unique_ptr<vst3host::Module> module;
    Bytes freshState;
};

// What every case is held to: a component used as a host should survives, keeps its state and
// plays.
TEST_F(Vst3CallOrder, AWellBehavedHostKeepsTheStateAndHearsTheNote)
{
    auto component = module->createComponent();
    Processor processor(component.get());
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    const Bytes before = vst3host::state(component.get());
    // Two components of one module must start with identical bytes, or freshState would be no
    // baseline for the uninitialised cases.
    EXPECT_EQ(before, freshState);
    EXPECT_TRUE(vst3host::playsANote(component.get(), processor));
    // Playing must leave the state alone as well.
    EXPECT_EQ(vst3host::state(component.get()), before);
    component->terminate();
}

TEST_P(Vst3CallOrder, HostSurvivesAndTheComponentIsUnchanged)
{
    // The whole sequence is the macro's argument, from creating the component to terminating it,
    // so a crash anywhere in it ends the child and not the test run.
    OVRA_EXPECT_SURVIVES(survivesUnchanged(GetParam()));
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Calls, Vst3CallOrder, testing::ValuesIn(misuses()),
                         nameOf);
} // namespace
