// What a host can hand the plug-in through its C interface, damaged or odd, loaded through lilv:
// saved states that cannot be decoded, properties of the wrong type, patch:Set and time:Position
// objects with fields of unexpected types or values, and instantiation that cannot work. The host
// must survive each, and an instance must keep everything it had and go on playing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "Lv2Host.h"
#include "support/StateString.h"

namespace
{
// The property and parameter names used in these tests are this URI with a suffix, such as
// ":StateString", ":Program" or ":r0".
const std::string uri = OVRA_LV2_URI;
const std::string stateKey = uri + ":StateString";
const std::string xsd = "http://www.w3.org/2001/XMLSchema#";
const float nan = std::numeric_limits<float>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

std::string bundleDir()
{
    // The environment variable wins over the path compiled in. A variable that is set but empty is
    // still non-null, so it is returned as it is.
    const char* dir = std::getenv("OVRA_BUNDLE");
    return dir != nullptr ? dir : OVRA_BUNDLE_DIR;
}

using Write = std::function<void(LV2_Atom_Forge&)>;

// One object forged into a buffer of its own, as a host builds the events of its atom input:
// its type and the properties that `fields` writes.
struct Atom
{
    // The members' initializers have run before this body, so the forge starts on a zeroed buffer.
    // The frame opened here encloses whatever fields writes, and fields must close the frames it
    // opens itself before it returns.
    Atom(lv2host::World& world, LV2_URID type, const Write& fields)
    {
        lv2_atom_forge_init(&forge, world.mapFeature());
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(room.data()), sizeof room);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, type);
        fields(forge);
        lv2_atom_forge_pop(&forge, &frame);
        // Read after the fields are written, because the forge adds to the object's size with each
        // write. A patch:Set with a URID property and a float value has 8 bytes of object body and
        // two properties of 24 bytes (key and context 8, atom header 8, value 4, padding 4). The
        // header's size is then 56 and bytes becomes 64.
        bytes = static_cast<std::uint32_t>(sizeof(LV2_Atom)) + header().size;
    }
    // A view of the first bytes of room, not a copy: a test that assigns to its type or size
    // changes the event that is sent.
    LV2_Atom& header() { return *reinterpret_cast<LV2_Atom*>(room.data()); }

    // Keeps a pointer into room once the constructor has run, so a copied Atom would have a forge
    // that still writes into the first one's buffer.
    LV2_Atom_Forge forge {};
    // 64-bit elements give the 8-byte alignment that atoms need. The 128 of them make 1024 bytes,
    // and the object with all its fields and padding has to fit in that.
    std::array<std::uint64_t, 128> room {};
    std::uint32_t bytes = 0;  // as forged, whatever the header says later
};

