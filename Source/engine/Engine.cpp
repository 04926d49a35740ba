#include "engine/Engine.h"

namespace tq
{
double Engine::tick()
{
    return 0.0;
}
} // namespace tq
