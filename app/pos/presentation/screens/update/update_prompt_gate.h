#pragma once

// Which update prompt is on screen, so that version checks never stack them:
// while a prompt is shown a new check opens none, except that a mandatory
// barrier takes the place of an optional prompt.
class UpdatePromptGate {
public:
    enum class Prompt { none, optional, mandatory };

    // Whether a prompt of `kind` may open now. When it may, it counts as shown
    // until closed(kind).
    bool tryOpen(Prompt kind);
    // A prompt of `kind` has left the screen; a prompt that another already
    // replaced changes nothing.
    void closed(Prompt kind);

    Prompt shown() const;

private:
    Prompt _shown = Prompt::none;
};