// An atom of the given type whose body is `bytes` raw bytes: a float of eight bytes, say.
Write raw(LV2_URID type, std::vector<std::uint8_t> bytes)
{
    // Captured by value, since the returned function runs later, inside an Atom's constructor,
    // when the arguments of raw are gone.
    return [type, bytes](LV2_Atom_Forge& f) {
        // Header and body are written separately, so the type and the body's length need not agree
        // as they do in the forge's typed calls. The body's write pads to 8 bytes, so the next key
        // stays aligned: a body of 2 bytes is followed by 6 of padding that the header does not
        // count. An empty vector may have a null data pointer, so its body is not written.
        lv2_atom_forge_atom(&f, static_cast<std::uint32_t>(bytes.size()), type);
        if (!bytes.empty())
            lv2_atom_forge_write(&f, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    };
}

// Most tests here follow one path: played() makes an instance with a state far from the defaults,
// saved() records it, the odd input goes in, saved() must give the same text again, and
// expectSound() shows that the instance still plays. The world is shared by the whole suite, while
// instances are made anew, so what one case does to its instance cannot reach the next.
class Boundary : public testing::Test
{
protected:
    static void SetUpTestSuite() { world = new lv2host::World({ bundleDir() }); }
    static void TearDownTestSuite()
    {
        delete world;
        world = nullptr;
    }
    static const LilvPlugin* plugin() { return world->require(uri); }
    // A URID has meaning only under the map that gave it out, so the tests take their numbers from
    // the shared world, which also supplies the map for the forge.
    static LV2_URID map(const std::string& u) { return world->map(u.c_str()); }

    // An instance away from its defaults in every part of its state, so that a restore that
    // changed anything would show in what it saves.
    static std::unique_ptr<lv2host::Instance> played()
    {
        // The instance's own default state serves as the template: it is decoded, a few bytes are
        // changed and it is restored. Bytes that are not touched keep the values the plug-in
        // wrote, so the result has the layout it expects.
        auto instance = std::make_unique<lv2host::Instance>(*world, plugin(), 48000.0, 256);
        // at() throws if the plug-in saved no StateString, which ends the test here instead of
        // letting it go on with an empty blob.
        auto blob = statestring::decode(instance->storeProperties().at(stateKey).bytes);
        blob[4] = 9;                      // preset
        blob[392] = 1;                    // English
        // The low byte comes first: 0x98 is 152, and 152 + 3 * 256 = 920.
        blob[396] = 0x98, blob[397] = 3;  // width 920
        instance->restoreProperties({ { stateKey, { LV2_ATOM__String, statestring::encode(blob) } } });
        // These come after the restore, which would otherwise overwrite them, and before the run,
        // so that the block has taken both changes when a test first saves. Tests that try to
        // change r0 rely on its being 0.9 here.
        instance->set(uri + ":r0", 0.9f);
        instance->set(uri + ":r60", -0.25f);
        instance->run(256);
        return instance;
    }

    // An instance away from its defaults, given one event at the start of a block, and what
    // it saved before.
    struct Played
    {
        std::unique_ptr<lv2host::Instance> instance;
        std::string before;
    };
    static Played playedWith(Atom& event)
    {
        Played p { played(), {} };
        // Must be taken before the event goes in, or the comparison in the tests would hold the
        // changed state against itself.
        p.before = saved(*p.instance);
        // The length passed is the one recorded at forging, not the one in the header, so an event
        // whose header was altered is still handed over with just the bytes it really has. The
        // expectation makes sure the event was queued, since an event that never arrived would
        // also leave the state unchanged.
        EXPECT_TRUE(p.instance->atom(0, event.room.data(), event.bytes));
        p.instance->run(256);
        return p;
    }

    // Everything the instance saves, one property a line.
    static std::string saved(lv2host::Instance& instance)
    {
        // The type is part of the text, so a property that kept its bytes but changed its type
        // shows as a difference. The bytes are appended as a std::string, so NULs inside or at the
        // end count in the comparison too.
        std::string text;
        for (const auto& [key, property] : instance.storeProperties())
            text += key + " " + property.type + " " + property.bytes + "\n";
        return text;
    }

    // The StateString's bytes as the plug-in stored them, which may include a terminating NUL.
    // Without such a property the result is an empty string.
    static std::string stateText(lv2host::Instance& instance)
    {
        const auto properties = instance.storeProperties();
        const auto found = properties.find(stateKey);
        return found != properties.end() ? found->second.bytes : std::string();
    }

    // A note played for a tenth of a second is heard, and nothing the instance outputs is
    // non-finite.
    static void expectSound(lv2host::Instance& instance)
    {
        float peak = 0.0f;
        bool finite = true;
        instance.midi(0, 0x90, 60, 100);
        // 2560 is ten blocks a second of 256 frames each, and the added one makes up for rounding
        // down. At 48000 Hz, 18.75 becomes 18 + 1 = 19 blocks, or 4864 frames, just over a tenth
        // of a second. At 8000 Hz it is 3 + 1 = 4 blocks. The instance has to be made for blocks
        // of 256 frames.
        for (int b = 0; b < static_cast<int>(instance.sampleRate() / 2560.0) + 1; ++b)
        {
            instance.run(256);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    const float x = instance.output(c)[i];
                    // Kept apart from the peak because std::max(peak, NaN) returns peak: the
                    // comparison is false, so a NaN would go unnoticed in the line below.
                    finite = finite && std::isfinite(x);
                    peak = std::max(peak, std::abs(x));
                }
        }
        // The note-off needs a block of its own to be delivered in. The output of that block is
        // not examined.
        instance.midi(0, 0x80, 60, 0);
        instance.run(256);
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 0.01f);
    }

    // The instance's saved state as a host writes it to a session file, with the StateString
    // property's object replaced by `literal` (a Turtle literal), read back and restored.
    static void restoreTurtle(lv2host::Instance& instance, const std::string& literal)
    {
        // The text is made from the instance's current state, so everything except the replaced
        // literal is what a real save contains.
        std::string turtle = instance.save()->turtle(*world);
        const std::string key = "<" + stateKey + "> ";
        const auto at = turtle.find(key);
        // A fatal assertion in a helper returns from the helper only. The calling test goes on,
        // already marked as failed, with an instance that was not restored.
        ASSERT_NE(at, std::string::npos) << turtle;
        const auto begin = at + key.size();
        // The object is taken to be all that follows the key on its line, and the literal replaces
        // it up to the line break, which stays.
        const auto end = turtle.find('\n', begin);
        turtle.replace(begin, end - begin, literal);
        const auto state = lv2host::State::fromTurtle(*world, turtle);
        // No status comes back on this path, so callers judge the outcome by comparing what the
        // instance saves before and after.
        instance.restore(*state);
    }

    // Owned by the suite: set before its first test and deleted after its last. Instances are made
    // from it, so they must be gone by then, which holds because each lives inside a test.
    static lv2host::World* world;
};

lv2host::World* Boundary::world = nullptr;

struct Damaged
{
    // Names the case in the failure output, through SCOPED_TRACE.
    const char* what;
    // Complete with its quotes and any datatype or language tag, because it goes into the file
    // unchanged.
    std::string literal;  // in Turtle
};

