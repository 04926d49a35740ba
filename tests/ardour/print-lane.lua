-- Run by ardour7-lua: print-lane.lua DIR NAME FORMAT SYMBOL
-- Opens the session and prints the lane of OVRA's parameter SYMBOL: whether it is in Touch,
-- then one line "point SECONDS VALUE" for each of its points.
local dir, name, format, symbol = arg[1], arg[2], arg[3], arg[4]
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "controls.lua")

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session, route = open_ovra_session(dir, name)
local control = ovra_controls(route:nth_plugin(0):to_automatable(), format)[symbol]
if not control then fail("the plug-in has no automation control for " .. symbol) end
print("touch " .. tostring(control:automation_state() == ARDOUR.AutoState.Touch))
local rate = session:nominal_sample_rate()
for point in control:alist():events():iter() do
    print(string.format("point %.4f %.9g", point.when:samples() / rate, point.value))
end
close_session()
