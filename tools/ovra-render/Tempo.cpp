#include "Score.h"

namespace render
{
Score atTempo(Score score, double beatsPerMinute)
{
    const double factor = beatsPerMinute / score.tempo.front().beatsPerMinute;
    for (TempoChange& t : score.tempo)
    {
        t.seconds /= factor;
        t.beatsPerMinute *= factor;
    }
    // The first tempo is the one asked for exactly, not a product rounded near it.
    score.tempo.front().beatsPerMinute = beatsPerMinute;
    for (Event& e : score.events)
        e.seconds /= factor;
    return score;
}
} // namespace render