// Each text as a session file holds it: lilv reads the file, the plug-in gets the property.
TEST_F(Boundary, DamagedStateStringsAreRejectedAndTheInstanceKeepsItsState)
{
    auto good = [](const std::vector<std::uint8_t>& bytes) { return statestring::encode(bytes); };
    // A state of the full 400 bytes, zero except for its first byte, which holds the version. Only
    // version 2 is used as a valid one.
    auto version = [](std::uint8_t v) {
        std::vector<std::uint8_t> bytes(400, 0);
        bytes[0] = v;
        return bytes;
    };
    // A state the instance would take (every value 0), so that a damaged copy of it that got
    // through would show.
    const std::string valid = good(version(2));
    // The first dot ends the size. Dots further on belong to the body, so the search must not run
    // from the end.
    const std::string body = valid.substr(valid.find('.') + 1);
    // Adds no escapes, so the text must not contain a quote, a backslash or a line break.
    auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    // Several sizes aim at integer conversion: 4294967295 is -1 when cut to 32 signed bits,
    // 2147483648 is one more than an int holds, 18446744073709551616 is 2^64 and wraps to 0 in 64
    // bits, and 0x190 is 400. Cases about a bad character take out as many bytes as they put in,
    // so the length stays right and the content alone is wrong: the two bytes \xc3\xa9 go with
    // substr(2), a single "-" with substr(1).
    const std::vector<Damaged> cases {
        { "negative size", quoted("-1.A") },
        { "size of 32 bits", quoted("4294967295.A") },
        { "size just above the int range", quoted("2147483648." + body) },
        { "size at the int limit", quoted("2147483647." + body) },
        { "minus the int limit", quoted("-2147483648.A") },
        { "huge size, short body", quoted("2000000000.AAAA") },
        { "size with twenty digits", quoted("18446744073709551616." + body) },
        { "size not a number", quoted("abc." + body) },
        { "size written in hex", quoted("0x190." + body) },
        { "size with a sign", quoted("+400." + body) },
        { "size after a space", quoted(" 400." + body) },
        { "no size", quoted("." + body) },
        { "no dot", quoted("400" + body) },
        { "empty", quoted("") },
        { "a dot alone", quoted(".") },
        { "size alone", quoted("400.") },
        { "body cut short", quoted("400." + body.substr(0, 100)) },
        { "body one character short", quoted("400." + body.substr(1)) },
        { "body too long", quoted(valid + "AAAA") },
        { "body one character too long", quoted(valid + ".") },
        { "size smaller than the body", quoted("392." + body) },
        { "RFC 4648 padding", quoted(valid.substr(0, valid.size() - 2) + "==") },
        { "character outside the alphabet", quoted("400.-" + body.substr(1)) },
        { "slash of RFC 4648", quoted("400./" + body.substr(1)) },
        { "non-ASCII character", quoted("400.\xc3\xa9" + body.substr(2)) },
        { "version bits written as dots", quoted("400..." + body.substr(2)) },
        { "zero bytes", quoted("0.") },
        { "well formed, 396 bytes", quoted(good(std::vector<std::uint8_t>(396, 0))) },
        { "well formed, version 1 in 400 bytes", quoted(good(version(1))) },
        { "well formed, version 7", quoted(good(version(7))) },
        { "wrong type: int", "\"400\"^^<" + xsd + "int>" },
        { "wrong type: float", "\"0.5\"^^<" + xsd + "float>" },
        { "wrong type: boolean", "\"true\"^^<" + xsd + "boolean>" },
        { "wrong type: base64 chunk", "\"" + std::string("AAAA") + "\"^^<" + xsd + "base64Binary>" },
        { "wrong type: a URI", "<" + uri + ">" },
        { "wrong type: language-tagged", "\"-1.A\"@sv" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new instance for each literal, so that a change let through by one case cannot become
        // the starting point of the next.
        auto instance = played();
        const auto before = saved(*instance);
        restoreTurtle(*instance, c.literal);
        EXPECT_EQ(saved(*instance), before);
        expectSound(*instance);
    }
}

// Bytes no session file can hold, straight through the state interface.
TEST_F(Boundary, RawStatePropertiesOfAnyContentAreRejected)
{
    std::vector<std::uint8_t> version2(400, 0);
    version2[0] = 2;
    const std::string valid = statestring::encode(version2);
    struct Raw
    {
        const char* what;
        lv2host::Properties properties;
    };
    // One StateString property with a free choice of type and bytes, without the text file's rules
    // about encoding and datatypes.
    auto state = [](const std::string& type, const std::string& bytes) {
        return lv2host::Properties { { stateKey, { type, bytes } } };
    };
    // The replaced byte is cut out of the valid text, as in substr(0, 50) plus one byte plus
    // substr(51), so the length does not give the damage away. The NUL is built with
    // std::string(1, '\0') because a "\0" literal would convert to an empty string.
    const std::vector<Raw> cases {
        { "no bytes at all", state(LV2_ATOM__String, std::string()) },
        { "NUL inside the body", state(LV2_ATOM__String, valid.substr(0, 50) + std::string(1, '\0') + valid.substr(51)) },
        { "NUL right after the dot", state(LV2_ATOM__String, "400." + std::string(1, '\0') + valid.substr(5)) },
        { "byte 0xff in the body", state(LV2_ATOM__String, valid.substr(0, 60) + "\xff" + valid.substr(61)) },
        { "size prefix without its NUL", state(LV2_ATOM__String, "4294967295.A") },
        { "chunk of a valid text", state(LV2_ATOM__Chunk, valid) },
        { "int of four bytes", state(LV2_ATOM__Int, std::string(4, '\x7f')) },
        { "type of an unknown URI", state("urn:ovra:no-such-type", valid) },
        { "a path", state(LV2_ATOM__Path, "/tmp/ovra-state") },
        { "no property at all", lv2host::Properties {} },
        { "program of two bytes beside a damaged text",
          { { uri + ":Program", { LV2_ATOM__Int, std::string(2, '\x05') } },
            { stateKey, { LV2_ATOM__String, "-1.A" } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto instance = played();
        const auto before = saved(*instance);
        // Here the plug-in's own status is available, so a refusal has to be reported as well as
        // leave the state alone. A set of properties without a StateString counts as a refusal
        // too.
        EXPECT_NE(instance->restoreProperties(c.properties), LV2_STATE_SUCCESS);
        EXPECT_EQ(saved(*instance), before);
        expectSound(*instance);
    }
}

// The client reads a program number before the text; OVRA's one program changes nothing, and
// neither does any other number.
TEST_F(Boundary, ProgramNumbersChangeNothing)
{
    for (std::int32_t program : { 0, -1, 1, INT32_MIN, INT32_MAX })
    {
        SCOPED_TRACE(program);
        auto instance = played();
        const auto before = saved(*instance);
        std::string bytes(4, '\0');
        // Copied in the machine's own byte order, as an atom:Int body is laid out in memory.
        std::memcpy(bytes.data(), &program, 4);
        // The status is left unchecked: what counts here is that the state stays the same, whether
        // or not the plug-in reports success.
        instance->restoreProperties({ { uri + ":Program", { LV2_ATOM__Int, bytes } } });
        EXPECT_EQ(saved(*instance), before);
        expectSound(*instance);
    }
}

// The counterpart of the rejection tests: a plug-in that refused every state would pass those but
// not this one.
TEST_F(Boundary, ValidStatesStillRestoreThroughTheGuard)
{
    auto source = played();
    const auto state = source->save();
    // Another sample rate and block length than the source has, so the comparison also shows that
    // the saved state does not depend on either.
    auto fresh = std::make_unique<lv2host::Instance>(*world, plugin(), 44100.0, 128);
    fresh->restore(*state);
    EXPECT_EQ(saved(*fresh), saved(*source));
    // A property without its terminating NUL is still the same text.
    auto third = std::make_unique<lv2host::Instance>(*world, plugin(), 48000.0, 256);
    std::string text = stateText(*source);
    ASSERT_FALSE(text.empty());
    // The terminator is removed only if the plug-in stored one, so the restore below gets the bare
    // text in both cases.
    if (text.back() == '\0')
        text.pop_back();
    EXPECT_EQ(third->restoreProperties({ { stateKey, { LV2_ATOM__String, text } } }), LV2_STATE_SUCCESS);
    EXPECT_EQ(saved(*third), saved(*source));
    expectSound(*third);
}

// A value atom for patch:Set and what should come of it. The write function forges the value
// alone; the test has already written the key before it.
struct Value
{
    const char* what;
    Write write;
    bool accepted;  // a number the parameter takes (limited to its range)
    // Looked at only when accepted is true. In the rejected rows the 0 has no meaning.
    float expected;
};

// r0 (0 to 1) set by a patch:Set whose value is not a plain float.
TEST_F(Boundary, PatchSetValuesOfTheWrongTypeLeaveTheParameterAlone)
{
    const LV2_URID atomFloat = map(LV2_ATOM__Float), atomDouble = map(LV2_ATOM__Double);
    // played() leaves r0 at 0.9, and each accepted value gives something else (0.25, 0 or 1), so
    // an ignored event would show. The rejected ones would show if taken: the first four of eight
    // bytes 0x3f read as a float give about 0.747. INT64_MIN is a valid number below the range and
    // ends at 0, while 1e300 does not fit a float and is rejected rather than limited.
    const std::vector<Value> cases {
        { "string", [](LV2_Atom_Forge& f) { lv2_atom_forge_string(&f, "0.5", 3); }, false, 0 },
        { "URID", [](LV2_Atom_Forge& f) { lv2_atom_forge_urid(&f, 7); }, false, 0 },
        { "vector of floats", [](LV2_Atom_Forge& f) {
              const float v[2] { 0.5f, 0.5f };
              lv2_atom_forge_vector(&f, sizeof(float), f.Float, 2, v);
          }, false, 0 },
        { "tuple", [](LV2_Atom_Forge& f) {
              // A nested container has a frame of its own. The forge keeps open frames as a stack
              // of pointers, so this one must be popped before the lambda returns and the variable
              // is gone, and before the enclosing object is closed.
              LV2_Atom_Forge_Frame frame;
              lv2_atom_forge_tuple(&f, &frame);
              lv2_atom_forge_float(&f, 0.5f);
              lv2_atom_forge_pop(&f, &frame);
          }, false, 0 },
        { "object", [](LV2_Atom_Forge& f) {
              LV2_Atom_Forge_Frame frame;
              lv2_atom_forge_object(&f, &frame, 0, f.Float);
              lv2_atom_forge_pop(&f, &frame);
          }, false, 0 },
        { "float of eight bytes", raw(atomFloat, std::vector<std::uint8_t>(8, 0x3f)), false, 0 },
        { "float of two bytes", raw(atomFloat, { 0, 0 }), false, 0 },
        { "double of four bytes", raw(atomDouble, { 0, 0, 0, 0x3f }), false, 0 },
        { "empty atom", raw(atomFloat, {}), false, 0 },
        { "NaN", [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, nan); }, false, 0 },
        { "infinity", [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, static_cast<float>(inf)); }, false, 0 },
        { "double NaN", [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, std::nan("")); }, false, 0 },
        { "double beyond float", [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, 1e300); }, false, 0 },
        { "double", [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, 0.25); }, true, 0.25f },
        { "int", [](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, 0); }, true, 0.0f },
        { "long", [](LV2_Atom_Forge& f) { lv2_atom_forge_long(&f, 1); }, true, 1.0f },
        { "huge long", [](LV2_Atom_Forge& f) { lv2_atom_forge_long(&f, INT64_MIN); }, true, 0.0f },
        { "bool", [](LV2_Atom_Forge& f) { lv2_atom_forge_bool(&f, true); }, true, 1.0f },
    };
    const LV2_URID set = map(LV2_PATCH__Set), property = map(LV2_PATCH__property), value = map(LV2_PATCH__value);
    const LV2_URID r0 = map(uri + ":r0");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Atom event(*world, set, [&](LV2_Atom_Forge& f) {
            lv2_atom_forge_key(&f, property);
            lv2_atom_forge_urid(&f, r0);
            lv2_atom_forge_key(&f, value);
            c.write(f);
        });
        auto p = playedWith(event);
        // r0 is the float at byte 8 of the decoded state. An accepted value changes the saved
        // text, so the parameter is compared alone; for a rejected one the whole state must be as
        // it was.
        if (c.accepted)
            EXPECT_FLOAT_EQ(statestring::readFloat(statestring::decode(stateText(*p.instance)), 8), c.expected);
        else
            EXPECT_EQ(saved(*p.instance), p.before);
        expectSound(*p.instance);
    }
}

