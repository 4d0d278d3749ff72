#pragma once

// No file a converter run in the background (for a preview) may grow beyond
// this; how it is kept to is the runner's (preview/BackgroundPrograms.h).
inline constexpr long long kBackgroundFileSizeLimit = 1LL << 30;
