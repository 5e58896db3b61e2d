#pragma once

#include <QHash>
#include <QString>

#include <memory>

class QSoundEffect;

namespace repair::ui {

/// Plays the repair's sounds ("Success.wav", "Error.wav") from a folder
/// without waiting for them to end. A sound that is missing, cannot be
/// decoded or has no device to play on is silently not played.
class SoundPlayer
{
public:
    explicit SoundPlayer(QString folder);
    ~SoundPlayer();

    SoundPlayer(const SoundPlayer &) = delete;
    SoundPlayer &operator=(const SoundPlayer &) = delete;

    /// Starts the named sound and returns at once; false when there is no
    /// such file (nothing is played then).
    bool play(const QString &name);

private:
    QString m_folder;
    /// Kept alive while they play, one per name.
    QHash<QString, std::shared_ptr<QSoundEffect>> m_effects;
};

} // namespace repair::ui
