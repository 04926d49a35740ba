// The VST3's editor in the framework's hosting, on a private Xvfb: it opens at the panel's size
// rules, takes a size the host imposes with the panel's landmarks where they are at the design
// size, and a knob dragged with the pointer reaches the host as gesture begin, values and
// gesture end, all on the host's message thread.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "Bundles.h"
#include "Lv2Host.h"
#include "Raw.h"
#include "Recorder.h"
#include "Vst3Host.h"
#include "editor/Layout.h"
#include "presets/Sound.h"

// After the framework's headers: Xlib's macros (KeyPress, Bool, None...) would rename theirs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{
// Points of the panel in design units and the colour (RRGGBB) the LV2 editor shows there in jalv
// (tests/editor/JalvOpenTest.sh): the ink background, a copper rail, the lit SV half of a new
// instance, the X/Y pad's dot and a section plate.
struct Landmark
{
    const char* what;
    int x, y;
    std::uint32_t colour;
    int tolerance;
};

const std::vector<Landmark> landmarks {
    { "ink background", 305, 300, 0x201F1B, 0 },
    { "copper rail", 5, 345, 0x714731, 24 },
    { "lit SV half", 237, 27, 0xEFBA68, 24 },
    { "X/Y dot", 551, 576, 0xEFBA68, 0 },
    { "section plate", 150, 100, 0x45463E, 24 },
};

// The points the LV2 editor's resize test in jalv holds to at any size (JalvResizeTest.sh): the
// four corners on the copper rails, and flat points of the X/Y pad, its dot, the OUTPUT plate and
// its LEVEL knob, which show as at the design size within 10 per channel.
struct ScaledPoint
{
    int x, y;
    bool copper;
};

const std::vector<ScaledPoint> scaledPoints {
    { 4, 4, true }, { 1055, 4, true }, { 4, 685, true }, { 1055, 650, true },
    { 405, 525, false }, { 552, 576, false }, { 1030, 630, false }, { 869, 587, false },
};

bool copper(std::uint32_t c) { return static_cast<int>(c >> 16 & 0xff) - static_cast<int>(c & 0xff) >= 40; }

bool near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// The host's top-level window around the hosted editor, following the editor's size.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioProcessorEditor& e) : editor(e)
    {
        addAndMakeVisible(editor);
        setSize(editor.getWidth(), editor.getHeight());
        setTopLeftPosition(40, 30);
        addToDesktop(0);
        setVisible(true);
    }
    ~HostWindow() override { removeChildComponent(&editor); }
    void childBoundsChanged(juce::Component* child) override
    {
        if (child == &editor)
            setSize(editor.getWidth(), editor.getHeight());
    }

private:
    juce::AudioProcessorEditor& editor;
};

