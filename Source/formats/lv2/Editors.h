#pragma once

// From now on every editor the plug-in opens keeps the X11 size hints an LV2 host reads
// (SizeHints.h). Declared apart, without the framework's headers, for the entry points.
void giveEditorsSizeHints();