// patch:Set objects whose other fields are odd: the client must ignore them.
TEST_F(Boundary, PatchSetWithOddPropertyOrSubjectIsIgnored)
{
    const LV2_URID set = map(LV2_PATCH__Set), property = map(LV2_PATCH__property), value = map(LV2_PATCH__value),
                   subject = map(LV2_PATCH__subject), urid = map(LV2_ATOM__URID);
    const LV2_URID r0 = map(uri + ":r0");
    struct Odd
    {
        const char* what;
        Write fields;
    };
    // The float cases carry 0.1 while r0 stands at 0.9, so an event that was taken by mistake
    // would change the saved state. The lambdas refer to the URIDs above by reference, which is
    // fine because they run inside this test.
    const std::vector<Odd> cases {
        { "property as an int", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, property);
              // The number is the right URID and only the atom's type is wrong, so a reader that
              // looked at the body without the type would accept it.
              lv2_atom_forge_int(&f, static_cast<std::int32_t>(r0));
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
        { "property of no parameter", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, property);
              lv2_atom_forge_urid(&f, map(uri + ":r96"));
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
        { "property as an empty URID", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, property);
              // A header with no body: the next key follows at once. Reading four bytes here
              // without checking the size would yield the URID of patch:value as the property.
              lv2_atom_forge_atom(&f, 0, urid);
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
        { "no property", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
        { "no value", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, property);
              lv2_atom_forge_urid(&f, r0);
          } },
        { "another plug-in as subject", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, subject);
              lv2_atom_forge_urid(&f, map("urn:another"));
              lv2_atom_forge_key(&f, property);
              lv2_atom_forge_urid(&f, r0);
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
        { "subject as an empty URID", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, subject);
              lv2_atom_forge_atom(&f, 0, urid);
              lv2_atom_forge_key(&f, property);
              lv2_atom_forge_urid(&f, r0);
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
        { "subject as a string", [&](LV2_Atom_Forge& f) {
              lv2_atom_forge_key(&f, subject);
              // The text is this plug-in's own URI, so the type is what makes the subject
              // unusable, not its content.
              lv2_atom_forge_string(&f, uri.c_str(), static_cast<std::uint32_t>(uri.size()));
              lv2_atom_forge_key(&f, property);
              lv2_atom_forge_urid(&f, r0);
              lv2_atom_forge_key(&f, value);
              lv2_atom_forge_float(&f, 0.1f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Atom event(*world, set, c.fields);
        auto p = playedWith(event);
        EXPECT_EQ(saved(*p.instance), p.before);
        expectSound(*p.instance);
    }
}

// time:Position fields as no host sends them. The client converts several of them to integers.
TEST_F(Boundary, TimePositionsWithOddFieldsAreSurvived)
{
    // One odd property of a position: the key as a URI, mapped when the event is forged, and a
    // function that writes the value alone.
    struct Field
    {
        const char* what;
        const char* key;
        Write write;
    };
    const LV2_URID atomFloat = map(LV2_ATOM__Float);
    // The numbers are chosen for conversions that have no result in the target type. NaN,
    // infinity, 1e20 and 1e30 cannot become an integer, and such a cast is undefined in C++. The
    // largest int and long do fit, and instead test the arithmetic done with them afterwards.
    const std::vector<Field> cases {
        { "bpm as a string", LV2_TIME__beatsPerMinute, [](LV2_Atom_Forge& f) { lv2_atom_forge_string(&f, "120", 3); } },
        { "bpm NaN", LV2_TIME__beatsPerMinute, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, std::nan("")); } },
        { "bpm infinite", LV2_TIME__beatsPerMinute, [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, static_cast<float>(inf)); } },
        { "bpm zero", LV2_TIME__beatsPerMinute, [](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, 0); } },
        { "bpm negative", LV2_TIME__beatsPerMinute, [](LV2_Atom_Forge& f) { lv2_atom_forge_long(&f, -5); } },
        { "bpm beyond float", LV2_TIME__beatsPerMinute, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, 1e300); } },
        { "bpm of eight-byte float", LV2_TIME__beatsPerMinute, raw(atomFloat, std::vector<std::uint8_t>(8, 0x42)) },
        { "beats per bar NaN", LV2_TIME__beatsPerBar, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, std::nan("")); } },
        { "beats per bar 1e20", LV2_TIME__beatsPerBar, [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, 1e20f); } },
        { "beats per bar largest int", LV2_TIME__beatsPerBar, [](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, INT32_MAX); } },
        { "beats per bar largest long", LV2_TIME__beatsPerBar, [](LV2_Atom_Forge& f) { lv2_atom_forge_long(&f, INT64_MAX); } },
        { "beat unit 1e10", LV2_TIME__beatUnit, [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, 1e10f); } },
        { "beat unit NaN", LV2_TIME__beatUnit, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, std::nan("")); } },
        { "beat unit zero", LV2_TIME__beatUnit, [](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, 0); } },
        { "bar 1e30", LV2_TIME__bar, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, 1e30); } },
        { "bar NaN", LV2_TIME__bar, [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, nan); } },
        { "frame -1e30", LV2_TIME__frame, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, -1e30); } },
        { "frame infinite", LV2_TIME__frame, [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, static_cast<float>(inf)); } },
        { "frame as a string", LV2_TIME__frame, [](LV2_Atom_Forge& f) { lv2_atom_forge_string(&f, "0", 1); } },
        { "speed as a string", LV2_TIME__speed, [](LV2_Atom_Forge& f) { lv2_atom_forge_string(&f, "1", 1); } },
        { "speed NaN", LV2_TIME__speed, [](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, nan); } },
        { "beat infinite", LV2_TIME__beat, [](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, -inf); } },
        { "beat as a tuple", LV2_TIME__beat, [](LV2_Atom_Forge& f) {
              LV2_Atom_Forge_Frame frame;
              lv2_atom_forge_tuple(&f, &frame);
              lv2_atom_forge_pop(&f, &frame);
          } },
    };
    const LV2_URID position = map(LV2_TIME__Position);
    for (const auto& c : cases)
        for (bool blank : { false, true })
        {
            SCOPED_TRACE(std::string(c.what) + (blank ? " (blank node)" : ""));
            // The client reads the first of repeated keys: the odd field, then a position a
            // host would send, so that every conversion the client makes is reached.
            Atom event(*world, position, [&](LV2_Atom_Forge& f) {
                // Written before the regular fields because the first of two equal keys counts.
                // The regular field with the same key comes later in the object and so does not
                // replace the odd one.
                lv2_atom_forge_key(&f, map(c.key));
                c.write(f);
                lv2_atom_forge_key(&f, map(LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float(&f, 140.0f);
                lv2_atom_forge_key(&f, map(LV2_TIME__beatsPerBar));
                lv2_atom_forge_float(&f, 4.0f);
                lv2_atom_forge_key(&f, map(LV2_TIME__beatUnit));
                lv2_atom_forge_int(&f, 4);
                lv2_atom_forge_key(&f, map(LV2_TIME__bar));
                lv2_atom_forge_long(&f, 2);
                lv2_atom_forge_key(&f, map(LV2_TIME__beat));
                // Consistent with the bar above: two bars of 4 beats are 8, so 8.5 lies half a
                // beat into bar 2, counted from 0.
                lv2_atom_forge_double(&f, 8.5);
                lv2_atom_forge_key(&f, map(LV2_TIME__frame));
                lv2_atom_forge_long(&f, 96000);
                lv2_atom_forge_key(&f, map(LV2_TIME__speed));
                lv2_atom_forge_float(&f, 1.0f);
            });
            // atom:Blank is the deprecated type for the same object layout, which older hosts
            // still send. Only the type in the header changes, so size and fields remain valid.
            if (blank)
                event.header().type = map(LV2_ATOM__Blank);
            auto p = playedWith(event);
            // The transport position is not part of what is saved, so even the regular fields must
            // leave no trace here.
            EXPECT_EQ(saved(*p.instance), p.before);
            expectSound(*p.instance);
        }
}

// A state that names the framework's program and also holds a StateString, as a host may write
// it for a project first made from a host preset: the StateString's sound is restored.
TEST_F(Boundary, AStateStringWinsOverTheFrameworksProgramProperty)
{
    const auto source = played();
    const std::string text = stateText(*source);
    for (const std::int32_t program : { 0, 1, -1, 15 })
    {
        SCOPED_TRACE(program);
        lv2host::Instance instance(*world, plugin(), 48000.0, 256);
        const std::string before = stateText(instance);
        // Without this, a restore that did nothing could pass: the source's text has to differ
        // from the defaults of a new instance.
        ASSERT_NE(before, text);
        const int status = instance.restoreProperties(
            { { stateKey, { LV2_ATOM__String, text } },
              { uri + ":Program", { LV2_ATOM__Int, std::string(reinterpret_cast<const char*>(&program), 4) } } });
        EXPECT_EQ(status, LV2_STATE_SUCCESS);
        EXPECT_EQ(stateText(instance), text) << "the program was taken and the StateString ignored";
    }
}

// run with a port the plug-in needs left unconnected (a host should connect them all): each in a
// child, since the client dereferenced them. Nothing is output or changed.
TEST_F(Boundary, RunWithARequiredPortUnconnectedOutputsNothingAndChangesNothing)
{
    struct Missing
    {
        const char* what;
        std::vector<std::uint32_t> ports;  // audio out 0 and 1, atom in 2, notify 3
    };
    const Missing cases[] {
        { "notify", { 3 } },
        { "atom input", { 2 } },
        { "left output", { 0 } },
        { "right output", { 1 } },
        { "both atom ports", { 2, 3 } },
        { "every port", { 0, 1, 2, 3, 4, 5, 6 } },
    };
    // The fast style forks and runs the statement straight away in the child, with the loaded
    // world and the current case as they are. The threadsafe style would start the test program
    // again.
    testing::FLAGS_gtest_death_test_style = "fast";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Runs in the child process. A crash there ends the child by a signal, which the parent
        // sees as a failed expectation, and the remaining cases still run.
        const auto unconnected = [&c] {
            auto instance = played();
            const std::string before = saved(*instance);
            // The note and the new r0 are queued while the ports are still connected. The block
            // must drop both, or there would be sound or a changed state.
            instance->midi(0, 0x90, 60, 100);
            instance->set(uri + ":r0", 0.1f);
            for (const std::uint32_t port : c.ports)
                lilv_instance_connect_port(instance->lilv(), port, nullptr);
            instance->run(256);
            bool silent = true;
            // A channel that was disconnected is left out, as the plug-in has no buffer to write
            // to. With every port disconnected no channel is left to check, and the case then
            // shows that run returns and the state stays the same.
            for (std::uint32_t channel = 0; channel < 2; ++channel)
                if (std::find(c.ports.begin(), c.ports.end(), channel) == c.ports.end())
                    for (int i = 0; i < 256; ++i)
                        silent = silent && instance->output(static_cast<int>(channel))[i] == 0.0f;
            const bool unchanged = saved(*instance) == before;
            std::printf("%s%s", silent ? "" : "sound was output\n", unchanged ? "" : "the state changed\n");
            // _exit ends the process without flushing stdio or running destructors, so the message
            // would be lost without this.
            std::fflush(stdout);
            _exit(silent && unchanged ? 0 : 1);
        };
        EXPECT_EXIT(unconnected(), testing::ExitedWithCode(0), "");
    }
}

