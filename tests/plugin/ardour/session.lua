-- Drives a headless session for the Ardour check (run by ardour7-lua with
-- the Dummy backend):
--   make  DIR NAME TYPE PLUGIN SECONDS SETTING...  create a session with one
--         stereo track (test tone, then the plug-in), set the parameters,
--         record SECONDS so that the session has a range to export, save.
--   check DIR NAME TYPE PLUGIN SETTING...           reopen the saved session
--         and print each parameter's value as the plug-in's control holds it.
-- TYPE is LV2 or VST3; PLUGIN is the LV2 URI or the VST3 bundle path.
-- A SETTING is "index|name|value|normalised": the value is the one in the
-- parameter's units, the normalised one its 0..1 position; a control with a
-- 0..1 range takes the normalised one.

local mode, dir, name, typeName, plugin = arg[1], arg[2], arg[3], arg[4], arg[5]
local pluginType = ({ LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 })[typeName]
assert (pluginType, "unknown plug-in type " .. tostring (typeName))

local function fail (message)
	print ("FAILED: " .. message)
	os.exit (1)
end

local function settingsFrom (first)
	local settings = {}
	for i = first, #arg do
		local index, label, value, normalised = arg[i]:match ("^(%d+)|([^|]+)|([^|]+)|([^|]+)$")
		if not index then fail ("bad setting " .. arg[i]) end
		settings[#settings + 1] = { index = tonumber (index), name = label,
		                            value = tonumber (value), normalised = tonumber (normalised) }
	end
	return settings
end

local function findPluginInfo ()
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.type == pluginType and (info.unique_id == plugin or info.path:find (plugin, 1, true) == 1) then
			return info
		end
	end
	fail (typeName .. " plug-in not found: " .. plugin)
end

-- An LV2 parameter of ours is an LV2 property (URI ending in ":p<index>"),
-- a VST3 one a control port named after the parameter.
local function controlFor (insert, setting)
	if pluginType == ARDOUR.PluginType.LV2 then
		local suffix = ":p" .. setting.index
		local automatable = insert:to_automatable ()
		for param in automatable:all_automatable_params ():iter () do
			local control = automatable:automation_control (param, false)
			if control:name ():sub (-#suffix) == suffix then
				return control
			end
		end
	else
		local plug = insert:to_insert ():plugin (0)
		for j = 0, plug:parameter_count () - 1 do
			local port = plug:nth_parameter (j, true)
			if plug:parameter_is_input (port) and plug:parameter_is_control (port)
				and plug:parameter_label (port) == setting.name then
				return insert:to_automatable ():automation_control (
					Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, port), false)
			end
		end
	end
	fail ("no control for parameter " .. setting.name)
end

local function valueFor (control, setting)
	if control:lower () == 0 and control:upper () == 1 then return setting.normalised end
	return setting.value
end

local function pluginOnTrack ()
	local track = Session:route_by_name ("Tone")
	if track:isnil () then fail ("no track named Tone") end
	for i = 0, 16 do
		local processor = track:nth_plugin (i)
		if processor:isnil () then break end
		local insert = processor:to_insert ()
		if not insert:isnil () and insert:plugin (0):get_info ().type == pluginType then
			return processor
		end
	end
	fail ("the reopened session has no " .. typeName .. " plug-in on its track")
end

AudioEngine:set_backend ("None (Dummy)", "", "")

if mode == "make" then
	local seconds = tonumber (arg[6])
	local settings = settingsFrom (7)
	if not create_session (dir, name, 48000) then fail ("cannot create the session") end
	local track = Session:new_audio_track (2, 2, nil, 1, "Tone", 0, ARDOUR.TrackMode.Normal, true, false):front ()

	local tone = ARDOUR.LuaAPI.new_luaproc (Session, "TWL Test Tone")
	if tone:isnil () then fail ("the test tone script is not installed") end
	if track:add_processor_by_index (tone, 0, nil, true) ~= 0 then fail ("cannot add the test tone") end

	local info = findPluginInfo ()
	local processor = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, pluginType, "")
	if processor:isnil () then fail ("cannot instantiate " .. info.name) end
	if track:add_processor_by_index (processor, 1, nil, true) ~= 0 then fail ("cannot add " .. info.name) end
	print ("loaded " .. typeName .. " " .. info.name)

	for _, setting in ipairs (settings) do
		local control = controlFor (processor, setting)
		control:set_value (valueFor (control, setting), PBD.GroupControlDisposition.NoGroup)
	end

	-- The recorded take is silence that the test tone replaces; it gives the
	-- session its range, which is what the exporter renders.
	track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	-- Rolls until the playhead has passed the take's length: the Dummy
	-- backend falls behind the clock on a busy machine, so a wall-clock
	-- wait could record less (at most a minute, then the test fails).
	local wanted = seconds * Session:nominal_sample_rate ()
	for _ = 1, 1200 do
		if Session:transport_sample () >= wanted then break end
		sleep (0.05)
	end
	if Session:transport_sample () < wanted then fail ("the transport did not reach the end of the take") end
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 50 do
		if Session:transport_stopped () then break end
		sleep (0.1)
	end
	if not Session:transport_stopped () then fail ("the transport did not stop") end
	track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)

	-- Ardour writes the take and sets the session range after the stop, in
	-- its own time: a busy machine can report the transport stopped first.
	local range = Session:locations ():session_range_location ()
	for _ = 1, 600 do
		if range ~= nil then break end
		sleep (0.1)
		range = Session:locations ():session_range_location ()
	end
	if range == nil then fail ("the recording left no session range") end
	print (string.format ("range %d %d", range:start ():samples (), range:_end ():samples ()))
	if Session:save_state ("", false, false, false, false, false) ~= 0 then fail ("cannot save the session") end
	print ("saved")
elseif mode == "check" then
	local settings = settingsFrom (6)
	if not load_session (dir, name) then fail ("cannot reopen the session") end
	local processor = pluginOnTrack ()
	for _, setting in ipairs (settings) do
		local control = controlFor (processor, setting)
		-- Ardour 7 learns an LV2 property's value only from the plug-in's
		-- notifications: after reopening, its control holds none.
		if pluginType == ARDOUR.PluginType.LV2 then
			print (string.format ("param %d unknown", setting.index))
			goto continue
		end
		local normalised = control:lower () == 0 and control:upper () == 1
		print (string.format ("param %d %s %.9g", setting.index, normalised and "normalised" or "value",
		                      control:get_value ()))
		::continue::
	end
else
	fail ("unknown mode " .. tostring (mode))
end

close_session ()
quit ()
