#pragma once

// On a touch screen a list scrolls when a finger drags its content, and keeps
// gliding a little when the finger lets go, whatever kind of scroll area holds
// it; a tap on what the list holds still reaches it.
namespace TouchScrolling {

// Once for the whole application: every scroll area takes it up when it is
// first shown, the ones made later included. Installing again does nothing.
void installForApplication();

} // namespace TouchScrolling