// The LV2 editor of the same build, opened as an LV2 host opens it: the UI's binary from the
// bundle's Turtle, instantiated with our instance and an X window of ours as its parent.
class Lv2Editor
{
public:
    Lv2Editor(Display* d, lv2host::World& world, lv2host::Instance& instance, int x, int y) : display(d)
    {
        const LilvPlugin* plugin = world.require(bundles::lv2Uri);
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        const std::string uiUri = lilv_node_as_uri(lilv_ui_get_uri(ui));
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        library = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
        lilv_free(binary);
        lilv_uis_free(uis);
        if (library == nullptr)
        {
            lilv_free(bundle);
            throw std::runtime_error("cannot open the LV2 editor's binary");
        }
        const auto get = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        for (std::uint32_t i = 0; get != nullptr && (descriptor = get(i)) != nullptr; ++i)
            if (uiUri == descriptor->URI)
                break;
        if (descriptor == nullptr)
        {
            lilv_free(bundle);
            throw std::runtime_error("the LV2 editor's binary has no descriptor for " + uiUri);
        }

        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 1060, 690, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        resize = { this, [](LV2UI_Feature_Handle self, int w, int h) {
                      auto* editor = static_cast<Lv2Editor*>(self);
                      XResizeWindow(editor->display, editor->parent, static_cast<unsigned>(w), static_cast<unsigned>(h));
                      return 0;
                  } };
        const LV2_Feature map { LV2_URID__map, world.mapFeature() };
        const LV2_Feature unmap { LV2_URID__unmap, world.unmapFeature() };
        const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(instance.lilv()) };
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*>(parent) };
        const LV2_Feature resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature* features[] { &map, &unmap, &access, &parentFeature, &resizeFeature, nullptr };
        handle = descriptor->instantiate(descriptor, bundles::lv2Uri.c_str(), bundle,
                                         [](LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {},
                                         this, &widget, features);
        lilv_free(bundle);
        if (handle == nullptr)
            throw std::runtime_error("the LV2 editor did not instantiate");
        if (descriptor->extension_data != nullptr)
            idleInterface = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
    }

    ~Lv2Editor()
    {
        if (handle != nullptr)
            descriptor->cleanup(handle);
        XDestroyWindow(display, parent);
        XSync(display, False);
        // The binary stays loaded, as hosts keep a plug-in's library once it has run.
    }

    Lv2Editor(const Lv2Editor&) = delete;
    Lv2Editor& operator=(const Lv2Editor&) = delete;

    void idle()
    {
        if (idleInterface != nullptr)
            idleInterface->idle(handle);
    }

    // As a host resizes its window and the plug-in's inside it.
    void setSize(int w, int h)
    {
        XResizeWindow(display, parent, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XResizeWindow(display, reinterpret_cast<Window>(widget), static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(display, False);
    }

    Window window() const { return reinterpret_cast<Window>(widget); }

private:
    Display* display;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    Window parent = 0;
    LV2UI_Resize resize {};
    const LV2UI_Idle_Interface* idleInterface = nullptr;
};

class Vst3Editor : public testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "the test runs under its own Xvfb (with-xvfb.sh)";
        instance = vst3host::load(bundles::vst3(), 48000.0, 512);
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        vst3host::runMessages(50);
        instance.reset();
        if (display != nullptr)
            XCloseDisplay(display);
    }

    void open()
    {
        editor.reset(instance->createEditor());
        ASSERT_NE(editor, nullptr);
        window = std::make_unique<HostWindow>(*editor);
        ASSERT_TRUE(awaitPanel()) << "no painted panel appeared";
    }

    // The colour on the screen at a point of the panel, for the editor's present size: the panel
    // scales to the smaller of the two ratios and is centred in the other direction.
    std::uint32_t pixel(float x, float y) const
    {
        const auto origin = window->getScreenPosition();
        const float w = static_cast<float>(editor->getWidth()), h = static_cast<float>(editor->getHeight());
        const float s = std::min(w / layout::width, h / layout::height);
        const int px = origin.x + static_cast<int>((w - layout::width * s) / 2 + x * s);
        const int py = origin.y + static_cast<int>((h - layout::height * s) / 2 + y * s);
        XImage* image = XGetImage(display, DefaultRootWindow(display), px, py, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff;
        XDestroyImage(image);
        return value;
    }

    // Waits, delivering the host's messages, until the panel's ink shows where it should.
    bool awaitPanel()
    {
        for (int i = 0; i < 300; ++i)
        {
            vst3host::runMessages(100);
            if (pixel(305, 300) == 0x201F1B && copper(pixel(5, 345)))
                return true;
        }
        return false;
    }

    void expectLandmarks() const
    {
        for (const auto& l : landmarks)
        {
            const auto got = pixel(static_cast<float>(l.x), static_cast<float>(l.y));
            EXPECT_TRUE(near(got, l.colour, l.tolerance))
                << l.what << " at (" << l.x << ", " << l.y << ") is " << std::hex << got << ", expected about " << l.colour
                << std::dec << " at " << editor->getWidth() << " x " << editor->getHeight();
        }
    }

    // The X window the plug-in made inside the host's: the largest child of the host's window.
    juce::Rectangle<int> pluginWindowSize() const
    {
        const auto host = reinterpret_cast<Window>(window->getWindowHandle());
        juce::Rectangle<int> found;
        std::vector<Window> pending { host };
        while (!pending.empty())
        {
            const Window w = pending.back();
            pending.pop_back();
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, w, &root, &parent, &children, &count) == 0)
                continue;
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes a;
                if (XGetWindowAttributes(display, children[i], &a) != 0 && a.width * a.height > found.getWidth() * found.getHeight())
                    found = { a.x, a.y, a.width, a.height };
                pending.push_back(children[i]);
            }
            if (children != nullptr)
                XFree(children);
        }
        return found;
    }

    Display* display = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
};

