#pragma once

#include "DuvError.h"
#include "Prompts.h"

#include <QString>

#include <exception>
#include <new>

class QWidget;

/// The application's general error report: an error that escapes an action
/// ends that action and is shown in a modal box, captioned with the
/// application's title, with the error's text and an error icon; the
/// program goes on.
namespace ErrorReport {

/// Shows one error.
void show(Prompts &prompts, QWidget *parent, const QString &message);

/// The text to show for an exception caught in flight.
QString messageOf(const std::exception &error);

/// What every program says when memory runs out.
QString outOfMemory();

/// For a program without windows (duvtool): when memory runs out where no
/// exception may pass (inside Qt's hash tables, for one), the program ends
/// with outOfMemory() on standard error and exit code 1 instead of aborting.
/// Any other exception that ends the program that way still aborts.
void endQuietlyWhenOutOfMemory();

/// Runs action. An exception that escapes it is caught and shown; returns
/// whether the action ran to its end.
template <typename Action> bool guard(Prompts &prompts, QWidget *parent, Action &&action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        show(prompts, parent, messageOf(error));
    }
    return false;
}

} // namespace ErrorReport
