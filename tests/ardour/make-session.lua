-- Run by ardour7-lua: make-session.lua DIR NAME FORMAT ID SOUND
-- A session as a musician would make it: one MIDI track with OVRA, a region holding A2 for
-- four seconds, and an automation lane on FILTER that ramps from dark to bright under the note.
-- FORMAT is lv2 or vst3, ID the plug-in's URI or VST3 class id. It prints the controls' values
-- as the plug-in is inserted, and again once SOUND (SYMBOL=VALUE,..., in the host's values) is set.
local dir, name, format, id, sound = arg[1], arg[2], arg[3], arg[4], arg[5]
local rate = 48000
dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "controls.lua")

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:start(false)
local session = create_session(dir, name, rate)
if not session then fail("no session was created in " .. dir) end

local types = { lv2 = ARDOUR.PluginType.LV2, vst3 = ARDOUR.PluginType.VST3 }
if not types[format] then fail("no plug-in format " .. tostring(format)) end
local info = ARDOUR.LuaAPI.new_plugin_info(id, types[format])
if info:isnil() then fail("Ardour does not list " .. id .. " as " .. format) end
local tracks = session:new_midi_track(
    ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
    true, info, nil, nil, 1, "OVRA", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
    true, false)
local route = tracks:front()
local track = route:to_track()

-- Ardour's Lua cannot make a MIDI source directly; bouncing the empty track's MIDI over the
-- range gives an empty MIDI region of that length, which then gets the note.
local seconds = function(s) return math.floor(s * rate + 0.5) end
local itt = ARDOUR.InterThreadInfo()
local region = track:bounce_range(0, seconds(4.5), itt, route:nth_processor(0), false, "held", false)
if region:isnil() or region:to_midiregion():isnil() then fail("no MIDI region") end
local model = region:to_midiregion():midi_source(0):model()
local notes = model:new_note_diff_command("held note")
-- Eight beats at the session's 120 BPM: four seconds.
notes:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(0, 0), Temporal.Beats(8, 0), 45, 100))
model:apply_command(session, notes)
-- Inside an "insert region" operation Ardour also sets the session range around the region,
-- which is what ardour7-export plays.
session:begin_reversible_command("insert region")
track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
session:commit_reversible_command(nil)

local plugin = route:nth_plugin(0):to_automatable()
local controls = ovra_controls(plugin, format)
print_controls(controls, "inserted")
local filter = controls.r12
if not filter then fail("the plug-in has no automation control for r12") end
if filter:desc().label ~= "FILTER" then fail("r12 is labelled " .. tostring(filter:desc().label)) end

set_controls(controls, sound)
-- Ardour hands the values to the plug-in in its next process cycles, and the plug-in's saved
-- state holds only what it has been handed: let the engine run a few cycles before saving.
local handed = AudioEngine:processed_samples() + 8192
while AudioEngine:processed_samples() < handed do ARDOUR.LuaAPI.usleep(10000) end
print_controls(controls, "edited")

-- Dark for the first second, a ramp to bright over the next two, bright to the end.
local lane = filter:alist()
for _, point in ipairs({ { 0, 0.1 }, { 1, 0.1 }, { 3, 0.9 }, { 4.5, 0.9 } }) do
    lane:add(Temporal.timepos_t(seconds(point[1])), point[2], false, false)
end
filter:set_automation_state(ARDOUR.AutoState.Play)

session:save_state("", false, false, false, false, false)
print("lane points " .. lane:size())
close_session()
