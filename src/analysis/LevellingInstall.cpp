// Kept apart from the gain rule: linking it brings in the player and libmpv, which the
// headless commands (vemo analyze --list uses the rule) must not load.
#include <memory>

#include "analysis/Levelling.h"
#include "player/MpvPlayer.h"
#include "player/PlayerConfig.h"

namespace vemo::analysis {

void installLevelling(player::MpvPlayer& player, const QString& appFolder)
{
    const player::PlayerConfig config = player::PlayerConfig::load(appFolder);
    player.setAudioLayout(config.audioLayout);
    if (!config.levelling) {
        player.setLevelLookup({});
        return;
    }
    auto index = std::make_shared<LevellingIndex>(appFolder, config.loudnessTarget, config.maxGain, config.audioLayout);
    player.setLevelLookup([index](const QString& path) { return index->levelFor(path); });
}

}  // namespace vemo::analysis
