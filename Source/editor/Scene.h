#pragma once

#include <array>

#include "engine/Index.h"
#include "engine/Scope.h"

class Instrument;

// Everything a frame of the panel shows that can change while the editor is open: the
// language, the preset, the 96 real values, the control under the mouse and the scope's
// samples, oldest first. One read of the processor makes one; the painter draws from it only.
struct Scene
{
    bool english = false;
    int preset = 0;
    int hover = -1;  // -1 none, 0 to 95 a parameter
    tq::Snapshot values {};
    std::array<float, tq::Scope::slots> trace {};
};

// Reads the language and the preset once each, every parameter once, the scope's counter once
// and each of its slots once.
Scene readScene(Instrument& processor, int hover);
