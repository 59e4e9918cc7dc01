-- Loads TALVEN EQ Free into a track of a headless Ardour session, once as LV2 and once as VST3, and
-- prints each format's input controls that Ardour offers for automation, one line per format:
--   LV2|VST3 <count>: <name>; <name>; ...
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local session = create_session (os.getenv ("TALVEN_ARDOUR_SESSION"), "automation", 48000)
assert (session, "no session")
local track = session:new_audio_track (2, 2, nil, 1, "EQ", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local function report (format, kind, id)
  local processor = ARDOUR.LuaAPI.new_plugin (session, id, kind, "")
  if processor:isnil () then print (format .. " 0: not found"); return end
  track:add_processor_by_index (processor, 0, nil, true)
  local plugin = processor:to_insert ():plugin (0)
  local names, count = "", 0
  for i = 0, plugin:parameter_count () - 1 do
    local control = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
    if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) and not control:isnil () then
      count = count + 1
      names = names .. plugin:parameter_label (i) .. "; "
    end
  end
  print (format .. " " .. count .. ": " .. names)
end

report ("LV2", ARDOUR.PluginType.LV2, os.getenv ("TALVEN_LV2_URI"))
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.name == "TALVEN EQ Free" and info.type == ARDOUR.PluginType.VST3 then report ("VST3", ARDOUR.PluginType.VST3, info.unique_id) end
end

close_session ()
quit ()
