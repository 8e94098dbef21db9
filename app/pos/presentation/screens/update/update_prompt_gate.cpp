/*
 * Holds a single value for the prompt on screen: tryOpen() both asks and claims, and closed()
 * releases it just for the kind that holds it.
 */
#include "pos/presentation/screens/update/update_prompt_gate.h"

bool UpdatePromptGate::tryOpen(Prompt kind)
{
    const bool mayOpen = _shown == Prompt::none || (kind == Prompt::mandatory && _shown == Prompt::optional);
    if (mayOpen) {
        _shown = kind;
    }
    return mayOpen;
}

void UpdatePromptGate::closed(Prompt kind)
{
    if (_shown == kind) {
        _shown = Prompt::none;
    }
}

UpdatePromptGate::Prompt UpdatePromptGate::shown() const
{
    return _shown;
}
