-- Run by ardour7-lua: xserver-loss.lua DIR NAME ID GONE
-- A session with OVRA's VST3 on a MIDI track plays on the dummy backend; then, once the file
-- GONE exists (the test has killed the X server OVRA's framework connected to), it plays on,
-- removes the plug-in, saves and closes the session, as a host that outlives its display does.
local dir, name, id, gone = arg[1], arg[2], arg[3], arg[4]
local function fail(message) print("FAIL: " .. message) os.exit(1) end

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session = create_session(dir, name, 48000)
if not session then fail("no session was created in " .. dir) end
local info = ARDOUR.LuaAPI.new_plugin_info(id, ARDOUR.PluginType.VST3)
if info:isnil() then fail("Ardour does not list " .. id .. " as vst3") end
local tracks = session:new_midi_track(
    ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    true, info, nil, nil, 1, "OVRA", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
    true, false)
local route = tracks:front()
if route:nth_plugin(0):isnil() then fail("OVRA was not inserted") end

local function play(samples)
    local until_ = AudioEngine:processed_samples() + samples
    while AudioEngine:processed_samples() < until_ do ARDOUR.LuaAPI.usleep(10000) end
end
play(48000)
print("playing")
io.stdout:flush()
local waited = 0
while not io.open(gone, "r") do
    ARDOUR.LuaAPI.usleep(20000)
    waited = waited + 1
    if waited > 6000 then fail("the X server was never taken away") end
end
play(48000)
print("played on")
route:remove_processor(route:nth_plugin(0), nil, true)
play(4800)
session:save_state("", false, false, false, false, false)
close_session()
print("closed")
