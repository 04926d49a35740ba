#pragma once

// The JACK library writes to the terminal whatever it meets, also where no server runs, which
// the framework finds out by trying to connect whenever it looks for devices: five lines each
// time, none of them a fault of a program that then uses ALSA or shows that it has no device.
// These calls route the library's messages through a filter that drops that chatter and
// writes everything else, as the library would.
namespace jackmessages
{
// Before the first JACK client is opened, and again after the framework's JACK device has
// opened, which puts a handler of its own in place (one that writes nothing at all).
void filterChatter();
} // namespace jackmessages
