// Another library's namesakes of OVRA's own functions, as a host process may hold them in its
// global scope: another plug-in loaded with RTLD_GLOBAL, a host built on the same libraries, or
// any library that happens to use the same names. Each does what would show at once if the
// plug-in ran it in place of its own: silence, notes that never sound, states that never load.
// Our headers give the exact signatures; nothing of ours is linked.

#include "formats/lv2/StateText.h"
#include "engine/Echo.h"
#include "engine/FastVector.h"
#include "engine/Notes.h"

namespace
{
void zeros(double* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = 0.0;
}
} // namespace

// The vector tanh of the fast voice, on CPUs with AVX2 or AVX-512.
void tq::avx2::tanh(const double*, double* y, int n) { zeros(y, n); }
void tq::avx512::tanh(const double*, double* y, int n) { zeros(y, n); }

// Every voice: MIDI goes through the note stack, and the echo's controls set the output level.
void tq::NoteStack::handle(const std::uint8_t*, int, Engine&) {}
tq::echo::Controls tq::echo::controls(double, const tq::Snapshot&) { return {}; }

// The check the plug-in makes before it hands a saved state to the framework.
bool guard::readableStateText(const char*, std::size_t) { return false; }
