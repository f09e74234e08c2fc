// Synthesised keyboard input and window activation on the X display, through
// XTest (key events) and libxdo (window search and activation). Each object holds
// its own display connection, so worker threads each open their own.
#pragma once

#include <memory>
#include <string>

namespace quillo {

class KeyboardSynth {
public:
    // Connects to $DISPLAY; nullptr with the reason in *whyNot when there is no
    // usable display (no X server, or no XTest extension).
    static std::unique_ptr<KeyboardSynth> open(std::string* whyNot);
    ~KeyboardSynth();
    KeyboardSynth(const KeyboardSynth&) = delete;
    KeyboardSynth& operator=(const KeyboardSynth&) = delete;

    // One key-down or key-up event for a virtual-key code; code 0 sends nothing.
    void keyDown(int code);
    void keyUp(int code);
    void tap(int code);

    // "CONTROL+A" presses the parts in order and releases them in the same order;
    // a single name is tapped. False when a single name matches no key.
    bool SendKeyPress(const std::string& keys);
    // Types a UTF-8 text with the shift state each character needs in the current
    // layout; characters the layout cannot type are skipped. Caps Lock is switched
    // off for the typing and restored.
    bool SendString(const std::string& text);
    // Finds the top-level window with this title (letter case ignored), restores
    // it and brings it to the top with the focus. False when there is none.
    bool GetActiveWindow(const std::string& title);

    bool capsLockOn() const;

private:
    struct Impl;
    explicit KeyboardSynth(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quillo
