-- Prints each VST3 plug-in in Ardour's plug-in list, which Ardour builds once its engine runs, from
-- its VST3 search path (VST3_PATH, or by default ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3):
--   VST3 <name> <module path>
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
for info in ARDOUR.LuaAPI.list_plugins ():iter () do
  if info.type == ARDOUR.PluginType.VST3 then print ("VST3 " .. info.name .. " " .. info.path) end
end
quit ()
