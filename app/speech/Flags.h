#pragma once
// The flag pictures of the voice list (the image list Bandiere): 23 x 15 pixels each,
// drawn here rather than shipped as files.
#include <QImage>
#include <cstdint>

namespace orvane {

inline constexpr int kFlagWidth = 23;
inline constexpr int kFlagHeight = 15;
// Pictures 0..kFlagCount-1; 0 stands for any language without a flag of its own.
inline constexpr int kFlagCount = 12;

// The picture of a voice's language: 1 United Kingdom (2057), 2 Italy (1040), 3 United
// States (1033), 4 Spain (1034), 5 France (1036), 6 Japan (1041), 7 Korea (1042),
// 8 the Netherlands (1043), 9 Brazil (1046), 10 Russia (1049), 11 Germany (1031),
// 0 any other.
int FlagIndexOfLanguage(std::int32_t languageId);

// Picture index (0..kFlagCount-1; anything else draws picture 0), 23 x 15, 32-bit RGB.
// Needs no display.
QImage FlagPicture(int index);

}  // namespace orvane
