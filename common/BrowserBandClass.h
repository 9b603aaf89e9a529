#pragma once
// The browser band's class id, braces included, and the browser's list of tool bands
// (HKLM): the band registers itself with a value of that name in the list, and the
// browser host loads every band the list names. The program looks for the value to know
// whether the band is registered.
namespace orvane {

inline constexpr char kBrowserBandClassId[] = "{A3844118-4BB0-4B77-ACAF-AADCEFF65112}";
inline constexpr const char* kBrowserToolbarKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";

}  // namespace orvane
