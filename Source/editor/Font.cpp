/*
 * Makes a bold font of the default face, then scales its width.
 */
#include "editor/Font.h"

namespace tele
{
juce::Font bold(float heightDesignUnits, float horizontalScale)
{
    return juce::Font(heightDesignUnits, juce::Font::bold).withHorizontalScale(horizontalScale);
}
} // namespace tele
