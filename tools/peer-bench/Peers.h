#pragma once

// The plug-ins OVRA is compared with: Debian's LV2 synthesizers that a Linux musician would
// load instead, each with its default sound.

namespace peerbench
{
struct Peer
{
    const char* key;      // for --plugins
    const char* name;     // as printed
    const char* uri;
    const char* package;  // the Debian package that should hold it
    const char* absence;  // printed when it is not found; nullptr: a missing peer is an error
};

constexpr const char* ovraUri = OVRA_LV2_URI;

constexpr Peer peers[] {
    { "ovra", "OVRA", ovraUri, "(this build)", nullptr },
    { "calf", "Calf Monosynth", "http://calf.sourceforge.net/plugins/Monosynth", "calf-plugins", nullptr },
    { "synthv1", "synthv1", "http://synthv1.sourceforge.net/lv2", "synthv1-lv2", nullptr },
    { "amsynth", "amsynth", "http://code.google.com/p/amsynth/amsynth", "amsynth",
      "Debian 12's amsynth package has no LV2 plug-in (only DSSI and VST)" },
    { "zyn", "ZynAddSubFX", "http://zynaddsubfx.sourceforge.net", "zynaddsubfx-lv2", nullptr },
};
} // namespace peerbench
