/*
 * Copies the processor's live state into a Scene by value, so later changes cannot alter a frame
 * being drawn.
 */
#include "editor/Scene.h"

#include "Instrument.h"

Scene readScene(Instrument& processor, int hover)
{
    Scene scene;
    scene.english = processor.english.load();
    scene.preset = processor.currentPreset.load();
    scene.hover = hover;
    for (size_t j = 0; j < scene.values.size(); ++j)
        scene.values[j] = processor.params[j]->get();
    // The slot the next store goes to holds the oldest sample.
    const std::uint32_t oldest = (processor.scope.pos.load() + 3u) / 4u;
    // Counter 8 starts at slot 2, 9 to 12 at slot 3.
    for (std::uint32_t j = 0; j < tq::Scope::slots; ++j)
        scene.trace[j] = processor.scope.ring[(oldest + j) % tq::Scope::slots].load(std::memory_order_relaxed);
    return scene;
}
