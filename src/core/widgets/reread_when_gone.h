// A screen that reads itself again after one of its writes found its row gone (deleted
// elsewhere, say by another copy of the program), so that the gone item leaves the screen.
#pragma once

#include <exception>
#include <functional>

class QWidget;

namespace qc {

// showFailure with a gone row's failure, over the screen or any widget inside it, starts reread
// once the failed action has ended. The nearest such screen around the widget told is the one
// read again. A second call for one screen replaces the first.
void rereadWhenRowGone(QWidget *screen, std::function<void()> reread);

// What showFailure does: when e is a write that found its row gone, the reread of the nearest
// screen around context is started after the current event.
void rereadIfRowGone(QWidget *context, const std::exception_ptr &e);

} // namespace qc
