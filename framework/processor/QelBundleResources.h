#pragma once

#include <filesystem>

// Where the plug-in's bundle resources (factory presets and other files that
// ship with the binary) live, found from the loaded binary itself, so that a
// bundle works wherever the user or the host put it:
//   VST3        Name.vst3/Contents/<arch>-linux/Name.so -> Name.vst3/Contents/Resources
//   LV2         Name.lv2/Name.so                        -> Name.lv2
//   Standalone  <folder>/Name                           -> <folder>
// Any binary inside a "Contents/<folder>" takes "Contents/Resources"; every
// other binary takes its own folder.
std::filesystem::path bundleResourceFolderFor(const std::filesystem::path& binary);

// The resource folder of the binary (plug-in module or executable) that this
// code is linked into. Empty when the binary cannot be located.
std::filesystem::path bundleResourceFolder();
