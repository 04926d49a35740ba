#include "editor/Panel.h"

#include "Plugin.h"
#include "editor/Layout.h"

Panel::Panel(Reactor& p)
    : processor(p)
{
    setSize(layout::width, layout::height);
    startTimerHz(30);
}

Panel::~Panel()
{
    endGesture();
}

// Nothing is cached and no parameter listener exists: every frame reads the processor afresh.
void Panel::timerCallback()
{
    repaint();
}

void Panel::endGesture()
{
    if (dragIndex == 96)
    {
        processor.params[30]->endChangeGesture();
        processor.params[31]->endChangeGesture();
    }
    else if (dragIndex >= 0 && dragIndex < 96)
    {
        processor.params[static_cast<size_t>(dragIndex)]->endChangeGesture();
    }
    dragIndex = -1;
}

