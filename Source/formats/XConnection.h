#pragma once

// In a host, the framework connects to the X server as soon as the plug-in is instantiated,
// editor or not, and libX11's answer to a lost connection is to end the process: the host and
// every render in it went down with an X server that went away. outliveXServer, called as the
// plug-in is created and as an editor is made, makes the lost connection the framework's
// alone, in an LV2 or a VST3 plug-in: it stops listening to it and the host plays on, and the
// host quits cleanly when it frees the last instance afterwards. Without a server no editor can be shown; sound, state and
// parameters do not need one.
void outliveXServer();
