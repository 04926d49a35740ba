// The plug-in's notify output when the host offers less room than the bundle asks for
// (rsz:minimumSize): after a restore that changed every parameter, each block must hand the
// host a well-formed sequence of whole patch:Set events inside the room it offered, and what
// did not fit must follow in later blocks while there is room for one event at all.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>

#include "Lv2Host.h"

namespace
{
const std::string uri = OVRA_LV2_URI;
constexpr std::uint32_t bufferBytes = 1u << 16;
constexpr std::uint8_t untouched = 0xab;

struct Ids
{
    explicit Ids(lv2host::World& w)
        : sequence(w.map(LV2_ATOM__Sequence)), object(w.map(LV2_ATOM__Object)), urid(w.map(LV2_ATOM__URID)),
          floating(w.map(LV2_ATOM__Float)), set(w.map(LV2_PATCH__Set)), property(w.map(LV2_PATCH__property)),
          value(w.map(LV2_PATCH__value))
    {
    }
    LV2_URID sequence, object, urid, floating, set, property, value;
};

// Reads the host's buffer as a careful host would, checking every size against the room it
// offered; adds the parameters reported to `reported`. Empty when well formed, else what is not.
std::string readNotifications(const std::uint8_t* buffer, std::uint32_t offered, const Ids& id,
                              std::set<LV2_URID>& reported)
{
    const auto& header = *reinterpret_cast<const LV2_Atom*>(buffer);
    if (header.type != id.sequence)
        return "the output is not a sequence";
    if (header.size > offered)
        return "the sequence claims " + std::to_string(header.size) + " bytes of " + std::to_string(offered);
    for (std::uint32_t i = sizeof(LV2_Atom) + header.size; i < bufferBytes; ++i)
        if (buffer[i] != untouched)
            return "a byte past the sequence was written, at " + std::to_string(i);
    if (header.size == 0)
        return {};
    if (header.size < sizeof(LV2_Atom_Sequence_Body))
        return "a sequence body of " + std::to_string(header.size) + " bytes";
    const std::uint8_t* body = buffer + sizeof(LV2_Atom);
    for (std::uint32_t at = sizeof(LV2_Atom_Sequence_Body); at < header.size;)
    {
        if (header.size - at < sizeof(LV2_Atom_Event))
            return "an event header past the end";
        LV2_Atom_Event event;
        std::memcpy(&event, body + at, sizeof event);
        if (event.body.size > header.size - at - sizeof(LV2_Atom_Event))
            return "an event body past the end";
        if (event.body.type != id.object || event.body.size < sizeof(LV2_Atom_Object_Body))
            return "an event that is not an object";
        const std::uint8_t* object = body + at + sizeof(LV2_Atom_Event);
        at += static_cast<std::uint32_t>(sizeof(LV2_Atom_Event)) + ((event.body.size + 7) & ~7u);
        LV2_Atom_Object_Body head;
        std::memcpy(&head, object, sizeof head);
        if (head.otype != id.set)
            continue;
        bool property = false, value = false;
        LV2_URID parameter = 0;
        for (std::uint32_t p = sizeof head; p < event.body.size;)
        {
            if (event.body.size - p < sizeof(LV2_Atom_Property_Body))
                return "a property header past the object's end";
            LV2_Atom_Property_Body prop;
            std::memcpy(&prop, object + p, sizeof prop);
            if (prop.value.size > event.body.size - p - sizeof prop)
                return "a property value past the object's end";
            if (prop.key == id.property && prop.value.type == id.urid && prop.value.size == 4)
                property = true, std::memcpy(&parameter, object + p + sizeof prop, 4);
            if (prop.key == id.value && prop.value.type == id.floating && prop.value.size == 4)
                value = true;
            p += static_cast<std::uint32_t>(sizeof prop) + ((prop.value.size + 7) & ~7u);
        }
        if (!property || !value)
            return "a patch:Set without its property or value";
        reported.insert(parameter);
    }
    return {};
}

class NotifyRoom : public testing::TestWithParam<std::uint32_t>
{
};

TEST_P(NotifyRoom, EveryBlockGetsAWellFormedSequenceOfWholeEvents)
{
    const std::uint32_t offered = GetParam();
    lv2host::World world({ OVRA_BUNDLE_DIR });
    const LilvPlugin* plugin = world.require(uri);
    const Ids id(world);

    // A state with every parameter away from its default.
    const auto parameters = world.parameters(plugin);
    ASSERT_EQ(parameters.size(), 96u);
    lv2host::Instance source(world, plugin, 48000.0, 256);
    for (const auto& p : parameters)
    {
        const float v = p.minimum + 0.37f * (p.maximum - p.minimum);
        source.set(p, v != p.defaultValue ? v : p.minimum + 0.61f * (p.maximum - p.minimum));
    }
    source.run(256);
    const auto state = source.save();

    lv2host::Instance instance(world, plugin, 48000.0, 256, 0, { 1u << 16, bufferBytes, true });
    instance.run(256);
    instance.restore(*state);
    instance.offerOutput(offered);
    std::set<LV2_URID> reported;
    auto* buffer = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(instance.outputEvents()));
    for (int b = 0; b < 200; ++b)
    {
        std::memset(buffer + sizeof(LV2_Atom), untouched, bufferBytes - sizeof(LV2_Atom));
        instance.run(256);
        const std::string fault = readNotifications(buffer, offered, id, reported);
        ASSERT_EQ(fault, "") << "block " << b;
    }
    // One patch:Set takes 72 bytes after the sequence's 16; the client counts the room from
    // the header.
    if (offered >= 16 + 72)
        EXPECT_EQ(reported.size(), 96u) << "reports that did not fit were lost";
    else
        EXPECT_EQ(reported.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Capacities, NotifyRoom,
                         testing::Values(0u, 1u, 7u, 8u, 15u, 16u, 17u, 24u, 40u, 87u, 88u, 100u, 1000u, 7000u, 15103u,
                                         15104u, bufferBytes - 8u),
                         [](const testing::TestParamInfo<std::uint32_t>& p) { return "Bytes" + std::to_string(p.param); });
} // namespace
