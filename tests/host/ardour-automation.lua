-- Loads TALVEN EQ Free into a track of a headless Ardour session, once as LV2 and once as VST3, and
-- prints what Ardour offers each format for automation, one line per format:
--   LV2|VST3 <count>: <name>; <name>; ...
-- The VST3's parameters are plug-in automation of its parameters (named by their labels); the LV2's are
-- property automation of its patch parameters (named by their property URI's last part, the parameter ID).
-- Then a ramp is drawn on the LV2's "band1_gain" lane and played, the transport is stopped and the
-- session saved (with the plug-in's state), and it prints
--   RAMP <value of the ramp where the transport stopped>
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local session = create_session (os.getenv ("TALVEN_ARDOUR_SESSION"), "automation", 48000)
assert (session, "no session")
local track = session:new_audio_track (2, 2, nil, 1, "EQ", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local function insert (kind, id)
  local processor = ARDOUR.LuaAPI.new_plugin (session, id, kind, "")
  if not processor:isnil () then track:add_processor_by_index (processor, 0, nil, true) end
  return processor
end

local function reportVst3 (id)
  local processor = insert (ARDOUR.PluginType.VST3, id)
  if processor:isnil () then print ("VST3 0: not found"); return end
  local plugin = processor:to_insert ():plugin (0)
  local names, count = "", 0
  for i = 0, plugin:parameter_count () - 1 do
    local control = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
    if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) and not control:isnil () then
      count = count + 1
      names = names .. plugin:parameter_label (i) .. "; "
    end
  end
  print ("VST3 " .. count .. ": " .. names)
end

-- Ardour's PluginPropertyAutomation, which Ardour 7.3's Lua bindings leave unnamed.
local propertyAutomation = 8

-- Returns the LV2's automation controls of its properties by parameter ID.
local function reportLv2 (uri)
  local processor = insert (ARDOUR.PluginType.LV2, uri)
  local controls, names, count = {}, "", 0
  if processor:isnil () then print ("LV2 0: not found"); return controls end
  local automatable = processor:to_automatable ()
  for parameter in automatable:all_automatable_params ():iter () do
    local control = automatable:automation_control (parameter, false)
    if parameter:type () == propertyAutomation and not control:isnil () then
      local id = control:name ():match (":([%w_]+)$")
      controls[id] = control
      count = count + 1
      names = names .. id .. "; "
    end
  end
  print ("LV2 " .. count .. ": " .. names)
  return controls
end

-- Plays a ramp from +3 dB at the start to +15 dB at 4 s, stopping after about a second: the value the
-- plug-in holds then is the ramp's where the transport stopped, well away from the default 0 dB.
local function playRamp (control)
  local rate = session:nominal_sample_rate ()
  local list = control:alist ()
  list:add (Temporal.timepos_t (0), 3, false, true)
  list:add (Temporal.timepos_t (4 * rate), 15, false, true)
  control:set_automation_state (ARDOUR.AutoState.Play)

  session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  while session:transport_sample () < rate do ARDOUR.LuaAPI.usleep (10000) end
  session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  while session:transport_rolling () do ARDOUR.LuaAPI.usleep (10000) end

  print ("RAMP " .. list:eval (Temporal.timepos_t (session:transport_sample ())))
  session:save_state ("", false, false, false, false, false)
end

for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.name == "TALVEN EQ Free" and info.type == ARDOUR.PluginType.VST3 then reportVst3 (info.unique_id) end
end
local lv2 = reportLv2 (os.getenv ("TALVEN_LV2_URI"))
if lv2.band1_gain then playRamp (lv2.band1_gain) end

close_session ()
quit ()
