#pragma once

#include <juce_graphics/juce_graphics.h>

// The panel's colours, ARGB. The six named ones also dress the preset menu and the standalone
// window; the knobs' and screws' own shading lives with their drawing functions.
namespace palette
{
inline const juce::Colour accent { 0xffefba68 };      // amber highlight
inline const juce::Colour accentSoft { 0xffd9c79d };  // pale gold
inline const juce::Colour ink { 0xff201f1b };         // near-black background
inline const juce::Colour textBright { 0xfff8eed2 };  // cream text
inline const juce::Colour textSoft { 0xffe3d6ba };    // parchment text
inline const juce::Colour rim { 0xff75674d };         // rims, dividers, button faces

inline const juce::Colour railMetal { 0xff714731 };
inline const juce::Colour railGroove { 0x40ffca89 };
inline const juce::Colour namePlate { 0xffcca96d };
inline const juce::Colour nameText { 0xff28251e };
inline const juce::Colour presetFace { 0xff171713 };
inline const juce::Colour steel { 0xff45463e };       // section and matrix plates, the menu
inline const juce::Colour cellPlate { 0xff302f29 };
inline const juce::Colour socket { 0xffb49a6c };      // socket face not under the mouse
inline const juce::Colour socketHole { 0xff15130f };
inline const juce::Colour negativeDepth { 0xffbcc9ae };
} // namespace palette
