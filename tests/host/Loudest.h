#pragma once

#include <algorithm>
#include <cmath>

#include "Lv2Host.h"

// The loudest sample of the instance's next blocks of 256 frames, or NaN if one is not finite.
inline float loudestOfBlocks(lv2host::Instance& instance, int blocks)
{
    float loudest = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        instance.run(256);
        for (int c = 0; c < instance.outputs(); ++c)
            for (int i = 0; i < 256; ++i)
            {
                const float sample = instance.output(c)[i];
                if (!std::isfinite(sample))
                    return NAN;
                loudest = std::max(loudest, std::abs(sample));
            }
    }
    return loudest;
}
