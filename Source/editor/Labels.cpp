/*
 * Turns the program's UTF-8 names and value texts into the framework's strings, in the language
 * asked for where there are two. The table lookups do not check their index, so callers must keep
 * to the ranges.
 */
#include "editor/Labels.h"

#include "Parameters.h"
#include "editor/Panel.h"

juce::String targetLabel(int t, bool english)
{
    const tq::Column& column = tq::columns[static_cast<size_t>(t)];
    return juce::String::fromUTF8(english ? column.english : column.name);
}

juce::String label(int index, bool english)
{
    const tq::Parameter& p = tq::parameters()[static_cast<size_t>(index)];
    return juce::String::fromUTF8((english ? p.english : p.name).c_str());
}

juce::String Panel::value(int index, float v)
{
    const std::string text = tq::valueText(index, v);
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::String presetTitle(int n)
{
    // A string_view need not end in a NUL, so its length is passed along.
    const std::string_view name = presetName(n);
    return juce::String::fromUTF8(name.data(), static_cast<int>(name.size()));
}