TEST_F(Vst3Editor, ANewInstanceOpensAtTheDesignSize)
{
    open();
    EXPECT_EQ(editor->getWidth(), 1060);
    EXPECT_EQ(editor->getHeight(), 690);
    EXPECT_EQ(pluginWindowSize().getWidth(), 1060);
    EXPECT_EQ(pluginWindowSize().getHeight(), 690);
    expectLandmarks();
}

// The editor's width is part of the state; the height follows it at the panel's aspect.
TEST_F(Vst3Editor, OpensAtTheWidthTheStateHolds)
{
    ASSERT_EQ(vst3host::setState(vst3host::component(*instance), bundles::state(0, tq::sound(0), false, 920)),
              Steinberg::kResultOk);
    open();
    EXPECT_EQ(editor->getWidth(), 920);
    EXPECT_EQ(editor->getHeight(), 599);
    expectLandmarks();
}

struct Imposed
{
    int width, height;
};

void PrintTo(const Imposed& i, std::ostream* os) { *os << i.width << " x " << i.height; }

class ImposedSize : public Vst3Editor, public testing::WithParamInterface<Imposed>
{
};

// A host that sets the size of its window (1060 x 690 is the size it opened at): the plug-in keeps to its limits and aspect (the
// panel's checkSizeConstraint), the panel fills what it gets, scaled and centred, and shows as
// the LV2 editor's resize test in jalv requires; the width goes into the state.
TEST_P(ImposedSize, ThePanelScalesAsInTheLv2)
{
    open();
    std::vector<std::uint32_t> reference;
    for (const auto& p : scaledPoints)
        reference.push_back(pixel(static_cast<float>(p.x), static_cast<float>(p.y)));

    editor->setSize(GetParam().width, GetParam().height);
    for (int i = 0; i < 20; ++i)
        vst3host::runMessages(50);
    const int w = editor->getWidth(), h = editor->getHeight();
    std::cout << "the host asked for " << GetParam().width << " x " << GetParam().height << ", the editor took " << w << " x " << h
              << std::endl;
    EXPECT_GE(w, 795);
    EXPECT_LE(w, 2120);
    EXPECT_NEAR(static_cast<double>(w) / h, layout::aspect, 0.01) << w << " x " << h;
    const auto inner = pluginWindowSize();
    EXPECT_EQ(inner.getWidth(), w);
    EXPECT_EQ(inner.getHeight(), h);

    std::string why;
    for (int attempt = 0; attempt < 300; ++attempt)
    {
        vst3host::runMessages(100);
        why.clear();
        for (std::size_t i = 0; i < scaledPoints.size() && why.empty(); ++i)
        {
            const auto& p = scaledPoints[i];
            const auto got = pixel(static_cast<float>(p.x), static_cast<float>(p.y));
            if (p.copper ? !copper(got) : !near(got, reference[i], 10))
                why = std::to_string(p.x) + "," + std::to_string(p.y) + " is " + juce::String::toHexString(static_cast<int>(got)).toStdString()
                    + (p.copper ? ", not copper" : ", at the design size " + juce::String::toHexString(static_cast<int>(reference[i])).toStdString());
        }
        if (why.empty())
            break;
    }
    EXPECT_EQ(why, "") << "at " << w << " x " << h;

    const auto chunk = vst3host::state(vst3host::component(*instance));
    ASSERT_GE(chunk.size(), bundles::stateBytes);
    std::int32_t width = 0;
    std::memcpy(&width, chunk.data() + 396, 4);
    EXPECT_EQ(width, w) << "the state holds the editor's width";
}

// Pixels of the screen in a rectangle, as 0xRRGGBB.
std::vector<std::uint32_t> grab(Display* display, int x, int y, int w, int h)
{
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, i, j)) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

