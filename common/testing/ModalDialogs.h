#pragma once

// For tests of widgets only (they link Qt Widgets themselves): answers the
// real modal dialogs that the code under test opens, as a user would.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

/// Answers the next modal dialog of type Dialog: from its construction on,
/// a timer looks at QApplication::activeModalWidget() every few
/// milliseconds; the first visible Dialog found is handed to `answer`
/// (which clicks a button, types a name, accepts or rejects it), once.
/// Looking stops when it is destroyed.
template <typename Dialog> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(Dialog &)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_timer.stop();
            m_answered = true;
            m_answer(*dialog);
        });
        m_timer.start(10);
    }

    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    /// Whether a dialog was found and answered.
    bool answered() const { return m_answered; }

private:
    std::function<void(Dialog &)> m_answer;
    QTimer m_timer;
    bool m_answered = false;
};
