-- Run by ardour7-lua: reopen-session.lua DIR NAME FORMAT
-- A second Ardour process opens the saved session and saves it again, as a musician does
-- the next day. The FILTER lane must come back with its four points, still playing. It prints
-- the controls' values as reopened.
local dir, name, format = arg[1], arg[2], arg[3]
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "controls.lua")

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session, route = open_ovra_session(dir, name)
local controls = ovra_controls(route:nth_plugin(0):to_automatable(), format)
print_controls(controls, "reopened")
local filter = controls.r12
if filter:automation_state() ~= ARDOUR.AutoState.Play then fail("the FILTER lane no longer plays") end
local lane = filter:alist()
if lane:size() ~= 4 then fail("the FILTER lane has " .. lane:size() .. " points, not 4") end
local rate = session:nominal_sample_rate()
for _, point in ipairs({ { 0.5, 0.1 }, { 2, 0.5 }, { 4, 0.9 } }) do
    local value = lane:eval(Temporal.timepos_t(math.floor(point[1] * rate)))
    if math.abs(value - point[2]) > 0.001 then
        fail(string.format("the lane gives %.3f at %.1f s, not %.3f", value, point[1], point[2]))
    end
end

session:save_state("", false, false, false, false, false)
print("reopened: FILTER lane with " .. lane:size() .. " points, playing")
close_session()
