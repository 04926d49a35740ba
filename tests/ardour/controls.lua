-- Loaded by make-session.lua and reopen-session.lua: OVRA's automation controls in Ardour,
-- keyed by parameter id ("r0" to "r95") whichever format the plug-in came in.
-- The LV2 build's parameters are patch properties whose names end in the id (":r12"). The
-- VST3 build's are plug-in controls keyed by parameter index, after which Ardour adds the
-- wrapper's Bypass: only the first 96 are OVRA's.

function fail(message) print("FAIL: " .. message) os.exit(1) end

function ovra_controls(plugin, format)
    local controls = {}
    for parameter in plugin:all_automatable_params():iter() do
        local control = plugin:automation_control(parameter, false)
        if not control:isnil() then
            local id
            if format == "lv2" then
                id = control:name():match(":(r%d+)$")
            elseif parameter:type() == ARDOUR.AutomationType.PluginAutomation and parameter:id() < 96 then
                id = "r" .. parameter:id()
            end
            if id then controls[id] = control end
        end
    end
    return controls
end

-- One line per control, "control ID VALUE LABEL", for the test to compare with OVRA's table.
function print_controls(controls, when)
    for index = 0, 95 do
        local control = controls["r" .. index]
        if not control then fail("the plug-in has no automation control for r" .. index) end
        print(string.format("control %s r%d %.9g %s", when, index, control:get_value(), control:desc().label))
    end
end

-- Sets controls from SYMBOL=VALUE,... in the host's values.
function set_controls(controls, values)
    for symbol, value in values:gmatch("(r%d+)=([-%d.e]+)") do
        local control = controls[symbol]
        if not control then fail("the plug-in has no automation control for " .. symbol) end
        control:set_value(tonumber(value), PBD.GroupControlDisposition.NoGroup)
    end
end

-- The saved session DIR/NAME opened, on the backend the caller started, and its OVRA track.
function open_ovra_session(dir, name)
    local session = load_session(dir, name)
    if not session then fail("the session in " .. dir .. " does not open") end
    local route = session:route_by_name("OVRA")
    if route:isnil() or route:nth_plugin(0):isnil() then fail("the OVRA track or its plug-in is gone") end
    return session, route
end
