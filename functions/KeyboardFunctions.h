// The keyboard and window functions of the script library: typing and key
// presses on the X display, windows brought to the front by title, and the
// deferred requests that type later from a worker thread.
#pragma once

#include "functions/ScriptLibrary.h"

#include <QEvent>

#include <memory>
#include <string>

namespace quillo {
class KeyboardSynth;
}

namespace quillo::script {

// Titles and texts of a deferred request are cut to this many characters.
inline constexpr int kDeferredTextLimit = 100;

// A request of SendStringToWindow (kind Text) or SendKeyPressToWindow (kind
// Key), posted to the host object as kDeferredKeysEvent. It carries the worker's
// own display connection.
class DeferredKeysEvent : public QEvent {
public:
    enum Kind {
        Text = 1,
        Key = 2
    };
    DeferredKeysEvent(Kind kind, std::string title, std::string keys, int delayMs,
                      std::unique_ptr<KeyboardSynth> synth);
    ~DeferredKeysEvent() override;

    const Kind kind;
    const std::string title; // at most kDeferredTextLimit characters
    const std::string keys;  // the text or key name, likewise
    const int delayMs;
    std::unique_ptr<KeyboardSynth> synth;
};

// The first count characters of a UTF-8 text (a character is one code point;
// bytes that are not UTF-8 count one each).
std::string FirstCharacters(const std::string& text, int count);

// Waits until every typing worker has finished. The host calls it when it
// goes away; it also runs when the program ends.
void JoinKeyboardWorkers();

} // namespace quillo::script