// The LV2 editor of an instance in the same state, its window given the size the VST3's took,
// shows the same pixels, every one of them.
TEST_P(ImposedSize, SamePixelsAsTheLv2Editor)
{
    open();
    editor->setSize(GetParam().width, GetParam().height);
    for (int i = 0; i < 20; ++i)
        vst3host::runMessages(50);
    const int w = editor->getWidth(), h = editor->getHeight();
    ASSERT_TRUE(awaitPanel());

    lv2host::World world({ bundles::lv2() });
    lv2host::Instance lv2(world, world.require(bundles::lv2Uri), 48000.0, 512);
    Lv2Editor other(display, world, lv2, 2200, 30);
    other.setSize(w, h);

    const auto origin = window->getScreenPosition();
    std::size_t differing = 0;
    std::string first;
    for (int attempt = 0; attempt < 300; ++attempt)
    {
        vst3host::runMessages(100);
        other.idle();
        const auto a = grab(display, origin.x, origin.y, w, h);
        const auto b = grab(display, 2200, 30, w, h);
        ASSERT_EQ(a.size(), b.size());
        differing = 0;
        first.clear();
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && differing++ == 0)
                first = std::to_string(i % static_cast<std::size_t>(w)) + "," + std::to_string(i / static_cast<std::size_t>(w))
                      + ": VST3 " + juce::String::toHexString(static_cast<int>(a[i])).toStdString() + ", LV2 "
                      + juce::String::toHexString(static_cast<int>(b[i])).toStdString();
        if (differing == 0)
            break;
    }
    EXPECT_EQ(differing, 0u) << "of " << w << " x " << h << " pixels; the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImposedSize,
                         testing::Values(Imposed { 1060, 690 }, Imposed { 1325, 863 }, Imposed { 795, 518 }, Imposed { 1590, 1035 },
                                         Imposed { 1200, 690 }, Imposed { 600, 400 }, Imposed { 2300, 1500 }),
                         [](const testing::TestParamInfo<Imposed>& i) -> std::string {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

// FORM A's knob, dragged 27 pixels straight up with the pointer (XTest, as a user's device
// moves it): 27 / 135 of its range, so the host sees gesture begin, rising values up to the
// default + 0.2, then gesture end, for parameter 0 alone, all on its message thread.
TEST_F(Vst3Editor, AKnobDragArrivesAsGestureBeginValuesAndEnd)
{
    open();
    Recorder recorder;
    auto& formA = *instance->getParameters()[0];
    for (auto* p : instance->getParameters())
        p->addListener(&recorder);
    const float before = formA.getValue();

    const auto centre = layout::knobCentre(0);
    const auto origin = window->getScreenPosition();
    const auto move = [&](float x, float y) {
        XTestFakeMotionEvent(display, -1, origin.x + static_cast<int>(x), origin.y + static_cast<int>(y), CurrentTime);
        XSync(display, False);
        vst3host::runMessages(30);
    };
    move(centre.x, centre.y);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    vst3host::runMessages(50);
    for (int d = 3; d <= 27; d += 3)
        move(centre.x, centre.y - static_cast<float>(d));
    vst3host::runMessages(100);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    for (int i = 0; i < 600; ++i)
    {
        vst3host::runMessages(50);
        const auto e = recorder.entries();
        if (!e.empty() && e.back().what == "end")
            break;
    }
    for (auto* p : instance->getParameters())
        p->removeListener(&recorder);

    const auto entries = recorder.entries();
    ASSERT_GE(entries.size(), 3u) << "the host heard nothing of the drag";
    EXPECT_EQ(entries.front().what, "begin");
    EXPECT_EQ(entries.back().what, "end");
    int values = 0;
    float last = before;
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.index, 0) << e.what;
        EXPECT_TRUE(e.onMessageThread) << e.what << " reached the host on another thread than its message thread";
        if (e.what == "value")
        {
            EXPECT_GE(e.value, last) << "an upward drag raises the value";
            last = e.value;
            ++values;
        }
        else if (i != 0 && i + 1 != entries.size())
            ADD_FAILURE() << "a gesture " << e.what << " in the middle of the drag";
    }
    EXPECT_GE(values, 2);
    EXPECT_NEAR(last, before + 0.2f, 1e-4f);
    EXPECT_NEAR(formA.getValue(), before + 0.2f, 1e-4f);
}
} // namespace
