#pragma once

class QLabel;

// Keeps room in `label` for `lines` lines of its text, shown or hidden, empty
// or not, so that a message coming or going moves nothing around it. The room
// follows the label's font (a new text scale).
void keepRoomForLines(QLabel& label, int lines);
