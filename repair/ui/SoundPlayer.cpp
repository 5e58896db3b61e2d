#include "SoundPlayer.h"

#include "CaseInsensitiveName.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace repair::ui {

SoundPlayer::SoundPlayer(QString folder) : m_folder(std::move(folder)) {}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::play(const QString &name)
{
    const QString path = CaseInsensitiveName::path(m_folder, name);
    if (!QFileInfo(path).isFile())
        return false;
    std::shared_ptr<QSoundEffect> &effect = m_effects[name];
    if (!effect) {
        effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(path));
    }
    // Without an audio device the effect reports an error and stays silent.
    effect->play();
    return true;
}

} // namespace repair::ui