// An object whose header claims more bytes than the event holds: the client would read on
// past the end of the host's buffer.
TEST_F(Boundary, EventsThatClaimMoreThanTheyHoldAreSkipped)
{
    const LV2_URID set = map(LV2_PATCH__Set), property = map(LV2_PATCH__property), value = map(LV2_PATCH__value);
    // The last value is 2^32 - 16. Adding the 16 bytes of an event's time stamp and atom header to
    // it in 32 bits gives 0, so a bounds check that overflows would take the event for a tiny one.
    // The others are plainly larger than the buffer.
    for (std::uint32_t claimed : { 1u << 20, 1u << 30, 0xfffffff0u })
    {
        SCOPED_TRACE(claimed);
        Atom event(*world, set, [&](LV2_Atom_Forge& f) {
            lv2_atom_forge_key(&f, property);
            lv2_atom_forge_urid(&f, map(uri + ":r0"));
            lv2_atom_forge_key(&f, value);
            lv2_atom_forge_float(&f, 0.1f);
        });
        // Changed after forging, so event.bytes still holds the true 64 bytes and the host copies
        // no more than that. Only the plug-in gets to see the false size.
        event.header().size = claimed;
        auto p = playedWith(event);
        EXPECT_EQ(saved(*p.instance), p.before);
        expectSound(*p.instance);
    }
}

