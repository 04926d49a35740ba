// ovra-inspect BUNDLE_DIR [URI]: what an LV2 host finds in a bundle, read through lilv from the
// bundle's Turtle alone.
#include <cstdio>
#include <stdexcept>
#include <string>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>

#include "Lv2Host.h"

// Loads the one bundle into an lv2host::World, picks the plug-in named by the second argument or
// else the first that lilv lists, and prints its facts line by line. The plug-in is never
// instantiated, so its binary does not run. World's cached nodes and its parameter scan serve the
// port counts and the parameter count. The exit code is 2 for wrong usage, 1 when an exception is
// caught, such as for an unknown URI, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: ovra-inspect BUNDLE_DIR [PLUGIN_URI]\n");
        return 2;
    }
    try
    {
        lv2host::World world({ argv[1] });
        const LilvPlugins* all = lilv_world_get_all_plugins(world.lilv());
        const LilvPlugin* plugin = argc == 3 ? world.require(argv[2])
                                              : lilv_plugins_get(all, lilv_plugins_begin(all));
        if (plugin == nullptr)
            throw std::runtime_error(std::string("no LV2 plug-in in ") + argv[1]);

        // Takes ownership of the node it is given and frees it, so it suits only lilv calls that
        // return a new node. The URI and the class label below belong to lilv and are read
        // directly.
        auto text = [](LilvNode* n) {
            std::string s = n != nullptr ? lilv_node_as_string(n) : "?";
            lilv_node_free(n);
            return s;
        };
        const LilvPluginClass* cls = lilv_plugin_get_class(plugin);
        std::printf("  URI:         %s\n", lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
        std::printf("  Name:        %s\n", text(lilv_plugin_get_name(plugin)).c_str());
        std::printf("  Class:       %s\n", lilv_node_as_string(lilv_plugin_class_get_label(cls)));
        std::printf("  Maintainer:  %s\n", text(lilv_plugin_get_author_name(plugin)).c_str());

        LilvNode* audio = world.node(LV2_CORE__AudioPort);
        LilvNode* output = world.node(LV2_CORE__OutputPort);
        LilvNode* midiEvent = world.node(LV2_MIDI__MidiEvent);
        std::printf("  Audio out:   %u channels\n", lilv_plugin_get_num_ports_of_class(plugin, audio, output, nullptr));
        // Either test is enough: a feature list that names the MIDI event, or at least one port
        // that is both atom and input.
        std::printf("  MIDI input:  %s\n", lilv_plugin_has_feature(plugin, midiEvent)
                                               || lilv_plugin_get_num_ports_of_class(plugin, world.node(LV2_ATOM__AtomPort),
                                                                                      world.node(LV2_CORE__InputPort), nullptr) > 0
                                           ? "yes (atom port)" : "no");
        std::printf("  Parameters:  %zu\n", world.parameters(plugin).size());
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
        LILV_FOREACH (uis, i, uis)
        {
            const LilvUI* ui = lilv_uis_get(uis, i);
            const LilvNodes* classes = lilv_ui_get_classes(ui);
            LILV_FOREACH (nodes, c, classes)
                std::printf("  Editor:      %s\n", lilv_node_as_uri(lilv_nodes_get(classes, c)));
        }
        // The class nodes belong to the editors in this collection, so it is freed only after the
        // loop has printed them.
        lilv_uis_free(uis);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "ovra-inspect: %s\n", e.what());
        return 1;
    }
}
