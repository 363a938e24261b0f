#pragma once
// The old names of the layout (shell/Layout.h) and the random source (shell/Random.h), read-only, kept
// until the renames (layers-renames.sh) rewrite their uses and remove this file.
#include "shell/Layout.h"
#include "shell/Random.h"

namespace bw {

inline const double& minVisibleX = layout().minVisibleX;
inline const double& minVisibleY = layout().minVisibleY;
inline const double& maxVisibleX = layout().maxVisibleX;
inline const double& maxVisibleY = layout().maxVisibleY;
inline const double& minSafeX = layout().minSafeX;
inline const double& minSafeY = layout().minSafeY;
inline const double& maxSafeX = layout().maxSafeX;
inline const double& maxSafeY = layout().maxSafeY;
inline const std::string& TEXT = layout().font;
inline const std::string& BG_NAME = layout().backgroundName;
inline const double& BG_WIDTH = layout().backgroundWidth;
inline const double& BG_HEIGHT = layout().backgroundHeight;
inline const double& questionTitlePosition = layout().questionTitlePosition;
inline const double& questionTextSize = layout().questionTextSize;
inline const double& singleButtonW = layout().singleButtonW;
inline const double& singleButtonH = layout().singleButtonH;
inline const double& multChoiceTopY = layout().multChoiceTopY;
inline const double& multChoiceBottomY = layout().multChoiceBottomY;
inline const double& bombXPosition = layout().bombXPosition;
inline const double& bombYPosition = layout().bombYPosition;
inline const double& menubtnXOffset = layout().menuButtonXOffset;
inline const double& menubtnYOffset = layout().menuButtonYOffset;
inline const std::string& platformName = layout().platform;
#define ANDROID (::bw::layout().android())

}  // namespace bw
