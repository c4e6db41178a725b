// The build settings of updating: where this build's update feed is
// published and the maker's public key its installers are checked against.
// Both are fixed when the till is built.
#pragma once

#include <QString>

// The update feed's address ("https://…/tillfront/windows/production/appcast.xml").
[[nodiscard]] QString updateFeedAddress();