// lilv hands the plug-in whatever rate the host asks for; a rate no audio can run at is refused.
TEST_F(Boundary, InstantiationRefusesSampleRatesThatCannotWork)
{
    // A test for a positive rate would not be enough: denorm_min is above zero, 1e12 and 1e300 are
    // finite, and comparisons with NaN are false.
    for (double rate : { 0.0, -0.0, -48000.0, std::nan(""), inf, -inf, 1e12, 1e300,
                         std::numeric_limits<double>::denorm_min() })
    {
        SCOPED_TRACE(rate);
        EXPECT_THROW(lv2host::Instance(*world, plugin(), rate, 256), std::runtime_error);
    }
    // The other side of the limit: rates that must be accepted and give sound. expectSound scales
    // its number of blocks with the rate, to 301 blocks at 768000 Hz.
    for (double rate : { 8000.0, 44100.0, 192000.0, 768000.0 })
    {
        SCOPED_TRACE(rate);
        lv2host::Instance instance(*world, plugin(), rate, 256);
        expectSound(instance);
    }
}

// Feature sets built by hand, as a host of its own would, through lilv's instantiation.
TEST_F(Boundary, InstantiationRefusesFeatureSetsThatCannotWork)
{
    const LV2_URID maxBlock = map(LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atomInt = map(LV2_ATOM__Int), atomLong = map(LV2_ATOM__Long), atomFloat = map(LV2_ATOM__Float),
                   atomDouble = map(LV2_ATOM__Double), atomString = map(LV2_ATOM__String);
    // The options hold pointers to these values, not copies, so they must live until the last
    // instantiation of the test.
    const std::int32_t block = 256, zero = 0, negative = -256, oneByte = 1;
    // The low 32 bits of 2^40 are all zero, so a value cut to an int would read as 0. It is passed
    // as an atom:Long of 8 bytes.
    const std::int64_t huge = std::int64_t { 1 } << 40;
    const float blockFloat = 256.0f;
    const double notANumber = std::nan("");
    const char* text = "256";
    // The struct itself is there but its function pointer is null, so a check of the feature's
    // data alone does not catch it.
    LV2_URID_Map brokenMap { nullptr, nullptr };

    // One host set-up. The flags choose which features are offered and how they are spoilt; list
    // is the options array, used only when options is true. The rows below fill the fields by
    // position, so a new field in between would shift their values.
    struct Setup
    {
        const char* what;
        bool works;
        bool map = true, options = true, bounded = true, nullMap = false, brokenMap = false, nullUri = false;
        std::vector<LV2_Options_Option> list;
    };
    auto option = [&](LV2_URID type, std::uint32_t size, const void* data) {
        // The second entry, with key and value zero, ends the array, since the options feature
        // passes no count.
        return std::vector<LV2_Options_Option> { { LV2_OPTIONS_INSTANCE, 0, maxBlock, size, type, data },
                                                 { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    };
    const auto standard = option(atomInt, 4, &block);
    std::vector<Setup> setups {
        { "everything required", true, true, true, true, false, false, false, standard },
        { "block length as a float", true, true, true, true, false, false, false, option(atomFloat, 4, &blockFloat) },
        { "no URID map", false, false, true, true, false, false, false, standard },
        { "URID map without data", false, true, true, true, true, false, false, standard },
        { "URID map without a function", false, true, true, true, false, true, false, standard },
        { "no options", false, true, false, true, false, false, false, standard },
        { "no bounded block length", false, true, true, false, false, false, false, standard },
        { "a feature without a URI", false, true, true, true, false, false, true, standard },
        { "no maximum block length", false, true, true, true, false, false, false,
          { { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } } },
        { "maximum block length 0", false, true, true, true, false, false, false, option(atomInt, 4, &zero) },
        { "maximum block length negative", false, true, true, true, false, false, false, option(atomInt, 4, &negative) },
        { "maximum block length 2^40", false, true, true, true, false, false, false, option(atomLong, 8, &huge) },
        { "maximum block length NaN", false, true, true, true, false, false, false, option(atomDouble, 8, &notANumber) },
        { "maximum block length as text", false, true, true, true, false, false, false, option(atomString, 4, text) },
        { "maximum block length of one byte", false, true, true, true, false, false, false, option(atomInt, 1, &oneByte) },
    };
    // Not const, because a feature's data is a plain void pointer and takes the address of the
    // list's elements.
    for (auto& s : setups)
    {
        SCOPED_TRACE(s.what);
        // Filled completely before addresses are taken from it below, since a push_back may move
        // the elements and leave earlier pointers dangling.
        std::vector<LV2_Feature> store;
        if (s.map)
            store.push_back({ LV2_URID__map, s.nullMap ? nullptr : s.brokenMap ? &brokenMap : world->mapFeature() });
        if (s.options)
            store.push_back({ LV2_OPTIONS__options, s.list.data() });
        if (s.bounded)
            store.push_back({ LV2_BUF_SIZE__boundedBlockLength, nullptr });
        // Placed after the regular features and before the list's terminator: a feature whose URI
        // is null, which is not the same as the null pointer that ends the list.
        if (s.nullUri)
            store.push_back({ nullptr, nullptr });
        std::vector<const LV2_Feature*> features;
        for (const auto& f : store)
            features.push_back(&f);
        // LV2 feature lists end with a null pointer, and there is no count to go by.
        features.push_back(nullptr);
        LilvInstance* instance = lilv_plugin_instantiate(plugin(), 48000.0, features.data());
        EXPECT_EQ(instance != nullptr, s.works);
        // A refused instantiation gives null and leaves nothing to free. One that succeeded
        // belongs to this test.
        if (instance != nullptr)
            lilv_instance_free(instance);
    }
}

// lilv never passes a null feature list; a host of its own might.
TEST_F(Boundary, InstantiationWithoutAFeatureListIsRefused)
{
    // Made only to reach the plug-in's descriptor, and kept alive during the calls because the
    // descriptor lies in the library that this instance holds open.
    lv2host::Instance working(*world, plugin(), 48000.0, 256);
    const LV2_Descriptor* descriptor = working.lilv()->lv2_descriptor;
    // Called directly on the descriptor, so the null list reaches the plug-in as it is.
    EXPECT_EQ(descriptor->instantiate(descriptor, 48000.0, "/nowhere/", nullptr), nullptr);
    EXPECT_EQ(descriptor->extension_data(nullptr), nullptr);
}
} // namespace
