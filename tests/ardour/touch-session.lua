-- Run by ardour7-lua: touch-session.lua DIR NAME
-- Readies a session made by make-session.lua for Ardour's own window: FILTER's lane flat at 0.1
-- and in Touch, saved with the JACK backend that the window will run on (a session saved with
-- another backend opens with a dialog about the changed device). Prints the ids of the track
-- and of the plug-in, which name the plug-in's window in the session's window state.
local dir, name = arg[1], arg[2]
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "controls.lua")

AudioEngine:set_backend("JACK", "", "")
if AudioEngine:start(false) ~= 0 then fail("Ardour could not connect to the JACK server") end
local session, route = open_ovra_session(dir, name)
local filter = ovra_controls(route:nth_plugin(0):to_automatable(), "vst3").r12
local lane = filter:alist()
lane:clear_list()
local rate = session:nominal_sample_rate()
lane:add(Temporal.timepos_t(0), 0.1, false, false)
lane:add(Temporal.timepos_t(math.floor(4.5 * rate)), 0.1, false, false)
filter:set_automation_state(ARDOUR.AutoState.Touch)
session:save_state("", false, false, false, false, false)
print("ids " .. route:to_stateful():id():to_s() .. " " .. route:nth_plugin(0):to_stateful():id():to_s())
close_session()
