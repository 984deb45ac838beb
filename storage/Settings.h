#pragma once
// Interface scale wanted by the command line or the settings table.
// ReadSetting and WriteSetting are declared in storage/Db.h.

namespace storage {

// Wanted interface scale; 0 means automatic. Set by ReadUiScale.
extern double UiScaleSetting;

// From the argument "scale=" or else the setting ui_scale (default "auto"): a factor
// from 0.5 to 6 ("," read as "."), anything else automatic (0).
void ReadUiScale();

} // namespace storage
